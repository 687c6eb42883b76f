#pragma once

#include <juce_core/juce_core.h>

/** Replaces a file's whole content in one write, through a temporary file beside it
    that is moved over the target only once every byte is on disk.

    Unlike File::replaceWithData, a write that fails part-way (disk full, file size
    limit) returns false and leaves the old target untouched. A directory is never
    replaced.
*/
bool replaceFileContents (const juce::File& target, const void* data, size_t numBytes);

/** Why a file could not be written at `target`, as far as the file system tells: "folder
    gone", "a folder has that name", "no permission", "disk full"; empty where it tells
    nothing (the write was refused before it began). Asked after a write failed, so that
    the user reads a reason, not only that it failed. */
juce::String whyNotWritten (const juce::File& target);

/** The reason as it follows a message: ": disk full", or nothing where there is none. */
juce::String reasonNotWritten (const juce::File& target);
