#pragma once

#include "NoteKeys.h"
#include "PixelControls.h"
#include "PixelFont.h"
#include "PixelMenuLook.h"
#include "SampleView.h"
#include "SaveCommands.h"
#include "StatusLine.h"
#include "TextReadout.h"
#include "Transport.h"
#include "VexelScope.h"

#include "Plugin/VexelSamplerAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The sampler's window: background artwork, scope, note grid, buttons, faders, two text
    strips and the sample view that opens below them once a recording exists.

    Layout and painting live in VexelSamplerAudioProcessorEditor.cpp, the handlers and the
    25 ms tick in EditorControls.cpp, the save commands in EditorSaveCommands.cpp, the
    edit tools' opening, keys and menu in EditorTools.cpp. The
    members are public like the components': tests drive the handlers through them.
*/
class VexelSamplerAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                               public juce::Timer,
                                               public juce::FileDragAndDropTarget,
                                               private VexelSamplerAudioProcessor::TakeListener
{
public:
    explicit VexelSamplerAudioProcessorEditor (VexelSamplerAudioProcessor& processorToControl);
    ~VexelSamplerAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    /** A host's display scale; X2 multiplies it rather than replacing it. */
    void setScaleFactor (float newScale) override;

    /** The first strip: a user's action sets the state it leads to and clears what lay
        over it; a tick follows the sampler's state underneath; a notice (what a save, an
        edit or UNDO did) and an alert (red) show over it, even while the sample facts
        take the strips. */
    void act (StatusLine::Kind kind, const juce::String& text);
    void followStatus (StatusLine::Kind kind, const juce::String& text);
    void showNotice (const juce::String& text);
    void showAlert (const juce::String& text);

    /** What the first strip says when RECORD, a drop or CLEAR replaced an unsaved take. */
    static constexpr const char* previousTakeKeptText = Transport::previousTakeKeptText;

    void showSampleView();
    void hideSampleView();
    void buildNoteButtons();
    void selectNote (int noteIndex);
    void refreshNoteButtons();

    /** Decodes the fonts, the fader caps and the background and labels the buttons. */
    void loadPixelAssets();

    /** E opens and closes the edit tools; Ctrl+Z and Ctrl+Shift+Z undo and redo an edit.
        With KEYS lit, the letters play notes, Escape ends KEYS and the rest waits. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** A key went up: its note ends. */
    bool keyStateChanged (bool isKeyDown) override;
    /** KEYS lit or not: the computer's keys play the take. */
    void setKeysOn (bool on);
    /** A right-click on the window's background opens its menu (the edit tools). */
    void mouseDown (const juce::MouseEvent& event) override;

    /** The controls the keyboard reaches, in reading order: the input fader, the tracker
        limits, PAL and NTSC, the notes row by row, the transport and saves from left to
        right, the output fader and X2, then the sample view and its tools. */
    std::vector<juce::Component*> focusOrder();
    /** Tab and Shift+Tab: the next or previous control in reading order, round at the
        ends. */
    void moveFocus (bool forward);
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    /** The right-click menu, in the window's style. */
    juce::PopupMenu buildMenu();
    /** Opens or closes the edit tools' strip below the sample view; kept in the state. */
    void setToolsOpen (bool open);
    /** HEAR's choice (a HearModel::Choice), from the menu or the strip's button. */
    void setHearChoice (int choice);
    /** After an edit, UNDO or REDO: the sample view shows the take as it is now. */
    void takeEdited();
    /** After START, END, the loop or a switch moved: the markers and the facts follow. */
    void markersMoved();

    /** One audio file dropped on the window is sampled as if it had been recorded live. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    /** LOAD (the menu, Ctrl+O): the platform's dialog for a file as a drop takes it, in the
        last folder used; the file chosen is taken as a drop is (loadFile). */
    void showLoadDialog();
    /** A file loaded or dropped: sampled as if recorded live, with the drop's warnings. */
    void loadFile (const juce::File& file);
    std::unique_ptr<juce::FileChooser> loadChooser;

    using ExportFormat = SaveCommands::Format;

    bool isZoomed = false;
    /** The screen's work area the window lies on (the display's user area by default;
        empty where there is no display to ask, which lets X2 be). */
    std::function<juce::Rectangle<int>()> workArea;
    /** Whether the doubled window, at its tallest (the sample view and the tools open),
        fits the work area with room for a title bar. */
    bool doubledWindowFits() const;
    juce::Point<int> doubledWindowSize() const;
    PixelButton zoomButton;
    bool zoomTransformPending = false;
    PixelSlider inputGainSlider;
    PixelSlider outputGainSlider;
    VexelSamplerAudioProcessor& processor;
    VexelScope scope;
    SampleView sampleView;
    StatusLine status;
    Transport transport { processor, status };
    SaveCommands saves { processor, status };
    juce::String infoText;
    int statusY = 0;
    int infoY = 0;
    PixelButton palButton;
    PixelButton ntscButton;
    PixelButton protrackerButton;
    PixelButton oktalyzerButton;
    PixelButton octamedButton;
    juce::OwnedArray<PixelButton> noteButtons;
    PixelFont smallFont;
    PixelFont largeFont;
    juce::Image background;
    PixelMenuLook menuLook { smallFont };
    /** The two strips as screen readers read them. */
    TextReadout statusReadout { "Status", [this] { return firstStripText(); } };
    TextReadout infoReadout { "Info", [this] { return secondStripText(); } };
    /** The first strip's text as last announced to screen readers. */
    juce::String lastAnnouncement;

    /** KEYS' notes, played through the processor. */
    NoteKeys noteKeys;

    static constexpr int editorWidth = 600;
    static constexpr int collapsedHeight = 231;
    static constexpr int expandedHeight = 311;

    // Ticks without a processed block (0.5 s) after which the audio counts as stopped.
    static constexpr int ticksBeforeNoAudio = 20;
    // Status texts end before the PAL/NTSC buttons.
    static constexpr int statusTextEndX = 470;

private:
    // Everything the status and info strips show: a tick repaints them only when this
    // differs from what they showed when last repainted.
    struct StripContents
    {
        juce::String status, info, sampleInfo;
        bool alert = false, notice = false, takeSaved = false, sampleView = false;

        bool operator== (const StripContents& other) const;
        bool operator!= (const StripContents& other) const { return ! operator== (other); }
    };

    StripContents stripContents() const;
    juce::String firstStripText() const;
    juce::String secondStripText() const;
    void announceStatus();
    void repaintStrips();
    void repaintIfStripsChanged();

    StripContents shownStrips;

    void setEditorSize (int height);
    void configureSliders();
    void installButtonHandlers();
    void restoreFromProcessor();
    void labelButtons();
    void paintBackground (juce::Graphics& g);
    void paintStrips (juce::Graphics& g);

    void zoomClicked();
    void recordingFinished (const VexelSamplerAudioProcessor::RecordingOutcome& outcome) override;
    /** Shows the sample view for a take a tracker could use, hides it otherwise; returns
        whether it is shown. */
    bool showCurrentTake();
    using ViewState = VexelSamplerAudioProcessor::ViewState;
    void followProcessor (const ViewState& view);
    void followNotesPlayed (uint32_t lastNote);
    void followNoteKeys();
    void followGainParameter (PixelSlider& slider, const juce::String& id, double factor);
    void followZoom (bool wanted);
    void followRestoredState (const ViewState& view);
    void updateActivityStatus (const ViewState& view);
    void countAudioBlocks();
    bool standalone() const;
    bool followDeviceLoss (const ViewState& view);
    void applyZoomTransform();
    void showZoomed (bool zoomedOn);
    void refreshButtons (const ViewState& view);
    bool sampleFile (const juce::File& file);

    juce::String recordedStatus() const;
    juce::String makeInfoText() const;
    int selectedNoteIndex() const;
    juce::RangedAudioParameter& parameter (const juce::String& id) const;

    float hostScale = 1.0f;
    juce::ComponentBoundsConstrainer fixedSize;
    int seenStateGeneration = 0;
    uint32_t lastBlockCount = 0;
    static constexpr uint32_t notFollowedYet = ~0u;
    uint32_t shownLastNote = notFollowedYet;
    int ticksWithoutAudio = 0;
    bool showingDeviceLost = false;
    StatusLine::Kind announcedKind = StatusLine::Kind::ready;

    /** Sees the pointer over any part of the window: a click ends the keyboard's focus
        outline, and leaving the window gives the keys back to the host. */
    struct PointerWatch final : public juce::MouseListener
    {
        std::function<void (const juce::MouseEvent&)> onDown, onEnter, onExit;
        void mouseDown (const juce::MouseEvent& event) override { onDown (event); }
        void mouseEnter (const juce::MouseEvent& event) override { onEnter (event); }
        void mouseExit (const juce::MouseEvent& event) override { onExit (event); }
    };

    PointerWatch pointerWatch;
    void pointerPressed();
    void showKeyboardInUse (bool inUse);
    void pointerEntered();
    void pointerLeft (const juce::MouseEvent& event);
    /** A click in the window asked for its keys: they come back with the pointer. */
    bool keysWanted = false;
    juce::Image enlargedBackground;
    int enlargedBackgroundFactor = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VexelSamplerAudioProcessorEditor)
};
