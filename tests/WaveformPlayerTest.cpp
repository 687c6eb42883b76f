/*
 * Checks the waveform view by the data it stores and the pixels it paints. The fixture pairs a
 * real processor with a 498 by 40 view; tests put values in the processor, call rebuild() to turn
 * them into the 500-point overview, then paint and compare single pixels. Play start and zoom are
 * set without another rebuild and must show at the next paint.
 */
#include "UI/WaveformPlayer.h"
#include "EngineTestHelpers.h"
#include "UiTestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace testing_helpers;
using namespace ui_testing;

namespace
{
constexpr juce::uint32 markerColour = 0xffffdd00;

class WaveformFixture : public ::testing::Test
{
protected:
    WaveformFixture()
    {
        view.setBounds (0, 0, 498, 40);
    }

    // Values that tell their own index apart from their neighbours'.
    void useRecording (int size)
    {
        std::vector<int8_t> values;
        // 7 and 255 share no factor, so the first 255 values all differ: index 0 gives -127, 1
        // gives -120, and 255 starts again at -127.
        for (int i = 0; i < size; ++i)
            values.push_back ((int8_t) ((i * 7) % 255 - 127));
        setSample (*processor, values, 8287.1377f);
        view.rebuild();
    }

    float valueAt (int index) const { return (float) processor->getTake().sample[(size_t) index] / 127.0f; }

    // The marker's column, or -1 when the view draws none.
    int markerColumn()
    {
        // Row 20 lies below the marker's tab, so the first match from the left is the line itself.
        const auto image = paintComponent (view);
        for (int x = 0; x < view.getWidth(); ++x)
            if (argbAt (image, x, 20) == markerColour)
                return x;
        return -1;
    }

    // The view is built from the processor, so the processor comes first: members are made in this
    // order and destroyed in reverse.
    std::unique_ptr<VexelSamplerAudioProcessor> processor = makeProcessor();
    WaveformPlayer view { *processor };
};
} // namespace

TEST_F (WaveformFixture, OverviewPicksOneValueAtEachFiftieth)
{
    struct Case
    {
        int size;
        std::vector<std::pair<int, int>> pointToValue;
    };

    // Point k takes the value at k * size / 500, rounded down: with 1499 values, point 2 gives
    // 5.996 and so value 5.
    const Case cases[] = {
        { 96000, { { 0, 0 }, { 1, 192 }, { 2, 384 }, { 499, 95808 } } },
        { 1499, { { 1, 2 }, { 2, 5 }, { 499, 1496 } } },
        { 300, { { 0, 0 }, { 499, 299 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        useRecording (c.size);
        ASSERT_EQ (view.overview.size(), 500u);
        for (const auto& [point, value] : c.pointToValue)
            EXPECT_EQ (view.overview[(size_t) point], valueAt (value)) << point;
    }

    // With 300 values each one shows in one or two neighbouring points (checked where the
    // value itself is unique: the test values repeat after 255).
    for (int v = 45; v < 255; ++v)
    {
        // The overview still holds the 300 values of the last case, so that case has to stay last.
        // Values 0 to 44 come back at 255 to 299, hence the start at 45.
        std::vector<int> points;
        for (int k = 0; k < 500; ++k)
            if (view.overview[(size_t) k] == valueAt (v))
                points.push_back (k);

        // Stops on an empty list, since back() and front() need an element. Value 45 falls on
        // points 75 and 76, value 47 on 79 alone.
        ASSERT_TRUE (points.size() == 1 || points.size() == 2) << v;
        EXPECT_EQ (points.back() - points.front(), (int) points.size() - 1) << v;
    }
}

TEST_F (WaveformFixture, EmptyViewShowsBackgroundAndGridOnly)
{
    auto image = paintComponent (view);
    EXPECT_EQ (argbAt (image, 30, 15), backgroundColour);
    EXPECT_NE (argbAt (image, 62, 15), backgroundColour) << "grid column at 498 / 8";
    EXPECT_NE (argbAt (image, 30, 20), backgroundColour) << "grid row at 40 / 4 * 2";
    EXPECT_NE (argbAt (image, 30, 20), traceColour);

    // Rebuilding from no recording gives a flat line of zeros at mid-height.
    view.rebuild();
    EXPECT_EQ (view.overview, std::vector<float> (500, 0.0f));
    image = paintComponent (view);
    EXPECT_EQ (argbAt (image, 30, 20), traceColour);
    EXPECT_EQ (markerColumn(), -1);
}

TEST_F (WaveformFixture, FullScaleValuesReachTheTopAndBottomRows)
{
    setSample (*processor, { 127, 127, -127, -127 }, 8000.0f);
    view.rebuild();
    const auto image = paintComponent (view);
    EXPECT_EQ (argbAt (image, 50, 0), traceColour);
    EXPECT_EQ (argbAt (image, 400, 39), traceColour);
}

TEST_F (WaveformFixture, MarkerFollowsStartAndZoom)
{
    useRecording (96000);

    struct Case
    {
        float zoom;
        int playStart;
        int expectedColumn;
    };

    // A zoomed view starts a tenth of its width before the marker, but no later than its last full
    // window. At zoom 2 the left edge is 0.45 for a start at 0.5, giving column 49; at zoom 16 the
    // edge stops at 0.9375, giving column 497.
    const Case cases[] = {
        { 1.0f, 0, -1 },
        { 1.0f, 24000, (int) (498.0f * 0.25f) },
        { 2.0f, 48000, (int) (498.0f * 0.1f) },
        { 16.0f, 95999, (int) (498.0f * ((95999.0f / 96000.0f - (1.0f - 1.0f / 16.0f)) * 16.0f)) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.zoom);
        view.zoom = c.zoom;
        testing_helpers::setPlayStart (*processor, c.playStart);
        EXPECT_EQ (markerColumn(), c.expectedColumn);
    }

    EXPECT_GT (cases[3].expectedColumn, 490) << "near the right edge";
}

TEST_F (WaveformFixture, PartBeforeTheMarkerIsDimmed)
{
    setSample (*processor, std::vector<int8_t> (1000, 0), 8000.0f); // a flat trace on row 20 only
    view.rebuild();
    testing_helpers::setPlayStart (*processor, 500);
    const auto image = paintComponent (view);
    // Value 500 of 1000 is half of the 498 columns.
    const auto mx = 249;

    EXPECT_EQ (argbAt (image, mx, 35), markerColour);
    EXPECT_EQ (argbAt (image, mx + 2, 0), markerColour) << "tab";
    EXPECT_EQ (argbAt (image, mx + 2, 6), backgroundColour);
    EXPECT_EQ (argbAt (image, 300, 5), backgroundColour);
    EXPECT_LT (image.getPixelAt (10, 5).getBrightness(), image.getPixelAt (300, 5).getBrightness());
    EXPECT_EQ (image.getPixelAt (10, 5).getAlpha(), 255);
}

TEST_F (WaveformFixture, ZoomBelowOneShowsTheWholeRecording)
{
    useRecording (5000);
    testing_helpers::setPlayStart (*processor, 2500);
    view.zoom = 1.0f;
    const auto whole = markerColumn();

    // NaN fails every ordered comparison, so a plain "less than 1" test would let it through.
    for (const auto zoom : { 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        view.zoom = zoom;
        EXPECT_EQ (markerColumn(), whole) << zoom;
    }
}

TEST_F (WaveformFixture, TinySizesSkipTheGrid)
{
    useRecording (1000);
    testing_helpers::setPlayStart (*processor, 500);

    // Each size leaves under a pixel between grid lines in at least one direction, such as 2 / 8
    // across or 2 / 4 down.
    for (const auto& size : { juce::Rectangle<int> (0, 0, 5, 3), juce::Rectangle<int> (0, 0, 2, 40), juce::Rectangle<int> (0, 0, 498, 2) })
    {
        view.setBounds (size);
        paintComponent (view);
        EXPECT_EQ (view.traceImage.getWidth(), size.getWidth());
        EXPECT_EQ (view.traceImage.getHeight(), size.getHeight());
    }
}
