#pragma once

#include <juce_core/juce_core.h>

/** Replaces a file's whole content in one write, through a temporary file beside it
    that is moved over the target only once every byte is on disk.

    Unlike File::replaceWithData, a write that fails part-way (disk full, file size
    limit) returns false and leaves the old target untouched. A directory is never
    replaced.
*/
bool replaceFileContents (const juce::File& target, const void* data, size_t numBytes);
