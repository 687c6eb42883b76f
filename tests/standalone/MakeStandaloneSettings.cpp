// Writes the standalone app's settings file for a run on a JACK server: the audio
// device, the input unmuted, and a plug-in state with monitoring on at a given note.
//
//   make_standalone_settings <settings file> <note index>

#include "Engine/VexelSamplerAudioProcessor.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: make_standalone_settings <settings file> <note index>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    VexelSamplerAudioProcessor processor;
    auto* note = processor.apvts.getParameter (kParamNoteIdx);
    note->setValueNotifyingHost (note->convertTo0to1 (juce::String (argv[2]).getFloatValue()));
    processor.monitorOn = true;

    juce::MemoryBlock state;
    processor.getStateInformation (state);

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
