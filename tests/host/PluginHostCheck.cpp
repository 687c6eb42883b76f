// A small host on JUCE's own hosting classes that loads the built VST3 and LV2 the way
// a DAW does and checks what a DAW relies on: the description, buses and parameters,
// clean output at several rates and block sizes, the 8-bit stream, automation, state
// round trips (also from another thread) and a take carried into a fresh instance, no
// allocation on the audio thread, and the editor's size at 1x and X2.
//
//   vexel_plugin_host <VST3 bundle> [<folder holding the LV2 bundle> <LV2 URI>]
//
// The LV2 is checked where LV2 hosting is compiled in (not on Windows).
//
// Prints one line per failed check and exits 1 when any failed.

#include "AllocationCounter.h"
#include "Take/TakeChunk.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <thread>

namespace
{
int failures = 0;
juce::String current;

void check (bool ok, const juce::String& what)
{
    if (! ok)
    {
        ++failures;
        std::cout << current << ": " << what << std::endl;
    }
}

// A rising sawtooth that moves by several 8-bit steps per tick of any note, so that
// the held stream changes at every tick and its changes count the ticks.
void fillInput (juce::AudioBuffer<float>& buffer, long& phase)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++phase)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.setSample (c, i, (float) std::fmod ((double) phase * 0.0473, 1.8) - 0.9f);
}

struct BlockFacts
{
    bool finite = true;
    bool noSubnormal = true;
    bool onGrid = true;
    long changes = 0;
    long samples = 0;
};

// Runs `seconds` of input through the plug-in and describes what came out.
BlockFacts run (juce::AudioPluginInstance& p, int blockSize, double rate, double seconds)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    BlockFacts facts;
    long phase = 0;
    float last = 0.0f;

    for (long done = 0; done < (long) (rate * seconds); done += blockSize)
    {
        fillInput (buffer, phase);
        p.processBlock (buffer, midi);

        for (int i = 0; i < blockSize; ++i)
        {
            const auto v = buffer.getSample (0, i);
            facts.finite = facts.finite && std::isfinite (v);
            facts.noSubnormal = facts.noSubnormal && std::fpclassify (v) != FP_SUBNORMAL;
            facts.onGrid = facts.onGrid && std::abs (v * 127.0f - std::round (v * 127.0f)) < 1.0e-3f;
            facts.changes += v != last ? 1 : 0;
            last = v;
        }

        facts.samples += blockSize;
    }

    return facts;
}

juce::MemoryBlock stateOf (juce::AudioPluginInstance& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

// Our own state blob, changed or only read; false when a token is not ours.
using OwnStateEdit = std::function<bool (juce::MemoryBlock&)>;

// Our state travels inside each format's own: the VST3 host keeps it base64-coded in the
// "IComponent" element of its XML, the LV2 host as a base64 literal in Turtle text. This
// finds it there and edits it, as a saved project could hold it.
juce::String editedToken (const juce::String& token, const OwnStateEdit& edit)
{
    juce::MemoryBlock ours;
    if (! ours.fromBase64Encoding (token))
        return {};
    auto xml = juce::AudioProcessor::getXmlFromBinary (ours.getData(), (int) ours.getSize());
    if (xml == nullptr || xml->getTagName() != "VexelSamplerState" || ! edit (ours))
        return {};
    return ours.toBase64Encoding();
}

OwnStateEdit attributeSetTo (const char* attribute, int value)
{
    return [=] (juce::MemoryBlock& ours) {
        auto xml = juce::AudioProcessor::getXmlFromBinary (ours.getData(), (int) ours.getSize());
        xml->setAttribute (attribute, value);
        juce::AudioProcessor::copyXmlToBinary (*xml, ours);
        return true;
    };
}

juce::MemoryBlock stateEdited (juce::AudioPluginInstance& p, const OwnStateEdit& edit)
{
    const auto blob = stateOf (p);

    if (auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
    {
        if (auto* component = xml->getChildByName ("IComponent"))
        {
            const auto token = editedToken (component->getAllSubText().trim(), edit);
            component->deleteAllTextElements();
            component->addTextElement (token);
        }
        juce::MemoryBlock changed;
        juce::AudioProcessor::copyXmlToBinary (*xml, changed);
        return changed;
    }

    auto text = blob.toString();
    for (int start = text.indexOfChar ('"'); start >= 0; start = text.indexOfChar (start + 1, '"'))
    {
        const auto end = text.indexOfChar (start + 1, '"');
        if (end < 0)
            break;
        const auto token = editedToken (text.substring (start + 1, end), edit);
        if (token.isNotEmpty())
        {
            text = text.replaceSection (start + 1, end - start - 1, token);
            break;
        }
    }
    return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::MemoryBlock stateWith (juce::AudioPluginInstance& p, const char* attribute, int value)
{
    return stateEdited (p, attributeSetTo (attribute, value));
}

// An attribute of our own state, as the instance saves it now; -1 when there is none.
int ownAttribute (juce::AudioPluginInstance& p, const char* attribute)
{
    auto value = -1;
    stateEdited (p, [&] (juce::MemoryBlock& ours) {
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (ours.getData(), (int) ours.getSize()))
            value = xml->getIntAttribute (attribute, -1);
        return false;
    });
    return value;
}

// A parameter's value as our own state stores it (the raw value); NaN when there is none.
float ownParameter (juce::AudioPluginInstance& p, const char* id)
{
    auto value = std::numeric_limits<float>::quiet_NaN();
    stateEdited (p, [&] (juce::MemoryBlock& ours) {
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (ours.getData(), (int) ours.getSize()))
            for (auto* child : xml->getChildIterator())
                if (child->getStringAttribute ("id") == id)
                    value = (float) child->getDoubleAttribute ("value");
        return false;
    });
    return value;
}

// The take a state carries, as the plug-in itself reads it.
std::optional<Take> takeIn (juce::AudioPluginInstance& p)
{
    std::optional<Take> take;
    stateEdited (p, [&take] (juce::MemoryBlock& ours) {
        take = TakeChunk::readFromState (ours.getData(), ours.getSize());
        return false;
    });
    return take;
}

void setState (juce::AudioPluginInstance& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* parameter : p.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

// Says which check is starting, so that a crash shows where it happened.
void phase (const char* name)
{
    std::cout << current << ": " << name << "..." << std::endl;
}

void checkDescription (const juce::PluginDescription& d)
{
    check (d.name == "VEXEL SAMPLER", "name is '" + d.name + "'");
    check (d.manufacturerName == "QUILLMOTH", "maker is '" + d.manufacturerName + "'");

    // JUCE 7.0.5's LV2 host does not read the version; run_host_check.sh finds it in the
    // bundle's doap:revision instead.
    if (d.pluginFormatName != "LV2")
        check (d.version == "1.4", "version is '" + d.version + "'");
    // It samples its input and plays the take from MIDI: hosts that give a MIDI track audio
    // outputs only for instruments (Ardour, with strict I/O) must see one.
    check (d.isInstrument, "not declared as an instrument");
    check (d.numInputChannels == 2, "takes " + juce::String (d.numInputChannels) + " inputs");
}

void checkShape (juce::AudioPluginInstance& p)
{
    check (p.getBusCount (true) == 1 && p.getChannelCountOfBus (true, 0) == 2, "not one stereo input bus");
    check (p.getBusCount (false) == 1 && p.getChannelCountOfBus (false, 0) == 2, "not one stereo output bus");
    check (p.acceptsMidi() && ! p.producesMidi(), "MIDI in not declared, or MIDI out declared");

    for (const auto* name : { "Note Index", "PAL Mode", "Input Gain", "Output Gain" })
        check (findParameter (p, name) != nullptr, juce::String ("no parameter '") + name + "'");
}

void checkProcessing (juce::AudioPluginInstance& p)
{
    const auto idle = stateWith (p, "monitor", 0);
    const auto monitoring = stateWith (p, "monitor", 1);

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto blockSize : { 1, 7, 64, 333, 512, 4096 })
        {
            const auto where = juce::String (rate) + " Hz, blocks of " + juce::String (blockSize);
            p.setRateAndBufferSizeDetails (rate, blockSize);
            p.prepareToPlay (rate, blockSize);

            setState (p, idle);
            const auto quiet = run (p, blockSize, rate, 0.1);
            check (quiet.finite && quiet.noSubnormal, where + ", idle: NaN, infinity or subnormal in the output");

            setState (p, monitoring);
            const auto stream = run (p, blockSize, rate, 0.1);
            check (stream.finite && stream.noSubnormal, where + ", monitoring: NaN, infinity or subnormal in the output");
            check (stream.onGrid, where + ", monitoring: a value off the 1/127 grid");
            p.releaseResources();
        }
    }

    setState (p, idle);
}

// A DAW's audio thread must not wait on the heap: the loaded plug-in, its format's wrapper
// included, allocates nothing while it processes, idle or monitoring. Counted on a thread
// of its own after a few blocks there, as a host's audio thread runs.
void checkNoAllocationWhileProcessing (juce::AudioPluginInstance& p)
{
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);

    for (const auto monitor : { 0, 1 })
    {
        setState (p, stateWith (p, "monitor", monitor));
        std::size_t allocations = 0;
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            long phase = 0;
            for (int block = 0; block < 10; ++block)
                p.processBlock (buffer, midi);

            const AllocationCounter counter;
            for (int block = 0; block < 200; ++block)
            {
                fillInput (buffer, phase);
                p.processBlock (buffer, midi);
            }
            allocations = counter.count();
        });
        audio.join();
        check (allocations == 0, juce::String (allocations) + " allocations on the audio thread in 200 blocks, " + (monitor == 1 ? "monitoring" : "idle"));
    }

    p.releaseResources();
}

// The held stream changes once per tick, so one second of it counts the note's rate.
void checkAutomation (juce::AudioPluginInstance& p)
{
    auto* note = findParameter (p, "Note Index");
    auto* clock = findParameter (p, "PAL Mode");
    if (note == nullptr || clock == nullptr)
        return;

    p.setRateAndBufferSizeDetails (44100.0, 512);
    p.prepareToPlay (44100.0, 512);
    setState (p, stateWith (p, "monitor", 1));

    struct Case
    {
        float note, clock;
        double rate;
    };
    const Case cases[] = { { 12.0f / 35.0f, 1.0f, 3546895.0 / 428.0 }, { 12.0f / 35.0f, 0.0f, 3579545.0 / 428.0 }, { 1.0f, 1.0f, 3546895.0 / 113.0 }, { 0.0f, 1.0f, 3546895.0 / 856.0 } };

    for (const auto& c : cases)
    {
        note->setValueNotifyingHost (c.note);
        clock->setValueNotifyingHost (c.clock);
        run (p, 512, 44100.0, 0.05);
        const auto second = run (p, 512, 44100.0, 1.0);
        const auto ticksPerSecond = (double) second.changes * 44100.0 / (double) second.samples;
        check (std::abs (ticksPerSecond - c.rate) < c.rate * 0.002 + 2.0,
               "automated note " + juce::String (c.note * 35.0f) + (c.clock > 0.5f ? " PAL" : " NTSC") + ": "
                   + juce::String (ticksPerSecond, 1) + " ticks a second, expected " + juce::String (c.rate, 1));
    }

    p.releaseResources();
}

// p's state with `chunk` as its take part, at START `playStart`, right behind the XML
// part: the VST3 wrapper keeps data of its own after ours.
juce::MemoryBlock stateWithTake (juce::AudioPluginInstance& p, const TakeChunk& chunk, int playStart, int zoom, bool saved)
{
    return stateEdited (p, [&] (juce::MemoryBlock& ours) {
        const auto xmlEnd = TakeChunk::offsetInState (ours.getData(), ours.getSize());
        if (xmlEnd == 0 || xmlEnd > ours.getSize())
            return false;
        juce::MemoryBlock edited (ours.getData(), xmlEnd);
        chunk.appendTo (edited, playStart, zoom, saved);
        edited.append (static_cast<const char*> (ours.getData()) + xmlEnd, ours.getSize() - xmlEnd);
        ours = edited;
        return true;
    });
}

// A project saved with a take: a fresh instance gets the take back, values and labels.
void checkTakeRestored (juce::AudioPluginInstance& p, juce::AudioPluginInstance& fresh)
{
    std::vector<int8_t> values (48000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (int8_t) ((int) (i * 7 % 255) - 127);

    TakeChunk chunk;
    chunk.setTake (values.data(), (int) values.size(), 24, 3546895.0f / 214.0f, true);
    const auto withTake = stateWithTake (p, chunk, 1234, 4, true);

    // A fresh instance saves an empty take part, so that restoring its state empties a take.
    const auto freshTake = takeIn (fresh);
    check (freshTake.has_value() && freshTake->sample.empty(), "a fresh instance's state does not carry an empty take");
    setState (fresh, withTake);
    const auto restored = takeIn (fresh);
    check (restored.has_value() && restored->sample == values, "the take does not restore into a fresh instance");
    if (restored.has_value())
        check (restored->sampleNoteIndex == 24 && restored->samplePal && restored->playStart == 1234 && restored->zoom == 4 && restored->saved,
               "the restored take lost its note, clock, marker, zoom or saved flag");
}

// A MIDI note into the plug-in plays the take at the note's rate: a square of 32 values
// up and 32 down, played from MIDI note 72 (C3, period 214), is a square wave at
// clock / 214 / 64, measured from its rising zero crossings over a second.
void checkMidiPlaysTheTake (juce::AudioPluginInstance& p, juce::AudioPluginInstance& fresh)
{
    std::vector<int8_t> values (64 * 400);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (int8_t) ((i / 32) % 2 == 0 ? 100 : -100);

    TakeChunk chunk;
    chunk.setTake (values.data(), (int) values.size(), 12, 3546895.0f / 428.0f, true);
    setState (fresh, stateWithTake (p, chunk, 0, 1, false));
    fresh.prepareToPlay (44100.0, 512);
    // A restore from another thread than the message thread is handed over by it (the
    // LV2 host restores the state into a new instance as it prepares).
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    juce::AudioBuffer<float> buffer (2, 512);
    std::vector<float> out;

    for (int block = 0; block < 44100 / 512 + 1; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 127), 0);
        buffer.clear();
        fresh.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    fresh.releaseResources();

    std::vector<double> rising;
    for (size_t i = 4410; i + 1 < out.size(); ++i)
        if (out[i] < 0.0f && out[i + 1] >= 0.0f)
            rising.push_back ((double) i + out[i] / (out[i] - out[i + 1]));

    const auto clock = ownParameter (fresh, "palMode") > 0.5f ? 3546895.0 : 3579545.0;
    const auto expected = clock / 214.0 / 64.0;
    const auto measured = rising.size() < 2 ? 0.0 : (double) (rising.size() - 1) * 44100.0 / (rising.back() - rising.front());
    check (std::abs (measured / expected - 1.0) < 1e-3,
           "MIDI note 72 plays the take at " + juce::String (measured, 2) + " Hz, not " + juce::String (expected, 2) + " Hz");
}

void checkState (juce::AudioPluginFormat& format, const juce::PluginDescription& d, juce::AudioPluginInstance& p)
{
    // Values that differ from every default: the note, the clock, a gain and the limit.
    // An LV2 takes parameter values from its control ports, so a block runs before the save.
    struct Edit
    {
        const char* name;
        const char* id;
        float normalised, stored;
    };
    const Edit edited[] = { { "Note Index", "noteIdx", 30.0f / 35.0f, 30.0f }, { "PAL Mode", "palMode", 0.0f, 0.0f }, { "Input Gain", "micGain", 0.75f, 32.0f } };
    for (const auto& e : edited)
        if (auto* parameter = findParameter (p, e.name))
            parameter->setValueNotifyingHost (e.normalised);
    p.prepareToPlay (44100.0, 512);
    run (p, 512, 44100.0, 0.01);
    p.releaseResources();
    setState (p, stateWith (p, "recLimit", 2));
    const auto saved = stateOf (p);
    setState (p, saved);
    check (stateOf (p) == saved, "getStateInformation right after setStateInformation differs");

    juce::String error;
    auto fresh = format.createInstanceFromDescription (d, 44100.0, 512, error);
    check (fresh != nullptr, "a second instance: " + error);
    if (fresh != nullptr)
    {
        setState (*fresh, saved);

        // Read back through the parameters and the state's own fields, not by comparing
        // one saved blob with the next.
        // The VST3 host also reads them back from the plug-in; the LV2 host shows its own
        // control ports' values, which a state does not change.
        for (const auto& e : edited)
        {
            const auto stored = ownParameter (*fresh, e.id);
            check (std::abs (stored - e.stored) < 0.01f, juce::String ("a fresh instance restored ") + e.id + " as " + juce::String (stored));

            auto* parameter = findParameter (*fresh, e.name);
            if (current == "VST3")
                check (parameter != nullptr && std::abs (parameter->getValue() - e.normalised) < 0.01f,
                       juce::String ("the host reads '") + e.name + "' of a fresh instance as " + (parameter != nullptr ? juce::String (parameter->getValue()) : "nothing"));
        }

        check (ownAttribute (*fresh, "recLimit") == 2, "a fresh instance restored recLimit as " + juce::String (ownAttribute (*fresh, "recLimit")));
        checkTakeRestored (p, *fresh);
        checkMidiPlaysTheTake (p, *fresh);
    }

    // A host may restore a preset from another thread while the audio runs; the hosts
    // take the message thread's lock for it, so the message loop keeps running here.
    const juce::MemoryBlock states[] = { stateWith (p, "monitor", 0), stateWith (p, "monitor", 1) };
    p.prepareToPlay (44100.0, 256);
    std::atomic<bool> restored { false }, finite { true };
    std::thread audio ([&] {
        while (! restored)
            finite = finite && run (p, 256, 44100.0, 0.01).finite;
    });
    std::thread restorer ([&] {
        for (int i = 0; i < 100; ++i)
            setState (p, states[i % 2]);
        restored = true;
    });
    while (! restored)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    restorer.join();
    audio.join();
    check (finite, "state restored from another thread: NaN or infinity in the output");
    p.releaseResources();
    setState (p, states[0]);
}

// Opens the editor in a window, lets its timer run, and returns its size as the host sees it.
// A host that remembers the window's last size gives it to a fresh editor at once, before
// the plug-in's first tick (Ardour does with an LV2 editor).
juce::Rectangle<int> openEditor (juce::AudioPluginInstance& p, juce::Rectangle<int> rememberedSize = {})
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    if (editor == nullptr)
        return {};

    juce::DocumentWindow window ("host", juce::Colours::black, 0);
    window.setContentNonOwned (editor.get(), true);
    window.addToDesktop();
    window.setVisible (true);
    if (! rememberedSize.isEmpty())
        editor->setSize (rememberedSize.getWidth(), rememberedSize.getHeight());

    // Settled: the size has not changed for 400 ms (several of the editor's ticks), which
    // a fresh editor's first ticks (the pending X2) must have passed; 10 s at most.
    auto size = editor->getLocalBounds();
    auto unchangedSince = juce::Time::getMillisecondCounter();
    const auto opened = unchangedSince;
    while (juce::Time::getMillisecondCounter() - unchangedSince < 400 && juce::Time::getMillisecondCounter() - opened < 10000)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        if (editor->getLocalBounds() != size)
        {
            size = editor->getLocalBounds();
            unchangedSince = juce::Time::getMillisecondCounter();
        }
    }
    check (juce::Time::getMillisecondCounter() - opened < 10000, "the editor's size did not settle within 10 s");
    window.setVisible (false);
    window.clearContentComponent();
    editor = nullptr;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    return size;
}

// X2 is refused on a screen too small for it, so a size check that fails says what screen
// the plug-in saw.
juce::String screenArea()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    return display != nullptr ? display->userArea.toString() : juce::String ("no display");
}

void checkEditor (juce::AudioPluginInstance& p)
{
    if ((juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows) == 0
        && juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        check (false, "no DISPLAY to open the editor on");
        return;
    }

    for (const auto zoomed : { 0, 1 })
    {
        setState (p, stateWith (p, "zoomed", zoomed));
        const juce::Rectangle<int> expected (0, 0, zoomed == 1 ? 1200 : 600, zoomed == 1 ? 462 : 231);

        // Opened, closed and opened again; the third time the host gives the fresh editor
        // the size the last window had.
        for (int round = 0; round < 3; ++round)
        {
            const auto size = openEditor (p, round == 2 ? expected : juce::Rectangle<int>());
            check (size == expected, juce::String (zoomed == 1 ? "X2" : "1x") + " editor (opening " + juce::String (round + 1) + ") is "
                                         + juce::String (size.getWidth()) + " x " + juce::String (size.getHeight()) + ", expected "
                                         + juce::String (expected.getWidth()) + " x " + juce::String (expected.getHeight())
                                         + " (the screen's work area: " + screenArea() + ")");
        }
    }

    setState (p, stateWith (p, "zoomed", 0));

    // Closing the editor hands the plug-in's message loop back to its own thread (JUCE's
    // VST3 and LV2 wrappers on Linux); let that settle before the instance goes away.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
}

// A user's RECORD in the plug-in's own window (an X click, as xdotool gives it), the window
// closed, the audio run on until the tracker limit ends the recording: a state saved a
// moment later holds the whole take, and a fresh instance restores it.
void checkRecordingOutlivesItsWindow (juce::AudioPluginFormat& format, const juce::PluginDescription& d, juce::AudioPluginInstance& p)
{
    if ((juce::SystemStats::getOperatingSystemType() & juce::SystemStats::Windows) != 0)
        return;

    // OKTALYZER ends a recording at 130560 values; monitoring off, so RECORD starts one.
    setState (p, stateWith (p, "recLimit", 1));
    setState (p, stateWith (p, "monitor", 0));
    const auto limit = ownAttribute (p, "recLimit");
    const auto expected = 130560;
    p.prepareToPlay (44100.0, 512);

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
        check (editor != nullptr, "no editor to click RECORD in");
        if (editor == nullptr)
            return;

        juce::DocumentWindow window ("host", juce::Colours::black, 0);
        window.setContentNonOwned (editor.get(), true);
        window.addToDesktop();
        window.setVisible (true);

        // The window shown where it stays (a window manager under load can still be
        // placing it), for 300 ms on end; 10 s at most.
        auto placed = editor->getScreenPosition();
        auto placedSince = juce::Time::getMillisecondCounter();
        const auto shown = placedSince;
        while (juce::Time::getMillisecondCounter() - placedSince < 300 && juce::Time::getMillisecondCounter() - shown < 10000)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            if (! editor->isShowing() || editor->getScreenPosition() != placed)
            {
                placed = editor->getScreenPosition();
                placedSince = juce::Time::getMillisecondCounter();
            }
        }
        check (juce::Time::getMillisecondCounter() - shown < 10000, "the window did not settle on the screen within 10 s");

        // RECORD's middle, in the window's 1x coordinates.
        const auto record = editor->localPointToGlobal (juce::Point<int> (180, 207));
        const auto before = takeIn (p);
        juce::ChildProcess click;
        check (click.start ("xdotool mousemove " + juce::String (record.x) + " " + juce::String (record.y) + " sleep 0.2 click 1")
                   && click.waitForProcessToFinish (5000),
               "xdotool could not click RECORD");

        // The click reaches the plug-in through the message loop: once blocks run, a save
        // holds the recording's values so far instead of the take before; 10 s at most.
        juce::AudioBuffer<float> input (2, 512);
        juce::MidiBuffer none;
        const auto clicked = juce::Time::getMillisecondCounter();
        for (auto started = false; ! started && juce::Time::getMillisecondCounter() - clicked < 10000;)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (input.getWritePointer (c), 0.5f, 512);
            p.processBlock (input, none);
            const auto soFar = takeIn (p);
            started = soFar.has_value() && ! soFar->sample.empty() && (! before.has_value() || soFar->sample != before->sample);
        }

        window.setVisible (false);
        window.clearContentComponent();
        editor = nullptr;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    }

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 3000; ++block)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 512);
        p.processBlock (buffer, midi);
    }

    // The processor's own timer takes the finished recording over, window or not.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    const auto saved = stateOf (p);
    const auto take = takeIn (p);
    const auto count = take.has_value() ? (int) take->sample.size() : -1;
    check (limit == 1, "the state's tracker limit is " + juce::String (limit));
    check (count == expected, "RECORD clicked and the window closed: the state holds " + juce::String (count) + " values, not the " + juce::String (expected) + " the limit ended at");

    juce::String error;
    auto fresh = format.createInstanceFromDescription (d, 44100.0, 512, error);
    check (fresh != nullptr, "a fresh instance: " + error);
    if (fresh != nullptr && take.has_value())
    {
        setState (*fresh, saved);
        const auto restored = takeIn (*fresh);
        check (restored.has_value() && restored->sample == take->sample, "the recording made with the window closed does not restore into a fresh instance");
    }

    p.releaseResources();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
}

void checkPlugin (juce::AudioPluginFormat& format, const juce::String& identifier)
{
    current = format.getName();
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, identifier);
    check (types.size() == 1, "found " + juce::String (types.size()) + " plug-ins in " + identifier);
    if (types.isEmpty())
        return;

    checkDescription (*types[0]);
    juce::String error;
    auto instance = format.createInstanceFromDescription (*types[0], 44100.0, 512, error);
    check (instance != nullptr, "cannot instantiate: " + error);
    if (instance == nullptr)
        return;

    checkShape (*instance);
    phase ("processing");
    checkProcessing (*instance);
    phase ("allocations");
    checkNoAllocationWhileProcessing (*instance);
    phase ("automation");
    checkAutomation (*instance);
    phase ("state");
    checkState (format, *types[0], *instance);
    phase ("editor");
    checkEditor (*instance);
    phase ("recording with the window closed");
    checkRecordingOutlivesItsWindow (format, *types[0], *instance);
    std::cout << current << ": checked" << std::endl;
}
} // namespace

int main (int argc, char** argv)
{
    const auto withLv2 = JUCE_PLUGINHOST_LV2 != 0;
    if (argc != (withLv2 ? 4 : 2))
    {
        std::cerr << "usage: vexel_plugin_host <VST3 bundle>" << (withLv2 ? " <folder holding the LV2 bundle> <LV2 URI>" : "") << "\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    for (auto* format : formats.getFormats())
    {
        if (format->getName() == "VST3")
            checkPlugin (*format, juce::File (argv[1]).getFullPathName());

        if (format->getName() == "LV2" && withLv2)
        {
            format->searchPathsForPlugins (juce::FileSearchPath (argv[2]), true, false);
            checkPlugin (*format, argv[3]);
        }
    }

    check (formats.getNumFormats() >= (withLv2 ? 2 : 1), "the plug-in formats are not all compiled in");
    std::cout << (failures == 0 ? "all checks passed" : juce::String (failures) + " checks failed") << std::endl;
    return failures == 0 ? 0 : 1;
}
