#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace art
{
// One embedded picture: its file name (the resource name is the file name
// with every "." turned into "_"), pixel size and number of equal vertical
// cells, and the painter of one cell. A painter draws into a cell-sized area
// at the origin; the generator moves the origin to each cell in turn.
struct Entry
{
    juce::String fileName;
    int width = 0, height = 0, cells = 1;
    std::function<void (juce::Graphics&, int cell, juce::Rectangle<float> area)> paint;
};

std::vector<Entry> controlPictures();
std::vector<Entry> panelPictures();

// Renders one entry into an image of its full size.
juce::Image render (const Entry& entry);

// Pictures shared by the controls and the panel.
void dogFaceTerrier (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float stroke);
void dogFaceFloppy (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, float stroke);
} // namespace art
