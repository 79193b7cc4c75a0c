#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

inline void drawFullWidth (juce::Graphics& g, const juce::Image& frame, juce::Rectangle<float> area)
{
    if (frame.isValid())
        g.drawImage (frame, area, juce::RectanglePlacement::stretchToFit);
}
} // namespace widgetframes
