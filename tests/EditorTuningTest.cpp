/*
 * Drives the editor's pitch tools through their buttons and checks the status line, the facts text
 * and the processor's take after each press. The first test follows one tone from file drop
 * through advice, retune, export and undo, and holds the exported file against one the command
 * line makes from the same input. The second gives the same buttons a take with no pitch.
 */
#include "EditorTestFixture.h"
#include "TestAudioFiles.h"
#include "UiTestHelpers.h"

#include "SampleCommand.h"

#include <cmath>
#include <sstream>

using ui_testing::bytesOf;
using ui_testing::freshFolder;

// A 452 Hz tone taken at A2: the facts say its pitch, PITCH what to do, RETUNE puts it on
// A2 (440 Hz) as vexel-sample --retune does, byte for byte, and UNDO brings the values back.
TEST_F (EditorTest, PitchAdvisesAndRetuneMatchesTheCommandLine)
{
    auto& e = openAndTick();
    const auto input = test_audio::writeWav (freshFolder ("tuning", "input").getChildFile ("tone.wav"), 44100, 1, 44100,
                                             [] (int, long i) { return 0.6f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 452.0 * i / 44100.0); });
    // Index 21 is 12 + 9, the A of the second octave; it is picked before the drop so that the
    // file is taken at that note.
    e.noteButtons[21]->onClick(); // A2
    e.filesDropped ({ input.getFullPathName() }, 0, 0);
    ASSERT_TRUE (e.sampleView.isShown());
    e.setToolsOpen (true);
    // A copy, since the retune changes the take's values.
    const auto before = processor->getTake().sample;

    // 452 Hz is A4 concert (A2 on the grid) plus 46.6 cents.
    EXPECT_TRUE (e.sampleView.facts().endsWith ("| PITCH A2 +47 CT")) << e.sampleView.facts();
    auto& row = e.sampleView.toolsStrip.sliceRow;
    row.pitchButton.onClick();
    // A finetune step is 12.5 cents, so -4 gives -50, and 46.6 - 50 leaves -3.4.
    EXPECT_EQ (e.status.text(), "A-2 PLAYS A2 +47 CT: FINETUNE -4 (-3.4 CT LEFT)");

    row.retuneButton.onClick();
    EXPECT_EQ (e.status.text(), "RETUNED: A2 +47 CT TO A2");
    EXPECT_TRUE (e.sampleView.facts().endsWith ("| PITCH A2 +0 CT")) << e.sampleView.facts();
    EXPECT_FALSE (processor->getTake().saved);
    // Lowering the pitch at an unchanged rate takes more values: 2^(46.6/1200) is about 1.027
    // times as many.
    EXPECT_NEAR ((double) processor->getTake().sample.size(), before.size() * std::pow (2.0, 46.6 / 1200.0), 3.0);

    const auto windowFile = freshFolder ("tuning", "window").getChildFile ("tone.iff");
    e.saves.completeExport (SampleFileFormat::iff, windowFile);
    const auto commandFile = freshFolder ("tuning", "command").getChildFile ("tone.iff");
    std::ostringstream out, err;
    ASSERT_EQ (runSampleCommand ({ "--note", "A2", "--retune", "--output", commandFile.getFullPathName(), input.getFullPathName() }, out, err), 0) << err.str();
    EXPECT_EQ (bytesOf (windowFile), bytesOf (commandFile));

    // Undone only after the export, which needs the retuned take.
    e.sampleView.toolsStrip.undo();
    EXPECT_EQ (processor->getTake().sample, before) << "UNDO brings the values back byte for byte";
}

TEST_F (EditorTest, NoPitchIsSaidAndRetuneRefuses)
{
    const std::vector<int8_t> silence (8000, 0);
    testing_helpers::setSample (*processor, silence, rateForNote (12, true), 12, true);
    auto& e = openAndTick();
    e.setToolsOpen (true);
    EXPECT_TRUE (e.sampleView.facts().endsWith ("| NO PITCH")) << e.sampleView.facts();
    e.sampleView.toolsStrip.sliceRow.pitchButton.onClick();
    EXPECT_EQ (e.status.text(), "NO PITCH");
    e.sampleView.toolsStrip.sliceRow.retuneButton.onClick();
    EXPECT_EQ (e.status.text(), "CANNOT RETUNE: NO PITCH");
    // Resampled silence would still be zeros, so here it is the length that would give a retune
    // away.
    EXPECT_EQ (processor->getTake().sample, silence);
}
