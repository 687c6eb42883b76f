// The take part alone: any bytes read as a take either fail or give values that write
// back to a part that reads as the same take.

#include "FuzzSupport.h"

#include "Take/TakeChunk.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto take = TakeChunk::read (data, size);

    if (! take.has_value())
        return 0;

    TakeChunk chunk;
    chunk.setTake (take->sample.data(), (int) take->sample.size(), take->sampleNoteIndex, take->sampleRateHz, take->samplePal);
    juce::MemoryBlock written;
    chunk.appendTo (written, take->playStart, take->zoom, take->saved);

    const auto back = TakeChunk::read (written.getData(), written.getSize());
    FUZZ_CHECK (back.has_value());
    FUZZ_CHECK (back->sample == take->sample);
    FUZZ_CHECK (back->sampleNoteIndex == take->sampleNoteIndex);
    FUZZ_CHECK (back->samplePal == take->samplePal);
    return 0;
}
