/*
 * Couples two sliders by listening to mouse events on both sliders and their children. A Shift
 * mouse down records both values and starts a 100 ms timer. Each tick moves the partner against
 * the driver's change. The mouse up stops the timer and ends the partner's gesture.
 */
#include "editor/CrossMovement.h"

CrossMovement::CrossMovement (juce::Slider& first, juce::Slider& second, bool secondMayDrive)
    : sliderA (&first), sliderB (&second), bothWays (secondMayDrive)
{
    for (auto* s : { sliderA, sliderB })
    {
        s->addListener (this);
        s->addMouseListener (this, true);
    }

    addMouseListener (this, true);
}

CrossMovement::~CrossMovement()
{
    for (auto* s : { sliderA, sliderB })
    {
        s->removeListener (this);
        s->removeMouseListener (this);
    }
}

void CrossMovement::mouseDown (const juce::MouseEvent& event)
{
    const auto mods = juce::ModifierKeys::currentModifiers;

    // Without Shift, or with Ctrl added, the drag stays uncoupled and the timer never starts.
    if (! mods.isShiftDown() || mods.isCtrlDown())
        return;

    // The driver is found by comparing this name with the sliders' names, ignoring case; a name
    // that matches neither moves nothing.
    driverName = event.eventComponent != nullptr ? event.eventComponent->getName() : juce::String();
    active = true;
    startTimer (followTimer, 100);
    lastFrom = sliderA->getValue();
    lastTo = sliderB->getValue();

    // Only a slider that may drive moves a partner.
    if (driverName.equalsIgnoreCase (sliderA->getName()))
        partnerGesture.begin (*sliderB);
    else if (bothWays && driverName.equalsIgnoreCase (sliderB->getName()))
        partnerGesture.begin (*sliderA);
}

void CrossMovement::mouseUp (const juce::MouseEvent&)
{
    stopTimer (followTimer);
    partnerGesture.end();
    driverName = "empty";
    active = false;
}

bool CrossMovement::step (juce::Slider& from, juce::Slider& to)
{
    if (! active || ! from.getName().equalsIgnoreCase (driverName) || from.getValue() == lastFrom)
        return false;

    // At once, so that the change reaches the partner's parameter inside the
    // gesture opened at the mouse down.
    to.setValue (lastFrom - from.getValue() + lastTo, juce::sendNotificationSync);
    lastFrom = from.getValue();
    // Read back after setting, so the next step starts from the value the partner actually took.
    lastTo = to.getValue();
    return true;
}

void CrossMovement::timerCallback (int timerId)
{
    if (timerId != followTimer)
        return;

    // At most one direction acts per tick: the second slider drives only when the first did not
    // move.
    if (! step (*sliderA, *sliderB) && bothWays)
        step (*sliderB, *sliderA);
}
