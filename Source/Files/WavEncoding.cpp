#include "WavEncoding.h"

#include <sndfile.h>

#include <cstring>
#include <vector>

namespace
{
// libsndfile's virtual file, growing a block of memory.
struct MemoryFile
{
    static sf_count_t length (void* user) { return (sf_count_t) self (user).bytes.size(); }

    static sf_count_t seek (sf_count_t offset, int whence, void* user)
    {
        auto& file = self (user);
        const auto base = whence == SEEK_SET ? 0 : (whence == SEEK_CUR ? file.position : (sf_count_t) file.bytes.size());

        if (base + offset < 0)
            return -1;

        return file.position = base + offset;
    }

    static sf_count_t read (void* destination, sf_count_t count, void* user)
    {
        auto& file = self (user);
        const auto available = juce::jlimit ((sf_count_t) 0, count, (sf_count_t) file.bytes.size() - file.position);
        std::memcpy (destination, file.bytes.data() + file.position, (size_t) available);
        file.position += available;
        return available;
    }

    static sf_count_t write (const void* source, sf_count_t count, void* user)
    {
        auto& file = self (user);

        if ((size_t) (file.position + count) > file.bytes.size())
            file.bytes.resize ((size_t) (file.position + count));

        std::memcpy (file.bytes.data() + file.position, source, (size_t) count);
        file.position += count;
        return count;
    }

    static sf_count_t tell (void* user) { return self (user).position; }

    static MemoryFile& self (void* user) { return *static_cast<MemoryFile*> (user); }

    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

// A mono WAV of this format written in memory by `write`, which returns whether it wrote
// everything; empty when libsndfile refuses.
template <typename Write>
juce::MemoryBlock encodeWith (int format, int sampleRate, Write&& write)
{
    SF_VIRTUAL_IO io { MemoryFile::length, MemoryFile::seek, MemoryFile::read, MemoryFile::write, MemoryFile::tell };
    MemoryFile memory;
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | format;

    auto* file = sf_open_virtual (&io, SFM_WRITE, &info, &memory);

    if (file == nullptr)
        return {};

    const auto ok = write (file);

    if (sf_close (file) != 0 || ! ok)
        return {};

    return { memory.bytes.data(), memory.bytes.size() };
}
} // namespace

namespace wav_encoding
{
juce::MemoryBlock encode (const int8_t* values, int count, int sampleRate, int unityNote, Loop loop)
{
    // libsndfile writes the smpl chunk from the instrument: the period from the rate, the
    // unity note from basenote, and a loop's end one before the end it is given, since
    // the chunk names the last value played.
    SF_INSTRUMENT instrument {};
    instrument.basenote = (char) unityNote;
    instrument.key_hi = 127;
    instrument.velocity_hi = 127;

    if (loop.start >= 0)
    {
        instrument.loop_count = 1;
        instrument.loops[0].mode = SF_LOOP_FORWARD;
        instrument.loops[0].start = (unsigned int) loop.start;
        instrument.loops[0].end = (unsigned int) loop.end;
    }

    // Unsigned 8-bit: each value moved up by 128, written as the bytes they are.
    std::vector<uint8_t> bytes ((size_t) count);
    for (int i = 0; i < count; ++i)
        bytes[(size_t) i] = (uint8_t) (values[i] + 128);

    return encodeWith (SF_FORMAT_PCM_U8, sampleRate, [&] (SNDFILE* file) {
        return sf_command (file, SFC_SET_INSTRUMENT, &instrument, sizeof (instrument)) == SF_TRUE
               && sf_write_raw (file, bytes.data(), count) == count;
    });
}

juce::MemoryBlock encode16 (const float* values, int count, int sampleRate)
{
    // Clipped by libsndfile rather than wrapped, should the model overshoot full scale.
    return encodeWith (SF_FORMAT_PCM_16, sampleRate, [&] (SNDFILE* file) {
        sf_command (file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        return sf_write_float (file, values, count) == count;
    });
}
} // namespace wav_encoding
