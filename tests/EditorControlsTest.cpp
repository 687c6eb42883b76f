#include "EditorTestFixture.h"

#include <set>

TEST_F (EditorTest, RecordWhileMonitoringPausesMonitoringAndStopRecResumesIt)
{
    auto& e = openAndTick();
    e.transport.monitorButton.onClick();
    ASSERT_EQ (mode(), monitoring);
    EXPECT_TRUE (processor->getMonitorSwitch());

    e.transport.recordButton.onClick();
    EXPECT_EQ (mode(), recording);
    EXPECT_TRUE (e.transport.resumeMonitoring);
    EXPECT_EQ (e.status.text(), "RECORDING...");
    EXPECT_TRUE (e.status.isAlert());

    e.timerCallback();
    EXPECT_EQ (e.status.text(), "REC 0.0S");
    EXPECT_TRUE (e.status.isAlert());
    EXPECT_EQ (e.transport.recordButton.text, "STOP REC");
    EXPECT_TRUE (e.transport.recordButton.toggled);

    feed (44100 / 2);
    e.timerCallback();
    EXPECT_EQ (e.status.text(), "REC 0.5S");

    e.transport.recordButton.onClick();
    EXPECT_EQ (mode(), monitoring) << "restored at once, not at the next tick";
    EXPECT_FALSE (e.transport.resumeMonitoring);
    EXPECT_TRUE (e.sampleView.isShown());
    EXPECT_EQ (e.getHeight(), 311);
    EXPECT_EQ (e.status.text(), "RECORDED: " + juce::String ((int) processor->getTake().sample.size()) + " SAMPLES @ 8287 HZ");
    EXPECT_FALSE (e.status.isAlert());

    e.timerCallback();
    EXPECT_TRUE (e.transport.monitorButton.toggled);
    EXPECT_TRUE (e.status.isLayered()) << "seen over the facts, monitoring again underneath";
    EXPECT_TRUE (e.status.text().startsWith ("RECORDED: ")) << e.status.text();
    EXPECT_EQ (e.transport.monitorButton.text, "MONITOR OFF");
    EXPECT_EQ (e.transport.recordButton.text, "RECORD");
}

TEST_F (EditorTest, LimitReachedBetweenTicksIsTakenOverOnceAndMonitoringResumes)
{
    auto& e = openAndTick();
    e.protrackerButton.onClick();
    e.transport.monitorButton.onClick();
    e.transport.recordButton.onClick();

    // 131070 values at 8287 Hz take about 15.8 s of a 44.1 kHz device.
    feed (44100 * 16);
    // The engine ends the recording by itself and leaves limitEnded set for the editor. Until a
    // tick sees it, the mode is idle and the sample view stays hidden.
    ASSERT_TRUE (processor->getEngineState().limitEnded);
    ASSERT_EQ (mode(), idle);
    EXPECT_FALSE (e.sampleView.isShown());

    // One tick does the whole takeover: it resets the flag, shows the take and brings monitoring
    // back. Splitting this over two ticks would fail the checks below.
    e.timerCallback();
    EXPECT_FALSE (processor->getEngineState().limitEnded);
    EXPECT_EQ (processor->getTake().sample.size(), 131070u);
    EXPECT_TRUE (e.sampleView.isShown());
    EXPECT_EQ (mode(), monitoring) << "resumed by the same tick";
    EXPECT_FALSE (e.transport.resumeMonitoring);
    EXPECT_EQ (e.status.text(), "RECORDED: 131070 SAMPLES @ 8287 HZ");

    // A later tick finds nothing to take over: a cleared sample stays cleared.
    processor->clearSample();
    // If the finished recording were taken over a second time, the cleared sample would be back
    // after this tick.
    e.timerCallback();
    EXPECT_TRUE (processor->getTake().sample.empty());
}

TEST_F (EditorTest, PlayWhileMonitoringPausesItAndWhateverEndsPlayBringsItBack)
{
    struct Case
    {
        const char* what;
        int count;
        // Picks how play ends: true presses STOP, which must resume monitoring without a tick;
        // false lets the sample run out, which the editor learns of only at the next tick.
        bool stopPressed;
    };

    // 400 values last about 48 ms and end by themselves; 100000 last 12 s and are stopped.
    for (const auto& c : { Case { "the sample's end, at the next tick", 400, false }, Case { "STOP, at once", 100000, true } })
    {
        SCOPED_TRACE (c.what);
        giveSample (c.count);
        auto& e = openAndTick();
        e.transport.monitorButton.onClick();

        e.transport.playButton.onClick();
        EXPECT_EQ (mode(), idle);
        EXPECT_TRUE (processor->isPlaying());
        EXPECT_TRUE (e.transport.resumeMonitoring);

        e.timerCallback();
        EXPECT_EQ (e.transport.playButton.text, "STOP");
        EXPECT_TRUE (e.transport.playButton.toggled);
        // MONITOR is off while playing, so monitoring can't be switched on by hand under a playing
        // sample; resumeMonitoring alone carries it over.
        EXPECT_FALSE (e.transport.monitorButton.enabled);
        EXPECT_FALSE (e.transport.monitorButton.toggled);
        EXPECT_FALSE (e.transport.clearButton.enabled || e.saves.saveIffButton.enabled || e.saves.saveRawButton.enabled);

        if (c.stopPressed)
        {
            e.transport.playButton.onClick();
            EXPECT_EQ (mode(), monitoring) << "resumed by the press itself";
        }
        else
        {
            // One second of device time is far more than the 48 ms the 400 values last, so play
            // has surely ended before the tick.
            feed (44100);
            ASSERT_FALSE (processor->isPlaying());
            EXPECT_EQ (mode(), idle) << "nothing resumes before the tick";
        }

        e.timerCallback();
        EXPECT_FALSE (processor->isPlaying());
        EXPECT_EQ (mode(), monitoring);
        EXPECT_FALSE (e.transport.resumeMonitoring);
        EXPECT_EQ (e.transport.playButton.text, "PLAY");
        // MONITOR is a toggle and the processor serves both cases, so monitoring is switched off
        // here for the next case's press to switch it on again.
        e.transport.monitorButton.onClick();
    }
}

TEST_F (EditorTest, ClearWhileMonitoringClosesTheSampleViewAndSaysReadyUntilTheTick)
{
    giveSample (4143);
    processor->markSaved(); // a saved take goes at the first press
    processor->startMonitoring();
    auto& e = openAndTick();

    e.transport.clearButton.onClick();
    EXPECT_TRUE (processor->getTake().sample.empty());
    EXPECT_FALSE (e.sampleView.isShown());
    EXPECT_EQ (e.getHeight(), 231);
    // The press writes this text although monitoring runs on; the next tick replaces it with the
    // text for the mode.
    EXPECT_EQ (e.status.text(), "SYSTEM READY.");

    e.timerCallback();
    EXPECT_EQ (e.status.text(), "MONITORING ACTIVE");
    EXPECT_EQ (mode(), monitoring);
}

TEST_F (EditorTest, DisabledButtonsCallNothing)
{
    auto& e = openAndTick();

    // No recording: PLAY, SAVE IFF, SAVE RAW and CLEAR are off. (Their handlers do nothing
    // without a sample anyway, so presses here would prove nothing.)
    for (auto* button : { &e.transport.playButton, &e.saves.saveIffButton, &e.saves.saveRawButton, &e.transport.clearButton })
        EXPECT_FALSE (button->enabled) << button->text;

    // Recording: the same four stay off even with an older sample, whose handlers would
    // play, save or clear it; MONITOR is on but inert.
    giveSample (500);
    // The 500 values stay the current take while the new recording runs, so a PLAY, SAVE or CLEAR
    // that got through would have something to act on.
    e.transport.recordButton.onClick();
    e.timerCallback();
    for (auto* button : { &e.transport.playButton, &e.saves.saveIffButton, &e.saves.saveRawButton, &e.transport.clearButton })
    {
        EXPECT_FALSE (button->enabled) << button->text;
        // Goes through mouseDown() because onClick() is the handler itself and would run even on a
        // button that is off.
        button->mouseDown (ui_testing::mouseEventAt (*button, 5, 5));
    }
    EXPECT_TRUE (e.transport.monitorButton.enabled);
    // This button is enabled, so the press does reach its handler, and it is the handler that has
    // to ignore it while recording.
    e.transport.monitorButton.mouseDown (ui_testing::mouseEventAt (e.transport.monitorButton, 5, 5));
    EXPECT_EQ (mode(), recording);
    EXPECT_FALSE (processor->isPlaying());
    EXPECT_EQ (processor->getTake().sample.size(), 500u) << "CLEAR did not run";
}

TEST_F (EditorTest, StartSliderSetsTheMarkerFromItsShareOfTheRecording)
{
    giveSample (1000);
    auto& e = openAndTick();

    // The marker is the fader's share times the 1000 values, cut to a whole number: 0.0015 gives
    // 1.5 and so 1, 0.0001 gives 0.1 and so 0. Full travel would give 1000, one past the end, and
    // is held at the last index, 999.
    const std::pair<double, int> cases[] = { { 1.0, 999 }, { 0.5, 500 }, { 0.0, 0 }, { 0.0001, 0 }, { 0.0015, 1 } };
    for (const auto& [value, marker] : cases)
    {
        e.sampleView.startSlider.setValue (value);
        e.sampleView.startSlider.onValueChange();
        EXPECT_EQ (processor->getTake().playStart, marker) << value;
    }
}

TEST_F (EditorTest, ZoomSliderSetsTheViewAndANewRecordingResetsIt)
{
    giveSample (5000);
    auto& e = openAndTick();
    // setValue() is followed by an explicit onValueChange() here, so that the handler runs with
    // the new value.
    e.sampleView.zoomSlider.setValue (3.0);
    e.sampleView.zoomSlider.onValueChange();
    EXPECT_EQ (e.sampleView.waveform.zoom, 3.0f);
    EXPECT_EQ (processor->getTake().zoom, 3);
    e.sampleView.startSlider.setValue (0.5);
    e.sampleView.startSlider.onValueChange();
    ASSERT_EQ (processor->getTake().playStart, 2500) << "a marker for RECORD to move back";

    // The markers are the old take's until the recording replaces it.
    e.transport.recordButton.onClick();
    // A tenth of a second is enough for a new take; zoom and START go back to 1 and 0 when the
    // second press stores it.
    feed (4410);
    e.transport.recordButton.onClick();
    EXPECT_EQ (processor->getTake().zoom, 1);
    EXPECT_EQ (processor->getTake().playStart, 0);
    EXPECT_EQ (e.sampleView.zoomSlider.value, 1.0);
    EXPECT_EQ (e.sampleView.waveform.zoom, 1.0f);
}

TEST_F (EditorTest, NotePressSelectsTheNoteAndLightsOnlyItsButton)
{
    auto& e = openAndTick();
    e.noteButtons[24]->onClick();
    EXPECT_EQ (testing_helpers::rawParameter (*processor, kParamNoteIdx), 24.0f);

    // No tick has run since the press, so the handler itself must light the new note and put out
    // the old one.
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ (e.noteButtons[i]->toggled, i == 24) << i;

    // A change from outside (a host's automation) lights its note at the next tick.
    testing_helpers::setParameter (*processor, kParamNoteIdx, 3.0f);
    // The parameter was changed without the editor's handlers, so only the tick can move the
    // light. Index 3 counts semitones from C1, which gives D#1.
    e.timerCallback();
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ (e.noteButtons[i]->toggled, i == 3) << i;
    EXPECT_EQ (e.infoText, "PAL | 4926.24 Hz | D#1") << "the information line does follow";
}

TEST_F (EditorTest, ClockTrackerAndGainControlsDriveTheProcessor)
{
    auto& e = openAndTick();
    e.ntscButton.onClick();
    e.octamedButton.onClick();
    e.timerCallback();
    EXPECT_EQ (testing_helpers::rawParameter (*processor, kParamPalMode), 0.0f);
    EXPECT_TRUE (e.ntscButton.toggled && ! e.palButton.toggled);
    EXPECT_EQ (processor->getRecLimit(), (int) TrackerLimit::Octamed);
    EXPECT_TRUE (e.octamedButton.toggled && ! e.oktalyzerButton.toggled && ! e.protrackerButton.toggled);
    // The note is still C2; only the clock changed, which moves its rate from PAL's 8287 Hz to
    // 8363.42 Hz.
    EXPECT_EQ (e.infoText, "NTSC | 8363.42 Hz | C2");

    e.palButton.onClick();
    e.protrackerButton.onClick();
    e.timerCallback();
    EXPECT_EQ (testing_helpers::rawParameter (*processor, kParamPalMode), 1.0f);
    EXPECT_TRUE (e.protrackerButton.toggled && ! e.octamedButton.toggled);

    e.inputGainSlider.setValue (3.0);
    e.inputGainSlider.onValueChange();
    e.outputGainSlider.setValue (0.5);
    e.outputGainSlider.onValueChange();
    // The input fader's value is four times the parameter's 0 to 1 share, so 3.0 becomes 0.75. The
    // output fader's is twice the share, so 0.5 is a quarter of the range, which reads as -32 dB.
    EXPECT_NEAR (processor->getParameterTree().getParameter (kParamMicGain)->getValue(), 0.75f, 1e-6);
    EXPECT_NEAR (testing_helpers::rawParameter (*processor, kParamOutGain), -32.0f, 1e-4);
}

TEST_F (EditorTest, MonitorTogglesAndIsIgnoredWhileRecording)
{
    auto& e = openAndTick();
    e.transport.monitorButton.onClick();
    EXPECT_EQ (e.status.text(), "MONITORING ACTIVE");
    e.transport.monitorButton.onClick();
    EXPECT_EQ (mode(), idle);
    EXPECT_EQ (e.status.text(), "MONITOR OFF.");
    EXPECT_FALSE (processor->getMonitorSwitch());

    // The switch was turned off just above, so a press that got through would show either as a
    // changed mode or as the switch turned on for later.
    e.transport.recordButton.onClick();
    e.transport.monitorButton.onClick();
    EXPECT_EQ (mode(), recording);
    EXPECT_FALSE (processor->getMonitorSwitch());
}

TEST_F (EditorTest, X2TwiceReturnsToTheHostsScaleAndTheProcessorFollows)
{
    // With a host scale of 1.5, X2 must give 3.0 and then 1.5 again. At 1.0 alone, a button that
    // forgot the host's scale would still pass.
    for (const auto hostScale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (hostScale);
        auto& e = openAndTick();
        e.setScaleFactor (hostScale);

        e.zoomButton.onClick();
        EXPECT_EQ (e.getTransform(), juce::AffineTransform::scale (2.0f * hostScale)) << "X2 multiplies the host's scale";
        EXPECT_TRUE (e.zoomButton.toggled && processor->isZoomed());

        e.zoomButton.onClick();
        EXPECT_EQ (e.getTransform(), juce::AffineTransform::scale (hostScale));
        EXPECT_FALSE (e.zoomButton.toggled || processor->isZoomed());
    }
}

TEST_F (EditorTest, X2PressedBeforeTheFirstTickWinsOverThePendingZoom)
{
    processor->setZoomed (true);
    // Uses open() and not openAndTick(), because the stored zoom is applied by the first tick and
    // the press has to come before it.
    auto& e = open();
    e.zoomButton.onClick();
    e.timerCallback();
    // The press turned the stored zoom off, so the tick must go by the processor's current state;
    // applying the zoom it found on opening would scale the window here.
    EXPECT_TRUE (e.getTransform().isIdentity());
    EXPECT_FALSE (processor->isZoomed());
}

TEST_F (EditorTest, TwoRecordPressesWithinOneTickStartAndStopARecording)
{
    auto& e = openAndTick();
    e.transport.recordButton.onClick();
    feed (4410);
    // No tick runs between the presses, so the second must know from the processor or its own
    // record that a recording is on, not from what a tick last drew.
    e.transport.recordButton.onClick();
    EXPECT_EQ (mode(), idle);
    EXPECT_TRUE (e.sampleView.isShown());
    EXPECT_FALSE (processor->getTake().sample.empty());

    // The second press stopped the recording, so the next tick still shows RECORD.
    e.timerCallback();
    EXPECT_EQ (e.transport.recordButton.text, "RECORD");
    EXPECT_FALSE (e.transport.recordButton.toggled);
}

// A note played from MIDI says which in the first strip, out of the grid's names; an
// octave outside C1..B3 says the note it plays.
TEST_F (EditorTest, AMidiNoteSaysWhichKeyItPlayed)
{
    giveSample (2000);
    auto& e = openAndTick();

    // Note 60 is C2, so 61 is C#2. The grid covers 48 to 83: 95 lies above it and plays an octave
    // down as 83, B3, while 36 lies below and plays an octave up as 48, C1.
    for (const auto& [midiNote, said] : { std::pair<int, const char*> { 61, "KEY C#2" }, { 95, "KEY B3" }, { 36, "KEY C1" } })
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, midiNote, (juce::uint8) 100), 0);
        processor->processBlock (buffer, midi);
        e.timerCallback();
        EXPECT_EQ (e.status.text(), juce::String (said));
    }
}

// The waveform marks where each voice a MIDI note plays is in the take, and the mark
// goes once the note is off. Written as build/tests/voices-waveform.png to look at.
TEST_F (EditorTest, TheWaveformMarksEachVoiceWhereItPlays)
{
    giveSample (4000);
    auto& e = openAndTick();
    ASSERT_TRUE (e.sampleView.isShown());

    juce::AudioBuffer<float> buffer (2, 512);
    // The MIDI is taken by value and emptied after the first block, so a note starts once however
    // many blocks follow, and the caller's buffer is left alone. The tick at the end is what moves
    // the marks.
    const auto play = [&] (juce::MidiBuffer midi, int blocks) {
        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
            midi.clear();
        }
        e.timerCallback();
    };

    juce::MidiBuffer notes;
    notes.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0); // C1, slow
    notes.addEvent (juce::MidiMessage::noteOn (1, 83, (juce::uint8) 100), 0); // B3, fast
    // Five blocks of 512 are 2560 samples, about 58 ms at 44.1 kHz. That is long enough to tell
    // the two speeds apart and short enough for B3 to be still inside the 4000 values.
    play (notes, 5);

    // A reference, so the checks after the notes are off read the marks as they are then. A voice
    // that isn't playing has -1.
    const auto& marks = e.sampleView.waveform.voiceMarkers;
    EXPECT_GT (marks[0], 0);
    EXPECT_GT (marks[1], marks[0]) << "B3 runs ahead of C1";
    EXPECT_EQ (marks[2], -1);
    editor_snapshot::writePng (editor_snapshot::render (e, 1), juce::File::getCurrentWorkingDirectory().getChildFile ("voices-waveform.png"));

    juce::MidiBuffer off;
    off.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    play (off, 1);
    EXPECT_EQ (marks[0], -1);
    EXPECT_EQ (marks[1], -1);
}

// KEYS: the two rows play a tracker's notes from the selected note's octave, a held key
// sounds until it is seen up (its repeats start nothing), E is a note while the window's
// commands wait, and Escape brings them back.
TEST_F (EditorTest, KeysPlayTheRowsWhileLitAndEscapeEndsThem)
{
    // A key's place in its string is its semitone: Z is 0 and M is 11, then Q is 12 and U is 23.
    // Black keys sit between the white ones, as S does between Z and X.
    const std::pair<const char*, int> rows[] = { { "ZSXDCVGBHNJM", 0 }, { "Q2W3ER5T6Y7U", 12 } };
    for (const auto& [keys, first] : rows)
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (NoteKeys::semitoneOf (juce::KeyPress (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) keys[i]))), first + i) << keys[i];
    EXPECT_EQ (NoteKeys::semitoneOf (juce::KeyPress ('a')), -1);
    // With the command key held, Z is no note, which leaves such shortcuts to the window or the
    // host.
    EXPECT_EQ (NoteKeys::semitoneOf (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)), -1);

    // 20000 values last over two seconds at C2 and the blocks below add up to a small part of
    // that, so a voice that falls silent was ended by its key and not by the sample's end.
    giveSample (20000);
    auto& e = openAndTick();
    e.setToolsOpen (true);
    std::set<int> down;
    // Replaces the question to the real keyboard with the set above. It is captured by reference,
    // so assigning to down presses and releases keys for the code under test.
    e.noteKeys.isKeyDown = [&down] (int code) { return down.count (code) > 0; };
    const auto playBlock = [&] {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        e.timerCallback();
    };
    // A voice position below zero means silent, so this gives 1 or 0 per voice in the bank's
    // order.
    const auto voices = [&] {
        std::vector<int> playing;
        for (int v = 0; v < VoiceBank::numVoices; ++v)
            playing.push_back (processor->getEngine().voicePosition (v) >= 0 ? 1 : 0);
        return playing;
    };

    // False means the key was not used and may go on to whoever else wants it.
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('z'))) << "Z plays nothing before KEYS";
    e.sampleView.toolsStrip.stereoButton.onClick();
    EXPECT_TRUE (processor->getStereoVoices());
    EXPECT_TRUE (e.sampleView.toolsStrip.stereoButton.toggled);
    e.sampleView.toolsStrip.keysButton.onClick();
    EXPECT_TRUE (e.sampleView.toolsStrip.keysButton.toggled);
    EXPECT_EQ (e.status.text(), "KEYS: Z TO M AND Q TO U PLAY, ESC ENDS");

    // C2 is selected: Z is C2, 2 is C#3.
    down = { 'Z' };
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z')));
    playBlock();
    EXPECT_EQ (e.status.text(), "KEY C2");
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z'))) << "the system's repeat";
    down = { 'Z', '2' };
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('2')));
    playBlock();
    EXPECT_EQ (e.status.text(), "KEY C#3");
    EXPECT_EQ (voices(), (std::vector<int> { 1, 1, 0, 0 })) << "the repeat started no voice";

    // A system's key repeat as a release and a press: the note plays on, not again.
    down = { '2' };
    // Z is up at this moment, but its note must not end yet: the release only counts if the key is
    // still up when endReleased() runs, and by then it is down again.
    e.keyStateChanged (false);
    down = { 'Z', '2' };
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('z')));
    e.noteKeys.endReleased();
    // Taken before the block so that a restart would show: Z has played two blocks, roughly 96
    // values, and a note begun anew would be at only about 48 after the next one.
    const auto position = processor->getEngine().voicePosition (0);
    playBlock();
    EXPECT_EQ (voices(), (std::vector<int> { 1, 1, 0, 0 }));
    EXPECT_GT (processor->getEngine().voicePosition (0), position) << "Z's note went on";

    down = { '2' };
    e.keyStateChanged (false);
    // The same steps as before without the new press, so the key is still up here and its note
    // ends, while the held 2 plays on in the second voice.
    e.noteKeys.endReleased();
    playBlock();
    EXPECT_EQ (voices(), (std::vector<int> { 0, 1, 0, 0 })) << "Z's note ends with its key";

    // A release the window never heard: the next tick sees the key up.
    down = {};
    // No keyStateChanged() this time. The tick in this block notices the key is up, endReleased()
    // then ends the note, and the second block lets the engine act on it.
    playBlock();
    e.noteKeys.endReleased();
    playBlock();
    EXPECT_EQ (voices(), (std::vector<int> { 0, 0, 0, 0 }));

    // E is a note (E3); the tools stay open and Tab stays where it is.
    down = { 'E' };
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('e')));
    EXPECT_TRUE (processor->getTools().open.load());
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // KEYS takes Tab as used, so the focus can't wander off while notes are played. Comparing
    // pointers holds even when nothing has the focus.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), focused);
    playBlock();
    EXPECT_EQ (e.status.text(), "KEY E3");

    // Escape ends KEYS and the held note; E opens and closes the tools again.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (e.sampleView.toolsStrip.keysButton.toggled);
    playBlock();
    EXPECT_EQ (voices(), (std::vector<int> { 0, 0, 0, 0 }));
    // The same key is a command again, and the tools were opened at the start of the test, so this
    // press closes them.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('e')));
    EXPECT_FALSE (processor->getTools().open.load());
}

// A press beside a gain fader's groove, on what looks like the window's background, reaches
// the window and leaves the gain alone; one on the groove sets it, and while it moves the
// first strip says the gain ("IN -6.0 DB").
TEST_F (EditorTest, AGainFaderMovesOnlyWhenItsGrooveIsPressedAndSaysItsGain)
{
    auto& e = openAndTick();

    for (auto* fader : { &e.inputGainSlider, &e.outputGainSlider })
    {
        // The framework sends a press to the fader only where its hit test says so.
        const auto centre = fader->getWidth() / 2;
        const auto before = fader->value;

        for (const auto beside : { 10, 20 })
            for (const auto side : { -1, 1 })
                EXPECT_FALSE (fader->hitTest (centre + side * (2 + beside), 30)) << beside << " pixels beside the groove";

        EXPECT_EQ (fader->value, before);
        ASSERT_TRUE (fader->hitTest (centre, 30)) << "the groove";
        ASSERT_TRUE (fader->hitTest (centre + 8, 30)) << "the cap's edge";
        fader->mouseDown (ui_testing::mouseEventAt (*fader, fader->getWidth() / 2, 30));
        EXPECT_NE (fader->value, before);
        EXPECT_TRUE (e.status.text().startsWith (fader == &e.inputGainSlider ? "IN " : "OUT ")) << e.status.text();
        EXPECT_TRUE (e.status.text().endsWith (" DB")) << e.status.text();
        e.timerCallback();
        EXPECT_EQ (e.statusReadout.read(), e.status.text()) << "the first strip shows it";

        fader->mouseExit (ui_testing::mouseEventAt (*fader, -30, 30));
        EXPECT_FALSE (e.status.text().endsWith (" DB")) << "gone with the pointer";
    }

    // The fader's quarter is -32 dB (its range is -64 to +64); resting on it says so.
    e.inputGainSlider.moveTo (1.0);
    e.inputGainSlider.mouseEnter (ui_testing::mouseEventAt (e.inputGainSlider, 25, 100));
    EXPECT_EQ (e.status.text(), "IN -32.0 DB");
}

// With slices the keys are the kit's whatever the grid's octave (here C1): Z plays slice 1
// (what sounds holds its values) and says so; a key past the last slice says "NO SLICE".
TEST_F (EditorTest, WithSlicesTheKeysPlayTheKitFromZ)
{
    std::vector<int8_t> values (6000, 20);
    std::fill (values.begin() + 3000, values.end(), (int8_t) 90);
    testing_helpers::setSample (*processor, values, 8000.0f);
    ASSERT_EQ (processor->changeSlices ([] (const Take&, std::vector<int>& points) { return (points = { 0, 3000 }), juce::String(); }, "HAND"), "");
    testing_helpers::setParameter (*processor, kParamNoteIdx, 0.0f); // C1
    auto& e = openAndTick();
    e.setToolsOpen (true);
    std::set<int> down;
    e.noteKeys.isKeyDown = [&down] (int code) { return down.count (code) > 0; };
    e.sampleView.toolsStrip.keysButton.onClick();

    const auto playBlock = [&] {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        e.timerCallback();
        return buffer.getSample (0, 400);
    };

    // Each key alone: the one before it released first.
    const auto press = [&] (char key) {
        down = { juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key) };
        e.keyStateChanged (false);
        e.noteKeys.endReleased();
        EXPECT_TRUE (e.keyPressed (juce::KeyPress (key)));
        return playBlock();
    };

    EXPECT_NEAR (press ('z'), 20.0f / 127.0f, 0.02f) << "slice 1's values";
    EXPECT_EQ (e.status.text(), "SLICE 01");
    press ('s');
    EXPECT_EQ (e.status.text(), "SLICE 02");
    press ('x');
    EXPECT_EQ (e.status.text(), "NO SLICE");
}

// X2 on a laptop's screen: a doubled window taller than the work area (1280 x 720 here) is
// refused with what it needs; on a larger one (1920 x 1080) it doubles. A state saved at X2
// opens at 1x on the smaller screen.
TEST_F (EditorTest, X2IsRefusedWhereTheDoubledWindowWouldNotFit)
{
    auto& e = openAndTick();
    e.workArea = [] { return juce::Rectangle<int> (0, 0, 1280, 720); };
    e.zoomButton.onClick();
    EXPECT_FALSE (e.isZoomed);
    EXPECT_FALSE (processor->isZoomed());
    EXPECT_EQ (e.status.text(), "X2 NEEDS 1200 X 762") << "the window at its tallest, the tools open";

    e.workArea = [] { return juce::Rectangle<int> (0, 0, 1920, 1080); };
    e.zoomButton.onClick();
    EXPECT_TRUE (e.isZoomed);
    EXPECT_TRUE (processor->isZoomed());

    editor = nullptr;
    auto& again = open();
    again.workArea = [] { return juce::Rectangle<int> (0, 0, 1280, 720); };
    again.timerCallback();
    EXPECT_FALSE (again.isZoomed) << "opened at 1x";
    EXPECT_FALSE (again.zoomButton.toggled);
    EXPECT_TRUE (processor->isZoomed()) << "the wish stays for a larger screen";
}
