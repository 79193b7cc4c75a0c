#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

// The peak and the sum of squares of the first two channels over a host block
// that the block driver processes in chunks: each chunk adds its samples, and
// the meters read the levels of the whole block. Audio thread only.
struct BlockLevels
{
    void clear() noexcept
    {
        peak = { 0.0, 0.0 };
        sumOfSquares = { 0.0, 0.0 };
        samples = 0;
        channels = 0;
    }

    void add (const juce::AudioBuffer<double>& buffer) noexcept
    {
        const auto numSamples = buffer.getNumSamples();
        channels = juce::jmin (2, buffer.getNumChannels());

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* data = buffer.getReadPointer (ch);
            auto& channelPeak = peak[(size_t) ch];
            auto& squares = sumOfSquares[(size_t) ch];

            for (int i = 0; i < numSamples; ++i)
            {
                channelPeak = juce::jmax (channelPeak, std::abs (data[i]));
                squares += data[i] * data[i];
            }
        }

        samples += numSamples;
    }

    bool isEmpty() const noexcept { return samples == 0; }
    double peakOf (int channel) const noexcept { return peak[(size_t) channel]; }
    double rmsOf (int channel) const noexcept { return samples > 0 ? std::sqrt (sumOfSquares[(size_t) channel] / samples) : 0.0; }

    std::array<double, 2> peak { 0.0, 0.0 }, sumOfSquares { 0.0, 0.0 };
    int samples = 0;
    int channels = 0; // channels of the buffers measured, at most 2
};
