/*
 * Checks the editor's layout, labels, painted strips and sizes, at 1x and at X2, against numbers
 * and colours written out here. A test first puts the processor into a state, then builds the
 * editor with open(), or with openAndTick() when it needs what the first timer callback brings:
 * fonts, labels and the pending zoom. Positions are read from the components, while texts and
 * artwork are compared pixel by pixel in a rendered snapshot. The window is 600 wide and 231 high,
 * or 311 with the sample view open, and X2 doubles both through the editor's transform.
 */
#include "EditorTestFixture.h"

namespace
{
// Literal ARGB values rather than the editor's own constants, so that a changed colour there fails
// the strip checks.
constexpr juce::uint32 green = 0xff00ff66;
constexpr juce::uint32 red = 0xffbb2200;

/** A text strip as the editor must paint it: black, the text in the small font at
    x 54 (or centred across the window) one row below the strip's top. Only the part
    left of the PAL button (x 50..473) is compared, which no child covers.
*/
void expectStrip (const juce::Image& window, int top, const juce::String& text, juce::uint32 colour, bool centred = false)
{
    auto expected = ui_testing::makeCanvas (600, 10);
    {
        juce::Graphics g (expected);
        g.fillAll (juce::Colours::black);
        if (centred)
            ui_testing::smallFont().drawTextCentred (g, text, { 0, 1, 600, 8 }, juce::Colour (colour));
        else
            ui_testing::smallFont().drawText (g, text, 54, 1, juce::Colour (colour));
    }

    // ASSERT_EQ leaves only this helper, at the first pixel that differs, which keeps a wrong
    // strip from printing thousands of failures. The calling test runs on.
    for (int y = 0; y < 10; ++y)
        for (int x = 50; x < 474; ++x)
            ASSERT_EQ (ui_testing::argbAt (window, x, top + y), ui_testing::argbAt (expected, x, y))
                << "'" << text << "' at " << x << "," << top + y;
}

// Whether a part shows in the window: it and every component holding it are visible.
bool shownInWindow (const juce::Component& c)
{
    // The topmost component's own flag is ignored: an editor that no window holds may be invisible
    // itself although its parts are set to show.
    for (auto* part = &c; part != nullptr; part = part->getParentComponent())
        if (! part->isVisible() && part->getParentComponent() != nullptr)
            return false;
    return true;
}

// Where a part sits in the window, whichever component holds it.
juce::Rectangle<int> boundsOf (const juce::Component& c)
{
    // Needed because some parts sit inside other components, where getBounds() would be relative
    // to that parent and not to the window.
    return c.getTopLevelComponent()->getLocalArea (&c, c.getLocalBounds());
}
} // namespace

TEST_F (EditorTest, FreshEditorIsCollapsedAndShowsSystemReadyAfterTheFirstTick)
{
    // Built without a tick, so that the state before the first timer callback can be checked.
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 600);
    EXPECT_EQ (e.getHeight(), 231);
    EXPECT_FALSE (shownInWindow (e.sampleView.waveform) || shownInWindow (e.sampleView.startSlider) || shownInWindow (e.sampleView.zoomSlider));

    // Before the first tick nothing is decoded: no strips, no labels.
    EXPECT_FALSE (e.smallFont.image.isValid());
    EXPECT_TRUE (e.palButton.text.isEmpty());

    e.timerCallback();
    const auto window = editor_snapshot::render (e, 1);
    expectStrip (window, 122, "SYSTEM READY.", green);
    expectStrip (window, 133, "PAL | 8287.14 Hz | C2", green);
    // The pixel is compared with the background image itself, so the check holds whatever the
    // artwork looks like there.
    EXPECT_EQ (ui_testing::argbAt (window, 300, 20), juce::Colour (e.background.getPixelAt (300, 20)).getARGB()) << "artwork in the title";
}

TEST_F (EditorTest, ChildrenSitAtTheirPlaces)
{
    giveSample (4143);
    auto& e = openAndTick();

    // The numbers follow simple grids. Notes run 12 to a row with a pitch of 41 by 17, so note 35
    // (row 2, column 11) is at 54 + 11 * 41 = 505 and 146 + 2 * 17 = 180. The bottom buttons have
    // a pitch of 80 and are 79 wide, leaving one pixel between them. The three limit buttons fill
    // 166 + 166 + 168 = 500, the width of the scope.
    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> places {
        { &e.scope, { 50, 40, 500, 70 } },
        { &e.protrackerButton, { 50, 111, 166, 10 } },
        { &e.oktalyzerButton, { 216, 111, 166, 10 } },
        { &e.octamedButton, { 382, 111, 168, 10 } },
        { &e.palButton, { 474, 122, 38, 10 } },
        { &e.ntscButton, { 512, 122, 38, 10 } },
        { e.noteButtons[0], { 54, 146, 40, 16 } },
        { e.noteButtons[11], { 505, 146, 40, 16 } },
        { e.noteButtons[35], { 505, 180, 40, 16 } },
        { &e.transport.monitorButton, { 60, 200, 79, 14 } },
        { &e.transport.recordButton, { 140, 200, 79, 14 } },
        { &e.transport.playButton, { 220, 200, 79, 14 } },
        { &e.saves.saveIffButton, { 300, 200, 79, 14 } },
        { &e.saves.saveRawButton, { 380, 200, 79, 14 } },
        { &e.transport.clearButton, { 460, 200, 80, 14 } },
        { &e.inputGainSlider, { 18, 40, 50, 175 } },
        { &e.outputGainSlider, { 532, 40, 50, 175 } },
        { &e.zoomButton, { 532, 215, 18, 10 } },
        { &e.sampleView.waveform, { 51, 237, 498, 40 } },
        { &e.sampleView.startSlider, { 96, 284, 452, 8 } },
        { &e.sampleView.zoomSlider, { 96, 296, 452, 8 } },
    };

    for (const auto& [child, bounds] : places)
        EXPECT_EQ (boundsOf (*child), bounds) << child->getName();

    ASSERT_EQ (e.noteButtons.size(), 36);
    EXPECT_EQ (e.noteButtons[35]->text, "B3");
    EXPECT_EQ (e.inputGainSlider.defaultValue, 2.0);
    EXPECT_EQ (e.outputGainSlider.defaultValue, 1.0);
}

TEST_F (EditorTest, FirstTickLabelsEveryButtonWithItsFontAndLook)
{
    auto& e = openAndTick();

    struct Look
    {
        PixelButton* button;
        const char* text;
        int cellWidth;
        juce::uint32 offText, on;
    };

    // Expected label, font cell width and colours per button. MONITOR and RECORD use the 6 pixel
    // cells, the other labels listed here the 8 pixel ones, and X2 alone has white text while off.
    const Look looks[] = {
        { &e.zoomButton, "X2", 8, 0xffffffff, 0xff639fab },
        { &e.palButton, "PAL", 8, 0xffefe4c8, 0xff639fab },
        { &e.octamedButton, "OCTAMED", 8, 0xffefe4c8, 0xff639fab },
        { &e.transport.monitorButton, "MONITOR", 6, 0xffefe4c8, 0xff639fab },
        { &e.transport.recordButton, "RECORD", 6, 0xffefe4c8, 0xffbb2200 },
        { &e.transport.playButton, "PLAY", 8, 0xffefe4c8, 0xff007722 },
        { &e.saves.saveRawButton, "SAVE RAW", 8, 0xffefe4c8, 0xff0044cc },
        { &e.transport.clearButton, "CLEAR", 8, 0xffefe4c8, 0xff0044cc },
        { e.noteButtons[13], "C#2", 8, 0xffefe4c8, 0xff639fab },
    };

    for (const auto& look : looks)
    {
        SCOPED_TRACE (look.text);
        EXPECT_EQ (look.button->text, look.text);
        // The font is a pointer that is dereferenced next, so a missing one has to end the test
        // here.
        ASSERT_NE (look.button->font, nullptr);
        EXPECT_EQ (look.button->font->cellWidth, look.cellWidth);
        EXPECT_EQ (look.button->offColour.getARGB(), 0xff7f7444u);
        EXPECT_EQ (look.button->offTextColour.getARGB(), look.offText);
        EXPECT_EQ (look.button->onColour.getARGB(), look.on);
        EXPECT_EQ (look.button->onTextColour.getARGB(), 0xffffffffu);
    }

    // The defaults of a new processor: note 12 (C2), OKTALYZER and PAL.
    EXPECT_TRUE (e.noteButtons[12]->toggled);
    EXPECT_TRUE (e.oktalyzerButton.toggled);
    EXPECT_TRUE (e.palButton.toggled && ! e.ntscButton.toggled);
}

TEST_F (EditorTest, GainFadersStartFromTheParametersWithoutWritingBack)
{
    testing_helpers::setParameter (*processor, kParamMicGain, 32.0f);
    // Read before the editor exists and compared exactly afterwards. If building the faders wrote
    // their position back, the value could shift in the conversion to and from the fader's scale.
    const auto micBefore = processor->getParameterTree().getParameter (kParamMicGain)->getValue();
    auto& e = open();

    EXPECT_NEAR (e.inputGainSlider.value, 3.0, 1e-9);
    EXPECT_NEAR (e.outputGainSlider.value, 1.0, 1e-9) << "0 dB is the middle of the travel";
    EXPECT_EQ (processor->getParameterTree().getParameter (kParamMicGain)->getValue(), micBefore);
    EXPECT_EQ (testing_helpers::rawParameter (*processor, kParamOutGain), 0.0f);
}

TEST_F (EditorTest, EditorBuiltWithASampleOpensTheSampleViewWithItsFacts)
{
    giveSample (4143);
    // Monitoring gives the status a text of its own, which shows that it is kept while the facts
    // are drawn in its place.
    processor->startMonitoring();
    auto& e = openAndTick();

    EXPECT_EQ (e.getHeight(), 311);
    EXPECT_TRUE (e.sampleView.isShown() && shownInWindow (e.sampleView.waveform) && shownInWindow (e.sampleView.startSlider) && shownInWindow (e.sampleView.zoomSlider));
    EXPECT_EQ (e.sampleView.facts(), "PAL | 8287 Hz | 4143 samples | 0.50s");
    EXPECT_EQ (e.status.text(), "MONITORING ACTIVE") << "kept, though not drawn while the facts show";

    const auto window = editor_snapshot::render (e, 1);
    // With the facts showing, the upper strip is plain black and the lower one holds the facts,
    // centred. The length there is 4143 / 8287.14 = 0.49994 s, printed as 0.50s.
    expectStrip (window, 122, "", green);
    expectStrip (window, 133, e.sampleView.facts(), green, true);
}

TEST_F (EditorTest, AnEditorBuiltOnAStateShowsThatState)
{
    struct Case
    {
        const char* what;
        int count;
        bool recording;
        int height;
        const char* status;
        const char* facts;
    };

    // A take opens the view unless a recording is running: the second case has 4143 values yet
    // stays at 231 with no facts. In the first, 22050 / 8287.14 gives the 2.66s.
    const Case cases[] = {
        { "a recording, not monitoring", 22050, false, 311, "RECORDED: 22050 SAMPLES @ 8287 HZ", "PAL | 8287 Hz | 22050 samples | 2.66s" },
        { "an older recording while recording", 4143, true, 231, "SYSTEM READY.", "" },
        { "nothing recorded", 0, false, 231, "SYSTEM READY.", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor per case, so that no take or recording carries over from the case
        // before.
        processor = testing_helpers::makeProcessor();
        processor->prepareToPlay (deviceRate, 512);
        if (c.count > 0)
            giveSample (c.count);
        if (c.recording)
            processor->startRecording();

        auto& e = open();
        EXPECT_EQ (e.getHeight(), c.height);
        EXPECT_EQ (e.sampleView.isShown(), c.height == 311);
        EXPECT_EQ (e.status.text(), c.status);
        EXPECT_EQ (e.sampleView.facts(), c.facts);
        // The editor has to go before the next pass replaces the processor it was built on.
        editor = nullptr;
    }
}

TEST_F (EditorTest, StartSliderShowsAMarkerBeyondTheEndAsTheLastValue)
{
    giveSample (1000);
    testing_helpers::setPlayStart (*processor, 5000);
    auto& e = open();
    // The marker is held to the last value, index 999, and the slider runs in fractions of the
    // take: 999 / 1000.
    EXPECT_NEAR (e.sampleView.startSlider.value, 0.999, 1e-9);
}

TEST_F (EditorTest, EditorBuiltZoomedTurnsX2OnAndDoublesAtTheFirstTick)
{
    processor->setZoomed (true);
    auto& e = open();
    // The constructor only records the zoom. The transform stays the identity until the first tick
    // applies it and clears the pending flag.
    EXPECT_TRUE (e.isZoomed && e.zoomButton.toggled && e.zoomTransformPending);
    EXPECT_TRUE (e.getTransform().isIdentity());

    e.timerCallback();
    EXPECT_EQ (e.getTransform(), juce::AffineTransform::scale (2.0f));
    EXPECT_FALSE (e.zoomTransformPending);
}

TEST_F (EditorTest, SetStatusStoresCapitalsAndAlertTextsAreRed)
{
    auto& e = openAndTick();
    e.showAlert ("saved: kick.iff");
    EXPECT_EQ (e.status.text(), "SAVED: KICK.IFF");
    // The strip is compared in red, so this covers the alert colour as well as the capitals.
    expectStrip (editor_snapshot::render (e, 1), 122, "SAVED: KICK.IFF", red);
}

// The window around the editor sizes itself from the editor's transformed bounds. The
// standalone window and the VST3 view follow any move/resize notice (childBoundsChanged,
// or a listener call); the LV2 wrapper only one that says the editor was resized.
TEST_F (EditorTest, X2AndTheSampleViewResizeTheHostWindow)
{
    // Stands in for the window of a plugin wrapper. Its size changes only inside the callback that
    // the chosen wrapper listens to, so a notice that is missing or of the wrong kind leaves an
    // old size for the checks to find.
    struct Window final : public juce::Component, private juce::ComponentListener
    {
        Window (juce::Component& c, bool onlyResizes) : editor (c),
                                                        lv2 (onlyResizes)
        {
            addAndMakeVisible (editor);
            editor.addComponentListener (this);
        }
        ~Window() override { editor.removeComponentListener (this); }

        void childBoundsChanged (juce::Component*) override
        {
            // getLocalArea takes the editor's transform into account, so at X2 this gives the
            // doubled size although the editor's own bounds stay 600 wide.
            if (! lv2)
                size = getLocalArea (&editor, editor.getLocalBounds());
        }

        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            // Zooming leaves the editor's own size alone, so this branch is reached at X2 only if
            // the editor also sends a notice marked as a resize.
            if (lv2 && wasResized)
                size = getLocalArea (&editor, editor.getLocalBounds());
        }

        juce::Component& editor;
        bool lv2;
        juce::Rectangle<int> size;
    };

    for (const auto wrapper : { juce::AudioProcessor::wrapperType_LV2, juce::AudioProcessor::wrapperType_VST3 })
    {
        const auto lv2 = wrapper == juce::AudioProcessor::wrapperType_LV2;
        SCOPED_TRACE (lv2 ? "LV2" : "VST3");
        // The wrapper type is a static setting that the AudioProcessor constructor reads, so it
        // must be set before the processor is made. It is put back straight after, or processors
        // made later would take it too.
        juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
        auto hosted = std::make_unique<VexelSamplerAudioProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        hosted->prepareToPlay (deviceRate, 512);

        // Declared after the processor and before the window, so destruction runs window, editor,
        // processor, and none of them outlives what it refers to.
        auto e = std::make_unique<VexelSamplerAudioProcessorEditor> (*hosted);
        // A screen X2 fits on, whatever display this machine reports (Wine without one
        // reports a small screen, on which X2 is refused).
        e->workArea = [] { return juce::Rectangle<int> (0, 0, 1920, 1080); };
        e->timerCallback();
        Window window (*e, lv2);

        e->zoomButton.onClick();
        // Collapsed and doubled: 2 * 600 by 2 * 231.
        EXPECT_EQ (window.size, juce::Rectangle<int> (0, 0, 1200, 462));

        e->transport.recordButton.onClick();
        // Audio has to arrive between the two RECORD clicks, so that stopping leaves a take for
        // the sample view to show.
        testing_helpers::runConstantSamples (*hosted, 0.5f, 4410);
        e->transport.recordButton.onClick();
        EXPECT_EQ (window.size, juce::Rectangle<int> (0, 0, 1200, 622)) << "the sample view adds 80 rows, doubled";

        e->zoomButton.onClick();
        EXPECT_EQ (window.size, juce::Rectangle<int> (0, 0, 600, 311));
        EXPECT_TRUE (e->getTransform().isIdentity());
        window.removeChildComponent (e.get());
    }
}

// At X2 the window shows the 1x picture with every pixel doubled, nothing smoothed: the
// artwork, the scope's trace, the texts and the waveform, compared over the whole window
// with the same state painted at 1x.
TEST_F (EditorTest, X2ShowsTheWholeWindowDoubledPixelForPixel)
{
    giveSample (4143);
    auto& e = openAndTick();
    // Feeds audio and then ticks, so that the scope has a trace when the two pictures are
    // compared.
    feed (4096);
    e.timerCallback();
    e.zoomButton.onClick();
    const auto doubled = editor_snapshot::render (e, 2);
    ASSERT_EQ (doubled.getWidth(), 1200);
    ASSERT_EQ (doubled.getHeight(), 622);

    auto single = ui_testing::makeCanvas (600, 311);
    {
        juce::Graphics g (single);
        // Painting the editor directly leaves out its own transform, which a parent would apply,
        // so this gives the 1x picture although X2 is on. No tick runs between the two renders,
        // which keeps their state the same.
        e.paintEntireComponent (g, true);
    }

    // Counts trace pixels within the scope's bounds, since two pictures with an empty scope would
    // match without proving anything about the trace.
    auto traced = 0;
    for (int x = 50; x < 550; ++x)
        for (int y = 40; y < 110; ++y)
            traced += ui_testing::argbAt (single, x, y) == ui_testing::traceColour ? 1 : 0;
    ASSERT_GT (traced, 100) << "no trace in the scope to compare";
    // Pixel (x, y) must fill the block from (2x, 2y) to (2x + 1, 2y + 1): the last one, (599,
    // 310), covers 1198..1199 by 620..621.
    for (int y = 0; y < 311; ++y)
        for (int x = 0; x < 600; ++x)
            for (const auto& [dx, dy] : { std::pair { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } })
                ASSERT_EQ (ui_testing::argbAt (doubled, 2 * x + dx, 2 * y + dy), ui_testing::argbAt (single, x, y)) << x << "," << y;
}

TEST_F (EditorTest, ASizeTheEditorDidNotAskForChangesNeitherItsSizeNorItsLayout)
{
    giveSample (4143);
    auto& e = openAndTick();
    EXPECT_FALSE (e.isResizable());
    const std::vector<juce::Component*> children { &e.scope, &e.ntscButton, &e.transport.clearButton, &e.outputGainSlider, &e.sampleView.waveform, &e.sampleView.zoomSlider };
    std::vector<juce::Rectangle<int>> before;
    for (auto* c : children)
        before.push_back (c->getBounds());

    // What the LV2 wrapper does with a size its host gives it: the editor keeps its own.
    e.setBoundsConstrained ({ 0, 0, 1200, 462 });
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 600, 311));

    // Forced on it anyway, the size changes nothing of the layout (anchored top-left).
    e.setBounds (0, 0, 1200, 462);
    for (size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ (children[i]->getBounds(), before[i]) << i;

    // And the sample view closing tells the wrappers the collapsed size.
    e.transport.clearButton.onClick();
    e.transport.clearButton.onClick();
    // The size offered is that of the open view. The editor answers with 231, so the size it holds
    // to has followed the view's closing.
    e.setBoundsConstrained ({ 0, 0, 600, 311 });
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 600, 231));
}

// A take of odd length saves one value fewer: the facts, the strip's END and LENGTH and the
// loop start all say what the file holds.
TEST_F (EditorTest, TheFactsAndTheStripCountTheValuesTheSaveWrites)
{
    giveSample (16795);
    // The limit decides what the strip lists: START, LOOP and END with offsets under PROTRACKER,
    // an item starting with LENGTH under OCTAMED.
    processor->setRecLimit ((int) TrackerLimit::Protracker);
    processor->changeMarkers ([] (const Take&, Take& markers) {
        markers.loopOn = true;
        // Odd on purpose, like the take's length: the strip must show 6214, the even value below.
        markers.loopStart = 6215;
    });
    auto& e = open();
    e.setToolsOpen (true);
    EXPECT_TRUE (e.sampleView.facts().contains ("| 16794 samples |")) << e.sampleView.facts();

    juce::StringArray texts;
    for (const auto& item : e.sampleView.toolsStrip.offsetItems())
        texts.add (item.text);
    // The second number of an item is 9 followed by the position's high byte in hex: 6214 / 256 is
    // 24, hex 18, giving 918, and 16794 / 256 is 65, hex 41, giving 941.
    EXPECT_EQ (texts.joinIntoString (" "), "START 0 900 LOOP 6214 918 END 16794 941") << texts.joinIntoString (" ");

    processor->setRecLimit ((int) TrackerLimit::Octamed);
    // The items are asked for again right after the limit changes, with no tick between, so they
    // must be worked out from the current limit. The length is even here too.
    EXPECT_EQ (e.sampleView.toolsStrip.offsetItems().front().text, "LENGTH 16794");
}
