// SAVE IFF and SAVE RAW: a native save dialog in the remembered folder, the writer, the
// folder stored for next time, and the outcome on the status strip.

#include "VexelSamplerAudioProcessorEditor.h"

#include "Engine/VexelSamplerAudioProcessor.h"
#include "Export/SampleFileWriters.h"

void VexelSamplerAudioProcessorEditor::saveIff()
{
    launchExport (ExportFormat::iff);
}

void VexelSamplerAudioProcessorEditor::saveRaw()
{
    launchExport (ExportFormat::raw);
}

juce::File VexelSamplerAudioProcessorEditor::suggestedExportFile() const
{
    auto folder = processor.getLastExportDirectory();

    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    // The recording's own note names the file, not the note selected since.
    return folder.getChildFile (makeSampleFileName (processor.getTake().sampleNoteIndex));
}

void VexelSamplerAudioProcessorEditor::launchExport (ExportFormat format)
{
    if (processor.getTake().sample.empty())
        return;

    const auto suggested = suggestedExportFile();
    const auto title = format == ExportFormat::iff ? "Salva IFF (8SVX)" : "Salva RAW";

    exportChooser = std::make_unique<juce::FileChooser> (title, suggested, "*", true, false, nullptr);

    const auto dialogFlags = juce::FileBrowserComponent::saveMode
                             | juce::FileBrowserComponent::canSelectFiles
                             | juce::FileBrowserComponent::warnAboutOverwriting;

    exportChooser->launchAsync (dialogFlags, [this, format] (const juce::FileChooser& chooser) { completeExport (format, chooser.getResult()); });
}

void VexelSamplerAudioProcessorEditor::completeExport (ExportFormat format, const juce::File& target)
{
    if (target.getFullPathName().isEmpty())
        return;

    // With the tools open the save follows END, the loop and the switches; one that
    // cannot be made says why.
    const auto& take = processor.getTake();
    const auto chosen = exportOptionsFor (take, processor.tools);
    const auto options = optionsForFormat (chosen, format == ExportFormat::iff);

    if (const auto why = checkExport (take, options); processor.tools.open.load() && why.isNotEmpty())
        return showAlert ("CANNOT SAVE: " + why);

    const auto written = format == ExportFormat::iff ? writeIffFile (take, target, options)
                                                     : writeRawFile (take, target, options);
    processor.setLastExportDirectory (target.getParentDirectory());

    // Nothing left to export from the marker, or the write failed: the user must know.
    if (! written)
        return showAlert (fitFileName ("SAVE FAILED: ", target.getFileName()));

    // SAVED means the whole take is in a file: a part leaves it as it was, so that CLEAR
    // still asks before throwing the rest away.
    const auto loopLeftOut = format == ExportFormat::raw && chosen.loopStart >= 0;
    const auto size = (int) take.sample.size();
    const auto wholeTake = take.playStart == 0 && (options.end < 0 || options.end >= size) && ! loopLeftOut;

    if (wholeTake)
        processor.markSaved();

    const auto* prefix = wholeTake ? "SAVED: " : (loopLeftOut ? "SAVED WITHOUT LOOP (RAW): " : "SAVED PART: ");
    showNotice (fitFileName (prefix, target.getFileName()));
}
