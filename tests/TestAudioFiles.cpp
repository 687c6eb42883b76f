/*
 * Writes audio files from a Signal, a function asked for each channel of each frame, so a test can
 * compute the values it expects to read back. WAV and FLAC go through libsndfile in one shared
 * writer; the AIFF file and the WAV loop chunk are put together byte by byte, big-endian and
 * little-endian. The loop chunk is added to a file in place, so the WAV must be written first.
 */
#include "TestAudioFiles.h"

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace test_audio
{
float busy (int channel, long frame, double rate)
{
    const auto t = (double) frame / rate;
    const auto twoPi = 2.0 * juce::MathConstants<double>::pi;
    // The noise depends on the frame and channel numbers alone, so a repeated call gives the same
    // value. From frame 0 up it stays within 1000 / 40000 = 0.025, which keeps the sum under 0.5 +
    // 0.3 + 0.025 = 0.825, clear of clipping.
    const auto noise = (float) ((frame * 7919 + channel * 104729) % 2001 - 1000) / 40000.0f;
    return (float) (0.5 * std::sin (twoPi * (220.0 + 110.0 * channel) * t) + 0.3 * std::sin (twoPi * 1330.0 * t)) + noise;
}

namespace
{
juce::File writeAudio (const juce::File& file, int format, int rate, int channels, long frames, const Signal& signal)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    auto* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    std::vector<float> frame ((size_t) channels);

    // If the open fails, out is null: nothing is written and the caller still gets the file object
    // back.
    for (long i = 0; out != nullptr && i < frames; ++i)
    {
        for (int c = 0; c < channels; ++c)
            frame[(size_t) c] = signal (c, i);
        sf_writef_float (out, frame.data(), 1);
    }

    if (out != nullptr)
        sf_close (out);

    return file;
}
} // namespace

juce::File writeWav (const juce::File& file, int rate, int channels, long frames, const Signal& signal)
{
    return writeAudio (file, SF_FORMAT_WAV | SF_FORMAT_FLOAT, rate, channels, frames, signal);
}

namespace
{
void appendLittle32 (juce::MemoryBlock& block, uint32_t value)
{
    for (int b = 0; b < 4; ++b)
    {
        const auto byte = (uint8_t) (value >> (8 * b));
        block.append (&byte, 1);
    }
}

struct BigEndianWriter
{
    void bytes (const void* data, size_t size) { block.append (data, size); }
    void u8 (uint8_t v) { bytes (&v, 1); }
    void u16 (uint16_t v)
    {
        u8 ((uint8_t) (v >> 8));
        u8 ((uint8_t) v);
    }
    void u32 (uint32_t v)
    {
        u16 ((uint16_t) (v >> 16));
        u16 ((uint16_t) v);
    }
    // Writes the header alone: the caller must append exactly size bytes after it.
    void chunk (const char* id, uint32_t size)
    {
        bytes (id, 4);
        u32 (size);
    }

    juce::MemoryBlock block;
};
} // namespace

juce::File addSmplLoop (const juce::File& wav, long start, long end)
{
    juce::MemoryBlock block;
    wav.loadFileAsData (block);
    block.append ("smpl", 4);
    // 60 bytes follow: nine fields before the loop (36) and six in it (24).
    appendLittle32 (block, 60);
    // Manufacturer, product, period, unity note, fraction, SMPTE format and offset.
    for (const uint32_t field : { 0u, 0u, 22676u, 60u, 0u, 0u, 0u })
        appendLittle32 (block, field);
    appendLittle32 (block, 1); // one loop
    appendLittle32 (block, 0); // no sampler data
    for (const uint32_t field : { 0u, 0u, (uint32_t) start, (uint32_t) end - 1, 0u, 0u })
        appendLittle32 (block, field);

    // RIFF's size field, at bytes 4 to 7, leaves out its own 8-byte header. It must grow with the
    // file, or a reader may stop before the new chunk.
    const auto riffSize = (uint32_t) block.getSize() - 8;
    for (int b = 0; b < 4; ++b)
        static_cast<uint8_t*> (block.getData())[4 + b] = (uint8_t) (riffSize >> (8 * b));

    wav.replaceWithData (block.getData(), block.getSize());
    return wav;
}

juce::File writeAiffWithLoop (const juce::File& file, long frames, const Signal& signal, long start, long end)
{
    BigEndianWriter chunks;
    chunks.bytes ("AIFF", 4);
    // 18 bytes: channels (2), frames (4), bits (2) and the rate as an 80-bit float (10).
    chunks.chunk ("COMM", 18);
    chunks.u16 (1);
    chunks.u32 ((uint32_t) frames);
    chunks.u16 (16);
    const uint8_t rate44100[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    chunks.bytes (rate44100, 10);
    // Two markers with empty names (a count byte and a pad byte each).
    chunks.chunk ("MARK", 18);
    chunks.u16 (2);
    for (const auto& [id, position] : { std::pair<uint16_t, long> { 1, start }, { 2, end } })
    {
        chunks.u16 (id);
        chunks.u32 ((uint32_t) position);
        chunks.u16 (0);
    }
    // Base note 60, the whole key and velocity range, the sustain loop forward from
    // marker 1 to marker 2, no release loop.
    chunks.chunk ("INST", 20);
    for (const int v : { 60, 0, 0, 127, 1, 127 })
        chunks.u8 ((uint8_t) v);
    chunks.u16 (0);
    for (const int v : { 1, 1, 2, 0, 0, 0 })
        chunks.u16 ((uint16_t) v);
    chunks.chunk ("SSND", (uint32_t) (8 + 2 * frames));
    chunks.u32 (0);
    chunks.u32 (0);
    // The clamp comes before the cast, as 1.1 x 32767 = 36044 would not fit an int16_t.
    for (long i = 0; i < frames; ++i)
        chunks.u16 ((uint16_t) (int16_t) std::lround (juce::jlimit (-1.0f, 1.0f, signal (0, i)) * 32767.0f));

    BigEndianWriter form;
    // The size counts the AIFF tag and the chunks, so the body has to be built first.
    form.chunk ("FORM", (uint32_t) chunks.block.getSize());
    form.bytes (chunks.block.getData(), chunks.block.getSize());
    file.replaceWithData (form.block.getData(), form.block.getSize());
    return file;
}

bool canWriteFlac()
{
    // Asks about the format without touching a file; writeFlac itself reports no failure.
    SF_INFO info {};
    info.samplerate = 48000;
    info.channels = 2;
    info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    return sf_format_check (&info) != 0;
}

juce::File writeFlac (const juce::File& file, int rate, int channels, long frames, const Signal& signal)
{
    return writeAudio (file, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, rate, channels, frames, signal);
}
} // namespace test_audio
