#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace testing_helpers;

namespace
{
juce::MemoryBlock blobWithXml (const juce::String& xmlText)
{
    const auto xml = juce::parseXML (xmlText);
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

/** The framework's XML part around a text as it stands, not parsed first. */
juce::MemoryBlock blobWithText (const char* text)
{
    const auto length = (uint32_t) std::strlen (text) + 1;
    juce::MemoryBlock block ("VC2!", 4);
    const uint8_t lengthBytes[] = { (uint8_t) length, (uint8_t) (length >> 8), (uint8_t) (length >> 16), (uint8_t) (length >> 24) };
    block.append (lengthBytes, 4);
    block.append (text, length);
    return block;
}

/** Everything the state blob can change, for comparing before and after. */
struct Snapshot
{
    bool zoomed, monitorOn;
    int recLimit, mode;
    float noteIdx, palMode, micGain, outGain;

    static Snapshot of (VexelSamplerAudioProcessor& p)
    {
        return { p.isZoomed(), p.getMonitorSwitch(), p.getRecLimit(), (int) p.getMode(),
                 rawParameter (p, kParamNoteIdx), rawParameter (p, kParamPalMode),
                 rawParameter (p, kParamMicGain), rawParameter (p, kParamOutGain) };
    }

    bool operator== (const Snapshot& o) const
    {
        return zoomed == o.zoomed && monitorOn == o.monitorOn && recLimit == o.recLimit && mode == o.mode
               && noteIdx == o.noteIdx && palMode == o.palMode && micGain == o.micGain && outGain == o.outGain;
    }
};

/** A processor whose state differs from every default. */
std::unique_ptr<VexelSamplerAudioProcessor> makeCustomisedProcessor()
{
    auto p = makeProcessor();
    setParameter (*p, kParamNoteIdx, 30.0f);
    setParameter (*p, kParamPalMode, 0.0f);
    setParameter (*p, kParamMicGain, 12.5f);
    setParameter (*p, kParamOutGain, -6.0f);
    p->setZoomed (true);
    p->setRecLimit (0);
    return p;
}
} // namespace

TEST (ProcessorState, FreshProcessorHasSpecifiedDefaults)
{
    auto p = makeProcessor();

    EXPECT_EQ (p->getName(), "VEXEL SAMPLER");
    EXPECT_EQ (rawParameter (*p, kParamNoteIdx), 12.0f);
    EXPECT_EQ (rawParameter (*p, kParamPalMode), 1.0f);
    EXPECT_EQ (rawParameter (*p, kParamMicGain), 0.0f);
    EXPECT_EQ (rawParameter (*p, kParamOutGain), 0.0f);
    EXPECT_EQ (p->getRecLimit(), 1);
    EXPECT_EQ ((int) p->getMode(), (int) EngineMode::Idle);
    EXPECT_TRUE (p->getTake().sample.empty());
    EXPECT_EQ (p->getTake().sample.capacity(), (size_t) kSampleReserve);
    EXPECT_EQ (p->getTake().sampleNoteIndex, 12);
    EXPECT_TRUE (p->getTake().samplePal);
    EXPECT_EQ (ProcessorTestAccess::hostSampleRate (*p), 44100.0);
    EXPECT_FALSE (p->isZoomed());
    EXPECT_FALSE (p->getMonitorSwitch());
    EXPECT_EQ (p->getTake().zoom, 1);
    EXPECT_TRUE (p->acceptsMidi()) << "MIDI notes play the take";
    EXPECT_FALSE (p->producesMidi());
    EXPECT_EQ (p->getTotalNumInputChannels(), 2);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p->getBus (false, 0)->getName(), "Output");
    EXPECT_FLOAT_EQ (p->getCurrentRateHz(), 8287.1377f);
}

TEST (ProcessorState, ParametersHaveSpecifiedRanges)
{
    auto p = makeProcessor();
    const auto& params = p->getParameters();
    ASSERT_EQ (params.size(), 4);

    const char* ids[] = { "noteIdx", "palMode", "micGain", "outGain" };
    const char* names[] = { "Note Index", "PAL Mode", "Input Gain", "Output Gain" };

    for (int i = 0; i < 4; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, ids[i]);
        EXPECT_EQ (withId->getName (100), names[i]);
    }

    auto* gain = dynamic_cast<juce::AudioParameterFloat*> (params[2]);
    ASSERT_NE (gain, nullptr);
    EXPECT_EQ (gain->range.start, -64.0f);
    EXPECT_EQ (gain->range.end, 64.0f);
    EXPECT_FLOAT_EQ (gain->range.interval, 0.1f);

    setParameter (*p, kParamNoteIdx, 99.0f);
    EXPECT_EQ (rawParameter (*p, kParamNoteIdx), 35.0f);
    setParameter (*p, kParamPalMode, 0.0f);
    EXPECT_FLOAT_EQ (p->getCurrentRateHz(), 31677.389f);
}

TEST (ProcessorState, RoundTripRestoresEverythingAndStartsMonitoring)
{
    auto source = makeCustomisedProcessor();
    source->setMonitorSwitch (true);
    source->setRecLimit (2);
    const auto blob = saveState (*source);

    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const uint8_t*> (blob.getData());
    EXPECT_EQ (bytes[0], 0x56); // "VC2!" little-endian 0x21324356
    EXPECT_EQ (bytes[1], 0x43);
    EXPECT_EQ (bytes[2], 0x32);
    EXPECT_EQ (bytes[3], 0x21);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("VexelSamplerState"));
    EXPECT_EQ (xml->getStringAttribute ("zoomed"), "1");
    EXPECT_EQ (xml->getStringAttribute ("monitor"), "1");
    EXPECT_EQ (xml->getStringAttribute ("recLimit"), "2");

    auto target = makeProcessor();
    target->prepareToPlay (44100.0, 512);
    runConstantSamples (*target, 0.7f, 700); // leaves a held value and a phase behind
    ASSERT_NE (ProcessorTestAccess::heldSample (*target), 0.0f);

    restoreState (*target, blob);

    EXPECT_TRUE (target->isZoomed());
    EXPECT_TRUE (target->getMonitorSwitch());
    EXPECT_EQ (target->getRecLimit(), 2);
    EXPECT_EQ ((int) target->getMode(), (int) EngineMode::Monitoring);
    // The converter starts afresh at the next block: the held value is 0 until the first tick.
    const auto block = runConstantBlock (*target, 0.7f, 4);
    EXPECT_EQ (block.getSample (0, 0), 0.0f);
    EXPECT_NE (block.getSample (0, 3), 0.0f);
    EXPECT_EQ (rawParameter (*target, kParamNoteIdx), 30.0f);
    EXPECT_EQ (rawParameter (*target, kParamPalMode), 0.0f);
    EXPECT_FLOAT_EQ (rawParameter (*target, kParamMicGain), 12.5f);
    EXPECT_FLOAT_EQ (rawParameter (*target, kParamOutGain), -6.0f);
}

// The state's own rules, kept because stored states and hosts rely on them: a missing
// "recLimit" means OKTALYZER (the default) and an unreadable one reads as the integer 0
// (PROTRACKER). One out of range, or too long for an int, is the default: kept as it was,
// a recording would end only at the record buffer's end, with no limit button lit.
TEST (ProcessorState, AttributesMissingOrMalformed)
{
    struct Case
    {
        const char* attributes;
        bool zoomed;
        bool monitor;
        int recLimit;
    };

    const Case cases[] = {
        { "", false, false, 1 },
        { "recLimit=\"abc\"", false, false, 0 },
        { "recLimit=\"  7x\" zoomed=\"2\" monitor=\"0\"", false, false, 1 },
        { "recLimit=\"-1\" zoomed=\"1\"", true, false, 1 },
        { "recLimit=\" 2\" monitor=\"1\"", false, true, 2 },
        { "recLimit=\"-2147483648\" zoomed=\"-2147483648\" monitor=\"4294967297\"", false, false, 1 },
        { "recLimit=\"99999999999999999999\" editEnd=\"-2147483648\" editLoopStart=\"2147483648\"", false, false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        auto p = makeCustomisedProcessor();
        p->setMonitorSwitch (true);
        restoreState (*p, blobWithXml (juce::String ("<VexelSamplerState ") + c.attributes + "/>"));
        EXPECT_EQ (p->isZoomed(), c.zoomed);
        EXPECT_EQ (p->getMonitorSwitch(), c.monitor);
        EXPECT_EQ (p->getRecLimit(), c.recLimit);
    }
}

TEST (ProcessorState, UnusableBlobsChangeNothing)
{
    auto p = makeCustomisedProcessor();
    const auto valid = saveState (*p);
    const auto before = Snapshot::of (*p);

    auto wrongMagic = valid;
    static_cast<uint8_t*> (wrongMagic.getData())[0] ^= 0xff;
    auto zeroLength = valid;
    std::memset (static_cast<uint8_t*> (zeroLength.getData()) + 4, 0, 4);
    auto topBitLength = valid;
    static_cast<uint8_t*> (topBitLength.getData())[7] = 0x80;
    // Found by the state fuzzer: a text that is not UTF-8 (a lone 0xff at its end) made the
    // framework's XML parser read past the end of its copy (seen under AddressSanitizer).
    const uint8_t notUtf8Bytes[] = { 'V', 'C', '2', '!', 0xf7, 0, 0, 0, '<', 'p', '>', 0xff };
    const juce::MemoryBlock notUtf8 (notUtf8Bytes, sizeof (notUtf8Bytes));
    // Found by the state fuzzer: processing instructions among the elements kept the
    // framework's XML parser looping for good.
    const auto looping = blobWithText (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VexelSamplerState>P<ARAM id=\"micGainid=\""
        "notea d\"vIxlue=\"12.0\"/><ing=\"UTF-8\"?<?x+l ver> <VexelSamplerState><PARAM id=\"mic"
        "Gain\" value=\"0.0\"/><PARAM id=\"noteIdx\" value=\"12.0\"/><PARAM id=\"outGain\" value=\""
        "0.0\"/d\"vIxlue=\"12.0\"/><ing=\"UTF-8\"?>\" value=\"0.0\"/><PARAM id=\"notea d\"vIxlue=\"12"
        ".0\"/><ing=\"UTF-\"8 ?<>VexelSamplerState><PARAM id=\"micGain\" value=\"0.0\"/><PARAM i"
        "d=\"noteIdx\" value=\"12.0\"/><PARAM id=\"outGain\" value=\"0.0\"/d\"vIxlue=\"12.0\"/><ing="
        "\"UTF-8\"?> <VexelSamplerState><PARAM id=\"micGain\" value=\"0.0\"/><PARAM id=\"noteIdx"
        "\" value=\"12.0;\"/><PARAM id=\"outGain\" ><PARAPARAM id=\"out.0\"/d\"vIxlue=\"12.0\"/><in"
        "g=\"UTF-8\"?> <\" value=\"1.0\"/></VcxelSamplerState>");

    const juce::MemoryBlock blobs[] = {
        {},
        juce::MemoryBlock (valid.getData(), 8),
        juce::MemoryBlock (valid.getData(), 20),
        wrongMagic,
        zeroLength,
        topBitLength,
        notUtf8,
        looping,
        blobWithXml ("<OtherPlugin zoomed=\"0\" recLimit=\"0\"/>"),
        blobWithXml ("<VexelSamplerStateX recLimit=\"2\"/>"),
    };

    for (const auto& blob : blobs)
    {
        restoreState (*p, blob);
        EXPECT_TRUE (Snapshot::of (*p) == before) << "blob of " << blob.getSize() << " bytes";
    }

    p->setStateInformation (nullptr, 100);
    EXPECT_TRUE (Snapshot::of (*p) == before);
}

// Found by the state fuzzer: a parameter given twice, or with its id twice. The framework
// ties the parameter to one copy (or one id) and kept the rest as it came (an
// out-of-range 2.0), so a second save and restore gave other bytes. The first copy and
// the first id count, and only they are saved.
TEST (ProcessorState, AParameterGivenTwiceCountsOnceAndSavesTheSameEveryTime)
{
    auto p = makeProcessor();
    restoreState (*p, blobWithXml ("<VexelSamplerState zoomed=\"0\" monitor=\"0\" recLimit=\"1\"><PARAM id=\"palMode\" value=\"0.0\"/>"
                                   "<PARAM id=\"noteIdx\" value=\"20.0\"/><PARAM id=\"palMode\" value=\"2.0\"/>"
                                   "<PARAM id=\"outGain\" id=\"palMode\" value=\"1.0\"/></VexelSamplerState>"));
    const auto saved = saveState (*p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    int palModes = 0;
    for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
        palModes += param->getStringAttribute ("id") == kParamPalMode;
    EXPECT_EQ (palModes, 1);
    EXPECT_EQ (rawParameter (*p, kParamPalMode), 0.0f) << "the first copy";
    EXPECT_EQ (rawParameter (*p, kParamNoteIdx), 20.0f);

    restoreState (*p, saved);
    EXPECT_EQ (saveState (*p), saved);
}

// Found by the state fuzzer: an element of another name with a parameter's id took the
// parameter from its own element, so the save left micGain out and the next one had it.
// Only PARAM elements (by their exact name) are kept.
TEST (ProcessorState, OnlyParameterElementsAreKeptSoEverySaveIsTheSame)
{
    auto p = makeProcessor();
    restoreState (*p, blobWithXml ("<VexelSamplerState><PA.RAM id=\"micGain\" id=\"palMode\" value=\"1.0\"/>"
                                   "<param id=\"outGain\" value=\"0.25\"/></XexelSamplerssate>"));
    const auto saved = saveState (*p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ids.add (child->getStringAttribute ("id"));
    }
    ids.sort (false);
    EXPECT_EQ (ids.joinIntoString (" "), "micGain noteIdx outGain palMode");

    restoreState (*p, saved);
    EXPECT_EQ (saveState (*p), saved);
}

TEST (ProcessorState, RandomAndMutatedBlobsNeverCrashAndOnlyRightRootsApply)
{
    // Every rate a take can carry: the period table and the clocks are the specification
    // itself (checked value by value in RateTables).
    std::vector<float> validRates;
    for (int note = 0; note < kNumNotes; ++note)
        for (const auto clock : { kPalClock, kNtscClock })
            validRates.push_back (clock / (float) kPeriodTable[(size_t) note]);

    // The reference carries a take, its markers and the tools' attributes, so that the
    // mutations reach the take's parser and the attributes' readers too.
    auto reference = makeCustomisedProcessor();
    std::vector<int8_t> values (301);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (int8_t) ((int) (i * 37 % 255) - 127);
    setSample (*reference, values, rateForNote (30, false), 30, false);
    changeMarkers (*reference, [] (Take& t) {
        t.playStart = 20;
        t.end = 290;
        t.loopOn = true;
        t.loopStart = 150;
        t.safeStart = true;
        t.zoom = 3;
    });
    reference->setToolsOpen (true);
    reference->setFadeLengthMs (20);
    const auto valid = saveState (*reference);
    std::mt19937 random (20261216);
    int takesRestored = 0;

    for (int round = 0; round < 4000; ++round)
    {
        juce::MemoryBlock blob;

        switch (round % 3)
        {
            case 0: // random bytes, sometimes behind a valid magic
            {
                blob.setSize ((size_t) (random() % 200), true);
                for (size_t i = 0; i < blob.getSize(); ++i)
                    blob[i] = (char) random();
                if (blob.getSize() >= 8 && random() % 2 == 0)
                    std::memcpy (blob.getData(), valid.getData(), 4);
                break;
            }
            case 1: // truncation
                blob = juce::MemoryBlock (valid.getData(), random() % valid.getSize());
                break;
            default: // bit flips
                blob = valid;
                for (int flips = 1 + (int) (random() % 4); --flips >= 0;)
                    blob[random() % blob.getSize()] ^= (char) (1 << (random() % 8));
                break;
        }

        auto p = makeCustomisedProcessor();
        const auto before = Snapshot::of (*p);
        restoreState (*p, blob);

        // A take restored whole or not at all: the sampler's values, markers inside it.
        const auto& take = p->getTake();
        const auto size = (int) take.sample.size();
        ASSERT_TRUE (size == 0 || take.sample == values) << "round " << round;
        takesRestored += size > 0 ? 1 : 0;
        ASSERT_TRUE (take.playStart >= 0 && take.playStart < juce::jmax (1, size)) << "round " << round;
        ASSERT_TRUE (take.end == -1 || (take.end >= 0 && take.end < size)) << "round " << round;
        ASSERT_TRUE (take.loopStart >= 0 && take.loopStart < juce::jmax (1, size)) << "round " << round;
        ASSERT_TRUE (take.zoom >= 1 && take.zoom <= 16) << "round " << round;
        const auto& lengths = TakeTools::fadeLengthsMs;
        ASSERT_NE (std::find (std::begin (lengths), std::end (lengths), p->getTools().fadeLengthMs.load()), std::end (lengths));

        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        // Exact, case and all: hasTagName would ignore case.
        const auto applies = xml != nullptr && xml->getTagName() == "VexelSamplerState";

        if (! applies)
        {
            ASSERT_TRUE (Snapshot::of (*p) == before) << "round " << round;
            ASSERT_EQ (size, 0) << "round " << round;
        }

        // Whatever was restored, the engine stays usable: the rate is one of the 72 a note
        // and a clock give (a NaN or huge note index must not reach the table as garbage).
        const auto rate = p->getCurrentRateHz();
        ASSERT_TRUE (std::find (validRates.begin(), validRates.end(), rate) != validRates.end()) << rate << " at round " << round;
    }

    // Mutations that left the take part sound restored it: the parser was reached.
    EXPECT_GT (takesRestored, 100);
}

TEST (ProcessorState, StopRecordingAndClearSample)
{
    auto p = makeProcessor();
    p->prepareToPlay (44100.0, 512);
    setParameter (*p, kParamNoteIdx, 35.0f); // every device sample is a tick at 31 kHz / 22 kHz
    p->prepareToPlay (22050.0, 500);
    p->startRecording();
    runConstantSamples (*p, 0.25f, 1000, 500);
    ASSERT_EQ (p->getRecordedCount(), 1423) << "1000 device samples of 1 / 22050 s hold 1423.5 ticks of 31388.45 Hz";

    // A note and clock changed before the stop: the take keeps what it was taken at.
    setParameter (*p, kParamNoteIdx, 13.0f);
    setParameter (*p, kParamPalMode, 0.0f);
    p->stopRecording();

    EXPECT_EQ ((int) p->getMode(), (int) EngineMode::Idle);
    ASSERT_EQ (p->getTake().sample.size(), 1423u);
    EXPECT_EQ (p->getTake().sample.front(), 32); // 0.25 * 127 = 31.75
    EXPECT_EQ (p->getTake().sampleNoteIndex, 35);
    EXPECT_TRUE (p->getTake().samplePal);
    EXPECT_FLOAT_EQ (p->getTake().sampleRateHz, 3546895.0f / 113.0f);
    EXPECT_EQ (p->getTake().sample.capacity(), (size_t) kSampleReserve);

    p->startPlayback();
    EXPECT_TRUE (p->isPlaying());
    p->clearSample();
    EXPECT_FALSE (p->isPlaying());
    EXPECT_EQ (p->getEngine().playPosition(), 0);
    EXPECT_TRUE (p->getTake().sample.empty());
    EXPECT_EQ (p->getTake().sample.capacity(), (size_t) kSampleReserve);
    EXPECT_EQ (p->getRecordedCount(), 0);

    p->startPlayback();
    EXPECT_FALSE (p->isPlaying()) << "nothing to play";

    p->stopRecording();
    EXPECT_TRUE (p->getTake().sample.empty()) << "nothing recorded";
}
