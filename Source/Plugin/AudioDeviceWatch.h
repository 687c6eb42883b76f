#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>

/** The standalone app's audio device brought back when it stops under the app: a JACK
    server that went away, a device that was unplugged. Once a second on the message
    thread it looks whether the device the app was running has stopped; if so it says so
    through `lost` and tries every other second to open the same device with the same
    settings again, until it runs. A device the user closed or changed in the settings is
    the user's choice and left alone. Nothing here blocks: opening a device whose server
    or hardware is missing fails at once. */
class AudioDeviceWatch final : private juce::Timer
{
public:
    using FindManager = std::function<juce::AudioDeviceManager*()>;

    AudioDeviceWatch (FindManager findManager, std::atomic<bool>& lost, int intervalMs = 1000);
    ~AudioDeviceWatch() override;

    /** The standalone app's device manager (JUCE's standalone holder's); null elsewhere. */
    static juce::AudioDeviceManager* standaloneAppDeviceManager();

    /** One look at the device, as the timer takes it (the tests call it directly). */
    void check();

private:
    void timerCallback() override { check(); }
    void remember (juce::AudioDeviceManager& manager);
    void reopen (juce::AudioDeviceManager& manager);

    FindManager findManager;
    std::atomic<bool>& lost;
    juce::AudioDeviceManager::AudioDeviceSetup lastSetup;
    juce::String lastType;
    bool running = false;
    bool reopening = false;
    int checksSinceAttempt = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioDeviceWatch)
};
