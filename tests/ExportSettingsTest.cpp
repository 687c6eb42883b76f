/*
 * Checks the export settings store through real processors and the real file on disk. Each test
 * starts with the store's file deleted and a scratch folder of its own, then sets a folder on a
 * processor and looks for it in the file, in a second processor or in one made afterwards. Since
 * processors alive together share one store, the tests that need a fresh read from disk let the
 * processor go first. The rest cover damaged files, unsaved changes and a write from outside the
 * store.
 */
#include "Plugin/ExportSettings.h"
#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
// On Linux the test binary runs with HOME pointing into the build folder; on Windows the
// store lives under %APPDATA%\QUILLMOTH, and the tests run under Wine in a throwaway
// prefix inside the build folder. Either way the store's file never lands in a real
// user's settings.
juce::File settingsFile()
{
    return ExportSettings::makeOptions().getDefaultFile();
}

class ExportSettingsStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
#if defined(_WIN32)
        // An unset variable gives the empty default, which fails here.
        ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("WINEPREFIX", {}).isNotEmpty())
            << "tests must not touch the real settings: run them in the build folder's Wine prefix";
        // Two levels up, because the file sits in a company folder directly under the application
        // data.
        ASSERT_EQ (settingsFile().getParentDirectory().getParentDirectory(),
                   juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
#else
        // Without HOME the default "?" is compared, which no absolute path starts with, so the
        // check fails.
        ASSERT_TRUE (settingsFile().getFullPathName().startsWith (juce::SystemStats::getEnvironmentVariable ("HOME", "?")))
            << "tests must not touch the real settings";
#endif
        settingsFile().deleteFile();
        // This only picks an unused name; the folder itself is made on the next line.
        scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vexel-export-test", {}, false);
        ASSERT_TRUE (scratch.createDirectory().wasOk()) << scratch.getFullPathName();
    }

    void TearDown() override
    {
        settingsFile().deleteFile();
        scratch.deleteRecursively();
    }

    /** A folder of this run's own, removed with it. */
    juce::File makeFolder (const juce::String& name) const
    {
        const auto folder = scratch.getChildFile (name);
        // EXPECT, not ASSERT: a failed ASSERT returns without a value, which a function returning
        // a File cannot do.
        EXPECT_TRUE (folder.createDirectory().wasOk()) << folder.getFullPathName();
        return folder;
    }

    juce::File scratch;
};
} // namespace

TEST_F (ExportSettingsStore, FileLivesInTheCompanyFolder)
{
    EXPECT_EQ (settingsFile().getFileName(), "VexelSampler.settings");
    EXPECT_EQ (settingsFile().getParentDirectory().getFileName(), "QUILLMOTH");
}

TEST_F (ExportSettingsStore, FolderIsStoredAtOnceAndSurvivesARestart)
{
    const auto folder = makeFolder ("vexel-export-a");

    {
        auto p = makeProcessor();
        EXPECT_EQ (p->getLastExportDirectory(), juce::File());
        p->setLastExportDirectory (folder);

        // Read while the processor is still alive, so a save on destruction cannot be what wrote
        // the file.
        const auto xml = juce::parseXML (settingsFile());
        ASSERT_NE (xml, nullptr) << "written before the call returns";
        EXPECT_TRUE (settingsFile().loadFileAsString().contains (folder.getFullPathName()));
    }

    auto restarted = makeProcessor();
    EXPECT_EQ (restarted->getLastExportDirectory(), folder);
}

TEST_F (ExportSettingsStore, DamagedFilesHoldNoFolderAndAreRewritten)
{
    // Empty, not XML, cut off inside a tag, the wrong root tag, and well-formed but with a path
    // that is not absolute.
    const char* contents[] = { "", "not xml at all \x01\x02", "<PROPERTIES><VALUE name=\"lastExportDirectory\"", "<OTHER/>",
                               "<PROPERTIES><VALUE name=\"lastExportDirectory\" val=\"relative/path\"/></PROPERTIES>" };

    for (const auto* content : contents)
    {
        SCOPED_TRACE (content);
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        // Written before the processor exists, so its store meets the damage on loading. The
        // processor goes at the end of each pass, and the next one loads anew.
        ASSERT_TRUE (settingsFile().replaceWithText (content));

        auto p = makeProcessor();
        EXPECT_EQ (p->getLastExportDirectory(), juce::File());

        const auto folder = makeFolder ("vexel-export-b");
        p->setLastExportDirectory (folder);
        const auto xml = juce::parseXML (settingsFile());
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
        EXPECT_EQ (p->getLastExportDirectory(), folder);
    }
}

TEST_F (ExportSettingsStore, ProcessorsShareOneStoreSavedWhenTheLastGoes)
{
    const auto folder = makeFolder ("vexel-export-c");
    auto first = makeProcessor();
    auto second = makeProcessor();

    EXPECT_EQ (&ProcessorTestAccess::settings (*first), &ProcessorTestAccess::settings (*second));
    first->setLastExportDirectory (folder);
    EXPECT_EQ (second->getLastExportDirectory(), folder);

    // A change that was not written yet is written when the store goes with the last holder.
    {
        const juce::ScopedLock lock (ProcessorTestAccess::settings (*second).lock);
        // Setting the value in the underlying array bypasses setValue, so nothing marks the file
        // as changed; the flag on the next line does that without writing.
        ProcessorTestAccess::settings (*second).file->getAllProperties().set ("pending", "yes");
        ProcessorTestAccess::settings (*second).file->setNeedsToBeSaved (true);
    }

    first.reset();
    // The second processor still holds the store, so the change is only in memory.
    EXPECT_FALSE (settingsFile().loadFileAsString().contains ("pending"));
    second.reset();
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("pending"));
}

TEST_F (ExportSettingsStore, AFolderSavedElsewhereIsSeen)
{
    auto p = makeProcessor();
    const auto folder = makeFolder ("vexel-export-d");

    // A second PropertiesFile on the same path stands in for another process. The processor's
    // store existed before this write, so the folder can only be found by looking at the disk
    // again.
    juce::PropertiesFile otherProcess (ExportSettings::makeOptions());
    otherProcess.setValue ("lastExportDirectory", folder.getFullPathName());
    ASSERT_TRUE (otherProcess.saveIfNeeded());

    EXPECT_EQ (p->getLastExportDirectory(), folder);
}
