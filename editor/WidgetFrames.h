#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ScaledImageCache.h"

// Drawing shared by the needle meters, the gain-reduction lamp and the
// readout: a picture is drawn at the widget's full width with its own aspect
// ratio, centred vertically.
namespace widgetframes
{
inline juce::Rectangle<float> fullWidthArea (const juce::Component& widget, const juce::Image& frame)
{
    if (! frame.isValid())
        return {};

    const auto w = (float) widget.getWidth();
    const auto h = w * (float) frame.getHeight() / (float) frame.getWidth();
    return { 0.0f, ((float) widget.getHeight() - h) / 2.0f, w, h };
}

// The frame comes from the widget's cache, resampled once for its size.
inline void drawFullWidth (juce::Graphics& g, ScaledImageCache& cache, const juce::Image& frame, juce::Rectangle<float> area)
{
    cache.draw (g, frame, area);
}
} // namespace widgetframes
