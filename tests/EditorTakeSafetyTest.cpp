// The window never loses a take and always shows what the plug-in is doing.

#include "EditorTestFixture.h"
#include "TestAudioFiles.h"

#include "Plugin/ExportSettings.h"

#include <functional>

namespace
{
// Opaque ARGB: the leading ff is full alpha. Pixels are compared for equality, so only fully
// covered text pixels count, not blended edges.
constexpr juce::uint32 green = 0xff00ff66;

// Creates the folder on first use and returns the same one afterwards; files written here stay
// until another test run overwrites them.
juce::File scratchFolder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("take-safety");
    dir.createDirectory();
    return dir;
}

/** How many pixels of a colour a row band of the painted window holds in [x0, x1). */
int countPixels (const juce::Image& window, int top, int bottom, int x0, int x1, juce::uint32 colour)
{
    // Both ranges leave out their upper end: rows 122 to 132 cover ten rows, 122..131. Colours
    // must match exactly, so callers compare against a minimum count instead of a precise glyph
    // area.
    auto n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = x0; x < x1; ++x)
            n += ui_testing::argbAt (window, x, y) == colour ? 1 : 0;
    return n;
}

// The x just past a status text that starts at x 54 with 6 pixels per character. "SAVED: KICK.IFF"
// has 15 characters and ends at 54 + 90 = 144. The tests below allow up to 470, which is 69
// characters (468).
int textEndX (const juce::String& text) { return 54 + text.length() * 6; }

/** A save stores its folder in the export settings file, which the next test (another
    process, the same home folder or Wine prefix) would read: removed when the test ends. */
struct ExportSettingsRemovedAfter
{
    // Runs when the test body is left, also when a failed ASSERT returns early. That is before
    // TearDown, so the editor still exists when the file goes.
    ~ExportSettingsRemovedAfter() { ExportSettings::makeOptions().getDefaultFile().deleteFile(); }
};
} // namespace

TEST_F (EditorTest, StopRecOrADropAfterTheLimitButBeforeTheTickKeepsTheWholeTake)
{
    // 0.1 s of audio. If the drop wrongly replaced the finished recording, the take would hold
    // roughly 830 values instead of 131070.
    const auto file = test_audio::writeWav (scratchFolder().getChildFile ("late.wav"), 44100, 1, 4410,
                                            [] (int c, long i) { return test_audio::busy (c, i, 44100); });

    // The press the user aimed at STOP REC as the counter neared the end, or a file
    // dropped in that moment: both come after the limit and before the tick.
    const std::pair<const char*, std::function<void (VexelSamplerAudioProcessorEditor&)>> actions[] = {
        { "STOP REC", [] (VexelSamplerAudioProcessorEditor& e) { e.transport.recordButton.onClick(); } },
        { "drop", [&file] (VexelSamplerAudioProcessorEditor& e) { e.filesDropped ({ file.getFullPathName() }, 300, 100); } },
    };

    for (const auto& [what, act] : actions)
    {
        SCOPED_TRACE (what);
        // Each case starts without a take, so the size checked below can only come from this
        // case's own recording.
        processor->clearSample();
        auto& e = openAndTick();
        e.protrackerButton.onClick();
        e.transport.recordButton.onClick();
        // 16 s of input. At 8287.14 Hz the 131070 values are full after about 15.8 s, so the limit
        // is passed inside this feed, and no tick runs in between.
        feed (44100 * 16);
        // The precondition of the whole test: the engine has ended the recording, but the window
        // has not yet had a tick to notice. Without it the action would be an ordinary stop or
        // drop.
        ASSERT_TRUE (processor->getEngineState().limitEnded);

        act (e);
        e.timerCallback();

        // The full count shows that the late action neither cut the take nor replaced it; idle
        // below shows that the press did not start a new recording.
        EXPECT_EQ (processor->getTake().sample.size(), 131070u);
        EXPECT_EQ (mode(), idle);
        EXPECT_TRUE (e.sampleView.isShown());
        EXPECT_EQ (e.status.text(), "RECORDED: 131070 SAMPLES @ 8287 HZ");

        // The next recording is not cut short by anything left over.
        e.transport.recordButton.onClick();
        // Only 0.1 s, far from the limit. A leftover sign of the earlier limit would make the next
        // tick end this recording, and the mode would not be recording.
        feed (4410);
        e.timerCallback();
        EXPECT_EQ (mode(), recording);
        // Stops the recording so that the next case does not begin in the middle of one.
        e.transport.recordButton.onClick();
    }
}

TEST_F (EditorTest, RecordDuringPlaybackStopsItAndMonitoringReturnsAfterTheRecording)
{
    giveSample (40000);
    auto& e = openAndTick();
    e.transport.monitorButton.onClick();
    e.transport.playButton.onClick();
    ASSERT_TRUE (processor->isPlaying());
    // Monitoring is switched on but the mode is idle: playback suspends it. The switch itself
    // stays on, which is why the mode returns to monitoring after the recording.
    ASSERT_EQ (mode(), idle);

    e.transport.recordButton.onClick();
    EXPECT_FALSE (processor->isPlaying());
    EXPECT_EQ (mode(), recording);
    // Audio blocks and a tick run during the recording, to show that neither of them starts the
    // playback again.
    feed (4410);
    e.timerCallback();
    EXPECT_FALSE (processor->isPlaying());

    e.transport.recordButton.onClick();
    EXPECT_EQ (mode(), monitoring);
    EXPECT_FALSE (processor->isPlaying()) << "the old take does not resume under the new one";
    // The buttons' enabled state is checked after a tick, once the window has caught up with the
    // finished recording.
    e.timerCallback();
    EXPECT_TRUE (e.transport.monitorButton.enabled);
    EXPECT_TRUE (e.transport.clearButton.enabled);
}

TEST_F (EditorTest, AnUnsavedTakeIsClearedOnlyByASecondPressWithinThreeSeconds)
{
    giveSample (4143);
    auto& e = openAndTick();

    e.transport.clearButton.onClick();
    // The first press only arms the confirmation; the take must be untouched.
    EXPECT_EQ (processor->getTake().sample.size(), 4143u);
    EXPECT_TRUE (e.status.isAlert());
    EXPECT_TRUE (e.status.text().contains ("CLEAR AGAIN"));

    // The warning is red in the first strip, over the sample view.
    const auto window = ui_testing::paintComponent (e);
    // The text is drawn in rows 122..131. A minimum of 50 red pixels proves that a warning is
    // visible without depending on the exact glyph shapes.
    EXPECT_GT (countPixels (window, 122, 132, 54, 470, 0xffbb2200), 50);

    // Time passes only through these calls, so the confirmation runs out without the test waiting
    // for it.
    for (int tick = 0; tick < Transport::clearConfirmTicks; ++tick)
        e.timerCallback();
    EXPECT_FALSE (e.status.isAlert()) << "the warning ends by itself";
    e.transport.clearButton.onClick();
    EXPECT_EQ (processor->getTake().sample.size(), 4143u) << "a press after the warning ended only warns again";

    // A copy, taken before the clear, to compare with what undo brings back.
    const auto before = processor->getTake().sample;
    // No tick has run since the press that warned again, so this one falls inside the confirmation
    // time and clears the take.
    e.transport.clearButton.onClick();
    EXPECT_TRUE (processor->getTake().sample.empty());
    EXPECT_FALSE (e.sampleView.isShown());
    EXPECT_EQ (e.status.text(), "PREVIOUS TAKE KEPT: CTRL+Z TO UNDO");

    // With the tools closed, Ctrl+Z brings the discarded take back with its view.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (processor->getTake().sample, before);
    EXPECT_TRUE (e.sampleView.isShown());
    EXPECT_EQ (e.status.text(), "UNDONE: CLEAR");

    // A saved take goes at once, and says nothing about undo.
    processor->markSaved();
    e.transport.clearButton.onClick();
    EXPECT_TRUE (processor->getTake().sample.empty());
    EXPECT_EQ (e.status.text(), "SYSTEM READY.");
}

TEST_F (EditorTest, ASaveShowsOverTheSampleViewAndTheFactsSayTheTakeIsSaved)
{
    const ExportSettingsRemovedAfter removeSettings;
    giveSample (4143);
    auto& e = openAndTick();
    auto window = ui_testing::paintComponent (e);
    // Amber pixels in the second strip, at the right end where the saved state is written. The
    // same area is counted again after the save, when it must hold no amber at all.
    const auto unsavedMarker = countPixels (window, 133, 143, 474, 550, 0xffffaa00);
    EXPECT_GT (unsavedMarker, 20) << "UNSAVED at the end of the facts";

    // The destination is passed in directly. The take is marked saved by the time this returns,
    // before any tick.
    e.saves.completeExport (VexelSamplerAudioProcessorEditor::ExportFormat::iff, scratchFolder().getChildFile ("kick.iff"));
    EXPECT_TRUE (processor->getTake().saved);
    e.timerCallback();
    window = ui_testing::paintComponent (e);

    EXPECT_EQ (e.status.text(), "SAVED: KICK.IFF");
    // The right bound is the end of the text itself, x 144 here, so green drawn further right in
    // the strip cannot make the check pass.
    EXPECT_GT (countPixels (window, 122, 132, 54, textEndX (e.status.text()), green), 40) << "seen in the first strip";
    EXPECT_EQ (countPixels (window, 133, 143, 474, 550, 0xffffaa00), 0);
    EXPECT_GT (countPixels (window, 133, 143, 474, 550, green), 20) << "SAVED at the end of the facts";

    // A new take is unsaved again.
    e.transport.recordButton.onClick();
    // Recorded values are needed here: pressing record twice without audio gives an empty take,
    // which would not test the saved mark of a new one.
    feed (4410);
    e.transport.recordButton.onClick();
    EXPECT_FALSE (processor->getTake().saved);
}

TEST_F (EditorTest, LongFileNamesAreShortenedToEndBeforeTheClockButtons)
{
    const ExportSettingsRemovedAfter removeSettings;
    giveSample (4143);
    auto& e = openAndTick();
    // 74 characters. With "SAVED: " that makes 81, which would end at 54 + 486 = 540, well past
    // 470, so the name has to be shortened.
    const juce::String longName ("a_very_long_sample_name_from_a_tracker_module_collection_take_07_final.iff");

    // The alert flag also chooses the folder: true means a save that must fail.
    struct Case
    {
        juce::String prefix;
        bool alert;
    };

    for (const auto& c : { Case { "SAVED: ", false }, Case { "SAVE FAILED: ", true } })
    {
        SCOPED_TRACE (c.prefix);
        // The folder "missing/deeper" is not created, so the write fails and the status has to fit
        // a reason as well as the name.
        const auto folder = c.alert ? scratchFolder().getChildFile ("missing/deeper") : scratchFolder();
        e.saves.completeExport (VexelSamplerAudioProcessorEditor::ExportFormat::raw, folder.getChildFile (longName));

        EXPECT_EQ (e.status.isAlert(), c.alert);
        EXPECT_TRUE (e.status.text().startsWith (c.prefix + "A_VERY_LONG_SAMPLE_NAME")) << e.status.text();
        // Three dots mark the cut and ".IFF" is the kept extension, hence four dots in a row. In
        // the failing case the name gives up more characters so that ": FOLDER GONE" still fits.
        EXPECT_TRUE (e.status.text().endsWith (c.alert ? "....IFF: FOLDER GONE" : "....IFF")) << e.status.text() << ": the reason keeps its room";
        EXPECT_LE (textEndX (e.status.text()), 470) << e.status.text();
    }

    // The returned text keeps the name's own case; the upper case seen in the status is not made
    // here.
    EXPECT_EQ (e.status.fitFileName ("SAVED: ", "kick.iff"), "SAVED: kick.iff") << "short names stay whole";
}

TEST_F (EditorTest, AnEmptyTakeOpensNoSampleViewAndSaysSo)
{
    auto& e = openAndTick();
    e.transport.recordButton.onClick();
    // No audio is fed between the two presses, so the recording ends with no values.
    e.transport.recordButton.onClick();

    EXPECT_EQ (mode(), idle);
    EXPECT_FALSE (e.sampleView.isShown());
    // The height without the sample view; with the view open and the tools closed it is 311.
    EXPECT_EQ (e.getHeight(), 231);
    EXPECT_TRUE (processor->getTake().sample.empty());
    EXPECT_EQ (e.status.text(), "NOTHING RECORDED");
    EXPECT_TRUE (e.status.isAlert());

    // The tick brings the buttons in line with the empty take: there is nothing to play or clear.
    e.timerCallback();
    EXPECT_FALSE (e.transport.playButton.enabled);
    EXPECT_FALSE (e.transport.clearButton.enabled);
}

TEST_F (EditorTest, RecordingWithoutAudioSaysTheDeviceIsNotRunning)
{
    auto& e = openAndTick();
    e.transport.recordButton.onClick();
    e.timerCallback();
    EXPECT_EQ (e.status.text(), "REC 0.0S");

    // No block reaches the processor here, unlike in the silence test, where blocks arrive but
    // hold zeros. The two cases have different messages.
    for (int tick = 0; tick < VexelSamplerAudioProcessorEditor::ticksBeforeNoAudio; ++tick)
        e.timerCallback();
    EXPECT_TRUE (e.status.text().startsWith ("AUDIO DEVICE NOT RUNNING")) << e.status.text();
    EXPECT_TRUE (e.status.isAlert());
    EXPECT_LE (textEndX (e.status.text()), 470);

    // 4410 samples are 0.1 s at 44.1 kHz. The counter starts from the audio received, not from the
    // ticks that passed without any.
    feed (4410);
    e.timerCallback();
    EXPECT_EQ (e.status.text(), "REC 0.1S");
}

TEST_F (EditorTest, SilenceSaysNoInputUntilASignalArrives)
{
    auto& e = openAndTick();
    e.transport.monitorButton.onClick();
    testing_helpers::runConstantSamples (*processor, 0.0f, 44100 / 2);
    e.timerCallback();
    EXPECT_EQ (e.status.text(), "MONITORING ACTIVE") << "half a second of silence is a pause";

    // The silence adds up to 0.5 + 0.75 = 1.25 s. Together with the check above, this places the
    // start of the warning between 0.5 s and 1.25 s.
    testing_helpers::runConstantSamples (*processor, 0.0f, 44100 * 3 / 4);
    e.timerCallback();
    EXPECT_TRUE (e.status.text().startsWith ("NO INPUT")) << e.status.text();
    EXPECT_TRUE (e.status.text().contains ("AUDIO/MIDI SETTINGS")) << "the standalone app points at its options";
    EXPECT_TRUE (e.status.isAlert());
    EXPECT_LE (textEndX (e.status.text()), 470);

    // One short burst of signal is enough to take the warning away at the next tick.
    feed (2048);
    e.timerCallback();
    EXPECT_EQ (e.status.text(), "MONITORING ACTIVE");
    EXPECT_FALSE (e.status.isAlert());

    // Recording silence says so beside the counter, and a signal takes it away.
    e.transport.recordButton.onClick();
    // 66150 samples, 1.5 s. The counter keeps running on silence, and the 0.1 s of signal below
    // brings it to 1.6.
    testing_helpers::runConstantSamples (*processor, 0.0f, 44100 * 3 / 2);
    e.timerCallback();
    EXPECT_EQ (e.status.text(), "REC 1.5S - NO INPUT");
    feed (4410);
    e.timerCallback();
    EXPECT_EQ (e.status.text(), "REC 1.6S");
}

TEST_F (EditorTest, AutomationAndARestoreMoveEveryControl)
{
    auto& e = openAndTick();
    // Set on the processor, not through the controls, as a host's automation would do; the window
    // learns of it at the next tick.
    testing_helpers::setParameter (*processor, kParamMicGain, 32.0f);
    testing_helpers::setParameter (*processor, kParamOutGain, -64.0f);
    testing_helpers::setParameter (*processor, kParamNoteIdx, 30.0f);
    e.timerCallback();

    // (32 + 64) / 128 = 0.75, times 4 gives 3. The output gain of -64 is the bottom of the same
    // range and gives 0.
    EXPECT_DOUBLE_EQ (e.inputGainSlider.value, 3.0) << "+32 dB is three quarters of -64..64, times 4";
    EXPECT_DOUBLE_EQ (e.outputGainSlider.value, 0.0);
    EXPECT_TRUE (e.noteButtons[30]->toggled);
    EXPECT_FALSE (e.noteButtons[12]->toggled);
    // Compared exactly: if moving the slider wrote its position back, the parameter could come
    // back rounded.
    EXPECT_EQ (testing_helpers::rawParameter (*processor, kParamMicGain), 32.0f) << "following writes nothing back";

    // A state from elsewhere: X2 on, monitoring on, with a take.
    auto other = testing_helpers::makeProcessor();
    other->prepareToPlay (44100.0, 512);
    // The note and clock are set in the take as well as in the rate, because the facts line shows
    // them: 20000 values at 16726 Hz last 1.196 s, shown as 1.20s.
    testing_helpers::setSample (*other, std::vector<int8_t> (20000, 40), rateForNote (24, false));
    testing_helpers::changeTake (*other, [] (Take& t) {
        t.sampleNoteIndex = 24;
        t.samplePal = false;
    });
    other->setZoomed (true);
    other->setMonitorSwitch (true);
    // The window stays open during the restore, so the one tick after it must pick up the zoom,
    // the monitor switch and the take together.
    testing_helpers::restoreState (*processor, testing_helpers::saveState (*other));
    e.timerCallback();
    EXPECT_TRUE (e.isZoomed);
    EXPECT_EQ (e.getTransform(), juce::AffineTransform::scale (2.0f));
    EXPECT_TRUE (e.zoomButton.toggled);
    EXPECT_TRUE (e.sampleView.isShown());
    EXPECT_EQ (e.sampleView.facts(), "NTSC | 16726 Hz | 20000 samples | 1.20s");
    EXPECT_EQ (e.status.text(), "MONITORING ACTIVE");
    EXPECT_EQ (mode(), monitoring);

    // A fresh window on the restored processor shows the same.
    editor = nullptr;
    // The zoom comes back in a new window because the processor holds it.
    auto& fresh = openAndTick();
    EXPECT_TRUE (fresh.sampleView.isShown());
    EXPECT_EQ (fresh.sampleView.facts(), "NTSC | 16726 Hz | 20000 samples | 1.20s");
    EXPECT_TRUE (fresh.isZoomed);
}

// The window closed while the recording runs on to the tracker limit: the processor
// finishes it, the project keeps it, and a window opened later shows it.
TEST_F (EditorTest, ARecordingTheLimitEndsWithTheWindowClosedIsKept)
{
    auto& e = openAndTick();
    processor->setRecLimit ((int) TrackerLimit::Protracker);
    e.transport.recordButton.onClick();
    // The reference e is dangling from here on; the new window is reached through its own
    // reference.
    editor.reset();

    // 16 s against the roughly 15.8 s the limit allows at this rate. With no window there are no
    // ticks, so the processor alone must finish the take.
    feed (44100 * 16);
    // Saved before a window is opened again, so a window cannot be what completed the take.
    const auto blob = testing_helpers::saveState (*processor);
    auto fresh = testing_helpers::makeProcessor();
    testing_helpers::restoreState (*fresh, blob);
    EXPECT_EQ (fresh->getTake().sample.size(), (size_t) kProtrackerMaxSamples);

    auto& reopened = openAndTick();
    EXPECT_TRUE (reopened.sampleView.isShown());
}

// The history and the tools' settings live with the take's owner, not in the window.
TEST_F (EditorTest, UndoAndTheFadeLengthOutliveTheWindow)
{
    giveSample (4000);
    auto& e = openAndTick();
    e.setToolsOpen (true);
    const auto original = processor->getTake().sample;
    // One press moves the fade length on from 10 ms to 20 ms, a value that differs from the
    // starting one and so can prove that it was kept.
    e.sampleView.toolsStrip.fadeLengthButton.onClick();
    EXPECT_EQ (e.sampleView.toolsStrip.fadeLengthButton.text, "20MS");
    e.sampleView.toolsStrip.fadeOutButton.onClick();
    EXPECT_EQ (e.status.text(), "FADE OUT 20 MS");
    ASSERT_NE (processor->getTake().sample, original);

    editor.reset();
    auto& reopened = openAndTick();
    EXPECT_EQ (reopened.sampleView.toolsStrip.fadeLengthButton.text, "20MS");
    // This strip was created after the fade was made, so the undo step can only come from the
    // history the processor holds.
    EXPECT_TRUE (reopened.sampleView.toolsStrip.undo());
    EXPECT_EQ (processor->getTake().sample, original);
    EXPECT_EQ (reopened.status.text(), "UNDONE: FADE OUT");

    // And a session reloaded into a fresh instance keeps the fade length.
    auto fresh = testing_helpers::makeProcessor();
    // Unlike the reopened window, the fresh instance shares nothing with this processor: the fade
    // length has to travel in the saved state.
    testing_helpers::restoreState (*fresh, testing_helpers::saveState (*processor));
    EXPECT_EQ (fresh->getTools().fadeLengthMs.load(), 20);
}

// RECORD and a drop over an unsaved take say how to get it back, and UNDO does.
TEST_F (EditorTest, RecordAndADropOverAnUnsavedTakeKeepItForUndo)
{
    giveSample (4000);
    auto& e = openAndTick();
    // Held as a copy of the whole take, so that the markers can be compared after undo as well as
    // the values.
    const auto original = processor->currentTake();

    e.transport.recordButton.onClick();
    feed (4410);
    e.transport.recordButton.onClick();
    EXPECT_EQ (e.status.text(), "PREVIOUS TAKE KEPT: CTRL+Z TO UNDO");
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    // The original take is back before the drop, so the drop below replaces it a second time and
    // needs its own undo step.
    EXPECT_EQ (processor->getTake().sample, original.sample);
    EXPECT_EQ (processor->getTake().playStart, original.playStart);

    const auto dropped = test_audio::writeWav (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vexel-drop.wav"),
                                               44100, 1, 8000, [] (int c, long i) { return 0.4f * test_audio::busy (c, i, 44100); });
    e.filesDropped ({ dropped.getFullPathName() }, 0, 0);
    // The file can go at once: the drop has already read it into the take, as the next check
    // confirms.
    dropped.deleteFile();
    ASSERT_NE (processor->getTake().sample, original.sample);
    EXPECT_EQ (e.status.text(), "PREVIOUS TAKE KEPT: CTRL+Z TO UNDO");
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (processor->getTake().sample, original.sample);
    EXPECT_EQ (e.status.text(), "UNDONE: DROP");
}
