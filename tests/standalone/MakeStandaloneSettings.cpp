// Writes the standalone app's settings file for a run on a JACK server: the audio
// device, the input unmuted, and a plug-in state with monitoring on at a given note.
//
//   make_standalone_settings <settings file> <note index> [truncated | random | idle]
//
// With "truncated" or "random" the plug-in state is damaged: cut in half, or random bytes;
// with "idle" monitoring is off.
//
//   make_standalone_settings --take-values <settings file>
//
// prints how many values the take in the file's plug-in state holds (-1: no take part).
//
//   make_standalone_settings --state-with-take <state file> <text file>
//
// writes a plug-in state holding a take of 16000 values taken at C2 PAL, a sawtooth rising
// by 32 over 8 values (a note plays it at its rate / 8 falls a second): the raw bytes (as a
// VST3 host keeps them) and JUCE's base64 text of them (as the LV2 wrapper's state string).

#include "Plugin/VexelSamplerAudioProcessor.h"

#include <iostream>

namespace
{
int printTakeValues (const juce::File& file)
{
    const auto settings = juce::XmlDocument::parse (file);

    if (settings == nullptr)
        return 1;

    for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
    {
        if (value->getStringAttribute ("name") != "filterState")
            continue;

        juce::MemoryBlock state;
        state.fromBase64Encoding (value->getStringAttribute ("val"));
        const auto take = TakeChunk::readFromState (state.getData(), state.getSize());
        std::cout << (take.has_value() ? (int) take->sample.size() : -1) << "\n";
        return 0;
    }

    return 1;
}

int writeStateWithTake (const juce::File& file, const juce::File& text)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    VexelSamplerAudioProcessor processor;
    Take take;
    take.sample.resize (16000);

    for (size_t i = 0; i < take.sample.size(); ++i)
        take.sample[i] = (int8_t) (-112 + 32 * (int) (i % 8));

    take.sampleNoteIndex = 12;
    take.samplePal = true;
    take.sampleRateHz = rateForNote (12, true);

    processor.setTake (std::move (take));

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return file.replaceWithData (state.getData(), state.getSize()) && text.replaceWithText (state.toBase64Encoding()) ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 3 && juce::String (argv[1]) == "--take-values")
        return printTakeValues (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));

    if (argc == 4 && juce::String (argv[1]) == "--state-with-take")
        return writeStateWithTake (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]),
                                   juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));

    const juce::String damage (argc == 4 ? argv[3] : "");

    if ((argc != 3 && argc != 4) || (argc == 4 && damage != "truncated" && damage != "random" && damage != "idle"))
    {
        std::cerr << "usage: make_standalone_settings <settings file> <note index> [truncated | random | idle]\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    VexelSamplerAudioProcessor processor;
    auto* note = processor.getParameterTree().getParameter (kParamNoteIdx);
    note->setValueNotifyingHost (note->convertTo0to1 (juce::String (argv[2]).getFloatValue()));
    processor.setMonitorSwitch (damage != "idle");

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    if (damage == "truncated")
        state.setSize (state.getSize() / 2);

    if (damage == "random")
    {
        juce::Random random (42);
        for (size_t i = 0; i < state.getSize(); ++i)
            state[i] = (char) random.nextInt (256);
    }

    juce::XmlElement settings ("PROPERTIES");
    auto* audioSetup = settings.createNewChildElement ("VALUE");
    audioSetup->setAttribute ("name", "audioSetup");
    auto* device = audioSetup->createNewChildElement ("DEVICESETUP");
    device->setAttribute ("deviceType", "JACK");
    device->setAttribute ("audioOutputDeviceName", "system");
    device->setAttribute ("audioInputDeviceName", "system");
    device->setAttribute ("audioDeviceRate", "44100.0");
    device->setAttribute ("audioDeviceBufferSize", "1024");
    device->setAttribute ("audioDeviceInChans", "11");
    device->setAttribute ("audioDeviceOutChans", "11");

    const auto addValue = [&] (const char* name, const juce::String& value) {
        auto* element = settings.createNewChildElement ("VALUE");
        element->setAttribute ("name", name);
        element->setAttribute ("val", value);
    };
    addValue ("shouldMuteInput", "0");
    addValue ("filterState", state.toBase64Encoding());

    const juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    file.getParentDirectory().createDirectory();
    return settings.writeTo (file) ? 0 : 1;
}
