#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ScaledImageCache.h"

#include <functional>

// Lamp whose brightness follows the compressor's gain reduction: the lit frame
// is drawn over the unlit one with an opacity from the latest reading.
class GRLED : public juce::Component,
              public juce::MultiTimer
{
public:
    enum TimerIds
    {
        frameTimer = 0 // steps the lamp every 40 ms
    };

    using Getter = std::function<float()>;

    explicit GRLED (Getter gainReductionDb);
    ~GRLED() override;

    void paint (juce::Graphics&) override;
    void resized() override { scaledFrames.clear(); }
    void timerCallback (int timerId) override;

    // One 40 ms step; true when the lamp needs drawing again.
    bool advance();

    // Opacity of the lit frame for a clamped reading in dB.
    static float litOpacity (float reading) noexcept;

    Getter gainReduction;
    juce::int32 frameCount = 2, sampleRate = 44100;
    juce::Array<juce::Image> frames;
    juce::LinearSmoothedValue<float> smoothed;
    float reading = 0.0f, previousReading = -99.0f;

private:
    // The lit frame's opacity as last painted, in the renderer's 256 steps.
    static int opacityStep (float reading) noexcept { return juce::roundToInt (255.0f * litOpacity (reading)); }
    int paintedStep = -1;
    ScaledImageCache scaledFrames { 1u << 20 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GRLED)
};
