/*
 * Saves the take as IFF, RAW, WAV, a kit of slices or a module, each along the same path. A save
 * dialog opens and returns at once, its callback hands the chosen file to the matching complete
 * method, and that method reads the take and the tools again, writes, stores the folder and
 * reports through say. A cancelled dialog arrives as an empty File and ends there without a
 * message. Slice kits have one step more, a question before files of an older kit are replaced,
 * whose answer may also come later.
 */
#include "SaveCommands.h"

#include "Files/FileReplacement.h"
#include "Files/ModuleFile.h"
#include "Files/SliceFiles.h"

#include "Plugin/VexelSamplerAudioProcessor.h"

SaveCommands::SaveCommands (VexelSamplerAudioProcessor& processorToSave, StatusLine& statusToSet)
    : processor (processorToSave),
      status (statusToSet)
{
    // Can be replaced from outside, so nothing here may rely on when the answer comes. This one
    // returns at once and answers from the box's callback: JUCE passes 1 for the first button,
    // here REPLACE, and 0 for CANCEL.
    askToReplace = [] (const juce::String& question, std::function<void (bool)> answer) {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, "SAVE SLICES", question, "REPLACE", "CANCEL", nullptr,
                                            juce::ModalCallbackFunction::create ([answer] (int button) { answer (button == 1); }));
    };
    saveIffButton.onClick = [this] { saveIff(); };
    saveRawButton.onClick = [this] { saveRaw(); };
    addAndMakeVisible (saveIffButton);
    addAndMakeVisible (saveRawButton);
}

SaveCommands::~SaveCommands() = default;

void SaveCommands::resized()
{
    // Two buttons 79 pixels wide with one pixel between them: the second starts at 80 and ends at
    // 159.
    saveIffButton.setBounds (0, 0, 79, 14);
    saveRawButton.setBounds (80, 0, 79, 14);
}

void SaveCommands::refresh (bool recording, bool playing)
{
    // The save methods test for an empty take again, since they can be called without these
    // buttons.
    const auto canSave = ! processor.getTake().sample.empty() && ! recording && ! playing;
    saveIffButton.showEnabled (canSave);
    saveRawButton.showEnabled (canSave);
}

void SaveCommands::saveIff()
{
    launchExport (Format::iff);
}

void SaveCommands::saveRaw()
{
    launchExport (Format::raw);
}

// No button of this component leads here, so it is launchExport that turns away an empty take.
void SaveCommands::saveWav()
{
    launchExport (Format::wav);
}

void SaveCommands::saveSlices()
{
    if (processor.getTake().sample.empty())
        return;

    // The chooser is a member because launchAsync returns while the dialog is still open, and the
    // chooser has to live until its callback has run.
    exportChooser = std::make_unique<juce::FileChooser> ("Salva SLICES", suggestedExportFile(), "*", true, false, nullptr);
    // warnAboutOverwriting is left out, unlike in the other saves: the typed name is only the stem
    // of the slices' file names, so completeSliceExport looks for those instead.
    const auto dialogFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    exportChooser->launchAsync (dialogFlags, [this] (const juce::FileChooser& chooser) { completeSliceExport (chooser.getResult()); });
}

void SaveCommands::completeSliceExport (const juce::File& target)
{
    if (target.getFullPathName().isEmpty())
        return;

    auto format = Format::iff;
    auto name = target.getFileName();

    // A known extension picks the format and is cut from the kit's name; another one stays part of
    // it. "BREAK.wav" gives WAV files named from "BREAK", while "BREAK.v2" stays whole and is
    // written as IFF.
    for (const auto candidate : { Format::iff, Format::wav, Format::raw })
        if (target.hasFileExtension (extensionOf (candidate)))
            format = candidate, name = target.getFileNameWithoutExtension();

    const auto folder = target.getParentDirectory();
    const auto& take = processor.getTake();
    const auto slices = slice_files::spansToSave (take, exportOptionsFor (take, processor.getTools())).size();
    const auto existing = slice_files::existingKit (folder, name);

    // The dialog asked about the name typed, which no slice file has: the kit's own files
    // are asked about here, all of them, since a smaller kit leaves the old one's last ones.
    if (existing.isEmpty() || slices == 0)
        return writeSliceKit (format, folder, name);

    // With 10 files there and 4 of them left over beside the new kit, the question says 6 are
    // written over and 4 removed.
    const auto removed = slice_files::leftoversOf (slices, format, folder, name).size();
    const auto question = juce::String (existing.size()) + " FILES OF A KIT NAMED " + name.toUpperCase() + " ARE IN THIS FOLDER. REPLACE THE KIT? "
                          + juce::String (existing.size() - removed) + " ARE WRITTEN OVER AND " + juce::String (removed) + " REMOVED.";
    // The answer may come after this component is gone: the SafePointer is null by then, and
    // format, folder and name are held as copies.
    juce::Component::SafePointer<SaveCommands> safe (this);

    askToReplace (question, [safe, format, folder, name] (bool replace) {
        if (safe == nullptr)
            return;

        if (replace)
            safe->writeSliceKit (format, folder, name);
        else
            safe->say (false, "SLICES NOT SAVED: THE KIT THERE IS KEPT");
    });
}

void SaveCommands::writeSliceKit (Format format, const juce::File& folder, const juce::String& name)
{
    // Each slice is a file of its own: the take is SAVED only by a file of the whole.
    const auto& take = processor.getTake();
    // Take and tools are read here, not passed in, so a late answer writes the take as it is at
    // that moment.
    const auto kit = slice_files::write (take, exportOptionsFor (take, processor.getTools()), format, folder, name, true);
    processor.setLastExportDirectory (folder);

    if (kit.error.isNotEmpty())
        return say (true, status.fitFileName ("SLICES NOT SAVED: ", kit.error.toUpperCase()));

    // The list of written files is one longer than the number of slices reported: 9 entries read
    // as 8 slices.
    say (false, status.fitFileName ("SAVED " + juce::String (kit.written.size() - 1) + " SLICES: ", name + "_01" + extensionOf (format)));
}

void SaveCommands::saveModule()
{
    if (processor.getTake().sample.empty())
        return;

    const auto suggested = suggestedExportFile().withFileExtension (".mod");
    exportChooser = std::make_unique<juce::FileChooser> ("Salva MOD", suggested, "*.mod", true, false, nullptr);
    const auto dialogFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                             | juce::FileBrowserComponent::warnAboutOverwriting;
    exportChooser->launchAsync (dialogFlags, [this] (const juce::FileChooser& chooser) { completeModuleExport (chooser.getResult()); });
}

void SaveCommands::completeModuleExport (const juce::File& target)
{
    if (target.getFullPathName().isEmpty())
        return;

    const auto& take = processor.getTake();
    const auto options = exportOptionsFor (take, processor.getTools());
    const auto grid = processor.getTools().sliceGrid.load();
    juce::String refused;
    // The module is built in memory before the target is touched, so a refusal leaves a file
    // already there as it was. No bytes means that refused holds the reason.
    const auto bytes = module_file::encode (take, options, grid, target.getFileName(), refused);

    if (bytes.empty())
        return say (true, "CANNOT SAVE: " + refused);

    const auto written = replaceFileContents (target, bytes.data(), bytes.size());
    processor.setLastExportDirectory (target.getParentDirectory());

    if (! written)
        return say (true, status.fitFileName ("SAVE FAILED: ", target.getFileName(), reasonNotWritten (target).toUpperCase()));

    // On the grid no slices are counted, so the message is SAVED or SAVED PART. Otherwise a slice
    // count replaces both words, while markSaved still depends on whole alone.
    const auto slices = grid ? 0 : slice_files::spansToSave (take, options).size();
    const auto whole = module_file::holdsWholeTake (take, options, grid);

    if (whole)
        processor.markSaved();

    const auto prefix = slices > 0 ? "SAVED " + juce::String (slices) + " SLICES: " : juce::String (whole ? "SAVED: " : "SAVED PART: ");
    say (false, status.fitFileName (prefix, target.getFileName()));
}

juce::File SaveCommands::suggestedExportFile (Format format) const
{
    auto folder = processor.getLastExportDirectory();

    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    // The recording's own note names the file, not the note selected since.
    // IFF and RAW keep the bare name that trackers' disk menus show as it is.
    const auto name = makeSampleFileName (processor.getTake().sampleNoteIndex);
    return folder.getChildFile (format == Format::wav ? name + extensionOf (format) : name);
}

void SaveCommands::launchExport (Format format)
{
    if (processor.getTake().sample.empty())
        return;

    const auto suggested = suggestedExportFile (format);
    const auto title = format == Format::iff ? "Salva IFF (8SVX)" : (format == Format::raw ? "Salva RAW" : "Salva WAV");

    exportChooser = std::make_unique<juce::FileChooser> (title, suggested, "*", true, false, nullptr);

    const auto dialogFlags = juce::FileBrowserComponent::saveMode
                             | juce::FileBrowserComponent::canSelectFiles
                             | juce::FileBrowserComponent::warnAboutOverwriting;

    // The format is captured by value, because this call has returned by the time the user picks a
    // file.
    exportChooser->launchAsync (dialogFlags, [this, format] (const juce::FileChooser& chooser) { completeExport (format, chooser.getResult()); });
}

void SaveCommands::say (bool alert, const juce::String& text)
{
    if (alert)
        status.alert (text);
    else
        status.notice (text);

    // Called after the text is set, so that a listener reading the status line finds the new one.
    if (onStatusChanged != nullptr)
        onStatusChanged();
}

void SaveCommands::completeExport (Format format, const juce::File& target)
{
    if (target.getFullPathName().isEmpty())
        return;

    // With the tools open the save follows END, the loop and the switches; one that
    // cannot be made says why.
    const auto& take = processor.getTake();
    // The options as chosen are kept beside those fitted to the format, because the loop test
    // further down must still see a loop that RAW leaves out.
    const auto chosen = exportOptionsFor (take, processor.getTools());
    const auto options = optionsForFormat (chosen, format);

    // With the tools closed the reason is not reported here: the write is tried and its result
    // decides.
    if (const auto why = checkExport (take, options); processor.getTools().open.load() && why.isNotEmpty())
        return say (true, "CANNOT SAVE: " + why);

    const auto written = writeSampleFile (format, take, target, options);
    processor.setLastExportDirectory (target.getParentDirectory());

    // Nothing left to export from the marker, or the write failed: the user must know.
    if (! written)
        return say (true, status.fitFileName ("SAVE FAILED: ", target.getFileName(), reasonNotWritten (target).toUpperCase()));

    // SAVED means the whole take is in a file: a part leaves it as it was, so that CLEAR
    // still asks before throwing the rest away.
    const auto loopLeftOut = format == Format::raw && chosen.loopStart >= 0;
    const auto size = (int) take.sample.size();
    // For a take of 2000 values an end of 2000 or a negative one, meaning no end set, counts as
    // whole; 1999 does not.
    const auto wholeTake = take.playStart == 0 && (options.end < 0 || options.end >= size) && ! loopLeftOut;

    if (wholeTake)
        processor.markSaved();

    // A RAW file without its loop is reported as such even when it is also only a part.
    const auto* prefix = wholeTake ? "SAVED: " : (loopLeftOut ? "SAVED WITHOUT LOOP (RAW): " : "SAVED PART: ");
    say (false, status.fitFileName (prefix, target.getFileName()));
}
