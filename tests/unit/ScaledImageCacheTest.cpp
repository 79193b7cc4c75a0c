// Pictures resampled once and then copied must give the pixels that
// stretching them on every paint gave: over a busy background, at whole and
// fractional positions, shrunk and enlarged, at part opacity; a context that
// scales gets the direct drawing; the cache keeps to its byte budget.

#include "editor/EmbeddedImages.h"
#include "editor/ScaledImageCache.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
juce::Image busyBackground (int w, int h)
{
    juce::Image image (juce::Image::RGB, w, h, true);
    juce::Random random (7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256),
                                                  (juce::uint8) random.nextInt (256)));
    return image;
}

struct Difference
{
    int largest = 0;
    double mean = 0.0;
};

Difference compare (const juce::Image& a, const juce::Image& b)
{
    Difference d;
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto ca = a.getPixelAt (x, y), cb = b.getPixelAt (x, y);
            for (const auto delta : { (int) ca.getRed() - (int) cb.getRed(), (int) ca.getGreen() - (int) cb.getGreen(),
                                      (int) ca.getBlue() - (int) cb.getBlue() })
            {
                d.largest = std::max (d.largest, std::abs (delta));
                sum += std::abs (delta);
            }
        }
    d.mean = sum / (3.0 * a.getWidth() * a.getHeight());
    return d;
}

// The picture drawn into the area over the background, directly or through
// the cache.
juce::Image drawn (const juce::Image& background, const juce::Image& picture, juce::Rectangle<float> area, float opacity,
                   ScaledImageCache* cache)
{
    auto canvas = background.createCopy();
    juce::Graphics g (canvas);
    g.setOpacity (opacity);
    if (cache != nullptr)
        cache->draw (g, picture, area);
    else
        g.drawImage (picture, area, juce::RectanglePlacement::stretchToFit);
    return canvas;
}
} // namespace

TEST (ScaledImageCache, CopiesGiveThePixelsOfStretchingThePictureDirectly)
{
    const auto knob = EmbeddedImages::cutCells (Q718_IMAGE (KNB_COMP_png), 141)[70];
    const auto overlay = Q718_IMAGE (_METER_overlay_NEW_png);
    const auto lamp = Q718_IMAGE (GR_LED_png);
    ASSERT_TRUE (knob.isValid() && overlay.isValid() && lamp.isValid());
    const auto background = busyBackground (400, 320);

    const struct
    {
        const char* what;
        const juce::Image& picture;
        juce::Rectangle<float> area;
        float opacity;
    } cases[] = {
        { "knob at its size, whole pixels", knob, { 10.0f, 20.0f, 174.0f, 164.0f }, 1.0f },
        { "knob shrunk, fractional place", knob, { 31.37f, 12.81f, 86.96f, 81.96f }, 1.0f },
        { "knob enlarged, fractional place", knob, { 5.5f, 7.25f, 233.1f, 219.7f }, 1.0f },
        { "knob at part opacity", knob, { 40.2f, 30.9f, 120.4f, 113.5f }, 0.45f },
        { "knob past the canvas' edge", knob, { 330.6f, 270.3f, 100.0f, 94.2f }, 1.0f },
        { "overlay shrunk to a window", overlay, { 0.0f, 0.0f, 400.0f, 298.0f }, 1.0f },
        { "lamp strip, tiny", lamp, { 100.49f, 100.51f, 21.3f, 42.6f }, 0.8f },
    };

    for (const auto& c : cases)
    {
        ScaledImageCache cache;
        const auto direct = drawn (background, c.picture, c.area, c.opacity, nullptr);
        const auto first = drawn (background, c.picture, c.area, c.opacity, &cache);
        const auto again = drawn (background, c.picture, c.area, c.opacity, &cache);

        const auto d = compare (direct, first);
        std::cout << "[ figure   ] " << c.what << ": largest difference " << d.largest << ", mean " << d.mean << std::endl;
        // The renderer rounds an edge pixel's coverage and the opacity in
        // one step when it stretches, in two when the copy is drawn.
        EXPECT_LE (d.largest, 2) << c.what;
        EXPECT_LT (d.mean, 0.01) << c.what;
        EXPECT_EQ (compare (first, again).largest, 0) << c.what;
        EXPECT_EQ (cache.size(), 1u) << c.what << ": the second paint resamples nothing";
    }
}

TEST (ScaledImageCache, AScalingContextGetsThePictureStretchedAtItsResolution)
{
    const auto knob = EmbeddedImages::cutCells (Q718_IMAGE (KNB_COMP_png), 141)[30];
    const auto background = busyBackground (300, 300);
    const juce::Rectangle<float> area { 10.3f, 12.6f, 87.0f, 82.0f };

    auto direct = background.createCopy(), cached = background.createCopy();
    ScaledImageCache cache;
    {
        juce::Graphics g (direct);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        g.drawImage (knob, area, juce::RectanglePlacement::stretchToFit);
    }
    {
        juce::Graphics g (cached);
        g.addTransform (juce::AffineTransform::scale (2.0f));
        cache.draw (g, knob, area);
    }
    EXPECT_EQ (compare (direct, cached).largest, 0);
    EXPECT_EQ (cache.size(), 0u);
}

TEST (ScaledImageCache, KeepsToItsBudgetAndLetsTheLeastRecentlyDrawnGo)
{
    const auto frames = EmbeddedImages::cutCells (Q718_IMAGE (KNB_COMP_png), 141);
    const auto background = busyBackground (200, 200);
    const juce::Rectangle<float> area { 3.5f, 4.25f, 100.0f, 94.25f };
    const auto copyBytes = (size_t) 101 * 95 * 4; // the copy covers the fractional offset too
    ScaledImageCache cache (10 * copyBytes);

    auto canvas = background.createCopy();
    juce::Graphics g (canvas);
    for (int i = 0; i < 141; ++i)
    {
        cache.draw (g, frames[i], area);
        EXPECT_LE (cache.sizeInBytes(), 10 * copyBytes) << i;
    }
    EXPECT_EQ (cache.size(), 10u);

    // The most recent frames stay: drawing them again adds nothing.
    for (int i = 131; i < 141; ++i)
        cache.draw (g, frames[i], area);
    EXPECT_EQ (cache.size(), 10u);

    // A frame drawn again after it went is made again, and looks the same.
    const auto direct = drawn (background, frames[0], area, 1.0f, nullptr);
    const auto remade = drawn (background, frames[0], area, 1.0f, &cache);
    EXPECT_LE (compare (direct, remade).largest, 2);

    cache.clear();
    EXPECT_EQ (cache.size(), 0u);
    EXPECT_EQ (cache.sizeInBytes(), 0u);
}
