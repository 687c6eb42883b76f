#include "EditorTestFixture.h"
#include "TestAudioFiles.h"

#include "SampleCommand.h"

#include <sstream>

namespace
{
juce::File slicesFolder (const juce::String& name)
{
    auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("slices").getChildFile (name);
    dir.deleteRecursively();
    dir.createDirectory();
    return dir;
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}
} // namespace

TEST_F (EditorTest, TheWindowSlicesAsVexelSampleDoesByteForByte)
{
    auto& e = openAndTick();
    const auto input = test_audio::writeWav (slicesFolder ("input").getChildFile ("break.wav"), 44100, 1, 44100,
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

    EXPECT_TRUE (e.sampleView.facts().endsWith ("| 16 SLICES")) << e.sampleView.facts();
    EXPECT_EQ (e.sampleView.waveform.sliceMarkers, processor->getTake().slices);

    const auto windowKit = slicesFolder ("window");
    e.saves.completeSliceExport (windowKit.getChildFile ("break.wav"));
    EXPECT_EQ (e.status.text(), "SAVED 16 SLICES: BREAK_01.WAV");
    EXPECT_FALSE (processor->getTake().saved) << "no file holds the whole take";

    const auto commandKit = slicesFolder ("command");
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

    // One step of the history each: UNDO takes the grid back, then the slices.
    e.sampleView.toolsStrip.undo();
    EXPECT_EQ (processor->getTake().slices.size(), 16u);
    EXPECT_NE (processor->getTake().slices[1] % 256, 0);
    e.sampleView.toolsStrip.undo();
    EXPECT_TRUE (processor->getTake().slices.empty());
}
