#pragma once

#include "Files/SampleFileWriters.h"
#include "PixelControls.h"
#include "StatusLine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VexelSamplerAudioProcessor;

/** SAVE IFF, SAVE RAW, the edit tools' SAVE WAV, SAVE SLICES and SAVE MOD: a save dialog in the remembered folder, the writer with the
    options the window chose, the folder stored for next time and the outcome in the first
    strip. A save marks the take SAVED only when the file holds all of it.
*/
class SaveCommands final : public juce::Component
{
public:
    using Format = SampleFileFormat;

    SaveCommands (VexelSamplerAudioProcessor& processorToSave, StatusLine& statusToSet);
    ~SaveCommands() override;

    void resized() override;

    /** Enabled while there is a take and nothing records or plays; once a tick. */
    void refresh (bool recording, bool playing);

    void saveIff();
    void saveRaw();
    void saveWav();
    /** SAVE SLICES: a dialog for the kit's folder and name; the name's extension (.wav,
        .raw, else IFF) picks the files' format. */
    void saveSlices();
    /** SAVE MOD: a save dialog for a module that plays the take (its slices, or on the 9xx
        grid the take from their offsets), named "SMPL_C2.mod" by default. */
    void saveModule();

    /** Where a save dialog opens: the remembered folder, else the desktop, and the
        default name of the take's note (with ".wav" for a WAV). */
    juce::File suggestedExportFile (Format format = Format::iff) const;

    /** What happens when a save dialog completes; an empty File means it was cancelled. */
    void completeExport (Format format, const juce::File& target);

    /** Writes the take's slices as the kit `target` names (folder, name, format). Where
        files of a kit of that name are there already, asks first (askToReplace): yes
        writes over them and removes the old kit's other files, no writes nothing. */
    void completeSliceExport (const juce::File& target);

    /** Writes the module `target` names, as vexel-sample --format mod writes it. What a
        module cannot hold is said and nothing is written; SAVED only when its sample 1 is
        the whole take. */
    void completeModuleExport (const juce::File& target);

    /** Puts a yes-or-no question to the user and answers it, later or at once: the
        framework's alert window unless replaced (tests answer it themselves). */
    std::function<void (const juce::String& question, std::function<void (bool)> answer)> askToReplace;

    /** The first strip changed. */
    std::function<void()> onStatusChanged;

    PixelButton saveIffButton;
    PixelButton saveRawButton;
    std::unique_ptr<juce::FileChooser> exportChooser;

private:
    void launchExport (Format format);
    void writeSliceKit (Format format, const juce::File& folder, const juce::String& name);
    void say (bool alert, const juce::String& text);

    VexelSamplerAudioProcessor& processor;
    StatusLine& status;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveCommands)
};
