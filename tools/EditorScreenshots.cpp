// Renders the editor headless in a few typical states into PNGs, so the window can be
// looked at without a display:  editor_screenshots <output folder>

#include "EditorSnapshot.h"

#include "Plugin/VexelSamplerAudioProcessor.h"
#include "UI/PixelFont.h"
#include "UI/VexelSamplerAudioProcessorEditor.h"

#include <iostream>

namespace
{
constexpr double deviceRate = 44100.0;

// Returns whether the PNG was written, so main can chain the results of all its pictures into one
// exit code.
bool shoot (VexelSamplerAudioProcessorEditor& editor, int scale, const juce::File& folder, const char* name)
{
    // No message loop runs in this tool, so the editor's timer does not fire by itself. Its
    // callback is called by hand to refresh the editor before the picture is taken.
    editor.timerCallback();
    const auto file = folder.getChildFile (name);
    const auto ok = editor_snapshot::writePng (editor_snapshot::render (editor, scale), file);
    std::cout << (ok ? "wrote " : "could not write ") << file.getFullPathName() << "\n";
    return ok;
}
// The right-click menu and its HEAR submenu, at 1x and X2, the pointer on the second item.
bool shootMenu (VexelSamplerAudioProcessorEditor& editor, const juce::File& folder)
{
    const auto menu = editor.buildMenu();
    // Borrowed from an item of `menu`, which therefore has to stay alive until both scales are
    // drawn. If several items had a submenu, the last one would be taken.
    const juce::PopupMenu* hear = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr)
            hear = it.getItem().subMenu.get();

    auto ok = true;
    for (const auto scale : { 1, 2 })
    {
        // Rows count from 0, so 1 highlights the second item and -1 in the next call highlights
        // none.
        const auto main = editor_snapshot::renderMenu (menu, editor.menuLook, 1, scale);
        const auto sub = editor_snapshot::renderMenu (*hear, editor.menuLook, -1, scale);
        // Wide enough for both menus and a gap of 4 unscaled pixels (8 at X2), and as high as the
        // taller one. The fill below shows through the gap and under the shorter menu.
        juce::Image both (juce::Image::ARGB, main.getWidth() + sub.getWidth() + 4 * scale, juce::jmax (main.getHeight(), sub.getHeight()), true);
        juce::Graphics g (both);
        g.fillAll (juce::Colour (0xff111122));
        g.drawImageAt (main, 0, 0);
        g.drawImageAt (sub, main.getWidth() + 4 * scale, 0);
        const auto file = folder.getChildFile (scale == 1 ? "13-menu.png" : "13-menu-x2.png");
        // The write stands to the left of `&&`, so a failure at 1x does not skip the X2 picture.
        ok = editor_snapshot::writePng (both, file) && ok;
        std::cout << "wrote " << file.getFullPathName() << "\n";
    }
    return ok;
}

// The texts read most, in the small font on the strips' black, at 1x, 2x and 4x.
bool shootTexts (const juce::File& folder)
{
    PixelFont small, large;
    loadPixelFonts (small, large);
    const juce::StringArray texts { "PAL | 8287 Hz | 22050 samples | 2.66s", "NTSC | 8363.42 Hz | C#2", "0123456789 SAVED: SMPL_CS2.IFF" };
    const int scales[] = { 1, 2, 4 };
    // This gives 968 x 302 pixels. The rows need less: three texts at each scale advance y by 3 *
    // (10 + 20 + 40) = 210, from 4 to 214.
    juce::Image image (juce::Image::ARGB, 4 * 6 * 40 + 8, 14 * 7 * 3 + 8, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    int y = 4;

    for (const auto scale : scales)
    {
        for (const auto& text : texts)
        {
            // Graphics transforms accumulate, so each text's scale and offset have to be dropped
            // again before the next text adds its own.
            juce::Graphics::ScopedSaveState state (g);
            // Scaling comes first and the offset second, which keeps the offset in image pixels:
            // the first text at 4x starts at y = 4 + 30 + 60 = 94, not at four times that.
            g.addTransform (juce::AffineTransform::scale ((float) scale).translated (4.0f, (float) y));
            small.drawText (g, text, 0, 0, juce::Colour (0xff00ff66));
            y += 10 * scale;
        }
    }

    const auto file = folder.getChildFile ("9-small-font-texts.png");
    const auto ok = editor_snapshot::writePng (image, file);
    std::cout << (ok ? "wrote " : "could not write ") << file.getFullPathName() << "\n";
    return ok;
}
} // namespace

// One processor and one editor pass through all the states, so each picture inherits what the
// steps before it left behind, and moving a step changes the later pictures. The numbers in the
// file names are not the order of shooting. Exits with 2 on wrong usage and 1 if a step reported
// failure.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: editor_screenshots <output folder>\n";
        return 2;
    }

    // Declared before the processor and the editor so that JUCE is shut down only after both are
    // gone.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    VexelSamplerAudioProcessor processor;
    // 512 is also the largest block the feed functions send.
    processor.prepareToPlay (deviceRate, 512);
    auto editor = std::make_unique<VexelSamplerAudioProcessorEditor> (processor);
    // Handed to every busy feed, so the signal runs on without a jump between the calls.
    int phase = 0;
    auto ok = shoot (*editor, 1, folder, "1-fresh.png");

    // No mouse events arrive here, so button handlers are called directly.
    editor->transport.monitorButton.onClick();
    editor_snapshot::feedBusySignal (processor, 4096, phase);
    editor->timerCallback();
    editor_snapshot::feedBusySignal (processor, 4096, phase);
    ok = shoot (*editor, 1, folder, "2-monitoring.png") && ok;

    editor->transport.recordButton.onClick();
    // The cast applies to deviceRate alone and the rest is integer arithmetic: 44100 * 3 / 2 =
    // 66150 frames, one and a half seconds.
    editor_snapshot::feedBusySignal (processor, (int) deviceRate * 3 / 2, phase);
    ok = shoot (*editor, 1, folder, "3-recording.png") && ok;

    // The same button again, followed by eight blocks of 512, so that processBlock runs after the
    // press and before the picture.
    editor->transport.recordButton.onClick();
    editor_snapshot::feedBusySignal (processor, 4096, phase);
    editor->sampleView.startSlider.setValue (0.25);
    // The handler is called by hand after the value is set; every slider below is driven by the
    // same pair of calls.
    editor->sampleView.startSlider.onValueChange();
    ok = shoot (*editor, 1, folder, "4-recorded.png") && ok;

    editor->zoomButton.onClick();
    ok = shoot (*editor, 2, folder, "5-recorded-x2.png") && ok;

    // The edit tools, open with PROTRACKER chosen: END, a loop, the 9xx offsets.
    editor->zoomButton.onClick();
    editor->protrackerButton.onClick();
    editor->setToolsOpen (true);
    editor->sampleView.toolsStrip.endSlider.setValue (0.8);
    editor->sampleView.toolsStrip.endSlider.onValueChange();
    // The start set to 0.25 earlier still holds, so start, loop and end stand in rising order:
    // 0.25, 0.5, 0.8.
    editor->sampleView.toolsStrip.loopSlider.setValue (0.5);
    editor->sampleView.toolsStrip.loopSlider.onValueChange();
    editor->sampleView.toolsStrip.loopButton.onClick();
    editor->sampleView.toolsStrip.normaliseButton.onClick();
    ok = shoot (*editor, 1, folder, "10-edit-tools.png") && ok;
    editor->zoomButton.onClick();
    ok = shoot (*editor, 2, folder, "11-edit-tools-x2.png") && ok;

    // Zoomed in all the way with SNAP on: the zero crossings marked on the centre line.
    editor->zoomButton.onClick();
    auto& zoom = editor->sampleView.zoomSlider;
    zoom.setValue (zoom.maximum);
    zoom.onValueChange();
    editor->sampleView.toolsStrip.snapButton.onClick();
    // Stays chosen during shootMenu, so the menu pictures are built with this choice too.
    editor->setHearChoice (HearModel::a1200Led);
    ok = shoot (*editor, 1, folder, "12-edit-tools-zoomed.png") && ok;
    ok = shootMenu (*editor, folder) && ok;
    // Hearing, SNAP and zoom are put back so that the slice pictures do not inherit them.
    editor->setHearChoice (HearModel::off);
    editor->sampleView.toolsStrip.snapButton.onClick();
    zoom.setValue (zoom.minimum);
    zoom.onValueChange();

    // The take cut into eight slices on the 9xx grid, numbered on the waveform.
    auto& slices = editor->sampleView.toolsStrip.sliceRow;
    // The start moves to 0 for the slices only; it returns to 0.25 after they are cleared.
    editor->sampleView.startSlider.setValue (0.0);
    editor->sampleView.startSlider.onValueChange();
    slices.evenButton.onClick();
    slices.gridButton.onClick();
    ok = shoot (*editor, 1, folder, "14-slices.png") && ok;
    // The zoom button is not pressed here: the same editor state is drawn again at twice the size
    // by render's own scale.
    ok = shoot (*editor, 2, folder, "14-slices-x2.png") && ok;
    slices.clearButton.onClick();
    slices.gridButton.onClick();
    editor->sampleView.startSlider.setValue (0.25);
    editor->sampleView.startSlider.onValueChange();

    editor->sampleView.toolsStrip.undoButton.onClick();
    editor->sampleView.toolsStrip.loopButton.onClick();
    editor->setToolsOpen (false);
    editor->oktalyzerButton.onClick();
    editor->transport.clearButton.onClick();
    ok = shoot (*editor, 1, folder, "6-clear-warning.png") && ok;

    // The second press of CLEAR; the picture between the two presses catches the state after the
    // first.
    editor->transport.clearButton.onClick();
    ok = shoot (*editor, 1, folder, "7-cleared.png") && ok;

    // A second and more of exact silence while monitoring.
    editor_snapshot::feedSilence (processor, (int) deviceRate * 5 / 4);
    ok = shoot (*editor, 1, folder, "8-no-input.png") && ok;

    // The editor refers to the processor and has to go first. The text picture needs neither.
    editor = nullptr;
    ok = shootTexts (folder) && ok;
    return ok ? 0 : 1;
}
