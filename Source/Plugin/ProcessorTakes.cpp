// The processor as the take's one owner, on the message thread: what becomes the current
// take (a finished recording, a drop, a restore, CLEAR, an edit, UNDO) and the history that
// keeps every take replaced. The take's part of the plug-in state is ProcessorState.cpp's.

#include "VexelSamplerAudioProcessor.h"

#include "LimitWatch.h"
#include "Take/TakeSlices.h"

bool VexelSamplerAudioProcessor::onMessageThread()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}

Take VexelSamplerAudioProcessor::freshTake() const
{
    Take take;
    take.milkyTracker = liveTake.milkyTracker;
    return take;
}

// Every take becomes current here, whole and under the lock, so that a state saved on
// another thread sees either the take before or this one.
void VexelSamplerAudioProcessor::makeCurrent (Take take)
{
    // Playback plays its own copy; the old take must not go on sounding under the new one.
    stopPlayback();
    take.clampMarkers();

    const juce::ScopedLock lock (takeLock);
    // The values' reserve stays: a take grows into it without moving.
    auto values = std::move (liveTake.sample);
    values.assign (take.sample.begin(), take.sample.end());
    take.sample = std::move (values);
    liveTake = std::move (take);
    ++takeGeneration;

    // CLEAR empties the REC counter too, but never under a recording not yet taken.
    if (liveTake.sample.empty())
        engine.forgetRecordedCount();

    encodeTake();
    publishTakeForVoices (true);
}

void VexelSamplerAudioProcessor::changeMarkers (const std::function<void (const Take& current, Take& markers)>& change)
{
    applyPendingRestore();

    // Only the markers and switches are the change's to write: a marker move never
    // touches the values or the saved flag.
    const juce::ScopedLock lock (takeLock);
    auto markers = getMarkers();
    change (liveTake, markers);
    takeMarkersFrom (markers);
}

// Called with takeLock held: the one way markers and switches reach the current take,
// brought inside its values and handed to the audio thread.
void VexelSamplerAudioProcessor::takeMarkersFrom (const Take& markers)
{
    liveTake.copyMarkersFrom (markers);
    liveTake.clampMarkers();
    publishTakeForVoices();
}

void VexelSamplerAudioProcessor::setToolsOpen (bool open)
{
    const juce::ScopedLock lock (takeLock);
    tools.open.store (open);
    publishTakeForVoices();
}

Take VexelSamplerAudioProcessor::getMarkers() const
{
    Take markers;
    markers.copyMarkersFrom (liveTake);
    return markers;
}

void VexelSamplerAudioProcessor::markSaved()
{
    const juce::ScopedLock lock (takeLock);
    liveTake.saved = true;
}

bool VexelSamplerAudioProcessor::replaceKeepingHistory (Take take, const juce::String& what)
{
    const auto unsaved = hasUnsavedTake();

    if (! liveTake.sample.empty())
        history.push (currentTake(), what);

    makeCurrent (std::move (take));
    return unsaved;
}

bool VexelSamplerAudioProcessor::setTake (Take take, const juce::String& what)
{
    applyPendingRestore();
    return replaceKeepingHistory (std::move (take), what);
}

void VexelSamplerAudioProcessor::clearSample()
{
    applyPendingRestore();
    auto empty = freshTake();
    empty.saved = false;
    replaceKeepingHistory (std::move (empty), "CLEAR");
}

juce::String VexelSamplerAudioProcessor::editTake (const std::function<juce::String (Take&)>& edit, const juce::String& what)
{
    applyPendingRestore();

    auto edited = currentTake();

    if (auto refusal = edit (edited); refusal.isNotEmpty())
        return refusal;

    edited.saved = false;
    history.push (currentTake(), what);
    makeCurrent (std::move (edited));
    return {};
}

juce::String VexelSamplerAudioProcessor::changeSlices (const std::function<juce::String (const Take&, std::vector<int>&)>& change,
                                                       const juce::String& what)
{
    applyPendingRestore();

    auto sliced = currentTake();

    if (auto refusal = change (liveTake, sliced.slices); refusal.isNotEmpty())
        return refusal;

    sliced.slices = take_slices::tidied (std::move (sliced.slices));

    if (sliced.slices == liveTake.slices)
        return "THE SLICES ARE AS THEY WERE";

    history.push (currentTake(), what);
    makeCurrent (std::move (sliced));
    return {};
}

juce::String VexelSamplerAudioProcessor::undoTake()
{
    return stepThroughHistory (false);
}

juce::String VexelSamplerAudioProcessor::redoTake()
{
    return stepThroughHistory (true);
}

juce::String VexelSamplerAudioProcessor::stepThroughHistory (bool forward)
{
    applyPendingRestore();
    auto step = forward ? history.redo (currentTake()) : history.undo (currentTake());

    if (! step)
        return {};

    makeCurrent (std::move (step->take));
    return step->what;
}

VexelSamplerAudioProcessor::RecordingOutcome VexelSamplerAudioProcessor::finishRecording()
{
    stopWatchingLimit();

    RecordingOutcome outcome;
    const auto replacedUnsaved = endRecordingIntoTake();
    outcome.nothingRecorded = liveTake.sample.size() < 2;

    if (! replacedUnsaved.has_value())
        return outcome;

    outcome.previousKept = *replacedUnsaved;
    takeListeners.call ([&outcome] (TakeListener& l) { l.recordingFinished (outcome); });
    return outcome;
}

bool VexelSamplerAudioProcessor::takeOverPendingLimit()
{
    if (! engine.state().limitEnded)
        return false;

    finishRecording();
    return true;
}

// Whether to go on watching: while a recording runs that the limit has not ended. One
// load sees the mode and the limit's end together.
bool VexelSamplerAudioProcessor::watchLimit()
{
    const auto state = engine.state();

    if (state.limitEnded)
    {
        finishRecording();
        return false;
    }

    return state.recording();
}

void VexelSamplerAudioProcessor::startWatchingLimit()
{
    if (limitWatch == nullptr)
        limitWatch = std::make_unique<LimitWatch> (handOver);

    limitWatch->startTimer (50);
}

void VexelSamplerAudioProcessor::stopWatchingLimit()
{
    if (limitWatch != nullptr)
        limitWatch->stopTimer();
}

// A tick may be running on the message thread while a host deletes the processor on its
// own: the watch then goes to the message thread to be deleted after it.
void VexelSamplerAudioProcessor::releaseLimitWatch()
{
    if (limitWatch == nullptr)
        return;

    limitWatch->stopTimer();

    if (onMessageThread())
        return limitWatch.reset();

    std::shared_ptr<LimitWatch> watch (limitWatch.release());
    juce::MessageManager::callAsync ([watch] {});
}

// Called with takeLock held, whenever the values or their labels change: a state save
// then only writes a header in front of them.
void VexelSamplerAudioProcessor::encodeTake()
{
    takeChunk.setTake (liveTake.sample.data(), (int) liveTake.sample.size(), liveTake.sampleNoteIndex, liveTake.sampleRateHz,
                       liveTake.samplePal);
}
