/*
 * Pushes made-up audio through a processor and paints components into images in memory, so that an
 * editor's states can be pictured without a window. A caller usually feeds some blocks, lets the
 * editor refresh, then passes the result of render to writePng. renderMenu takes a separate path
 * and lays out the rows itself with the look-and-feel's measuring and drawing calls. Nothing is
 * kept here between calls: the signal's position lives in the caller's `phase`.
 */
#include "EditorSnapshot.h"

#include "Plugin/VexelSamplerAudioProcessor.h"

#include <cmath>

namespace editor_snapshot
{
void feedBusySignal (VexelSamplerAudioProcessor& processor, int numSamples, int& phase)
{
    constexpr int blockSize = 512;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Seeded from the phase, so the same sequence of calls gives the same noise in each run.
    juce::Random noise (1234 + phase);

    for (int done = 0; done < numSamples; done += blockSize)
    {
        const auto n = juce::jmin (blockSize, numSamples - done);
        // The last block may be shorter: 66150 frames are 129 full blocks and one of 102. The
        // final `true` lets the buffer shrink without a new allocation.
        buffer.setSize (2, n, false, false, true);

        for (int i = 0; i < n; ++i, ++phase)
        {
            const auto t = (float) phase;
            // The peaks add up to at most 0.5 + 0.25 + 0.025 = 0.775. The right channel gets 0.9
            // of that, so the two sides differ.
            const auto value = 0.5f * std::sin (t * 0.031f) + 0.25f * std::sin (t * 0.173f) + 0.05f * (noise.nextFloat() - 0.5f);
            buffer.setSample (0, i, value);
            buffer.setSample (1, i, value * 0.9f);
        }

        processor.processBlock (buffer, midi);
    }
}

void feedSilence (VexelSamplerAudioProcessor& processor, int numSamples)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;

    // Counts in whole blocks, so 55125 frames become 108 blocks.
    for (int done = 0; done < numSamples; done += 512)
    {
        // Cleared on each pass because processBlock works in place and may leave its output in the
        // buffer.
        buffer.clear();
        processor.processBlock (buffer, midi);
    }
}

void paintAsItsWindowDoes (juce::Component& component, juce::Graphics& g)
{
    if (auto* cache = component.getCachedComponentImage())
        cache->paint (g);
    else
        component.paintEntireComponent (g, true);
}

juce::Image render (juce::Component& component, int scale)
{
    juce::Image image (juce::Image::ARGB, component.getWidth() * scale, component.getHeight() * scale, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));

    // A component off screen is not told of its repaints: a snapshot paints it all.
    if (auto* cache = component.getCachedComponentImage())
        cache->invalidateAll();

    paintAsItsWindowDoes (component, g);
    return image;
}

juce::Image renderMenu (const juce::PopupMenu& menu, juce::LookAndFeel& look, int highlighted, int scale)
{
    struct Row
    {
        const juce::PopupMenu::Item* item;
        int height;
    };

    // Rows are measured first and drawn in a second pass, since the image needs the total size
    // before anything can be painted. The item pointers borrow from `menu`.
    std::vector<Row> rows;
    const auto border = look.getPopupMenuBorderSize();
    int width = 0, height = 2 * border;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        int w = 0, h = 0;
        look.getIdealPopupMenuItemSize (item.text, item.isSeparator, 16, w, h);
        rows.push_back ({ &item, h });
        width = juce::jmax (width, w);
        height += h;
    }

    width += 2 * border;
    juce::Image image (juce::Image::ARGB, width * scale, height * scale, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    look.drawPopupMenuBackground (g, width, height);
    auto y = border;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& item = *rows[i].item;
        // Separators are rows as well and count towards the highlighted index.
        look.drawPopupMenuItem (g, { border, y, width - 2 * border, rows[i].height }, item.isSeparator, item.isEnabled, (int) i == highlighted,
                                item.isTicked, item.subMenu != nullptr, item.text, item.shortcutKeyDescription, item.image.get(), nullptr);
        y += rows[i].height;
    }

    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // FileOutputStream appends to an existing file, so an old picture has to be removed first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace editor_snapshot
