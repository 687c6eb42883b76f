#include "Transport.h"

#include "Plugin/VexelSamplerAudioProcessor.h"

Transport::Transport (VexelSamplerAudioProcessor& processorToControl, StatusLine& statusToSet)
    : processor (processorToControl),
      status (statusToSet)
{
    setInterceptsMouseClicks (false, true);
    monitorButton.onClick = [this] { monitorClicked(); };
    monitorButton.isSwitch = true;
    recordButton.onClick = [this] { recordClicked(); };
    playButton.onClick = [this] { playClicked(); };
    clearButton.onClick = [this] { clearClicked(); };

    for (auto* button : { &monitorButton, &recordButton, &playButton, &clearButton })
        addAndMakeVisible (*button);
}

Transport::~Transport() = default;

// MONITOR, RECORD and PLAY side by side, the save commands after them, CLEAR last.
void Transport::resized()
{
    monitorButton.setBounds (0, 0, 79, 14);
    recordButton.setBounds (80, 0, 79, 14);
    playButton.setBounds (160, 0, 79, 14);
    clearButton.setBounds (400, 0, 80, 14);
}

void Transport::statusChanged()
{
    if (onStatusChanged != nullptr)
        onStatusChanged();
}

void Transport::monitorClicked()
{
    const auto mode = processor.getMode();

    if (mode == EngineMode::Monitoring)
    {
        processor.stopMonitoring();
        status.act (StatusLine::Kind::monitorOff, "MONITOR OFF.");
        processor.setMonitorSwitch (false);
    }
    else if (mode == EngineMode::Idle)
    {
        processor.startMonitoring();
        status.act (StatusLine::Kind::monitoring, "MONITORING ACTIVE");
        processor.setMonitorSwitch (true);
    }

    statusChanged();
}

void Transport::recordClicked()
{
    // STOP REC, also when pressed after the limit ended the recording but before the
    // processor took it over: one load sees both, and the take is finished here, not
    // replaced by a new recording.
    if (processor.getEngineState().recordingUnfinished())
    {
        processor.finishRecording();
        resumePausedMonitoring();
        return;
    }

    // The old take must not sound on inside the new recording; monitoring paused by PLAY
    // stays paused until the recording ends.
    if (processor.isPlaying())
        processor.stopPlayback();

    pauseMonitoring();

    // The take stays the processor's, with its markers, until the recording replaces it.
    if (onTakeHidden != nullptr)
        onTakeHidden();

    processor.startRecording();
    status.act (StatusLine::Kind::recording, "RECORDING...");
    statusChanged();
}

void Transport::pauseMonitoring()
{
    if (processor.getMode() == EngineMode::Monitoring)
    {
        resumeMonitoring = true;
        processor.stopMonitoring();
    }
}

// RECORD and PLAY pause monitoring; whatever ends them brings it back here.
void Transport::resumePausedMonitoring()
{
    if (resumeMonitoring)
    {
        processor.startMonitoring();
        resumeMonitoring = false;
    }
}

void Transport::playClicked()
{
    if (processor.isPlaying())
    {
        processor.stopPlayback();
        resumePausedMonitoring();
        return;
    }

    if (processor.getTake().sample.empty())
        return;

    pauseMonitoring();
    processor.startPlayback();
}

void Transport::clearClicked()
{
    // An unsaved take is only thrown away by a second press while the warning shows.
    if (processor.hasUnsavedTake() && ! status.warningShown())
    {
        status.warn ("UNSAVED TAKE: CLICK CLEAR AGAIN TO DISCARD IT", clearConfirmTicks);
        statusChanged();
        return;
    }

    const auto unsaved = processor.hasUnsavedTake();
    processor.clearSample();

    if (onTakeHidden != nullptr)
        onTakeHidden();

    status.act (StatusLine::Kind::ready, "SYSTEM READY.");

    if (unsaved)
        status.notice (previousTakeKeptText);

    statusChanged();
}

void Transport::refresh (bool recording, bool monitoring, bool playing)
{
    const auto hasSample = ! processor.getTake().sample.empty();

    // The recording ended at the limit or the sample played to its end: monitoring returns.
    if (! playing && ! recording)
        resumePausedMonitoring();

    monitorButton.showLabel (monitoring ? "MONITOR OFF" : "MONITOR");
    monitorButton.showToggled (monitoring);
    recordButton.showLabel (recording ? "STOP REC" : "RECORD");
    recordButton.showToggled (recording);
    playButton.showLabel (playing ? "STOP" : "PLAY");
    playButton.showToggled (playing);

    monitorButton.showEnabled (! playing);
    playButton.showEnabled (hasSample && ! recording);
    clearButton.showEnabled (hasSample && ! recording && ! playing);
}
