#include "VexelSamplerAudioProcessor.h"

#include "LimitWatch.h"

#include "AudioDeviceWatch.h"
#include "ExportSettings.h"
#include "Take/TakeSlices.h"
#include "TerminateSignalWatcher.h"
#include "UI/VexelSamplerAudioProcessorEditor.h"

#include <algorithm>
#include <cmath>
#include <thread>

const juce::String kParamNoteIdx { "noteIdx" };
const juce::String kParamPalMode { "palMode" };
const juce::String kParamMicGain { "micGain" };
const juce::String kParamOutGain { "outGain" };

VexelSamplerAudioProcessor::VexelSamplerAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, "VexelSamplerState", createParameterLayout (wrapperType != wrapperType_LV2)),
      engine ({ apvts.getRawParameterValue (kParamNoteIdx), apvts.getRawParameterValue (kParamPalMode),
                apvts.getRawParameterValue (kParamMicGain), apvts.getRawParameterValue (kParamOutGain) },
              wrapperType == wrapperType_Standalone)
{
    liveTake.sample.reserve ((size_t) kSampleReserve);
    handOver->owner = this;

    if (wrapperType == wrapperType_Standalone && juce::JUCEApplicationBase::isStandaloneApp())
    {
        terminateWatcher = std::make_unique<TerminateSignalWatcher>();
        deviceWatch = std::make_unique<AudioDeviceWatch> (AudioDeviceWatch::standaloneAppDeviceManager, audioDeviceLost);
    }
}

VexelSamplerAudioProcessor::~VexelSamplerAudioProcessor()
{
    {
        const juce::ScopedLock lock (handOver->lock);
        handOver->owner = nullptr;
    }

    releaseLimitWatch();
}

// What hosts show in their generic views and automation lanes, and read back when a
// value is typed. IDs, ranges and defaults are those of the stored state.
namespace parameter_text
{
juce::String noteName (int index, int) { return noteNameFor (index); }

int noteIndex (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto named = noteIndexForName (trimmed.toRawUTF8());
    return named >= 0 ? named : clampNoteIndex (trimmed.getIntValue());
}

juce::String clockName (bool pal, int) { return pal ? "PAL" : "NTSC"; }

bool isPal (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.equalsIgnoreCase ("NTSC"))
        return false;

    return trimmed.equalsIgnoreCase ("PAL") || trimmed.equalsIgnoreCase ("on") || trimmed.getIntValue() != 0;
}

juce::String decibels (float value, int)
{
    const auto tenths = juce::roundToInt (value * 10.0f);
    return (tenths > 0 ? "+" : "") + juce::String ((double) tenths / 10.0, 1) + " dB";
}

float decibelValue (const juce::String& text)
{
    auto number = text.trim();

    if (number.startsWithChar ('+'))
        number = number.substring (1);

    return number.getFloatValue();
}
} // namespace parameter_text

namespace
{
// The note index as 36 steps. JUCE 7.0.5's LV2 wrapper writes the scale points of a
// discrete parameter in normalised units against a range in note indices, which would
// label the wrong values, so the LV2 build leaves it a plain integer range.
class NoteParameter final : public juce::AudioParameterInt
{
public:
    NoteParameter (bool discreteSteps)
        : AudioParameterInt (juce::ParameterID { kParamNoteIdx, 0 }, "Note Index", 0, 35, 12,
                             juce::AudioParameterIntAttributes()
                                 .withStringFromValueFunction (parameter_text::noteName)
                                 .withValueFromStringFunction (parameter_text::noteIndex)),
          discrete (discreteSteps)
    {
    }

    bool isDiscrete() const override { return discrete; }

private:
    const bool discrete;
};
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout VexelSamplerAudioProcessor::createParameterLayout (bool discreteNotes)
{
    using namespace parameter_text;
    const juce::NormalisableRange<float> gainRange (-64.0f, 64.0f, 0.1f, 1.0f, false);
    const auto gainText = juce::AudioParameterFloatAttributes().withStringFromValueFunction (decibels).withValueFromStringFunction (decibelValue);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<NoteParameter> (discreteNotes),
                std::make_unique<juce::AudioParameterBool> (juce::ParameterID { kParamPalMode, 0 }, "PAL Mode", true,
                                                            juce::AudioParameterBoolAttributes().withStringFromValueFunction (clockName).withValueFromStringFunction (isPal)),
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { kParamMicGain, 0 }, "Input Gain", gainRange, 0.0f, gainText),
                std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { kParamOutGain, 0 }, "Output Gain", gainRange, 0.0f, gainText));
    return layout;
}

const juce::String VexelSamplerAudioProcessor::getName() const { return "VEXEL SAMPLER"; }
double VexelSamplerAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VexelSamplerAudioProcessor::acceptsMidi() const { return true; }
bool VexelSamplerAudioProcessor::producesMidi() const { return false; }
bool VexelSamplerAudioProcessor::hasEditor() const { return true; }
int VexelSamplerAudioProcessor::getNumPrograms() { return 1; }
int VexelSamplerAudioProcessor::getCurrentProgram() { return 0; }
void VexelSamplerAudioProcessor::setCurrentProgram (int) {}
const juce::String VexelSamplerAudioProcessor::getProgramName (int) { return "Default"; }
void VexelSamplerAudioProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* VexelSamplerAudioProcessor::createEditor()
{
    return new VexelSamplerAudioProcessorEditor (*this);
}

//==============================================================================
// The engine's operations, as the window and the host ask for them (message thread)
//==============================================================================
void VexelSamplerAudioProcessor::startMonitoring()
{
    engine.startMonitoring();
}

void VexelSamplerAudioProcessor::stopMonitoring()
{
    engine.stopMonitoring();
}

void VexelSamplerAudioProcessor::startRecording()
{
    // A recording not yet the take becomes it first: a new one never starts over values
    // the user has not got back.
    if (engine.state().recordingUnfinished())
        finishRecording();

    {
        // A save copying the recording so far holds the lock: the count and what the
        // recording is labelled with never change under it.
        const juce::ScopedLock lock (takeLock);
        engine.beginRecording();
    }

    // The limit is seen by the audio thread; the take is made here, window or not.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startWatchingLimit();
}

void VexelSamplerAudioProcessor::stopRecording()
{
    endRecordingIntoTake();
}

// Returns whether the take the recording replaced was unsaved; nothing when no recording
// was running or waiting to be taken.
std::optional<bool> VexelSamplerAudioProcessor::endRecordingIntoTake()
{
    // The recording's end and its becoming the take are one step for a save, which holds
    // the lock: it sees the recording unfinished (and writes its values so far) or the new
    // take, never the word out of recording over the take the recording replaces.
    const juce::ScopedLock lock (takeLock);

    if (! engine.endRecording())
        return std::nullopt;

    // A state restored during the recording came first; the recording replaces it.
    auto recorded = makeRecordedTake();
    applyPendingRestore();
    return replaceKeepingHistory (std::move (recorded), "RECORD");
}

// A new take: fresh markers, the values and what the recording was started at.
Take VexelSamplerAudioProcessor::makeRecordedTake() const
{
    auto take = freshTake();
    engine.copyRecording (take);
    return take;
}

void VexelSamplerAudioProcessor::startPlayback()
{
    // The play source is handed over under the take's lock, as every other hand-over is.
    const juce::ScopedLock lock (takeLock);

    if (liveTake.sample.empty())
        return;

    // Exactly what SAVE IFF writes: START to END cut to an even count, the loop only where
    // the file has it (inside START..END, two values at least), and SAFE START's two zeros
    // where the file has them (on a take without a loop).
    engine.startPlayback (liveTake, playRange());
}

SamplerEngine::PlayRange VexelSamplerAudioProcessor::playRange() const
{
    const auto loopStart = tools.loopStartOf (liveTake);
    const auto safeStart = tools.open.load() && liveTake.safeStart && loopStart < 0;
    const auto end = tools.writtenEndOf (liveTake);

    return { liveTake.playStart, end, loopStart, safeStart, kitOfTake() };
}

// The kit as SAVE SLICES writes it (the files' END, SAFE START with the tools open).
std::vector<take_slices::KitSlice> VexelSamplerAudioProcessor::kitOfTake() const
{
    const auto open = tools.open.load();
    const auto kitEnd = open ? tools.endOf (liveTake) : (int) liveTake.sample.size();
    return take_slices::kitOf (liveTake.slices, liveTake.playStart, kitEnd, open && liveTake.safeStart);
}

// Called with takeLock held, whenever the take, its markers or the tools change: the
// voices play what PLAY would. The values are handed over again only when they changed.
void VexelSamplerAudioProcessor::publishTakeForVoices (bool valuesChanged)
{
    engine.publishTake (liveTake, playRange(), valuesChanged);
}

void VexelSamplerAudioProcessor::stopPlayback()
{
    engine.stopPlayback();
}

VexelSamplerAudioProcessor::ViewState VexelSamplerAudioProcessor::getViewState() const
{
    ViewState view;
    view.engine = engine.state();
    view.playing = engine.isPlaying();
    view.recordedCount = engine.recordedCount();
    view.inputSilent = engine.inputSilent();
    view.audioDeviceLost = audioDeviceLost.load();
    view.stateGeneration = stateGeneration.load();
    view.zoomed = zoomed.load();
    view.recLimit = engine.recLimit();
    view.lastNote = engine.lastNotePlayed();
    return view;
}

juce::File VexelSamplerAudioProcessor::getLastExportDirectory() const
{
    return settings->getLastExportDirectory();
}

void VexelSamplerAudioProcessor::setLastExportDirectory (const juce::File& folder)
{
    settings->setLastExportDirectory (folder);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VexelSamplerAudioProcessor();
}

//==============================================================================
void VexelSamplerAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
}

void VexelSamplerAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Channels past the host's inputs hold whatever its output buffers held (Ardour's
    // scratch data on a MIDI track, where the input bus is off): no input is silence, and
    // a mono input is heard on both sides as a stereo one would be.
    const auto inputs = getTotalNumInputChannels();

    for (int channel = juce::jmax (1, inputs); channel < buffer.getNumChannels(); ++channel)
    {
        if (inputs == 1)
            buffer.copyFrom (channel, 0, buffer, 0, 0, buffer.getNumSamples());
        else
            buffer.clear (channel, 0, buffer.getNumSamples());
    }

    if (inputs == 0 && buffer.getNumChannels() > 0)
        buffer.clear (0, 0, buffer.getNumSamples());

    engine.process (buffer, midi);
    // Nothing goes out: the notes were ours to play.
    midi.clear();
}

void VexelSamplerAudioProcessor::releaseResources() {}
