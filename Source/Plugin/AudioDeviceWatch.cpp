#include "AudioDeviceWatch.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

juce::AudioDeviceManager* AudioDeviceWatch::standaloneAppDeviceManager()
{
    auto* holder = juce::StandalonePluginHolder::getInstance();
    return holder != nullptr ? &holder->deviceManager : nullptr;
}

AudioDeviceWatch::AudioDeviceWatch (FindManager finder, std::atomic<bool>& lostFlag, int intervalMs)
    : findManager (std::move (finder)),
      lost (lostFlag)
{
    startTimer (intervalMs);
}

AudioDeviceWatch::~AudioDeviceWatch()
{
    stopTimer();
}

void AudioDeviceWatch::remember (juce::AudioDeviceManager& manager)
{
    lastSetup = manager.getAudioDeviceSetup();
    lastType = manager.getCurrentAudioDeviceType();
    running = true;
}

void AudioDeviceWatch::check()
{
    auto* manager = findManager();

    if (manager == nullptr)
        return;

    auto* device = manager->getCurrentAudioDevice();

    if (device != nullptr && device->isPlaying())
    {
        remember (*manager);
        reopening = false;
        lost.store (false);
        return;
    }

    // A device that stops by itself stays the current one, stopped: a JACK server that
    // went away or an unplugged device. None at all is the user's choice, unless it is
    // this watch that closed it to open it again.
    if (! reopening && (! running || device == nullptr))
    {
        running = false;
        return;
    }

    if (! reopening)
    {
        reopening = true;
        lost.store (true);
        checksSinceAttempt = 1;
    }

    // Every other look, so that a server coming back has a moment to settle.
    if (++checksSinceAttempt >= 2)
    {
        checksSinceAttempt = 0;
        reopen (*manager);
    }
}

void AudioDeviceWatch::reopen (juce::AudioDeviceManager& manager)
{
    manager.closeAudioDevice();

    if (manager.getCurrentAudioDeviceType() != lastType)
        manager.setCurrentAudioDeviceType (lastType, false);

    // The device list is made anew: a JACK server's clients and a card's names may have
    // changed while it was away.
    if (auto* type = manager.getCurrentDeviceTypeObject())
        type->scanForDevices();

    auto setup = lastSetup;
    manager.setAudioDeviceSetup (setup, true);

    if (auto* device = manager.getCurrentAudioDevice(); device != nullptr && device->isPlaying())
    {
        reopening = false;
        lost.store (false);
    }
}
