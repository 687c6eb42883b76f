// The standalone app's device watch, on a device type of our own whose "server" can go
// away and come back: a device that stops by itself is said lost and opened again with
// its settings once it can be; a device the user closed is left closed.

#include "Plugin/AudioDeviceWatch.h"

#include <gtest/gtest.h>

namespace
{
/** What the fake devices share: whether their server is there. */
struct FakeServer
{
    // Only open() reads this, so clearing it does not stop a device that is already open. A test
    // that takes the server away must also call serverGone().
    bool up = true;
    // Counts successful opens only: a refused open() returns before the increment.
    int opens = 0;
};

class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice (FakeServer& s) : juce::AudioIODevice ("fake out", "Fake"),
                                 server (s) {}

    juce::StringArray getOutputChannelNames() override { return { "out 1", "out 2" }; }
    juce::StringArray getInputChannelNames() override { return { "in 1", "in 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
    int getDefaultBufferSize() override { return 512; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double rate, int size) override
    {
        // The refusal comes before any member changes, so the device stays as it was. JUCE takes a
        // non-empty string as failure and an empty one as success.
        if (! server.up)
            return "no server";
        ++server.opens;
        opened = true;
        inputs = ins;
        outputs = outs;
        // A rate or size of zero or less falls back to 44100 and 512, which differ from the
        // fixture's 48000 and 256, so a reopen that lost its settings would show.
        sampleRate = rate > 0.0 ? rate : 44100.0;
        bufferSize = size > 0 ? size : 512;
        return {};
    }

    void close() override { opened = playing = false; }
    bool isOpen() override { return opened; }
    // Playing follows opened, so starting a closed device leaves it silent. The callback is
    // dropped: no audio block is ever asked for.
    void start (juce::AudioIODeviceCallback*) override { playing = opened; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** The server went away: the device stops by itself, as JUCE's JACK device does. */
    void serverGone() { playing = opened = false; }

private:
    FakeServer& server;
    bool opened = false, playing = false;
    juce::BigInteger inputs, outputs;
    double sampleRate = 44100.0;
    int bufferSize = 512;
};

class FakeType final : public juce::AudioIODeviceType
{
public:
    FakeType (FakeServer& s) : juce::AudioIODeviceType ("Fake"),
                               server (s) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "fake out" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool) const override { return d != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    // The caller owns the new device. It starts closed and knows no earlier settings, so after a
    // reopen they have to come from outside the device.
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new FakeDevice (server); }

private:
    FakeServer& server;
};

/** Only the fake type: no platform device is scanned or opened. */
class FakeOnlyManager final : public juce::AudioDeviceManager
{
public:
    explicit FakeOnlyManager (FakeServer& s) : server (s) {}

    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override { types.add (new FakeType (server)); }

private:
    FakeServer& server;
};

// Each test starts with the fake device open at 48000 Hz and 256 samples, chosen by name.
struct WatchFixture : ::testing::Test
{
    WatchFixture()
    {
        // The types are made on first asking.
        EXPECT_EQ (manager.getAvailableDeviceTypes().size(), 1);
        manager.setCurrentAudioDeviceType ("Fake", true);
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = setup.inputDeviceName = "fake out";
        setup.sampleRate = 48000.0;
        setup.bufferSize = 256;
        setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
        EXPECT_EQ (manager.setAudioDeviceSetup (setup, true), juce::String());
    }

    // Ask again after each look rather than keeping the pointer, since a reopen may replace the
    // device. Null when none is current.
    FakeDevice* device() { return dynamic_cast<FakeDevice*> (manager.getCurrentAudioDevice()); }

    // The order of these members matters: they are destroyed in reverse, so the watch goes before
    // the flag and the manager it uses, and the manager before the server its devices refer to.
    FakeServer server;
    FakeOnlyManager manager { server };
    std::atomic<bool> lost { false };
    // A long interval: the tests take each look by hand.
    AudioDeviceWatch watch { [this] { return &manager; }, lost, 1000000 };
};
} // namespace

TEST_F (WatchFixture, ADeviceThatStopsIsLostAndOpenedAgainWithItsSettingsOnceItCanBe)
{
    ASSERT_NE (device(), nullptr);
    watch.check();
    EXPECT_FALSE (lost.load());
    // Taken after the fixture's own opening, so that the later comparison sees only new opens.
    const auto opensBefore = server.opens;

    // Both steps are needed: without the first, the next open would succeed; without the second,
    // the open device would go on playing.
    server.up = false;
    device()->serverGone();

    // The flag has to hold at each look while the server is away, not just at the first.
    for (int look = 0; look < 6; ++look)
    {
        watch.check();
        EXPECT_TRUE (lost.load()) << "look " << look;
    }

    EXPECT_EQ (server.opens, opensBefore) << "no server: no device opened";

    server.up = true;
    watch.check();
    watch.check();
    EXPECT_FALSE (lost.load()) << "opened again within two looks";
    ASSERT_NE (device(), nullptr);
    EXPECT_TRUE (device()->isPlaying());
    EXPECT_EQ (device()->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (device()->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (manager.getAudioDeviceSetup().outputDeviceName, "fake out");
}

TEST_F (WatchFixture, ADeviceTheUserClosedStaysClosed)
{
    ASSERT_NE (device(), nullptr);
    watch.check();
    // Unlike serverGone(), which leaves a stopped device in the manager, this leaves no current
    // device at all.
    manager.closeAudioDevice();
    // The server is still up here, so an unwanted reopen would succeed and raise the count.
    const auto opensBefore = server.opens;

    for (int look = 0; look < 4; ++look)
        watch.check();

    EXPECT_FALSE (lost.load());
    EXPECT_EQ (manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (server.opens, opensBefore);
}
