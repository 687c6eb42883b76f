#include "EditorTestFixture.h"
#include "TestAudioFiles.h"
#include "UiTestHelpers.h"

#include "Files/SliceFiles.h"
#include "SampleCommand.h"

#include <sstream>

using ui_testing::bytesOf;
using ui_testing::freshFolder;

TEST_F (EditorTest, TheWindowSlicesAsVexelSampleDoesByteForByte)
{
    auto& e = openAndTick();
    const auto input = test_audio::writeWav (freshFolder ("slices", "input").getChildFile ("break.wav"), 44100, 1, 44100,
                                             [] (int c, long i) { return test_audio::busy (c, i, 44100.0); });
    e.filesDropped ({ input.getFullPathName() }, 0, 0);
    ASSERT_TRUE (e.sampleView.isShown());
    e.setToolsOpen (true);

    auto& row = e.sampleView.toolsStrip.sliceRow;
    row.partsButton.onClick(); // 8 -> 16
    EXPECT_EQ (row.partsButton.text, "PARTS 16");
    row.evenButton.onClick();
    row.gridButton.onClick();
    EXPECT_TRUE (row.gridButton.toggled);
    ASSERT_EQ (processor->getTake().slices.size(), 16u);

    for (const auto point : processor->getTake().slices)
        EXPECT_EQ (point % 256, 0);

    EXPECT_TRUE (e.sampleView.facts().contains ("| 16 SLICES |")) << e.sampleView.facts();
    EXPECT_EQ (e.sampleView.waveform.sliceMarkers, processor->getTake().slices);

    const auto windowKit = freshFolder ("slices", "window");
    e.saves.completeSliceExport (windowKit.getChildFile ("break.wav"));
    EXPECT_EQ (e.status.text(), "SAVED 16 SLICES: BREAK_01.WAV");
    EXPECT_FALSE (processor->getTake().saved) << "no file holds the whole take";

    const auto commandKit = freshFolder ("slices", "command");
    std::ostringstream out, err;
    ASSERT_EQ (runSampleCommand ({ "--format", "wav", "--slices", "16", "--9xx-grid", "--output-dir", commandKit.getFullPathName(), input.getFullPathName() }, out, err), 0)
        << err.str();

    for (int i = 1; i <= 16; ++i)
    {
        const auto name = "break_" + juce::String (i).paddedLeft ('0', 2) + ".wav";
        ASSERT_TRUE (windowKit.getChildFile (name).existsAsFile()) << name;
        EXPECT_EQ (bytesOf (windowKit.getChildFile (name)), bytesOf (commandKit.getChildFile (name))) << name;
    }

    EXPECT_EQ (windowKit.getChildFile ("break_slices.txt").loadFileAsString(), commandKit.getChildFile ("break_slices.txt").loadFileAsString());

    // SAVE MOD and --format mod write the same module: on the grid the take played from 16
    // offsets (the whole take, so SAVED), off it 16 samples.
    const auto sameModule = [&] (bool grid, const char* said) {
        SCOPED_TRACE (grid ? "on the grid" : "off the grid");
        const auto windowModule = windowKit.getChildFile ("break.mod");
        e.saves.completeModuleExport (windowModule);
        EXPECT_EQ (e.status.text(), said);
        EXPECT_EQ (processor->getTake().saved, grid);

        juce::StringArray args { "--format", "mod", "--slices", "16", "--force", "--output-dir", commandKit.getFullPathName(), input.getFullPathName() };
        if (grid)
            args.add ("--9xx-grid");
        ASSERT_EQ (runSampleCommand (args, out, err), 0) << err.str();
        EXPECT_EQ (bytesOf (windowModule), bytesOf (commandKit.getChildFile ("break.mod")));
    };
    sameModule (true, "SAVED: BREAK.MOD");

    // One step of the history each: UNDO takes the grid back, then the slices.
    e.sampleView.toolsStrip.undo();
    EXPECT_EQ (processor->getTake().slices.size(), 16u);
    EXPECT_NE (processor->getTake().slices[1] % 256, 0);

    row.gridButton.onClick();
    ASSERT_FALSE (processor->getTools().sliceGrid.load());
    sameModule (false, "SAVED 16 SLICES: BREAK.MOD");
    e.sampleView.toolsStrip.undo();
    EXPECT_TRUE (processor->getTake().slices.empty());
}

// A click on a slice's number plays that slice (its voice starts at the slice's first
// value); its line dragged and let go elsewhere moves it, one step of the history.
TEST_F (EditorTest, ASlicesNumberPlaysItAndItsLineDragsIt)
{
    giveSample (8000);
    auto& e = openAndTick();
    ASSERT_TRUE (e.sampleView.isShown());
    e.setToolsOpen (true);
    auto& row = e.sampleView.toolsStrip.sliceRow;
    row.partsButton.onClick();
    row.partsButton.onClick();
    row.partsButton.onClick(); // 8 -> 16 -> 32 -> 64 -> 2
    row.partsButton.onClick();
    EXPECT_EQ (row.partsButton.text, "PARTS 2");
    row.evenButton.onClick();
    ASSERT_EQ (processor->getTake().slices, (std::vector<int> { 0, 4000 }));

    auto& waveform = e.sampleView.waveform;
    const auto xOf = [&] (int value) { return (int) std::floor ((float) waveform.getWidth() * (float) value / 8000.0f); };
    waveform.mouseDown (ui_testing::mouseEventAt (waveform, xOf (4000) + 3, 3));
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    // A block of 512 samples in: some 96 values of slice 2 (5.3 samples a value at the take's rate).
    EXPECT_GE (processor->getEngine().voicePosition (0), 4000) << "slice 2 plays from its first value";
    EXPECT_LE (processor->getEngine().voicePosition (0), 4100);

    waveform.mouseDown (ui_testing::mouseEventAt (waveform, xOf (4000), 30));
    waveform.mouseDrag (ui_testing::mouseEventAt (waveform, xOf (6000), 30));
    EXPECT_EQ (processor->getTake().slices[1], 4000) << "nothing moves until it is let go";
    waveform.mouseUp (ui_testing::mouseEventAt (waveform, xOf (6000), 30));
    ASSERT_EQ (processor->getTake().slices.size(), 2u);
    EXPECT_NEAR (processor->getTake().slices[1], 6000, 8000 / waveform.getWidth() + 1);
    e.sampleView.toolsStrip.undo();
    EXPECT_EQ (processor->getTake().slices, (std::vector<int> { 0, 4000 }));

    // A slice at the right edge shows its number left of its line, whole, and it plays.
    ASSERT_EQ (processor->changeSlices ([] (const Take&, std::vector<int>& points) { return (points = { 0, 7900 }), juce::String(); }, "HAND"), "");
    e.sampleView.markersMoved();
    const auto label = waveform.numberLabelAt (1, xOf (7900), waveform.getWidth());
    EXPECT_LE (label.getRight(), waveform.getWidth()) << "not clipped at the edge";
    EXPECT_LT (label.getX(), xOf (7900)) << "left of its line";
    waveform.mouseDown (ui_testing::mouseEventAt (waveform, label.getCentreX(), label.getCentreY()));
    processor->processBlock (buffer, midi);
    auto furthest = -1;
    for (int voice = 0; voice < VoiceBank::numVoices; ++voice)
        furthest = juce::jmax (furthest, processor->getEngine().voicePosition (voice));
    EXPECT_GE (furthest, 7900) << "a click on it plays slice 2";
}

// With SNAP and 9XX GRID on, START walked over the take with ADD at each stop, then brought
// back: every slice added is still there; one past END is neither a slice nor a file, and
// REMOVE takes only a slice that is shown.
TEST_F (EditorTest, SlicesKeptOutsideStartAndEndSurviveTheToolsInside)
{
    auto& e = openAndTick();
    std::vector<int8_t> values (40000);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (i / 64) % 2 == 0 ? (int8_t) 60 : (int8_t) -60;
    testing_helpers::setSample (*processor, values, 8287.0f);
    e.timerCallback();
    e.setToolsOpen (true);
    processor->setSnap (true);
    auto& row = e.sampleView.toolsStrip.sliceRow;
    row.gridButton.onClick();
    ASSERT_TRUE (processor->getTools().sliceGrid.load());

    for (const auto start : { 0, 5120, 10240 })
    {
        testing_helpers::setPlayStart (*processor, start);
        row.addButton.onClick();
    }

    testing_helpers::setPlayStart (*processor, 0);
    EXPECT_EQ (processor->getTake().slices, (std::vector<int> { 0, 5120, 10240 }));

    // A point past END (the end marker moved back) is kept, shown nowhere and saved nowhere.
    testing_helpers::changeMarkers (*processor, [] (Take& t) { t.end = 8000; });
    row.gridButton.onClick();
    row.gridButton.onClick();
    EXPECT_EQ (processor->getTake().slices, (std::vector<int> { 0, 5120, 10240 })) << "the grid switched on again";
    const auto kit = ui_testing::freshFolder ("slices", "outside");
    e.saves.completeSliceExport (kit.getChildFile ("walk.iff"));
    EXPECT_TRUE (kit.getChildFile ("walk_02.iff").existsAsFile());
    EXPECT_FALSE (kit.getChildFile ("walk_03.iff").existsAsFile()) << "the slice past END is not saved";

    // START past the first two, END before the third: no slice is shown, and REMOVE
    // removes none of the three.
    testing_helpers::setPlayStart (*processor, 6000);
    row.removeButton.onClick();
    EXPECT_EQ (processor->getTake().slices, (std::vector<int> { 0, 5120, 10240 }));
}

// Take A cut in 8 and saved, take B cut in 2 and saved under the same name: the window asks
// first, naming what it would replace; no keeps kit A whole, yes leaves kit B whole (its two
// files and a table of two), with nothing of A beside it.
TEST_F (EditorTest, ASliceKitSavedOverAnotherAsksAndLeavesOneWholeKit)
{
    auto& e = openAndTick();
    e.setToolsOpen (true);
    auto& row = e.sampleView.toolsStrip.sliceRow;
    const auto folder = ui_testing::freshFolder ("slices", "two-kits");
    const auto kitName = folder.getChildFile ("SMPL_C-2");

    juce::String asked;
    bool reply = false;
    e.saves.askToReplace = [&] (const juce::String& question, std::function<void (bool)> answer) {
        asked = question;
        answer (reply);
    };

    testing_helpers::setSample (*processor, std::vector<int8_t> (16000, 20), 8287.0f);
    row.evenButton.onClick(); // PARTS 8
    ASSERT_EQ (processor->getTake().slices.size(), 8u);
    e.saves.completeSliceExport (kitName);
    EXPECT_TRUE (asked.isEmpty()) << "nothing there to replace";
    ASSERT_TRUE (slice_files::sliceFile (folder, "SMPL_C-2", 8, SampleFileFormat::iff).existsAsFile());
    const auto tableOfA = slice_files::tableFile (folder, "SMPL_C-2").loadFileAsString();

    testing_helpers::setSample (*processor, std::vector<int8_t> (16000, -20), 8287.0f);
    row.partsButton.onClick(); // 16
    row.partsButton.onClick(); // 32
    row.partsButton.onClick(); // 64
    row.partsButton.onClick(); // 2
    ASSERT_EQ (row.partsButton.text, "PARTS 2");
    row.evenButton.onClick();
    e.saves.completeSliceExport (kitName);
    EXPECT_EQ (asked, "9 FILES OF A KIT NAMED SMPL_C-2 ARE IN THIS FOLDER. REPLACE THE KIT? 3 ARE WRITTEN OVER AND 6 REMOVED.");
    EXPECT_EQ (e.status.text(), "SLICES NOT SAVED: THE KIT THERE IS KEPT");
    EXPECT_EQ (slice_files::existingKit (folder, "SMPL_C-2").size(), 9);
    EXPECT_EQ (slice_files::tableFile (folder, "SMPL_C-2").loadFileAsString(), tableOfA);

    reply = true;
    e.saves.completeSliceExport (kitName);
    EXPECT_EQ (e.status.text(), "SAVED 2 SLICES: SMPL_C-2_01.IFF");
    const auto kit = slice_files::existingKit (folder, "SMPL_C-2");
    ASSERT_EQ (kit.size(), 3);
    EXPECT_EQ (juce::StringArray::fromLines (slice_files::tableFile (folder, "SMPL_C-2").loadFileAsString().trimEnd()).size(), 3)
        << "a heading and two slices";
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 3);
}
