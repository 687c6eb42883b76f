// What users keep, byte for byte: the plug-in state a host stores and the files a save
// and vexel-sample write, for a small matrix of takes, markers, switches and edits. The
// hashes were taken from the build these pins were made on; a change to one is a change
// to what users keep and must be made on purpose.

#include "SampleCommand.h"

#include "EngineTestHelpers.h"
#include "Files/SampleFileWriters.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
juce::File pinFolder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("pins");
    dir.createDirectory();
    return dir;
}

// FNV-1a, 64 bits, with the length: a CRC would not do, as a blob that carries its own
// CRC-32s hashes the same whatever the bytes they cover.
juce::String hashOf (const juce::MemoryBlock& bytes)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < bytes.getSize(); ++i)
        hash = (hash ^ (uint8_t) bytes[i]) * 0x100000001b3ull;
    return juce::String ((int) bytes.getSize()) + ":" + juce::String::toHexString ((juce::int64) hash);
}

juce::String hashOfFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return hashOf (bytes);
}

// A take whose values cover the whole range, odd in length so that the even count shows.
std::vector<int8_t> pinValues (int count)
{
    std::vector<int8_t> values ((size_t) count);
    for (int i = 0; i < count; ++i)
        values[(size_t) i] = (int8_t) juce::roundToInt (120.0 * std::sin (i * 0.05) * (1.0 - i / (2.0 * count)));
    return values;
}

struct TakeCase
{
    const char* name;
    int count;
    bool toolsOpen;
    int playStart, end, loopStart;
    bool loopOn, safeStart, milky, saved;
    int zoom, fadeMs;
    const char* state;
    const char* iff;
    const char* raw;
};

std::unique_ptr<VexelSamplerAudioProcessor> processorWith (const TakeCase& c)
{
    auto p = testing_helpers::makeProcessor (false);
    testing_helpers::setParameter (*p, kParamNoteIdx, 17.0f);
    if (c.count > 0)
    {
        testing_helpers::setSample (*p, pinValues (c.count), 11084.3f, 17, false);
        auto take = p->currentTake();
        take.playStart = c.playStart;
        take.end = c.end;
        take.loopOn = c.loopOn;
        take.loopStart = c.loopStart;
        take.safeStart = c.safeStart;
        take.milkyTracker = c.milky;
        take.saved = c.saved;
        take.zoom = c.zoom;
        p->setTake (take, "PIN");
    }
    p->setToolsOpen (c.toolsOpen);
    p->setFadeLengthMs (c.fadeMs);
    return p;
}
} // namespace

TEST (Pinned, StatesAndSavedFilesKeepTheirBytes)
{
    const TakeCase cases[] = {
        { "no take", 0, false, 0, -1, 0, false, false, false, false, 1, 10,
          "296:da7a0b427f1c53fc", "", "" },
        { "plain", 1001, false, 0, -1, 0, false, false, false, false, 1, 10,
          "1297:5b9b4d870ed8a195", "1104:ccbd3e5050ece31d", "1000:88a01a8123773466" },
        { "start zoom saved", 1001, false, 100, -1, 0, false, false, false, true, 4, 10,
          "1297:8c70385f6454a09c", "1004:12ae40403d8ac314", "900:a499952438ab608" },
        // Its RAW file starts with SAFE START's two zeros: a raw file carries no loop.
        { "tools markers", 1001, true, 100, 901, 300, true, true, false, false, 2, 20,
          "1392:28d55dfdfef903db", "904:3ad98184b8c65bca", "800:e6216a3f4a30fd9c" },
        { "tools safe milky", 1001, true, 0, 777, 0, false, true, true, false, 1, 50,
          "1380:4681104c9e3fb6ca", "880:3b11ea3620f7b9ef", "776:e3bb823c1f8f6857" },
        { "markers closed", 1001, false, 10, 901, 300, true, true, true, false, 1, 10,
          "1383:1fbde9004a21aba5", "1094:ba1cb41f8eec45ce", "990:f054bca212379dcb" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = processorWith (c);
        EXPECT_EQ (hashOf (testing_helpers::saveState (*p)), juce::String (c.state));

        if (c.count == 0)
            continue;

        const auto iff = pinFolder().getChildFile ("pin.iff");
        const auto raw = pinFolder().getChildFile ("pin.raw");
        const auto options = exportOptionsFor (p->getTake(), p->getTools());
        ASSERT_TRUE (writeIffFile (p->getTake(), iff, options));
        ASSERT_TRUE (writeRawFile (p->getTake(), raw, options));
        EXPECT_EQ (hashOfFile (iff), juce::String (c.iff));
        EXPECT_EQ (hashOfFile (raw), juce::String (c.raw));
    }

    // An emptied take is written as an explicit empty part.
    auto p = processorWith (cases[1]);
    p->clearSample();
    EXPECT_EQ (hashOf (testing_helpers::saveState (*p)), juce::String ("296:da7a0b427f1c53fc"));
}

TEST (Pinned, TheCommandLinesFilesKeepTheirBytes)
{
    const auto input = test_audio::writeWav (pinFolder().getChildFile ("pin.wav"), 44100, 2, 30000,
                                             [] (int c, long i) { return test_audio::busy (c, i, 44100); });
    const auto output = pinFolder().getChildFile ("pin.out");

    const std::pair<juce::StringArray, const char*> cases[] = {
        { {}, "5740:f4ab47a163d04f0f" },
        { { "--format", "raw" }, "5636:c940af926945dbed" },
        { { "--note", "D#3", "--clock", "ntsc", "--safe-start", "--milkytracker" }, "13632:7fb27c3a0e6a395e" },
        { { "--trim", "0.1:0.55", "--normalise", "--fade-in", "5", "--fade-out", "20", "--loop", "0.3" }, "3832:e5ec5127cd7fc20f" },
        { { "--format", "raw", "--trim", "0.05:0.5", "--normalise", "--fade-out", "10" }, "3730:ee213362cd82fb91" },
    };

    for (const auto& [options, expected] : cases)
    {
        SCOPED_TRACE (options.joinIntoString (" "));
        auto args = options;
        args.addArray ({ "--force", "--output", output.getFullPathName(), input.getFullPathName() });
        std::ostringstream out, err;
        ASSERT_EQ (runSampleCommand (args, out, err), 0) << err.str();
        EXPECT_EQ (hashOfFile (output), juce::String (expected));
    }
}
