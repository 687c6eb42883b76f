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

    if (temporary.getFile().getSize() != (juce::int64) numBytes)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

juce::String whyNotWritten (const juce::File& target)
{
    const auto folder = target.getParentDirectory();

    if (target == juce::File() || ! folder.isDirectory())
        return "folder gone";

    if (target.isDirectory())
        return "a folder has that name";

    // The framework grants root every permission, also on a read-only file system: an
    // empty file made and removed beside the target is the test.
    const auto probe = folder.getNonexistentChildFile (".vexel-write-test", ".tmp", false);

    if (! folder.hasWriteAccess() || (target.exists() && ! target.hasWriteAccess()) || ! probe.create())
        return "no permission";

    probe.deleteFile();

    // A write that failed where the folder takes files: the volume has no room left.
    if (folder.getBytesFreeOnVolume() < 256 * 1024)
        return "disk full";

    return {};
}

juce::String reasonNotWritten (const juce::File& target)
{
    const auto why = whyNotWritten (target);
    return why.isEmpty() ? juce::String() : ": " + why;
}
