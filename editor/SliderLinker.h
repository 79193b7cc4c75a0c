#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ParameterGesture.h"

// Keeps two sliders at a fixed difference while linking is on. Only the
// user's own gestures on a slider are coupled: values that arrive from the
// parameters (a state load, host automation) are left as they are, so a
// loaded state keeps both of its stored values. The owner retakes the
// difference after a state load with retakeDifference. While linked, the
// partner's parameter is held in a gesture for as long as the user's gesture
// on the other slider lasts, and each of its moves reaches the host within it.
// Holds plain pointers: destroy it before the sliders.
class SliderLinker : public juce::Component,
                     public juce::Slider::Listener
{
public:
    SliderLinker (juce::Slider& first, juce::Slider& second);
    ~SliderLinker() override;

    void setLinked (bool shouldBeLinked);
    void retakeDifference();

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider* sliderA;
    juce::Slider* sliderB;
    bool linked = false;
    float valueA = 0.0f, valueB = 0.0f;
    float difference = 0.0f;

private:
    // The slider the user is moving: between its drag start and end, which
    // the slider also sends around wheel moves, double-click resets and typed
    // values.
    juce::Slider* gestureSlider = nullptr;
    ParameterGesture partnerGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLinker)
};
