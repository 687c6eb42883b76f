/*
 * Keeps one path in a JUCE properties file that the constructor opens with the options from
 * makeOptions. Each method that touches the file holds the lock, since several processors may call
 * in at once. Reads reload first and writes save at once, so processes that share the file see
 * each other's last folder.
 */
#include "ExportSettings.h"

namespace
{
const juce::String lastExportDirectoryKey { "lastExportDirectory" };
}

juce::PropertiesFile::Options ExportSettings::makeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "VexelSampler";
    options.filenameSuffix = "settings";
    options.folderName = "QUILLMOTH";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // Zero makes setValue save as soon as a value changes; a positive number would delay the save
    // on a timer.
    options.millisecondsBeforeSaving = 0;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

ExportSettings::ExportSettings()
{
    const juce::ScopedLock scopedLock (lock);
    file = std::make_unique<juce::PropertiesFile> (makeOptions());
}

ExportSettings::~ExportSettings()
{
    const juce::ScopedLock scopedLock (lock);

    if (file != nullptr)
        file->saveIfNeeded();
}

juce::File ExportSettings::getLastExportDirectory()
{
    juce::String path;

    {
        // The lock covers only the reload and the lookup; the path is then checked as a local
        // copy.
        const juce::ScopedLock scopedLock (lock);
        file->reload();
        path = file->getValue (lastExportDirectoryKey, {});
    }

    // A hand-edited or damaged file may hold a relative path, which File rejects.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    return juce::File (path);
}

void ExportSettings::setLastExportDirectory (const juce::File& folder)
{
    const juce::ScopedLock scopedLock (lock);
    file->setValue (lastExportDirectoryKey, folder.getFullPathName());
    // Does nothing when setValue has already saved the change.
    file->saveIfNeeded();
}

juce::File ExportSettings::getSettingsFile()
{
    const juce::ScopedLock scopedLock (lock);
    return file->getFile();
}
