// A file dropped on the window becomes the recording, sampled through the same processor
// path as a live recording at the current note, clock, input gain and tracker limit.

#include "VexelSamplerAudioProcessorEditor.h"

#include "Plugin/OfflineSampler.h"

bool VexelSamplerAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    return files.size() == 1;
}

void VexelSamplerAudioProcessorEditor::filesDropped (const juce::StringArray& files, int, int)
{
    // The engine is busy with the output; a drop must not pull the recording from under it.
    // A recording the limit has just ended counts as one still going: it is taken over,
    // and the drop is ignored like any drop during a recording. One load sees both.
    if (processor.getEngineState().recordingUnfinished())
        return (void) processor.takeOverPendingLimit();

    if (files.size() != 1)
        return;

    loadFile (juce::File (files[0]));
}

void VexelSamplerAudioProcessorEditor::showLoadDialog()
{
    auto folder = processor.getLastExportDirectory();

    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    loadChooser = std::make_unique<juce::FileChooser> ("LOAD", folder, "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3;*.WAV;*.AIF;*.AIFF;*.FLAC;*.OGG;*.MP3", true, false, nullptr);
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    loadChooser->launchAsync (flags, [safeThis = juce::Component::SafePointer<VexelSamplerAudioProcessorEditor> (this)] (const juce::FileChooser& chooser) {
        if (safeThis != nullptr && chooser.getResult() != juce::File())
            safeThis->loadFile (chooser.getResult());
    });
}

void VexelSamplerAudioProcessorEditor::loadFile (const juce::File& file)
{
    // As a drop: never under a recording (one the limit ended is taken over) or a playback.
    if (processor.getEngineState().recordingUnfinished())
        return (void) processor.takeOverPendingLimit();

    if (processor.isPlaying())
        return;

    processor.setLastExportDirectory (file.getParentDirectory());

    if (! sampleFile (file))
        showAlert (status.fitFileName ("CANNOT READ: ", file.getFileName()));
}

bool VexelSamplerAudioProcessorEditor::sampleFile (const juce::File& file)
{
    OfflineSampler::Settings settings;
    settings.noteIndex = clampNoteIndex (selectedNoteIndex());
    settings.pal = processor.getParameterTree().getRawParameterValue (kParamPalMode)->load() > 0.5f;
    settings.inputGainDb = processor.getParameterTree().getRawParameterValue (kParamMicGain)->load();
    settings.recLimit = processor.getRecLimit();

    // The reader vexel-sample uses: the same file makes the same take in both.
    juce::String error;
    const auto sampler = OfflineSampler::sampleFile (file, settings, error);

    if (sampler == nullptr)
        return false;

    // Playback plays its own copy, so the recording can be replaced here at once. A new
    // take starts with its own markers.
    auto take = sampler->finish();
    take.milkyTracker = processor.freshTake().milkyTracker;
    juce::String loopDropped;
    const auto looped = sampler->takeInputLoop (take, loopDropped);
    const auto previousKept = processor.setTake (std::move (take), "DROP");

    act (StatusLine::Kind::recorded, recordedStatus());

    // The file's loop applies through the edit tools, which show it and play it.
    if (looped)
        setToolsOpen (true);

    if (previousKept)
        showNotice (previousTakeKeptText);
    else if (looped)
        showNotice ("LOOP TAKEN FROM THE FILE");
    else if (loopDropped.isNotEmpty())
        showAlert ("LOOP LEFT OUT: " + loopDropped.toUpperCase());

    showSampleView();
    return true;
}
