#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** The per-user export settings file, shared by every processor in the process
    through a juce::SharedResourcePointer. Its one key is the last export folder.
*/
class ExportSettings final
{
public:
    ExportSettings();
    ~ExportSettings();

    /** The folder stored last, re-read from disk; an empty File when there is none. */
    juce::File getLastExportDirectory();

    /** Stores the folder and writes the settings file at once. */
    void setLastExportDirectory (const juce::File& folder);

    /** Where the settings live on this system. */
    juce::File getSettingsFile();

    static juce::PropertiesFile::Options makeOptions();

    std::unique_ptr<juce::PropertiesFile> file;
    juce::CriticalSection lock;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportSettings)
};
