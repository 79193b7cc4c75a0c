#include "editor/ScaledImageCache.h"

#include <cmath>

void ScaledImageCache::draw (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<float> area)
{
    if (! picture.isValid() || area.isEmpty())
        return;

    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f)
    {
        g.drawImage (picture, area, juce::RectanglePlacement::stretchToFit);
        return;
    }

    if (! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;

    const auto toGrid = [] (float v) { return (int) std::lround ((double) v * subPixels); };
    const auto x = toGrid (area.getX()), y = toGrid (area.getY());
    const auto w = toGrid (area.getWidth()), h = toGrid (area.getHeight());

    // The whole-pixel part of the position is where the copy goes; the rest
    // is drawn into the copy, so that the renderer sees the same sub-pixel
    // placement as it would drawing the picture here.
    const auto floorDiv = [] (int v) { return v >= 0 ? v / subPixels : -((-v + subPixels - 1) / subPixels); };
    const auto originX = floorDiv (x), originY = floorDiv (y);
    const auto fracX = x - originX * subPixels, fracY = y - originY * subPixels;

    const Key key { picture.getPixelData(), fracX, fracY, w, h };
    auto found = entries.find (key);

    if (found == entries.end())
    {
        const auto toPixels = [] (int v) { return (float) v / (float) subPixels; };
        const juce::Rectangle<float> within { toPixels (fracX), toPixels (fracY), toPixels (w), toPixels (h) };
        const auto size = within.getSmallestIntegerContainer().withPosition (0, 0).getUnion ({ 0, 0, 1, 1 });

        juce::Image scaled (juce::Image::ARGB, size.getRight(), size.getBottom(), true);
        {
            juce::Graphics sg (scaled);
            sg.drawImage (picture, within, juce::RectanglePlacement::stretchToFit);
        }

        const auto scaledBytes = (size_t) scaled.getWidth() * (size_t) scaled.getHeight() * 4u;
        makeRoomFor (scaledBytes);
        found = entries.emplace (key, Entry { picture, scaled, scaledBytes, 0 }).first;
        bytes += scaledBytes;
    }

    found->second.lastUse = ++uses;
    g.drawImageAt (found->second.scaled, originX, originY);
}

void ScaledImageCache::makeRoomFor (size_t newBytes)
{
    // Only a miss gets here, and a miss resamples a picture: a scan of the
    // few hundred entries at most costs little beside that.
    while (! entries.empty() && bytes + newBytes > maxBytes)
    {
        auto oldest = entries.begin();
        for (auto i = entries.begin(); i != entries.end(); ++i)
            if (i->second.lastUse < oldest->second.lastUse)
                oldest = i;

        bytes -= oldest->second.bytes;
        entries.erase (oldest);
    }
}
