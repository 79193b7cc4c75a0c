#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Invisible frame of four click-catching buttons around a rectangular hole:
// laid over a control, only the hole lets the mouse reach the control.
class ComponentMask : public juce::Component
{
public:
    ComponentMask();
    ~ComponentMask() override;

    // The hole in the mask's own coordinates; values are truncated.
    void setHole (float x, float y, float w, float h);

    void paint (juce::Graphics&) override {}
    void resized() override {}

    juce::TextButton top, bottom, left, right;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentMask)
};
