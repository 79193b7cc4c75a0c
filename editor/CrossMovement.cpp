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

    if (! mods.isShiftDown() || mods.isCtrlDown())
        return;

    driverName = event.eventComponent != nullptr ? event.eventComponent->getName() : juce::String();
    active = true;
    startTimer (followTimer, 100);
    lastFrom = sliderA->getValue();
    lastTo = sliderB->getValue();
}

void CrossMovement::mouseUp (const juce::MouseEvent&)
{
    stopTimer (followTimer);
    driverName = "empty";
    active = false;
}

bool CrossMovement::step (juce::Slider& from, juce::Slider& to)
{
    if (! active || ! from.getName().equalsIgnoreCase (driverName) || from.getValue() == lastFrom)
        return false;

    to.setValue (lastFrom - from.getValue() + lastTo, juce::sendNotificationAsync);
    lastFrom = from.getValue();
    lastTo = to.getValue();
    return true;
}

void CrossMovement::timerCallback (int timerId)
{
    if (timerId != followTimer)
        return;

    if (! step (*sliderA, *sliderB) && bothWays)
        step (*sliderB, *sliderA);
}
