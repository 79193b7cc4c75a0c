#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ParameterGesture.h"

// Lets the user trim one slider while dragging another: during a drag begun
// with Shift (and without Ctrl) the partner moves by the opposite of the
// driver's change, in steps every 100 ms. One-way couplers only let the first
// slider drive. The partner's parameter is held in a gesture from that mouse
// down to the mouse up, as the driver's is by its own drag. Holds plain
// pointers: destroy it before the sliders.
class CrossMovement : public juce::Component,
                      public juce::MultiTimer,
                      public juce::Slider::Listener
{
public:
    enum TimerIds
    {
        followTimer = 4
    };

    CrossMovement (juce::Slider& first, juce::Slider& second, bool secondMayDrive);
    ~CrossMovement() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback (int timerId) override;
    void sliderValueChanged (juce::Slider*) override {}

    bool active = false;
    double lastFrom = 0.0, lastTo = 0.0;
    juce::String driverName { "empty" };
    juce::Slider* sliderA;
    juce::Slider* sliderB;
    bool bothWays;

private:
    bool step (juce::Slider& from, juce::Slider& to);

    ParameterGesture partnerGesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrossMovement)
};
