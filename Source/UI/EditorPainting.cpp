// The editor's painting: the artwork (enlarged once for a host's display scale), the two
// strips and what they say, and the sample's facts over them.

#include "VexelSamplerAudioProcessorEditor.h"

#include "PixelPalette.h"

#include "Plugin/VexelSamplerAudioProcessor.h"

namespace
{
using namespace PixelPalette;

const juce::Colour windowFill { 0xff111122 };

// Every pixel becomes a factor x factor block of the same colour.
juce::Image enlargeByRepetition (const juce::Image& source, int factor)
{
    juce::Image enlarged (juce::Image::ARGB, source.getWidth() * factor, source.getHeight() * factor, false, juce::SoftwareImageType());
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (enlarged, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < enlarged.getHeight(); ++y)
        for (int x = 0; x < enlarged.getWidth(); ++x)
            to.setPixelColour (x, y, from.getPixelColour (x / factor, y / factor));

    return enlarged;
}
} // namespace

void VexelSamplerAudioProcessorEditor::paint (juce::Graphics& g)
{
    // The artwork is opaque: only what it does not cover takes the window's colour.
    {
        const juce::Graphics::ScopedSaveState saved (g);

        if (background.isValid())
            g.excludeClipRegion (background.getBounds());

        g.fillAll (windowFill);
    }

    if (background.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        paintBackground (g);
    }

    if (smallFont.image.isValid())
        paintStrips (g);
}

// Under a host's display scale of 2 or more the artwork is drawn through that transform
// (X2 itself paints at 1x and doubles the whole picture). Sampling it pixel by pixel
// through the transform costs most of a tick, so a copy enlarged by pixel repetition is
// kept and blitted 1:1 onto the device pixels instead; the result is the same nearest-
// neighbour picture.
void VexelSamplerAudioProcessorEditor::paintBackground (juce::Graphics& g)
{
    const auto deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto factor = juce::roundToInt (deviceScale);

    if (factor < 2 || factor > 8 || std::abs (deviceScale - (float) factor) > 1.0e-4f)
    {
        g.drawImageAt (background, 0, 0);
        return;
    }

    if (enlargedBackgroundFactor != factor || ! enlargedBackground.isValid())
    {
        enlargedBackground = enlargeByRepetition (background, factor);
        enlargedBackgroundFactor = factor;
    }

    g.drawImage (enlargedBackground, 0, 0, background.getWidth(), background.getHeight(),
                 0, 0, enlargedBackground.getWidth(), enlargedBackground.getHeight());
}

void VexelSamplerAudioProcessorEditor::paintStrips (juce::Graphics& g)
{
    const auto w = editorWidth;
    const juce::Rectangle<int> statusStrip (50, statusY, w - 100, 10);
    const juce::Rectangle<int> infoStrip (50, infoY, w - 100, 10);

    g.setColour (stripFill);
    g.fillRect (statusStrip);
    smallFont.drawText (g, status.text(), 54, statusY + 1, status.isAlert() ? alertText : greenText);

    g.setColour (stripFill);
    g.fillRect (infoStrip);
    smallFont.drawText (g, infoText, 54, infoY + 1, greenText);

    if (sampleView.isShown() && sampleView.facts().isNotEmpty())
    {
        g.setColour (stripFill);
        g.fillRect (statusStrip);
        g.fillRect (infoStrip);
        // Whether the take is safe in a file, at the right end of the facts.
        const auto saved = processor.getTake().saved;
        const juce::String takeState (saved ? "SAVED" : "UNSAVED");

        // Centred while that clears SAVED / UNSAVED; longer facts (slices and a pitch)
        // start at the strip's left instead.
        const auto factsWidth = sampleView.facts().length() * smallFont.cellWidth;
        const auto clear = w - 54 - (takeState.length() + 2) * smallFont.cellWidth;

        if ((w + factsWidth) / 2 <= clear)
            smallFont.drawTextCentred (g, sampleView.facts(), { 0, infoY + 1, w, 8 }, greenText);
        else
            smallFont.drawText (g, sampleView.facts(), 54, infoY + 1, greenText);

        smallFont.drawText (g, takeState, w - 54 - takeState.length() * smallFont.cellWidth, infoY + 1, saved ? greenText : unsavedText);

        // A failure, a warning and what a save or an edit did must be seen even while the
        // sample facts take the strips.
        if (status.isAlert() || status.isLayered())
            smallFont.drawText (g, status.text(), 54, statusY + 1, status.isAlert() ? alertText : greenText);
    }
}
