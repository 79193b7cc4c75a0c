/*
 * Routes edits that the editor makes for the user through a change gesture. This happens either
 * through a slider's own drag notification or by opening a gesture directly on the parameter that
 * the slider's name identifies.
 */
#include "editor/ParameterGesture.h"

#include <utility>

void setValueAsGesture (juce::Slider& slider, double newValue)
{
    if (slider.getValue() == newValue)
        return;

    // A thumb index of 0 or more means a drag is in progress and its gesture is already open.
    if (slider.getThumbBeingDragged() >= 0)
    {
        slider.setValue (newValue, juce::sendNotificationSync);
        return;
    }

    const juce::Slider::ScopedDragNotification edit (slider);
    slider.setValue (newValue, juce::sendNotificationSync);
}

namespace
{
juce::AudioProcessorParameter* parameterOf (juce::Slider& slider)
{
    auto* editor = slider.findParentComponentOfClass<juce::AudioProcessorEditor>();

    if (editor == nullptr || slider.getName().isEmpty())
        return nullptr;

    for (auto* parameter : editor->processor.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (withId->paramID == slider.getName())
                return parameter;

    return nullptr;
}
} // namespace

void ParameterGesture::begin (juce::Slider& slider)
{
    // Ending first keeps at most one gesture open per object.
    end();
    parameter = parameterOf (slider);

    if (parameter != nullptr)
        parameter->beginChangeGesture();
}

void ParameterGesture::end()
{
    if (auto* p = std::exchange (parameter, nullptr))
        p->endChangeGesture();
}
