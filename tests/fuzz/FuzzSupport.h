#pragma once

// What the fuzz targets share: JUCE brought up once per process, and a file of the
// process's own for the targets that go through the file system.

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

namespace fuzz_support
{
/** Brings up JUCE's message manager once; the processor's parameter tree needs it. */
void initialiseJuce();

/** A file in the temporary folder that only this process uses, with `extension`. */
juce::File scratchFile (const juce::String& extension);

/** Reads the fuzzer's bytes from the front: a byte, or 0 once they are used up. */
struct Bytes
{
    uint8_t next() noexcept { return size > 0 ? (--size, *data++) : 0; }
    int nextInt (int maxInclusive) noexcept;

    const uint8_t* data;
    size_t size;
};
} // namespace fuzz_support

/** Fails the run with a message: a broken invariant is a finding like a crash. */
#define FUZZ_CHECK(condition)                                                              \
    do                                                                                     \
    {                                                                                      \
        if (! (condition))                                                                 \
        {                                                                                  \
            fprintf (stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            abort();                                                                       \
        }                                                                                  \
    } while (false)

/** libFuzzer's entry point, one per target. */
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
