/*
 * Each check that fails returns before the final move, so the target is still as it was, and the
 * TemporaryFile deletes its own leftover.
 */
#include "FileReplacement.h"

bool replaceFileContents (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory() || numBytes == 0)
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        // No stream buffer: the data goes out in one write whose result is checked.
        juce::FileOutputStream out (temporary.getFile(), 0);

        if (! out.openedOk() || ! out.write (data, numBytes))
            return false;

        out.flush();

        if (out.getStatus().failed() || out.getPosition() != (juce::int64) numBytes)
            return false;
    }

    // The inner scope has closed the stream by now, so the size is the finished file's and no open
    // handle hinders the move.
    if (temporary.getFile().getSize() != (juce::int64) numBytes)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}
