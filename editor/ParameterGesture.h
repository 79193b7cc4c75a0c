#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Edits that the editor makes on the user's behalf (a click zone, a step
// button, a switch's own click handling, a fader that follows a linked or
// coupled one) reach the host the way a drag does: the value goes out while a
// change gesture is open on its parameter, so that touch and latch automation
// record it. A slider's attachment only passes a change on when the slider
// notifies its listeners, so these edits notify synchronously: an asynchronous
// notification would arrive after the gesture has ended.

// Sets a slider's value as one complete edit: begin, change, end on its
// parameter, through the slider's own drag notification and attachment (as
// the framework does for a wheel move or a typed value). Inside a drag of the
// slider, whose gesture is already open, it only sets the value. A value the
// slider already has sends nothing.
void setValueAsGesture (juce::Slider&, double newValue);

// A gesture held open on the parameter that a slider stands for, while
// another slider's drag moves it: the parameter of the enclosing editor's
// processor whose identifier is the slider's name. Only the parameter hears
// of it, not the slider's listeners, so a follower never looks like a slider
// the user drags. A slider outside an editor, or whose name is no parameter,
// gets no gesture.
class ParameterGesture
{
public:
    ParameterGesture() = default;
    ~ParameterGesture() { end(); }

    // Ends a gesture still open, then opens one on the slider's parameter.
    void begin (juce::Slider&);
    void end();
    bool isOpen() const noexcept { return parameter != nullptr; }

private:
    juce::AudioProcessorParameter* parameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterGesture)
};
