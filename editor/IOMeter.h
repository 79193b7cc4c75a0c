#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PictureGeometry.h"
#include "editor/ScaledImageCache.h"

#include <functional>

// Needle meter of one channel: the input and output fast-peak levels as a
// white and a red needle on one dial, the two held RMS levels as numbers.
// Levels are pulled from getters every 40 ms and drawn from pre-cut frames.
class IOMeter : public juce::Component,
                public juce::MultiTimer
{
public:
    enum TimerIds
    {
        frameTimer = 0 // steps the needles and numbers every 40 ms
    };

    using Getter = std::function<float()>;

    IOMeter (Getter inputPeak, Getter inputRms, Getter outputPeak, Getter outputRms);
    ~IOMeter() override;

    void paint (juce::Graphics&) override;
    void resized() override { scaledFrames.clear(); }
    void timerCallback (int timerId) override;

    // One 40 ms step of the needles and numbers; true when the meter needs
    // drawing again.
    bool advance();

    // Frame of a strip of frameCount frames that a needle at the given dB shows.
    static int frameIndexFor (float needleDb, float frameCount) noexcept;

    // The text a level is printed with, and whether it is printed in red.
    static juce::String numberText (float level) { return juce::String (level, 1); }
    static bool isNumberRed (float level) noexcept { return level >= 0.0f; }

    Getter inputPeakLevel, inputRmsLevel, outputPeakLevel, outputRmsLevel;
    juce::int32 bypassed = 0;
    float inputTarget = -100.0f, outputTarget = -100.0f;
    juce::Array<juce::Image> inputFrames, outputFrames;
    juce::LinearSmoothedValue<float> inputNeedle, outputNeedle;
    juce::int32 sampleRate = 44100;
    float frameCount = (float) pictureGeometry::meterNeedleFrames;
    float inputNumber = -60.0f, outputNumber = -60.0f;

private:
    // What a paint shows: a tick that changes none of it repaints nothing.
    struct Face
    {
        int inputFrame = -1, outputFrame = -1;
        juce::String inputText, outputText;
        bool inputRed = false, outputRed = false;

        bool operator== (const Face& o) const
        {
            return inputFrame == o.inputFrame && outputFrame == o.outputFrame && inputText == o.inputText
                && outputText == o.outputText && inputRed == o.inputRed && outputRed == o.outputRed;
        }
    };
    Face currentFace() const;
    Face paintedFace;
    ScaledImageCache scaledFrames;

    void drawNeedle (juce::Graphics&, const juce::Array<juce::Image>&, float needleDb, juce::Rectangle<float> area);
    void drawNumber (juce::Graphics&, float level, float x) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOMeter)
};
