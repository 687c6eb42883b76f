/*
 * Runs the save path without a file dialog: each test hands a target straight to completeExport,
 * as if the user had picked it, then reads the status line, the files on disk and the take held by
 * the processor. The fixture starts each test with no settings file, an empty folder for the
 * exports and a recording of 4143 values. The cases cover a cancel, whole and partial saves,
 * refusals and failed writes, the stored folder and the suggested name. Markers are set on the
 * processor before the save, since they decide which values reach the file and whether the take
 * counts as saved.
 */
#include "EditorTestFixture.h"

#include "Plugin/ExportSettings.h"

#include <sndfile.h>

namespace
{
juce::File settingsFile() { return ExportSettings::makeOptions().getDefaultFile(); }

juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

// Both the settings file and the export folder outlive a process, so they are cleared before and
// after each test; otherwise a folder stored by one test would show up in the next.
class EditorSave : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ASSERT_TRUE (settingsFile().isAChildOf (home())) << "tests must not touch the real settings";
        settingsFile().deleteFile();
        folder = home().getChildFile ("exports");
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
        giveSample (4143);
        // The suggested file name is checked against this note: 13 gives SMPL_CS2.
        testing_helpers::changeTake (*processor, [] (Take& t) { t.sampleNoteIndex = 13; });
    }

    void TearDown() override
    {
        EditorTest::TearDown();
        folder.deleteRecursively();
        settingsFile().deleteFile();
    }

    juce::File folder;
};

using Format = VexelSamplerAudioProcessorEditor::ExportFormat;
} // namespace

TEST_F (EditorSave, CancelChangesNothing)
{
    auto& e = openAndTick();
    const auto status = e.status.text();

    // An empty File is what JUCE's chooser returns when the user cancels.
    e.saves.completeExport (Format::iff, juce::File());
    EXPECT_FALSE (settingsFile().exists()) << "no folder stored";
    EXPECT_EQ (e.status.text(), status);
    EXPECT_FALSE (e.status.isAlert());
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (EditorSave, ASaveWritesTheFileStoresTheFolderAndSaysSo)
{
    auto& e = openAndTick();
    const auto target = folder.getChildFile ("kick.iff");
    e.saves.completeExport (Format::iff, target);

    EXPECT_EQ (e.status.text(), "SAVED: KICK.IFF");
    EXPECT_FALSE (e.status.isAlert());
    EXPECT_EQ (processor->getLastExportDirectory(), folder);

    // libsndfile reads it as the recording: 8SVX, the rate, every value.
    SF_INFO info {};
    auto* file = sf_open (target.getFullPathName().toRawUTF8(), SFM_READ, &info);
    ASSERT_NE (file, nullptr) << sf_strerror (nullptr);
    EXPECT_EQ (info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_SVX);
    EXPECT_EQ (info.samplerate, 8287);
    EXPECT_EQ (info.frames, 4142) << "an even count, as trackers load it";
    sf_close (file);

    // Raw data has no header, so the file size is the number of values: 4143 cut to the even 4142,
    // one byte each.
    e.saves.completeExport (Format::raw, folder.getChildFile ("kick.raw"));
    EXPECT_EQ (folder.getChildFile ("kick.raw").getSize(), 4142);
    EXPECT_EQ (e.status.text(), "SAVED: KICK.RAW");
}

TEST_F (EditorSave, AFailedSaveIsShownInRedOverTheSampleViewAndKeepsTheOldFile)
{
    const auto existing = folder.getChildFile ("old.iff");
    ASSERT_TRUE (existing.replaceWithText ("an earlier sample"));
    const auto aFolder = folder.getChildFile ("taken");
    ASSERT_TRUE (aFolder.createDirectory());

    struct Case
    {
        const char* why;
        juce::File target;
        int playStart;
        const char* reason;
    };

    // With START at 4142 only the last of the 4143 values is left, one short of the minimum. That
    // case aims at the file that already exists, so a refused save must leave its text as it was.
    // The other two have enough values and fail because of the target itself.
    const Case cases[] = {
        { "fewer than 2 values after the marker", existing, 4142, "" },
        { "the write itself fails (a folder is in the way)", aFolder, 0, ": A FOLDER HAS THAT NAME" },
        { "the folder is gone", folder.getChildFile ("gone").getChildFile ("tone.iff"), 0, ": FOLDER GONE" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.why);
        testing_helpers::setPlayStart (*processor, c.playStart);
        auto& e = openAndTick();
        ASSERT_TRUE (e.sampleView.isShown());

        e.saves.completeExport (Format::iff, c.target);
        EXPECT_EQ (e.status.text(), "SAVE FAILED: " + c.target.getFileName().toUpperCase() + c.reason);
        EXPECT_TRUE (e.status.isAlert());
        EXPECT_EQ (existing.loadFileAsString(), "an earlier sample");
        EXPECT_TRUE (aFolder.isDirectory());
        // In the last case this parent does not exist on disk, yet it is stored;
        // suggestedExportFile copes with that by falling back to the desktop.
        EXPECT_EQ (processor->getLastExportDirectory(), c.target.getParentDirectory()) << "the folder is stored all the same";

        // The alert is drawn in the first strip, which the sample view otherwise leaves empty.
        const auto window = editor_snapshot::render (e, 1);
        // Counts pixels of the exact alert colour in a strip 10 rows high and 424 wide. Asking for
        // more than 50 of those 4240 shows that text is there without tying the test to letter
        // shapes.
        auto redPixels = 0;
        for (int y = 122; y < 132; ++y)
            for (int x = 50; x < 474; ++x)
                redPixels += ui_testing::argbAt (window, x, y) == 0xffbb2200u ? 1 : 0;
        EXPECT_GT (redPixels, 50);

        // The next successful save turns it back to the sample facts.
        testing_helpers::setPlayStart (*processor, 0);
        // START had to go back to 0 first, because the first case left too few values for any save
        // to succeed.
        e.saves.completeExport (Format::raw, folder.getChildFile ("ok.raw"));
        EXPECT_FALSE (e.status.isAlert());
        // Drops the window so that the next case does not begin with this one's status line.
        editor = nullptr;
    }
}

TEST_F (EditorSave, TheDialogOpensInTheStoredFolderElseOnTheDesktopWithTheRecordingsNote)
{
    auto& e = openAndTick();
    // Moves the note control away from the take's own note, 13. The name below must still end in
    // CS2, which shows that it follows the recording and not the control.
    testing_helpers::setParameter (*processor, kParamNoteIdx, 20.0f);
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);
    // A first run: no folder stored by the tests that saved before this one.
    processor->setLastExportDirectory ({});

    EXPECT_EQ (e.saves.suggestedExportFile().getFullPathName(), desktop.getChildFile ("SMPL_CS2").getFullPathName()) << "first run: the desktop, note 13";

    e.saves.completeExport (Format::raw, folder.getChildFile ("a.raw"));
    EXPECT_EQ (e.saves.suggestedExportFile(), folder.getChildFile ("SMPL_CS2"));

    folder.deleteRecursively();
    EXPECT_EQ (e.saves.suggestedExportFile(), desktop.getChildFile ("SMPL_CS2")) << "the stored folder was deleted";
}

TEST_F (EditorSave, NoRecordingOpensNoDialog)
{
    processor->clearSample();
    auto& e = openAndTick();
    e.saves.saveIff();
    e.saves.saveRaw();
    EXPECT_EQ (e.saves.exportChooser, nullptr);
}

// SAVED is for the whole take: a part in a file leaves the rest to CLEAR's warning.
TEST_F (EditorSave, APartSavedLeavesTheTakeUnsavedSoOneClearKeepsIt)
{
    struct Case
    {
        const char* what;
        int start, end;
        bool loopOn;
        Format format;
        const char* status;
    };

    // The markers are 90 % and 10 % of 4143, rounded: 3729 and 414. An end of -1 leaves the take
    // running to its last value. The target is named part.iff even for RAW, so the format argument
    // decides what is written, not the extension.
    const Case cases[] = {
        { "START at 90 %", 3729, -1, false, Format::iff, "SAVED PART: PART.IFF" },
        { "END at 10 %", 0, 414, false, Format::iff, "SAVED PART: PART.IFF" },
        { "RAW without its loop", 0, -1, true, Format::raw, "SAVED WITHOUT LOOP (RAW): PART.IFF" },
        { "the whole take", 0, -1, false, Format::iff, "SAVED: PART.IFF" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        giveSample (4143);
        auto& e = openAndTick();
        e.setToolsOpen (true);
        testing_helpers::setPlayStart (*processor, c.start);
        testing_helpers::changeMarkers (*processor, [&] (Take& t) { t.end = c.end; });
        testing_helpers::changeMarkers (*processor, [&] (Take& t) { t.loopOn = c.loopOn; });
        // Set in every case, but it counts only where the loop is on. In the first case 1000 lies
        // before START at 3729, and the save still goes through because the loop is off.
        testing_helpers::changeMarkers (*processor, [&] (Take& t) { t.loopStart = 1000; });
        e.saves.completeExport (c.format, folder.getChildFile ("part.iff"));
        EXPECT_EQ (e.status.text(), c.status);

        // The colon matters: "SAVED PART:" and "SAVED WITHOUT LOOP (RAW):" do not match, so only a
        // complete save is expected to set the flag and let a single CLEAR empty the take.
        const auto whole = juce::String (c.status).startsWith ("SAVED:");
        EXPECT_EQ (processor->getTake().saved, whole);
        e.transport.clearButton.onClick();
        EXPECT_EQ (processor->getTake().sample.empty(), whole) << "one CLEAR discards only a take saved whole";
        e.setToolsOpen (false);
    }
}

// A raw file carries no loop: with LOOP and SAFE START on it starts with two zeros, and a
// loop that SAVE IFF would refuse (before START) never stops SAVE RAW.
TEST_F (EditorSave, RawWithTheLoopOnIsAFileWithoutALoop)
{
    giveSample (4143);
    auto& e = openAndTick();
    e.setToolsOpen (true);
    testing_helpers::changeMarkers (*processor, [] (Take& t) {
        t.playStart = 2000;
        t.loopOn = true;
        t.loopStart = 1000;
        t.safeStart = true;
    });
    const auto raw = folder.getChildFile ("looped.raw");
    e.saves.completeExport (Format::raw, raw);
    EXPECT_EQ (e.status.text(), "SAVED WITHOUT LOOP (RAW): LOOPED.RAW");

    juce::MemoryBlock bytes;
    ASSERT_TRUE (raw.loadFileAsData (bytes));
    // From 2000 to the end there are 2143 values, cut to the even 2142.
    ASSERT_EQ (bytes.getSize(), 2142u);
    const auto& values = processor->getTake().sample;
    EXPECT_EQ ((int8_t) bytes[0], 0);
    EXPECT_EQ ((int8_t) bytes[1], 0);
    // Byte 2 still holds value 2002, so the two zeros replace the first two values instead of
    // pushing the rest along.
    EXPECT_EQ ((int8_t) bytes[2], values[2002]);

    // The same markers with the other format: the loop start, 1000, lies before START at 2000, and
    // an IFF would have to carry that loop.
    e.saves.completeExport (Format::iff, folder.getChildFile ("looped.iff"));
    EXPECT_EQ (e.status.text(), "CANNOT SAVE: THE LOOP START LIES OUTSIDE START TO END");
}
