/*
 * Starts JUCE once, names the scratch file for fuzz input and draws bounded integers from the
 * input bytes.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <memory>

namespace fuzz_support
{
void initialiseJuce()
{
    // Kept for the process's life: the fuzzer exits without unwinding.
    static auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
}

juce::File scratchFile (const juce::String& extension)
{
    // Chosen on the first call; later calls with the same extension return the same path.
    static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getNonexistentChildFile ("vexel-fuzz", "", false);
    folder.createDirectory();
    return folder.getChildFile ("input" + extension);
}

int Bytes::nextInt (int maxInclusive) noexcept
{
    // Uses up four bytes even when the result is 0. With a maximum of 9, 25 gives 5.
    const auto value = (uint32_t) next() << 24 | (uint32_t) next() << 16 | (uint32_t) next() << 8 | next();
    return maxInclusive <= 0 ? 0 : (int) (value % ((uint32_t) maxInclusive + 1));
}
} // namespace fuzz_support
