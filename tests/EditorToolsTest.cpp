#include "EditorTestFixture.h"
#include "SideBySideHelpers.h"
#include "TestAudioFiles.h"

#include "Files/SampleFileWriters.h"
#include "Take/TakeEdits.h"

namespace
{
using side_by_side::bytesOf;
using side_by_side::runCli;
using Format = VexelSamplerAudioProcessorEditor::ExportFormat;

juce::File toolsFolder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("tools");
    dir.createDirectory();
    return dir;
}

/** A file of the given side's folder ("window" or "cli"), its folder made. */
juce::File sideFile (const char* side, const char* name)
{
    const auto file = toolsFolder().getChildFile (side).getChildFile (name);
    file.getParentDirectory().createDirectory();
    return file;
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
    EXPECT_FALSE (e.sampleView.toolsStrip.isVisible());

    EXPECT_TRUE (e.keyPressed (keyE));
    EXPECT_EQ (e.getHeight(), 311 + EditToolsStrip::stripHeight);
    EXPECT_TRUE (e.sampleView.toolsStrip.isVisible());
    EXPECT_EQ (e.getLocalArea (&e.sampleView.toolsStrip, e.sampleView.toolsStrip.getLocalBounds()), juce::Rectangle<int> (0, 311, 600, EditToolsStrip::stripHeight));

    const auto state = testing_helpers::saveState (*processor);
    auto fresh = testing_helpers::makeProcessor();
    testing_helpers::restoreState (*fresh, state);
    EXPECT_TRUE (fresh->getTools().open.load());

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

// NORMALISE and FADE IN on START..END, worked by hand, then undo back to the original
// bytes and redo. END is odd: the edits stop at the even count a save writes.
TEST_F (EditorTest, EditsApplyToStartToEndAndUndoRestoresTheOriginalBytes)
{
    // At 400 Hz the 10 ms fade covers 4 values.
    const std::vector<int8_t> original { 10, 20, -30, 40, 25, -50, 5, 0, -10, 15, 60, -60 };
    testing_helpers::setSample (*processor, original, 400.0f);
    processor->markSaved();
    auto& e = openAndTick();
    e.setToolsOpen (true);
    testing_helpers::setPlayStart (*processor, 2);
    e.sampleView.toolsStrip.endSlider.setValue (0.75);
    e.sampleView.toolsStrip.endSlider.onValueChange();
    ASSERT_EQ (processor->getTools().endOf (processor->getTake()), 9);

    // The part is values 2..7; its peak, 50, becomes 127: each value times 2.54, ties to
    // even (25 gives 63.5, so 64). The value at 8, past the even count, stays.
    e.sampleView.toolsStrip.normaliseButton.onClick();
    const std::vector<int8_t> normalised { 10, 20, -76, 102, 64, -127, 13, 0, -10, 15, 60, -60 };
    EXPECT_EQ (processor->getTake().sample, normalised);
    EXPECT_FALSE (processor->getTake().saved);
    EXPECT_EQ (e.status.text(), "NORMALISED: +8.1 DB");

    // Value k of the fade times k / 4: 0, 102 / 4 = 25.5 (so 26), 64 / 2, -127 * 3 / 4.
    e.sampleView.toolsStrip.fadeInButton.onClick();
    const std::vector<int8_t> faded { 10, 20, 0, 26, 32, -95, 13, 0, -10, 15, 60, -60 };
    EXPECT_EQ (processor->getTake().sample, faded);
    EXPECT_EQ (e.status.text(), "FADE IN 10 MS");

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
    EXPECT_EQ (processor->getTools().endOf (processor->getTake()), 2000) << "a new take starts with END at its end";
    e.keyPressed (undoKey);
    EXPECT_EQ (processor->getTake().sample, faded);
    EXPECT_EQ (processor->getTools().endOf (processor->getTake()), 9);
    EXPECT_EQ (e.status.text(), "UNDONE: NEW TAKE");

    // START after END: refused with the reason, nothing changed.
    testing_helpers::setPlayStart (*processor, 10);
    e.sampleView.toolsStrip.normaliseButton.onClick();
    EXPECT_EQ (processor->getTake().sample, faded);
    EXPECT_TRUE (e.status.isAlert());
    EXPECT_EQ (e.status.text(), "CANNOT EDIT: START IS AFTER END");
}

// A take edited in the window and the same file converted by vexel-sample with the same
// edits give the file worked out here by hand. The input holds 0.1 for its first quarter
// second and -0.2 for the next: 13 and -25 once quantised. At C2 on PAL (3546895 / 428 Hz)
// over 44.1 kHz the step is 0.187917, so tick n (value n - 1) falls on input sample
// ceil (n / step) - 1: values 0..2070 are 13, values 2071..4142 are -25.
TEST_F (EditorTest, TheWindowAndTheCommandLineWriteTheSameFile)
{
    const auto input = side_by_side::writePad (toolsFolder());

    // --trim 0.1:0.5: values 829 (0.1 s) to 4144, cut to an even 3314. --normalise: the
    // peak 25 becomes 127, so 13 becomes 66.04, 66. --fade-in 10: 83 values, value k times
    // k / 83, ties to even. --loop 0.3: value 2486, 1657 into the part: odd, so the loop
    // starts 1656 in, an even count.
    std::vector<int8_t> body (3314);
    for (size_t k = 0; k < body.size(); ++k)
        body[k] = (int8_t) (k < 2071 - 829 ? 66 : -127);
    for (int k = 0; k < 83; ++k)
        body[(size_t) k] = (int8_t) std::nearbyint (66.0 * k / 83.0);

    std::vector<uint8_t> expected (104);
    const auto put32 = [&expected] (size_t at, uint32_t v) {
        for (int b = 0; b < 4; ++b)
            expected[at + (size_t) b] = (uint8_t) (v >> (24 - 8 * b));
    };
    std::memcpy (expected.data(), "FORM", 4);
    put32 (4, 3314 + 104 - 8);
    std::memcpy (expected.data() + 8, "8SVXVHDR", 8);
    put32 (16, 20);
    put32 (20, 1656);        // one-shot part
    put32 (24, 3314 - 1656); // the loop
    put32 (28, 32);
    expected[32] = 8287 >> 8;
    expected[33] = 8287 & 0xff;
    expected[34] = 1;    // octaves
    put32 (36, 0x10000); // full volume
    std::memcpy (expected.data() + 40, "NAME", 4);
    put32 (44, 20);
    std::memcpy (expected.data() + 48, "pad.iff", 7);
    std::memcpy (expected.data() + 68, "ANNO", 4);
    put32 (72, 20);
    std::memcpy (expected.data() + 76, "VexelSampler", 12);
    std::memcpy (expected.data() + 96, "BODY", 4);
    put32 (100, 3314);
    expected.insert (expected.end(), body.begin(), body.end());

    auto& e = openAndTick();
    e.filesDropped ({ input.getFullPathName() }, 0, 0);
    ASSERT_EQ (processor->getTake().sample.size(), 8287u);
    e.setToolsOpen (true);
    testing_helpers::changeMarkers (*processor, [] (Take& t) {
        t.playStart = 829;
        t.end = 4144;
    });
    e.sampleView.toolsStrip.normaliseButton.onClick();
    e.sampleView.toolsStrip.fadeInButton.onClick(); // 10 ms, the second of the list
    testing_helpers::changeMarkers (*processor, [] (Take& t) { t.loopStart = 2486; });
    e.sampleView.toolsStrip.loopButton.onClick();
    const auto windowFile = sideFile ("window", "pad.iff");
    e.saves.completeExport (Format::iff, windowFile);
    EXPECT_EQ (bytesOf (windowFile), expected) << e.status.text();

    const auto cliFile = sideFile ("cli", "pad.iff");
    std::string errors;
    ASSERT_EQ (runCli ({ "--trim", "0.1:0.5", "--normalise", "--fade-in", "10", "--loop", "0.3" }, cliFile, input, errors), 0) << errors;
    EXPECT_EQ (bytesOf (cliFile), expected);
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
    e.saves.completeExport (Format::iff, windowFile);
    ASSERT_TRUE (windowFile.existsAsFile()) << e.status.text();

    const auto cliFile = sideFile ("cli", "pad.iff");
    std::string errors;
    ASSERT_EQ (runCli ({}, cliFile, input, errors), 0) << errors;

    EXPECT_EQ (bytesOf (windowFile), bytesOf (cliFile));
}

// PLAY plays START to END, and with the loop on goes on from the loop start until STOP.
// Played at the device's rate, one value per output sample: the exact values around END
// and the wrap. END at 1001 leaves the odd last value out, as a save does; the loop goes
// back to its start, never to 0 or START.
TEST_F (EditorTest, PlaybackStopsAtEndOrRepeatsTheLoop)
{
    std::vector<int8_t> values (2000);
    for (int i = 0; i < 2000; ++i)
        values[(size_t) i] = (int8_t) ((i * 7) % 251 - 125);
    testing_helpers::setSample (*processor, values, (float) deviceRate);
    auto& e = openAndTick();
    e.setToolsOpen (true);
    testing_helpers::changeMarkers (*processor, [] (Take& t) {
        t.playStart = 100;
        t.end = 1001;
    });

    const auto play = [this] (int count) {
        std::vector<float> out;
        processor->startPlayback();
        while ((int) out.size() < count)
        {
            const auto block = testing_helpers::runConstantBlock (*processor, 0.0f, 300);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 300);
        }
        return out;
    };
    const auto value = [&values] (int index) { return streamValue (values[(size_t) index]); };

    auto out = play (1200);
    EXPECT_EQ (out[0], value (100));
    EXPECT_EQ (out[899], value (999));
    EXPECT_EQ (out[900], 0.0f) << "the odd value at 1000 is not in a file, so it is not played";
    EXPECT_FALSE (processor->isPlaying()) << "playback ends at END";

    e.sampleView.toolsStrip.loopButton.onClick();
    testing_helpers::changeMarkers (*processor, [] (Take& t) { t.loopStart = 600; });
    out = play (2000);
    const std::pair<int, int> positions[] = { { 899, 999 }, { 900, 600 }, { 901, 601 }, { 1299, 999 }, { 1300, 600 } };
    for (const auto& [sample, index] : positions)
        EXPECT_EQ (out[(size_t) sample], value (index)) << "output sample " << sample;
    EXPECT_TRUE (processor->isPlaying()) << "the loop repeats until STOP";
    processor->stopPlayback();

    // 501 values from START is odd: the loop starts on 600, where the file's loop starts.
    testing_helpers::changeMarkers (*processor, [] (Take& t) { t.loopStart = 601; });
    out = play (1000);
    EXPECT_EQ (out[900], value (600));
    processor->stopPlayback();

    // A loop start before START is one a save refuses: PLAY plays one-shot.
    testing_helpers::changeMarkers (*processor, [] (Take& t) { t.loopStart = 50; });
    out = play (1200);
    EXPECT_EQ (out[900], 0.0f);
    EXPECT_FALSE (processor->isPlaying());
}

// With PROTRACKER the strip shows 9xx values: offset / 256 in hex.
TEST (EditTools, SampleOffsetCommands)
{
    const std::pair<int, const char*> cases[] = { { 0, "900" }, { 255, "900" }, { 256, "901" }, { 4096, "910" }, { 65535, "9FF" }, { 65536, ">9FF" } };

    for (const auto& [offset, command] : cases)
        EXPECT_EQ (take_edits::sampleOffsetCommand (offset), juce::String (command)) << offset;
}
