// The processor's state as a host keeps it: the parameters and switches, and the take
// (its markers and its values) chosen once, written and restored whole. A restore on
// another thread waits as the pending take until the message thread makes it current.

#include "VexelSamplerAudioProcessor.h"

#include "Take/StateText.h"

namespace
{
const juce::Identifier zoomedAttribute { "zoomed" };
// Written only when HEAR is not OFF, so that a state without it is the state as it was.
const juce::Identifier hearAttribute { "hear" };
const juce::Identifier voicesAttribute { "voices" };
const juce::Identifier monitorAttribute { "monitor" };
const juce::Identifier recLimitAttribute { "recLimit" };

} // namespace

void VexelSamplerAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A recording the limit has ended is the take, whether or not its timer ran yet.
    if (onMessageThread())
        takeOverPendingLimit();

    const auto state = apvts.copyState();
    const auto xml = state.createXml();

    if (xml == nullptr)
        return;

    xml->setAttribute (zoomedAttribute, zoomed.load() ? 1 : 0);
    xml->setAttribute (monitorAttribute, monitorOn.load() ? 1 : 0);
    xml->setAttribute (recLimitAttribute, engine.recLimit());

    // A restored state's attribute lives on in the parameter tree: OFF removes it.
    if (const auto hear = engine.hear(); hear != HearModel::off)
        xml->setAttribute (hearAttribute, HearModel::nameOf (hear));
    else
        xml->removeAttribute (hearAttribute);

    if (engine.stereoVoices())
        xml->setAttribute (voicesAttribute, "stereo");
    else
        xml->removeAttribute (voicesAttribute);

    // The markers, the header and the values all come from one take, chosen once: a
    // recording in progress (or one the limit ended, not yet the take) is the newest, its
    // values so far stable up to the published count, which is reset only under this lock;
    // then a take restored and not yet made current; then the current take, whose values
    // are encoded already. A recording of fewer than two values would empty the take: the
    // state keeps the one there is.
    const juce::ScopedLock lock (takeLock);

    if (const auto recorded = unfinishedRecording(); ! recorded.sample.empty())
        return writeTakeState (*xml, destData, recorded, nullptr);

    if (pendingTake != nullptr && ! pendingMarkersOnly)
        return writeTakeState (*xml, destData, *pendingTake, nullptr);

    writeTakeState (*xml, destData, pendingTake != nullptr ? *pendingTake : liveTake, &takeChunk);
}

Take VexelSamplerAudioProcessor::unfinishedRecording() const
{
    return engine.state().recordingUnfinished() ? makeRecordedTake() : Take {};
}

// Called with takeLock held: the markers and switches of `take`, then its values and
// header, encoded here, or (`encoded`) the current take's as they were encoded.
void VexelSamplerAudioProcessor::writeTakeState (juce::XmlElement& xml, juce::MemoryBlock& destData, const Take& take, const TakeChunk* encoded)
{
    tools.writeTo (xml, take);
    copyXmlToBinary (xml, destData);

    if (encoded != nullptr)
        return encoded->appendTo (destData, liveTake.playStart, liveTake.zoom, liveTake.saved);

    TakeChunk chunk;
    chunk.setTake (take.sample.data(), (int) take.sample.size(), take.sampleNoteIndex, take.sampleRateHz, take.samplePal);
    chunk.appendTo (destData, take.playStart, take.zoom, take.saved);
}

namespace
{
// The framework's XML part: a magic word, the text's length, the text. The framework's
// parser reads past the end of a text that is not UTF-8, so such a text is refused here.
std::unique_ptr<juce::XmlElement> xmlFromState (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto* text = static_cast<const char*> (data) + 8;

    const auto textBytes = juce::jmin (sizeInBytes - 8, length);

    if (length > 0 && ! juce::CharPointer_UTF8::isValidString (text, textBytes))
        return {};

    // The framework's parser recurses once an element: a crafted text nested deep enough
    // runs a host's thread out of stack. Ours are never more than two deep, and hold a
    // handful of elements; the count bounds the depth wherever quotes would hide it.
    const auto scanned = juce::jmax (0, textBytes);
    if (state_text::elementCount (text, scanned) > state_text::maximumElements
        || state_text::deepestNesting (text, scanned) > state_text::maximumDepth)
        return {};

    // Past its declaration, a state's text holds elements and attributes only. The
    // framework's parser can loop for good over a processing instruction or a comment
    // among the elements; a host that hands such a text back would hang in it.
    const auto xmlText = juce::String::fromUTF8 (text, juce::jmax (0, textBytes));
    const auto declarationEnd = xmlText.indexOf ("?>");
    const auto elements = xmlText.substring (declarationEnd < 0 ? 0 : declarationEnd + 2);

    if (elements.contains ("<?") || elements.contains ("<!"))
        return {};

    return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
}

// Each parameter once, with one id and one value, as the framework writes it, and nothing
// else (our own states are already so). Given twice, or with an attribute twice, the
// framework ties the parameter to one copy or one attribute and leaves the others as they
// came; any other element with a parameter's id can take the parameter from its own
// element, which the next save then leaves out. Either way the next save and restore
// would not give the same state. The first copy and attribute count.
void keepEachParameterOnce (juce::XmlElement& xml)
{
    juce::StringArray seen;

    for (auto* child = xml.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();

        const auto id = child->getStringAttribute ("id");

        // The exact name: hasTagName ignores case, and a "param" would be saved as it came.
        if (child->getTagName() != "PARAM" || id.isEmpty() || seen.contains (id))
        {
            xml.removeChildElement (child, true);
        }
        else
        {
            seen.add (id);
            const auto hasValue = child->hasAttribute ("value");
            const auto value = child->getStringAttribute ("value");
            child->removeAllAttributes();
            child->setAttribute ("id", id);

            if (hasValue)
                child->setAttribute ("value", value);
        }

        child = next;
    }
}
} // namespace

void VexelSamplerAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto xml = xmlFromState (data, sizeInBytes);

    // hasTagName ignores case; a wrong root would then be written back by every save.
    if (xml == nullptr || xml->getTagName() != apvts.state.getType().toString())
        return;

    using state_text::intAttribute;
    zoomed.store (intAttribute (*xml, zoomedAttribute, 0, 0, 1) == 1);
    monitorOn.store (intAttribute (*xml, monitorAttribute, 0, 0, 1) == 1);
    engine.setRecLimit (intAttribute (*xml, recLimitAttribute, (int) TrackerLimit::Oktalyzer, (int) TrackerLimit::Protracker,
                                      (int) TrackerLimit::Octamed));
    engine.setHear (juce::jmax ((int) HearModel::off, HearModel::choiceNamed (xml->getStringAttribute (hearAttribute, "off"))));
    engine.setStereoVoices (xml->getStringAttribute (voicesAttribute) == "stereo");
    tools.readFrom (*xml);
    keepEachParameterOnce (*xml);
    apvts.replaceState (juce::ValueTree::fromXml (*xml));

    // The switch applies both ways, but never ends a recording: then it waits for its
    // end. One transition checks and acts, so a RECORD on another thread is never undone.
    engine.applyRestoredMonitorSwitch (monitorOn.load());

    auto take = TakeChunk::readFromState (data, (size_t) sizeInBytes);

    // A state from before emptied takes were kept has no take part: the current take
    // stays, with the markers the state gives it.
    if (! take.has_value())
    {
        Take markers;
        TakeTools::readMarkers (*xml, markers);
        restoreTake (std::move (markers), true);
        ++stateGeneration;
        return;
    }

    TakeTools::readMarkers (*xml, *take);
    restoreTake (std::move (*take), false);
    ++stateGeneration;
}

// The take is the message thread's: a restore on another thread, or during a recording,
// waits as the pending take; a newer restore replaces it. An older state's markers alone
// (END, the loop, the switches) go onto the current take as soon as the message thread
// has them, recording or not.
void VexelSamplerAudioProcessor::restoreTake (Take take, bool markersOnly)
{
    if (! markersOnly)
        take.clampMarkers();

    const auto recording = engine.state().recordingUnfinished();

    {
        const juce::ScopedLock lock (takeLock);
        pendingTake = std::make_unique<Take> (std::move (take));
        pendingMarkersOnly = markersOnly;
    }

    if (onMessageThread())
    {
        if (! recording || markersOnly)
            applyPendingRestore();

        return;
    }

    juce::MessageManager::callAsync ([handOverNow = handOver] {
        const juce::ScopedLock lock (handOverNow->lock);

        if (handOverNow->owner != nullptr)
            handOverNow->owner->handOverRestoredTake();
    });
}

void VexelSamplerAudioProcessor::handOverRestoredTake()
{
    // A recording in progress is what the user is making now: the restored take waits
    // for its end and goes onto the history then.
    const juce::ScopedLock lock (takeLock);

    if (! engine.state().recordingUnfinished() || pendingMarkersOnly)
        applyPendingRestore();
}

// The lock is held throughout, so that a state saved meanwhile holds the restored take,
// whether still pending or already current.
void VexelSamplerAudioProcessor::applyPendingRestore()
{
    const juce::ScopedLock lock (takeLock);

    if (pendingTake == nullptr)
        return;

    auto take = std::move (*pendingTake);
    pendingTake.reset();

    if (pendingMarkersOnly)
    {
        take.playStart = liveTake.playStart;
        take.zoom = liveTake.zoom;
        takeMarkersFrom (take);
    }
    else
    {
        replaceKeepingHistory (std::move (take), "RESTORE");
    }

    ++stateGeneration;
}
