#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ScaledImageCache.h"

#include <functional>

// Numeric gain-reduction readout: a new peak shows at once and is held for
// 700 ms after the last new peak, then the number glides to the reading.
class GRDisplay : public juce::Component,
                  public juce::MultiTimer
{
public:
    using Getter = std::function<float()>;

    enum TimerIds
    {
        pollTimer = 0,
        holdTimer = 10
    };

    explicit GRDisplay (Getter gainReductionDb);
    ~GRDisplay() override;

    void paint (juce::Graphics&) override;
    void resized() override { scaledFace.clear(); }
    void timerCallback (int timerId) override;

    Getter gainReduction;
    juce::int32 sampleRate = 44100;
    juce::Image background;
    juce::LinearSmoothedValue<float> smoothed;
    float reading = 0.0f;
    juce::int32 holdReleased = 1;

private:
    static juce::String textOf (float value) { return juce::String (value, 1); }
    // The number as last painted: the smoothed value moves on every tick,
    // but the readout only changes with its one decimal.
    juce::String paintedText;
    ScaledImageCache scaledFace { 1u << 20 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GRDisplay)
};
