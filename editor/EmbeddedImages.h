#pragma once

// Access to the pictures compiled into the plug-in (resources/Resources.cmake).
// Every picture is decoded through the framework's image cache, keyed by the
// address of its bytes, so all users of one picture share one decoded copy.

#include <juce_graphics/juce_graphics.h>

#include "BinaryData.h"

namespace EmbeddedImages
{
// The picture of the given bytes, decoded once and shared.
inline juce::Image get (const char* data, int size)
{
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

// The picture of a resource name such as "KNB_COMP_png"; null when there is none.
inline juce::Image getNamed (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    return get (data, size);
}

// The equal vertical cells of a strip, cell 0 at the top, as sub-images that
// share the strip's pixels. A null strip gives null cells.
inline juce::Array<juce::Image> cutCells (const juce::Image& strip, int cells)
{
    juce::Array<juce::Image> result;
    if (cells <= 0)
        return result;
    const auto cellHeight = strip.getHeight() / cells;
    for (int i = 0; i < cells; ++i)
        result.add (strip.isNull() ? juce::Image() : strip.getClippedImage ({ 0, i * cellHeight, strip.getWidth(), cellHeight }));
    return result;
}
} // namespace EmbeddedImages

// The decoded picture of a resource, e.g. Q718_IMAGE (KNB_COMP_png).
#define Q718_IMAGE(resource) EmbeddedImages::get (BinaryData::resource, BinaryData::resource##Size)
