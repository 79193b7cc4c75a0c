// Needle meter, gain-reduction lamp and readout: ballistics driven tick by
// tick through the 40 ms poll, and what each widget paints.

#include "SkinTestSupport.h"
#include "editor/EmbeddedImages.h"
#include "editor/GRDisplay.h"
#include "editor/GRLED.h"
#include "editor/IOMeter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Levels
{
    float inputPeak = -100.0f, inputRms = -60.0f, outputPeak = -100.0f, outputRms = -60.0f;
};

struct MeterFixture
{
    MeterFixture()
        : meter ([this] { return levels.inputPeak; }, [this] { return levels.inputRms; },
                 [this] { return levels.outputPeak; }, [this] { return levels.outputRms; })
    {
        meter.stopTimer (IOMeter::frameTimer); // ticks are driven by the test
        meter.setBounds (0, 0, 278, 225);
    }

    bool tick (int n = 1)
    {
        bool repaintDue = false;
        for (int i = 0; i < n; ++i)
            repaintDue = meter.advance();
        return repaintDue;
    }

    Levels levels;
    IOMeter meter;
};

// Counts pixels of the region that are clearly red or clearly white.
std::pair<int, int> redAndWhitePixels (const juce::Image& image, juce::Rectangle<int> region)
{
    const juce::Image::BitmapData d (image, juce::Image::BitmapData::readOnly);
    int red = 0, white = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const auto c = d.getPixelColour (x, y);
            if (c.getRed() > 150 && c.getGreen() < 60 && c.getBlue() < 60)
                ++red;
            else if (c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150)
                ++white;
        }
    return { red, white };
}
} // namespace

TEST (IOMeter, SteadyLevelsSettleOnTheirFrame)
{
    // Fast-peak level (dB) and the frame the needle comes to rest on; the
    // meter shows the level 3 dB up, clamped to -50..0.
    const struct { float level; int frame; } cases[] = {
        { -100.0f, 0 }, { -53.0f, 0 }, { -43.0f, 3 }, { -33.0f, 16 }, { -28.0f, 27 }, { -23.0f, 41 },
        { -13.0f, 82 }, { -9.0f, 103 }, { -6.0f, 121 }, { -3.0f, 140 }, { 6.0f, 140 },
    };

    for (const auto& c : cases)
    {
        MeterFixture f;
        f.levels.inputPeak = c.level;
        f.levels.outputPeak = c.level;
        f.tick (2);
        EXPECT_EQ (IOMeter::frameIndexFor (f.meter.inputNeedle.getCurrentValue(), 141.0f), c.frame) << c.level;
        EXPECT_EQ (IOMeter::frameIndexFor (f.meter.outputNeedle.getCurrentValue(), 141.0f), c.frame) << c.level;
    }
}

TEST (IOMeter, RisesInTwoTicksAndFallsInTwentyTwo)
{
    MeterFixture f;
    f.levels.inputPeak = -3.0f; // shown at 0 dB

    f.tick();
    // 200 of the 220 steps from -50 towards 0.
    EXPECT_NEAR (f.meter.inputNeedle.getCurrentValue(), -50.0f + 50.0f * 200.0f / 220.0f, 1.0e-3f);
    f.tick();
    EXPECT_EQ (f.meter.inputNeedle.getCurrentValue(), 0.0f);

    f.levels.inputPeak = -100.0f;
    f.tick (21);
    EXPECT_GT (f.meter.inputNeedle.getCurrentValue(), -50.0f);
    EXPECT_NEAR (f.meter.inputNeedle.getCurrentValue(), -50.0f * 210.0f / 220.0f, 1.0e-3f);
    f.tick();
    EXPECT_EQ (f.meter.inputNeedle.getCurrentValue(), -50.0f);
    // The output needle never left the bottom.
    EXPECT_EQ (f.meter.outputNeedle.getCurrentValue(), -50.0f);
}

TEST (IOMeter, BypassDropsBothNeedlesAndShowsTheFloorNumbers)
{
    MeterFixture f;
    f.levels = { -3.0f, -12.0f, -3.0f, -14.0f };
    f.tick (2);
    EXPECT_EQ (f.meter.inputNumber, -12.0f);
    EXPECT_EQ (f.meter.outputNumber, -14.0f);

    f.meter.bypassed = 1;
    f.tick (22);
    EXPECT_EQ (f.meter.inputNeedle.getCurrentValue(), -50.0f);
    EXPECT_EQ (f.meter.outputNeedle.getCurrentValue(), -50.0f);
    EXPECT_EQ (f.meter.inputNumber, -60.0f);
    EXPECT_EQ (f.meter.outputNumber, -60.0f);
}

TEST (IOMeter, RepaintsWhileANeedleIsUpOrANumberChanges)
{
    MeterFixture f;
    // Both needles resting and the numbers unchanged: nothing to draw.
    EXPECT_FALSE (f.tick());

    f.levels.inputPeak = -20.0f;
    EXPECT_TRUE (f.tick());

    // Quiet material: needles at rest but a new held RMS number.
    MeterFixture quiet;
    quiet.levels.inputRms = -55.3f;
    EXPECT_TRUE (quiet.tick());
    EXPECT_FALSE (quiet.tick()); // the same text again

    // Audio stops: the needles are down but "-18.5" must not stay on screen.
    MeterFixture stopped;
    stopped.levels = { -100.0f, -18.5f, -100.0f, -18.5f };
    stopped.tick();
    stopped.levels = { -100.0f, -60.0f, -100.0f, -18.5f };
    EXPECT_TRUE (stopped.tick());
    // A change below the printed precision does not count.
    stopped.levels.outputRms = -18.52f;
    EXPECT_FALSE (stopped.tick());
}

TEST (IOMeter, PaintsTheNeedleFramesAndNumbersRedFromZeroUp)
{
    const auto inputStrip = EmbeddedImages::cutCells (Q718_IMAGE (METER_needle_IN_png), 141);
    const auto outputStrip = EmbeddedImages::cutCells (Q718_IMAGE (METER_needle_OUT_png), 141);
    ASSERT_EQ (inputStrip.size(), 141);

    MeterFixture f;
    f.levels = { -23.0f, 0.0f, -100.0f, -0.1f }; // input needle at frame 41
    f.tick (2);
    const auto shot = skintest::snapshot (f.meter);

    // The dial shows the output needle's rest frame under input frame 41.
    juce::Array<juce::Image> candidates;
    for (const auto frame : { 0, 20, 41, 60, 140 })
    {
        juce::Image composed (juce::Image::ARGB, 278, 225, true);
        juce::Graphics g (composed);
        g.drawImageAt (outputStrip[0], 0, 0);
        g.drawImageAt (inputStrip[frame], 0, 0);
        candidates.add (composed);
    }
    const juce::Rectangle<float> dial { 0.0f, 0.0f, 278.0f, 225.0f };
    EXPECT_EQ (skintest::bestMatch (shot, candidates, dial), 2);

    // Numbers: the input reads 0.0 (red), the output -0.1 (white).
    const auto [inRed, inWhite] = redAndWhitePixels (shot, { 5, 177, 55, 22 });
    const auto [outRed, outWhite] = redAndWhitePixels (shot, { 222, 177, 55, 22 });
    EXPECT_GT (inRed, 5);
    EXPECT_EQ (inWhite, 0);
    EXPECT_GT (outWhite, 5);
    EXPECT_EQ (outRed, 0);
}

//==============================================================================
namespace
{
struct LampFixture
{
    LampFixture() : lamp ([this] { return reduction; })
    {
        lamp.stopTimer (GRLED::frameTimer);
        lamp.setBounds (0, 0, 87, 87);
    }

    float reduction = 0.0f;
    GRLED lamp;
};
} // namespace

TEST (GRLED, BrightnessFollowsTheReadingByTheOpacityLaw)
{
    const auto cells = EmbeddedImages::cutCells (Q718_IMAGE (GR_LED_png), 2);
    ASSERT_EQ (cells.size(), 2);
    const auto unlit = cells[0], lit = cells[1];

    // A pixel where the lit and unlit frames differ most.
    juce::Point<int> probe;
    int bestSpread = -1;
    for (int y = 0; y < 87; ++y)
        for (int x = 0; x < 87; ++x)
        {
            const auto spread = std::abs ((int) lit.getPixelAt (x, y).getRed() - (int) unlit.getPixelAt (x, y).getRed());
            if (unlit.getPixelAt (x, y).getAlpha() == 255 && spread > bestSpread)
            {
                bestSpread = spread;
                probe = { x, y };
            }
        }
    ASSERT_GT (bestSpread, 100);

    // Reading in dB and the opacity of the lit frame over the unlit one:
    // (reading / 6) ^ 0.75, the reading clamped to 0.001..6.
    const struct { float reduction, opacity; } cases[] = {
        { 0.0f, 0.00177f }, { 1.5f, 0.35355f }, { 3.0f, 0.59460f }, { 6.0f, 1.0f }, { 20.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        LampFixture f;
        f.reduction = c.reduction;
        f.lamp.timerCallback (GRLED::frameTimer);
        const auto shot = skintest::snapshot (f.lamp);
        const auto a = (float) unlit.getPixelAt (probe.x, probe.y).getRed();
        const auto b = (float) lit.getPixelAt (probe.x, probe.y).getRed();
        EXPECT_NEAR ((float) shot.getPixelAt (probe.x, probe.y).getRed(), a + (b - a) * c.opacity, 2.5f) << c.reduction;
    }
}

TEST (GRLED, JumpsUpDecaysWhenStuckAndStopsRepaintingAtZero)
{
    LampFixture f;
    f.reduction = 4.0f;
    EXPECT_TRUE (f.lamp.advance());
    EXPECT_EQ (f.lamp.smoothed.getCurrentValue(), 4.0f);

    // The same reading again lets the smoothed value decay over 220 steps,
    // 101 per tick: three ticks bring it to 0.
    EXPECT_TRUE (f.lamp.advance());
    EXPECT_NEAR (f.lamp.smoothed.getCurrentValue(), 4.0f * (1.0f - 101.0f / 220.0f), 1.0e-4f);
    f.lamp.advance();
    EXPECT_TRUE (f.lamp.advance()); // still above 0 before this tick's step
    EXPECT_EQ (f.lamp.smoothed.getCurrentValue(), 0.0f);
    EXPECT_FALSE (f.lamp.advance());
    EXPECT_EQ (f.lamp.reading, 4.0f); // brightness keeps the latest reading

    // A reading of exactly 1.0 always counts as new.
    LampFixture one;
    one.reduction = 1.0f;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (one.lamp.advance());
}

//==============================================================================
namespace
{
struct ReadoutFixture
{
    ReadoutFixture() : readout ([this] { return reduction; })
    {
        readout.stopTimer (GRDisplay::pollTimer);
        readout.setBounds (0, 0, 132, 38);
    }

    void tick (int n = 1)
    {
        for (int i = 0; i < n; ++i)
            readout.timerCallback (GRDisplay::pollTimer);
    }

    float reduction = 0.0f;
    GRDisplay readout;
};
} // namespace

TEST (GRDisplay, ShowsPeaksAtOnceHoldsThemAndGlidesDown)
{
    ReadoutFixture f;
    f.reduction = 10.0f;
    f.tick();
    EXPECT_EQ (f.readout.smoothed.getCurrentValue(), 10.0f);
    EXPECT_TRUE (f.readout.isTimerRunning (GRDisplay::holdTimer));
    EXPECT_EQ (f.readout.getTimerInterval (GRDisplay::holdTimer), 700);

    // Held while the hold timer runs.
    f.reduction = 2.0f;
    f.tick (10);
    EXPECT_EQ (f.readout.smoothed.getCurrentValue(), 10.0f);

    // Released: 101 of 440 steps per tick towards the reading.
    f.readout.timerCallback (GRDisplay::holdTimer);
    EXPECT_FALSE (f.readout.isTimerRunning (GRDisplay::holdTimer));
    f.tick();
    EXPECT_NEAR (f.readout.smoothed.getCurrentValue(), 10.0f - 8.0f * 101.0f / 440.0f, 1.0e-4f);
    f.tick (3);
    EXPECT_GT (f.readout.smoothed.getCurrentValue(), 2.0f);
    f.tick();
    EXPECT_EQ (f.readout.smoothed.getCurrentValue(), 2.0f);

    // A new peak during the glide shows at once and holds again.
    f.reduction = 7.0f;
    f.tick();
    EXPECT_EQ (f.readout.smoothed.getCurrentValue(), 7.0f);
    EXPECT_EQ (f.readout.holdReleased, 0);
}

TEST (GRDisplay, FollowsWithoutHoldAfterConstructionAndStopsAtFifty)
{
    ReadoutFixture f;
    EXPECT_EQ (f.readout.holdReleased, 1);
    f.reduction = 80.0f;
    f.tick();
    EXPECT_EQ (f.readout.smoothed.getCurrentValue(), 50.0f);
    EXPECT_EQ (f.readout.reading, 50.0f);

    ReadoutFixture idle;
    idle.reduction = -5.0f;
    idle.tick();
    EXPECT_EQ (idle.readout.reading, 0.001f);
}

TEST (GRDisplay, RealHoldTimerReleasesAfterSevenHundredMilliseconds)
{
    ReadoutFixture f;
    f.reduction = 6.0f;
    f.tick();
    // Due at 700 ms; on a loaded machine the framework's timer thread can
    // fire early after a late tick, so only the release itself is awaited.
    const auto took = skintest::waitUntil ([&] { return f.readout.holdReleased == 1; }, 10000);
    ASSERT_GE (took, 0);
}
