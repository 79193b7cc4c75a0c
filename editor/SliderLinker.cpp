/*
 * Couples two sliders so that a user's gesture on either keeps their difference. A drag start
 * records which slider the user moves and, while linked, opens a gesture on the partner. Each
 * value change of that slider sets the partner from the stored difference, and the matching drag
 * end closes the partner's gesture.
 */
#include "editor/SliderLinker.h"

SliderLinker::SliderLinker (juce::Slider& first, juce::Slider& second)
    : sliderA (&first), sliderB (&second)
{
    for (auto* s : { sliderA, sliderB })
    {
        s->addListener (this);
        s->addMouseListener (this, true);
    }
}

SliderLinker::~SliderLinker()
{
    for (auto* s : { sliderA, sliderB })
    {
        s->removeListener (this);
        s->removeMouseListener (this);
    }
}

void SliderLinker::setLinked (bool shouldBeLinked)
{
    linked = shouldBeLinked;
    // Turning linking on or off takes the current offset as the one to keep.
    retakeDifference();
}

void SliderLinker::retakeDifference()
{
    valueA = (float) sliderA->getValue();
    valueB = (float) sliderB->getValue();
    difference = valueA - valueB;
}

void SliderLinker::sliderDragStarted (juce::Slider* slider)
{
    // Any partner gesture left open by an unmatched start is closed first.
    partnerGesture.end();
    gestureSlider = slider;

    if (linked && slider != nullptr)
        partnerGesture.begin (slider == sliderA ? *sliderB : *sliderA);
}

void SliderLinker::sliderDragEnded (juce::Slider* slider)
{
    if (gestureSlider == slider)
    {
        gestureSlider = nullptr;
        partnerGesture.end();
    }
}

void SliderLinker::sliderValueChanged (juce::Slider* slider)
{
    if (! linked || slider == nullptr || slider != gestureSlider)
        return;

    const auto a = sliderA->getValue(), b = sliderB->getValue();

    // For example, with A 5, B 2 and difference 3, moving A to 6 sets B to 3.
    if (a - b == (double) difference)
        return;

    // The moved slider is matched by name, ignoring case.
    const auto& name = slider->getName();

    // The partner's change reaches its parameter at once, inside the partner's
    // gesture; its own notification comes back here and stops at the check
    // above (it is not the slider the user moves).
    if (name.equalsIgnoreCase (sliderA->getName()))
        sliderB->setValue (a - difference, juce::sendNotificationSync);
    else if (name.equalsIgnoreCase (sliderB->getName()))
        sliderA->setValue (b + difference, juce::sendNotificationSync);
}
