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
    gestureSlider = slider;
}

void SliderLinker::sliderDragEnded (juce::Slider* slider)
{
    if (gestureSlider == slider)
        gestureSlider = nullptr;
}

void SliderLinker::sliderValueChanged (juce::Slider* slider)
{
    if (! linked || slider == nullptr || slider != gestureSlider)
        return;

    const auto a = sliderA->getValue(), b = sliderB->getValue();

    if (a - b == (double) difference)
        return;

    const auto& name = slider->getName();

    if (name.equalsIgnoreCase (sliderA->getName()))
        sliderB->setValue (a - difference, juce::sendNotificationAsync);
    else if (name.equalsIgnoreCase (sliderB->getName()))
        sliderA->setValue (b + difference, juce::sendNotificationAsync);
}
