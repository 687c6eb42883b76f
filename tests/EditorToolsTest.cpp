#include "EditorTestFixture.h"
#include "SampleCommand.h"
#include "TestAudioFiles.h"

#include "Export/SampleFileWriters.h"
#include "Export/TakeEdits.h"

#include <sstream>

namespace
{
using Format = VexelSamplerAudioProcessorEditor::ExportFormat;

juce::File toolsFolder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("tools");
    dir.createDirectory();
    return dir;
}

std::vector<uint8_t> bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

/** A file of the given side's folder ("window" or "cli"), its folder made. */
juce::File sideFile (const char* side, const char* name)
{
    const auto file = toolsFolder().getChildFile (side).getChildFile (name);
    file.getParentDirectory().createDirectory();
    return file;
}

/** vexel-sample's exit code for these arguments, writing to `output`. */
int runCli (juce::StringArray args, const juce::File& output, const juce::File& input, std::string& errors)
{
    args.addArray ({ "--force", "--output", output.getFullPathName(), input.getFullPathName() });
    std::ostringstream out, err;
    const auto code = runSampleCommand (args, out, err);
    errors = err.str();
    return code;
}

const juce::KeyPress keyE ('e');
const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress redoKey ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
} // namespace

// E opens the strip below the sample view and the window grows by it; the state keeps it
// open; E closes it and the window is the one it always was.
TEST_F (EditorTest, TheEditToolsOpenWithEAndTheStateKeepsThem)
{
    giveSample (4143);
    auto& e = openAndTick();
    const auto closed = editor_snapshot::render (e, 1);
    EXPECT_FALSE (e.toolsStrip.isVisible());

    EXPECT_TRUE (e.keyPressed (keyE));
    EXPECT_EQ (e.getHeight(), 311 + EditToolsStrip::stripHeight);
    EXPECT_TRUE (e.toolsStrip.isVisible());
    EXPECT_EQ (e.toolsStrip.getBounds(), juce::Rectangle<int> (0, 311, 600, EditToolsStrip::stripHeight));

    const auto state = testing_helpers::saveState (*processor);
    auto fresh = testing_helpers::makeProcessor();
    testing_helpers::restoreState (*fresh, state);
    EXPECT_TRUE (fresh->tools.open.load());

    EXPECT_TRUE (e.keyPressed (keyE));
    EXPECT_EQ (e.getHeight(), 311);
    const auto closedAgain = editor_snapshot::render (e, 1);
    for (int y = 0; y < 311; ++y)
        for (int x = 0; x < 600; ++x)
            ASSERT_EQ (ui_testing::argbAt (closedAgain, x, y), ui_testing::argbAt (closed, x, y)) << x << "," << y;

    // Closed, the state is as it always was: no attribute of the tools in it.
    const auto closedState = testing_helpers::saveState (*processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (closedState.getData(), (int) closedState.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("editTools"));
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('q')));
}

// NORMALISE and FADE IN on START..END, then undo back to the original bytes and redo.
TEST_F (EditorTest, EditsApplyToStartToEndAndUndoRestoresTheOriginalBytes)
{
    std::vector<int8_t> quiet (1000);
    for (int i = 0; i < 1000; ++i)
        quiet[(size_t) i] = (int8_t) (((i * 7) % 200 - 100) / 4);
    testing_helpers::setSample (*processor, quiet, rateForNote (12, true));
    processor->markSaved();
    auto& e = openAndTick();
    e.setToolsOpen (true);
    testing_helpers::setPlayStart (*processor, 100);
    e.toolsStrip.endSlider.setValue (0.5);
    e.toolsStrip.endSlider.onValueChange();
    ASSERT_EQ (processor->tools.endOf (processor->getTake()), 500);
    const auto original = processor->getTake().sample;

    e.toolsStrip.normaliseButton.onClick();
    auto expected = original;
    ASSERT_EQ (take_edits::normalise (expected, 100, 500), juce::String());
    EXPECT_EQ (processor->getTake().sample, expected);
    EXPECT_FALSE (processor->getTake().saved);
    // The part's peak is 25 (-100 / 4): 127 / 25 is +14.1 dB.
    EXPECT_EQ (e.status.text(), "NORMALISED: +14.1 DB");

    e.toolsStrip.fadeInButton.onClick();
    EXPECT_EQ (processor->getTake().sample[100], 0);
    EXPECT_EQ (e.status.text(), "FADE IN 10 MS");
    const auto faded = processor->getTake().sample;

    EXPECT_TRUE (e.keyPressed (undoKey));
    EXPECT_EQ (e.status.text(), "UNDONE: FADE IN");
    EXPECT_TRUE (e.keyPressed (undoKey));
    EXPECT_EQ (processor->getTake().sample, original);
    e.keyPressed (undoKey);
    EXPECT_EQ (e.status.text(), "NOTHING TO UNDO");
    EXPECT_TRUE (e.keyPressed (redoKey));
    EXPECT_TRUE (e.keyPressed (redoKey));
    EXPECT_EQ (processor->getTake().sample, faded);

    // A new take replaces the edited one, which UNDO brings back whole, with its END.
    giveSample (2000);
    EXPECT_EQ (processor->tools.endOf (processor->getTake()), 2000) << "a new take starts with END at its end";
    e.keyPressed (undoKey);
    EXPECT_EQ (processor->getTake().sample, faded);
    EXPECT_EQ (processor->tools.endOf (processor->getTake()), 500);
    EXPECT_EQ (e.status.text(), "UNDONE: NEW TAKE");
    e.toolsStrip.fadeInButton.onClick();
    const auto fadedAgain = processor->getTake().sample;

    // START after END: refused with the reason, nothing changed.
    testing_helpers::setPlayStart (*processor, 600);
    e.toolsStrip.normaliseButton.onClick();
    EXPECT_EQ (processor->getTake().sample, fadedAgain);
    EXPECT_TRUE (e.status.isAlert());
    EXPECT_EQ (e.status.text(), "CANNOT EDIT: START IS AFTER END");
}

// A take edited in the window and the same file converted by vexel-sample with the same
// edits give the same bytes.
TEST_F (EditorTest, TheWindowAndTheCommandLineWriteTheSameFile)
{
    const auto input = test_audio::writeWav (toolsFolder().getChildFile ("pad.wav"), 44100, 2, 30000,
                                             [] (int c, long i) { return 0.4f * test_audio::busy (c, i, 44100); });
    auto& e = openAndTick();
    e.filesDropped ({ input.getFullPathName() }, 0, 0);
    ASSERT_GT (processor->getTake().sample.size(), 5000u);
    const auto rate = processor->getTake().sampleRateHz;

    // --trim 0.1:0.5 --normalise --fade-in 10 --loop 0.3 on the same take.
    e.setToolsOpen (true);
    testing_helpers::setPlayStart (*processor, juce::roundToInt (0.1 * rate));
    testing_helpers::changeMarkers (*processor, [&] (Take& t) { t.end = juce::roundToInt (0.5 * rate); });
    e.toolsStrip.normaliseButton.onClick();
    e.toolsStrip.fadeInButton.onClick(); // 10 ms, the second of the list
    testing_helpers::changeMarkers (*processor, [&] (Take& t) { t.loopStart = juce::roundToInt (0.3 * rate); });
    e.toolsStrip.loopButton.onClick();
    const auto windowFile = sideFile ("window", "pad.iff");
    e.completeExport (Format::iff, windowFile);
    ASSERT_TRUE (windowFile.existsAsFile()) << e.status.text();

    const auto cliFile = sideFile ("cli", "pad.iff");
    std::string errors;
    ASSERT_EQ (runCli ({ "--trim", "0.1:0.5", "--normalise", "--fade-in", "10", "--loop", "0.3" }, cliFile, input, errors), 0) << errors;

    EXPECT_EQ (bytesOf (windowFile), bytesOf (cliFile));
}

// One reader for both: a FLAC dropped on the window and given to vexel-sample makes the
// same take, so the same file.
TEST_F (EditorTest, TheSameFlacGivesTheSameBytesFromADropAndFromTheCommandLine)
{
    const auto input = test_audio::writeFlac (toolsFolder().getChildFile ("pad.flac"), 48000, 2, 24000,
                                              [] (int c, long i) { return 0.4f * test_audio::busy (c, i, 48000); });
#if JUCE_WINDOWS
    GTEST_SKIP() << "the Windows build's libsndfile is built without FLAC";
#endif
    if (! test_audio::canWriteFlac())
        GTEST_SKIP() << "this libsndfile writes no FLAC";

    auto& e = openAndTick();
    e.filesDropped ({ input.getFullPathName() }, 0, 0);
    ASSERT_FALSE (e.status.isAlert()) << e.status.text();
    ASSERT_GT (processor->getTake().sample.size(), 2000u);

    const auto windowFile = sideFile ("window", "pad.iff");
    e.completeExport (Format::iff, windowFile);
    ASSERT_TRUE (windowFile.existsAsFile()) << e.status.text();

    const auto cliFile = sideFile ("cli", "pad.iff");
    std::string errors;
    ASSERT_EQ (runCli ({}, cliFile, input, errors), 0) << errors;

    EXPECT_EQ (bytesOf (windowFile), bytesOf (cliFile));
}

// PLAY plays START to END, and with the loop on goes on from the loop start until STOP.
TEST_F (EditorTest, PlaybackStopsAtEndOrRepeatsTheLoop)
{
    giveSample (2000);
    auto& e = openAndTick();
    e.setToolsOpen (true);
    testing_helpers::changeMarkers (*processor, [&] (Take& t) { t.end = 1000; });

    const auto playedFor = [this] (int blocks) {
        auto furthest = 0;
        for (int i = 0; i < blocks && processor->playing.load(); ++i)
        {
            testing_helpers::runConstantBlock (*processor, 0.0f, 512);
            furthest = juce::jmax (furthest, processor->playPosition.load());
        }
        return furthest;
    };

    processor->startPlayback();
    EXPECT_LE (playedFor (100), 1000);
    EXPECT_FALSE (processor->playing.load()) << "playback ends at END";

    e.toolsStrip.loopButton.onClick();
    testing_helpers::changeMarkers (*processor, [&] (Take& t) { t.loopStart = 600; });
    processor->startPlayback();
    EXPECT_LE (playedFor (100), 1000);
    EXPECT_TRUE (processor->playing.load()) << "the loop repeats until STOP";
    processor->stopPlayback();
}

// With PROTRACKER the strip shows 9xx values: offset / 256 in hex.
TEST (EditTools, SampleOffsetCommands)
{
    const std::pair<int, const char*> cases[] = { { 0, "900" }, { 255, "900" }, { 256, "901" }, { 4096, "910" }, { 65535, "9FF" }, { 65536, ">9FF" } };

    for (const auto& [offset, command] : cases)
        EXPECT_EQ (take_edits::sampleOffsetCommand (offset), juce::String (command)) << offset;
}
