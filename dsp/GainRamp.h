#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

// A gain whose changes are spread linearly over the next block. The target is
// the hand-over: written from any thread, read once by each apply(). The ramp
// itself (`last`, and apply()) belongs to the audio thread; jumpTo() is for
// preparation, when no block runs.
struct GainRamp
{
    GainRamp (float scaleIn = 1.0f, double targetIn = 1.0, double lastIn = 1.0)
        : scale (scaleIn), target (targetIn), last (lastIn) {}

    void setTarget (float gain) noexcept { target.store ((double) gain); }

    void jumpTo (float gain) noexcept
    {
        last.store ((double) gain);
        target.store ((double) gain);
    }

    // Ramps from the previous block's end to the target over the whole buffer;
    // channel -1 means every channel.
    void apply (juce::AudioBuffer<double>& buffer, int channel = -1) noexcept
    {
        const auto t = target.load();
        const auto l = last.load();
        const auto startGain = (double) ((float) l * scale);
        const auto endGain = (double) ((float) t * scale);

        if (channel < 0)
            buffer.applyGainRamp (0, buffer.getNumSamples(), startGain, endGain);
        else if (channel < buffer.getNumChannels())
            buffer.applyGainRamp (channel, 0, buffer.getNumSamples(), startGain, endGain);

        last.store (t);
    }

    float scale;
    std::atomic<double> target;
    std::atomic<double> last;
};
