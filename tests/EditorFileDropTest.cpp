/*
 * Drives the editor's drop and LOAD handlers with generated audio and checks the take, the status
 * text and the sample view that result. The tests write their input under the home directory, call
 * the handlers directly, then read the take back from the processor. Accepted files are compared
 * value for value, with OfflineSampler or with an earlier drop of the same file, while refused
 * ones must leave a take given beforehand untouched.
 */
#include "EditorTestFixture.h"
#include "TestAudioFiles.h"

#include "Plugin/OfflineSampler.h"

namespace
{
juce::File dropFolder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("drops");
    dir.createDirectory();
    return dir;
}

// The signal depends on channel, frame and rate alone, so a test can compute the same values again
// instead of reading the file back.
juce::File makeWav (const juce::String& name, int rate, int channels, long frames)
{
    return test_audio::writeWav (dropFolder().getChildFile (name), rate, channels, frames,
                                 [rate] (int c, long i) { return test_audio::busy (c, i, rate); });
}
} // namespace

TEST_F (EditorTest, ADroppedFileBecomesTheRecordingAtTheCurrentSettings)
{
    auto& e = openAndTick();
    // Index 12 is C2, so 20 lies eight semitones higher, at G#2.
    e.noteButtons[20]->onClick();
    e.ntscButton.onClick();
    e.octamedButton.onClick();
    testing_helpers::setParameter (*processor, kParamMicGain, 6.0f);
    // A start marker other than 0 is set first, so that finding 0 after the drop proves it was
    // reset.
    testing_helpers::setPlayStart (*processor, 77);
    const auto file = makeWav ("loop.wav", 48000, 2, 48000);

    ASSERT_TRUE (e.isInterestedInFileDrag ({ file.getFullPathName() }));
    EXPECT_FALSE (e.isInterestedInFileDrag ({ file.getFullPathName(), file.getFullPathName() }));
    e.filesDropped ({ file.getFullPathName() }, 300, 100);

    // The same as the sampler's own offline path at these settings, value for value.
    OfflineSampler reference ({ 20, false, 6.0f, (int) TrackerLimit::Octamed }, 48000.0);
    juce::AudioBuffer<float> signal (2, 48000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 48000; ++i)
            signal.setSample (c, i, test_audio::busy (c, i, 48000));
    // The reference is fed the floats directly while the drop reads them from a WAV, so the
    // comparison covers the file reading as well as the sampling.
    reference.process (signal.getArrayOfReadPointers(), 2, 48000);
    const auto& expected = reference.finish();

    EXPECT_EQ (processor->getTake().sample, expected.sample);
    EXPECT_EQ (processor->getTake().sampleNoteIndex, 20);
    EXPECT_FALSE (processor->getTake().samplePal);
    EXPECT_FLOAT_EQ (processor->getTake().sampleRateHz, 13306.858f); // G#2 NTSC: 3579545 / 269
    EXPECT_EQ (processor->getTake().playStart, 0);
    EXPECT_TRUE (e.sampleView.isShown());
    // The rate is cut to a whole number, not rounded: 13306.858 reads 13306.
    EXPECT_EQ (e.status.text(), "RECORDED: " + juce::String ((int) expected.sample.size()) + " SAMPLES @ 13306 HZ");
    EXPECT_FALSE (e.status.isAlert());

    // Ready to play and save.
    e.timerCallback();
    EXPECT_TRUE (e.transport.playButton.enabled && e.saves.saveIffButton.enabled);
}

TEST_F (EditorTest, DropsAreRefusedWhileRecordingOrPlaying)
{
    giveSample (3000);
    auto& e = openAndTick();
    const auto original = processor->getTake().sample;
    const auto file = makeWav ("other.wav", 44100, 1, 20000);

    e.transport.playButton.onClick();
    e.filesDropped ({ file.getFullPathName() }, 0, 0);
    EXPECT_EQ (processor->getTake().sample, original);
    // PLAY is a toggle: this second click stops playback, so the next refusal can only come from
    // recording.
    e.transport.playButton.onClick();

    e.transport.recordButton.onClick();
    e.filesDropped ({ file.getFullPathName() }, 0, 0);
    EXPECT_EQ (mode(), recording);
    // The older take still exists but its view is hidden during a recording, and a refused drop
    // must not bring it back.
    EXPECT_FALSE (e.sampleView.isShown());
    EXPECT_EQ (processor->getTake().sample, original);
}

TEST_F (EditorTest, AFileThatCannotBeReadIsNamedInRedAndChangesNothing)
{
    giveSample (3000);
    auto& e = openAndTick();
    const auto original = processor->getTake().sample;
    const auto junk = dropFolder().getChildFile ("notes.txt");
    junk.replaceWithText ("shopping list");
    const auto surround = makeWav ("surround.wav", 44100, 3, 1000);

    // One file that is no audio, one WAV with three channels, and one path this test never writes.
    // The name in the status differs per pass, so a message left by the pass before cannot satisfy
    // the check.
    for (const auto& file : { junk, surround, dropFolder().getChildFile ("gone.wav") })
    {
        e.filesDropped ({ file.getFullPathName() }, 0, 0);
        EXPECT_EQ (e.status.text(), "CANNOT READ: " + file.getFileName().toUpperCase());
        EXPECT_TRUE (e.status.isAlert());
        EXPECT_EQ (processor->getTake().sample, original);
        EXPECT_TRUE (e.sampleView.isShown());
    }
}

TEST_F (EditorTest, ADroppedFileIsCutAtTheChosenTrackerLimit)
{
    // 20 s at B3 (31388 Hz) would be 627769 values: PROTRACKER keeps 131070 of them.
    auto& e = openAndTick();
    e.noteButtons[35]->onClick();
    e.protrackerButton.onClick();
    const auto file = makeWav ("long.wav", 22050, 1, 22050 * 20);
    e.filesDropped ({ file.getFullPathName() }, 0, 0);

    EXPECT_EQ (processor->getTake().sample.size(), (size_t) kProtrackerMaxSamples);
    EXPECT_TRUE (e.sampleView.isShown());
}

// LOAD: the menu's first item and Ctrl+O open a dialog; the file chosen is taken exactly as
// a drop of it (the same take, value for value, one UNDO step), the take it replaces, unsaved,
// kept with the same notice.
TEST_F (EditorTest, ALoadedFileIsTheTakeADropOfItMakes)
{
    auto& e = openAndTick();
    const auto file = makeWav ("loaded.wav", 44100, 2, 30000);

    e.filesDropped ({ file.getFullPathName() }, 300, 100);
    // Held as a copy, because the take itself is cleared and replaced before the comparison.
    const auto dropped = processor->getTake().sample;
    ASSERT_GT (dropped.size(), 1000u);
    processor->clearSample();

    testing_helpers::setSample (*processor, std::vector<int8_t> (500, 9), 8287.0f);
    // The notice expected below is about an unsaved take, so the test stops here if the replaced
    // one already counts as saved.
    ASSERT_FALSE (processor->getTake().saved);
    e.loadFile (file);
    EXPECT_EQ (processor->getTake().sample, dropped);
    EXPECT_EQ (e.status.text(), "PREVIOUS TAKE KEPT: CTRL+Z TO UNDO");
    EXPECT_EQ (processor->getLastExportDirectory(), file.getParentDirectory()) << "the next dialog opens there";
    EXPECT_FALSE (processor->undoTake().isEmpty());
    EXPECT_EQ (processor->getTake().sample, std::vector<int8_t> (500, 9)) << "one UNDO brings the replaced take back";

    const auto menu = e.buildMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "LOAD (CTRL+O)");
}
