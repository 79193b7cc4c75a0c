#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <tuple>

// Pictures resampled once for the size and sub-pixel position they are drawn
// at, then copied unscaled on every paint.
//
// The artwork is drawn at twice the design size and stretched to the window,
// so every picture of the face needs resampling; doing that on each paint
// kept the message thread busy while automation moved the controls. A copy
// resampled with the framework's own renderer and the same fractional
// offset, then drawn at the whole-pixel part of the position, gives the same
// pixels as stretching the picture there directly.
//
// A cache belongs to one drawing owner (a skin, a widget, the panel) and
// holds the pictures of that owner's current layout: the owner clears it when
// its size changes. It holds at most a given number of bytes and lets the
// least recently drawn copies go first, so that a long filmstrip at a large
// size, or a picture drawn at ever new positions (a fader cap), cannot grow
// it without bound. Message thread only.
class ScaledImageCache
{
public:
    explicit ScaledImageCache (size_t maxBytesToKeep = 16u << 20) : maxBytes (maxBytesToKeep) {}

    // Draws the picture into the area as juce::Graphics::drawImage with
    // juce::RectanglePlacement::stretchToFit does, with the context's
    // opacity. A context that scales (a high-density screen) gets the
    // picture stretched directly, at the screen's resolution.
    void draw (juce::Graphics&, const juce::Image& picture, juce::Rectangle<float> area);

    void clear()
    {
        entries.clear();
        bytes = 0;
    }

    size_t size() const noexcept { return entries.size(); }
    size_t sizeInBytes() const noexcept { return bytes; }

    // Positions are kept in 1/256 pixel, the renderer's own sub-pixel grid.
    static constexpr int subPixels = 256;

private:
    struct Entry
    {
        juce::Image source; // keeps the key's pixel data alive
        juce::Image scaled;
        size_t bytes = 0;
        juce::uint64 lastUse = 0;
    };

    // Pixel data of the source, then the area's fractional x and y offsets,
    // width and height, all in 1/256 pixel.
    using Key = std::tuple<const void*, int, int, int, int>;
    std::map<Key, Entry> entries;
    size_t maxBytes, bytes = 0;
    juce::uint64 uses = 0;

    void makeRoomFor (size_t newBytes);
};
