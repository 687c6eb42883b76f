/*
 * Checks how the scope turns the processor's ring of recent values into a steady picture. Each
 * test writes a chosen window into the ring, calls update(), which picks the trigger offset and
 * fills the display frame, and then looks at those fields or at painted pixels. The order matters:
 * nothing is painted before the first update, and the reference kept from one update steers the
 * next.
 */
#include "UI/VexelScope.h"
#include "EngineTestHelpers.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testing_helpers;
using namespace ui_testing;

namespace
{
class ScopeFixture : public ::testing::Test
{
protected:
    ScopeFixture()
    {
        scope.setBounds (0, 0, 500, 70);
    }

    // Makes the 2048 newest ring values window[0..2047], oldest first.
    void setWindow (const std::function<float (int)>& window)
    {
        // The newest value must land just before the write position. For i = 2047 the slot is 100
        // + 2048 + 2047 = 4195, which is 99 where kScopeSize divides 4096.
        ProcessorTestAccess::setScopeWritePosition (*processor, 100);
        for (int i = 0; i < VexelScope::windowSize; ++i)
            ProcessorTestAccess::setScopeValue (*processor, (100 + VexelScope::windowSize + i) % kScopeSize, window (i));
    }

    // One period of a sine, tiled, so that shifted windows match exactly.
    static float tiledSine (int i, int period, int zeroAt)
    {
        // The cycle is kept between calls and rebuilt only when the period changes.
        static std::vector<float> cycle;
        if ((int) cycle.size() != period)
        {
            cycle.clear();
            for (int k = 0; k < period; ++k)
                cycle.push_back (0.8f * std::sin (juce::MathConstants<float>::twoPi * (float) k / (float) period));
        }
        // The second modulo keeps the index from going negative: with period 200 and zeroAt 100, i
        // = 0 gives -100, then 100.
        return cycle[(size_t) (((i - zeroAt) % period + period) % period)];
    }

    // Declared before the scope, which holds on to it: members are built in this order and
    // destroyed in reverse.
    std::unique_ptr<VexelSamplerAudioProcessor> processor = makeProcessor();
    VexelScope scope { *processor };
};
} // namespace

TEST_F (ScopeFixture, PaintsNothingBeforeTheFirstUpdate)
{
    const auto image = paintComponent (scope);
    // Even black paint would have alpha ff, so 0 proves the canvas was not touched.
    for (int y = 0; y < 70; y += 7)
        for (int x = 0; x < 500; x += 9)
            ASSERT_EQ (argbAt (image, x, y), 0u);
}

TEST_F (ScopeFixture, ConstantInputIsSilentAndDecays)
{
    // Silence is a lack of movement, not a low level: a steady 0.5 counts as silent.
    setWindow ([] (int) { return 0.5f; });
    scope.update();
    EXPECT_TRUE (scope.silent);
    ASSERT_EQ (scope.displayFrame.size(), 1024u);
    // The first update takes the input whole, 0.5 x 0.8 = 0.4; a blend up from 0 would give 0.396.
    // The second goes 99% of the way from 0.4 to 0.5 and decays again: 0.499 x 0.8 = 0.3992.
    EXPECT_FLOAT_EQ (scope.displayFrame[10], 0.4f);
    scope.update();
    EXPECT_FLOAT_EQ (scope.displayFrame[10], (0.4f + (0.5f - 0.4f) * 0.99f) * 0.8f);
    EXPECT_FALSE (scope.hasReference);

    ProcessorTestAccess::setInputPeak (*processor, 0.005f);
    const auto image = paintComponent (scope);
    // The display frame still holds about 0.4, which would put the trace near row 22, but silence
    // is drawn flat on the middle row. The 8 columns at each side belong to the level bars.
    for (int x = 8; x < 492; ++x)
        ASSERT_EQ (argbAt (image, x, 35), traceColour) << x;
    EXPECT_EQ (argbAt (image, 100, 36), backgroundColour) << "no glow in silence";
    EXPECT_EQ (argbAt (image, 4, 60), 0xff000000u) << "no level bar at or below 0.01";
}

TEST_F (ScopeFixture, FirstActiveFrameTriggersOnARisingZeroCrossingThenCorrelates)
{
    setWindow ([] (int i) { return tiledSine (i, 200, 100); });
    scope.update();
    EXPECT_FALSE (scope.silent);
    EXPECT_EQ (scope.triggerOffset, 101) << "window[100] is 0, window[101] the first value above it";
    EXPECT_TRUE (scope.hasReference);

    // Silence in between keeps the reference; the next active frame correlates.
    setWindow ([] (int) { return 0.0f; });
    scope.update();
    EXPECT_EQ (scope.triggerOffset, 101);

    setWindow ([] (int i) { return tiledSine (i, 200, 100); });
    scope.update();
    EXPECT_EQ (scope.triggerOffset % 2, 0) << "correlation offsets are even";
    // The crossing is at the odd offset 101, so an even one can only land a value to either side.
    // 300 and 302, a period later, match as well but must not win.
    EXPECT_TRUE (scope.triggerOffset == 100 || scope.triggerOffset == 102) << scope.triggerOffset << ": the earliest of equal periods";
}

TEST_F (ScopeFixture, CorrelationTiesKeepTheEarliestOffset)
{
    // A square wave of period 16: every shift by 16 correlates exactly as well.
    const auto square = [] (int i) { return (i / 8) % 2 == 0 ? 0.5f : -0.5f; };
    // The first update has no reference yet and triggers on a crossing; the second correlates, and
    // 0 must beat 16, 32 and so on.
    setWindow (square);
    scope.update();
    scope.update();
    EXPECT_EQ (scope.triggerOffset, 0);

    // Sampling every 8th product makes 4, 6, 8, 10, 20, ... score alike: 4 wins.
    setWindow ([&] (int i) { return square (i + 12); });
    scope.update();
    // Offsets 0 and 2 start at places 12 and 14 of the 16, in the low half, so they score against
    // the reference; 4 starts at 16, back in the high half.
    EXPECT_EQ (scope.triggerOffset, 4);
}

TEST_F (ScopeFixture, WithoutReferenceOrCrossingTheOffsetStays)
{
    // The window runs from 0.3 to 0.7 and never crosses zero. 37 is odd, so an even correlation
    // offset could not be mistaken for it.
    scope.triggerOffset = 37;
    setWindow ([] (int i) { return 0.5f + 0.2f * std::sin ((float) i * 0.1f); });
    scope.update();
    EXPECT_EQ (scope.triggerOffset, 37);
    EXPECT_FALSE (scope.silent);
}

TEST_F (ScopeFixture, FullScaleRowsGlowAndLevelBars)
{
    setWindow ([] (int i) { return i % 2 == 0 ? 1.0f : -1.0f; }); // any active frame
    scope.update();
    // Overwritten after update() so that the expected rows do not depend on smoothing or decay;
    // the update is still needed for paint to draw a moving trace.
    std::fill (scope.displayFrame.begin(), scope.displayFrame.end(), 1.0f);
    // A peak of 0.5 fills half of the 70 rows.
    ProcessorTestAccess::setInputPeak (*processor, 0.5f);

    auto image = paintComponent (scope);
    EXPECT_EQ (argbAt (image, 250, 2), traceColour) << "(int) (35 - 32.2)";
    EXPECT_NE (argbAt (image, 250, 1), traceColour) << "glow above, not trace";
    EXPECT_NE (argbAt (image, 250, 1), backgroundColour);
    EXPECT_NE (argbAt (image, 250, 3), backgroundColour) << "glow below";

    // Bars of 35 pixels from y = 35 to 69, red at the top and green at the foot.
    for (const auto x : { 2, 6, 493, 497 })
    {
        EXPECT_EQ (argbAt (image, x, 34), 0xff000000u) << x;
        const auto top = image.getPixelAt (x, 35);
        const auto foot = image.getPixelAt (x, 69);
        EXPECT_GT (top.getRed(), 200) << x;
        EXPECT_GT (foot.getGreen(), 200) << x;
        EXPECT_LT (foot.getRed(), 60) << x;
    }
    // Columns 1 and 7 lie just outside the left bar, whose edges are 2 and 6; 493 and 497 mirror
    // those on the right.
    EXPECT_EQ (argbAt (image, 1, 50), 0xff000000u);
    EXPECT_EQ (argbAt (image, 7, 50), 0xff000000u);

    std::fill (scope.displayFrame.begin(), scope.displayFrame.end(), -1.0f);
    image = paintComponent (scope);
    // The mirror of row 2: 35 + 32.2 = 67.2, cut to 67.
    EXPECT_EQ (argbAt (image, 250, 67), traceColour);
}

TEST_F (ScopeFixture, EveryColumnGetsTraceAndTinySizesAreSafe)
{
    setWindow ([] (int i) { return std::sin ((float) i * 0.3f); });
    scope.update();
    paintComponent (scope);

    for (int x = 0; x < 500; ++x)
    {
        bool found = false;
        // Searches traceImage, not the painted result, where the level bars cover the outer
        // columns.
        for (int y = 0; y < 70 && ! found; ++y)
            found = argbAt (scope.traceImage, x, y) == traceColour;
        ASSERT_TRUE (found) << "column " << x;
    }

    // Below 8 x 4 a grid step would be 0: the grid is skipped and the paint returns.
    for (const auto& size : { juce::Rectangle<int> (0, 0, 5, 3), juce::Rectangle<int> (0, 0, 1, 1), juce::Rectangle<int> (0, 0, 7, 70) })
    {
        // No update() comes between, so the image must follow the new size through setBounds and
        // paint alone.
        scope.setBounds (size);
        paintComponent (scope);
        EXPECT_EQ (scope.traceImage.getWidth(), size.getWidth());
        EXPECT_EQ (scope.traceImage.getPixelAt (0, size.getHeight() - 1).getAlpha(), 255) << "painted";
    }
}
