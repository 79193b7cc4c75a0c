#pragma once

// Uniform noise of the given amplitude, the same for the same seed.

#include <juce_audio_basics/juce_audio_basics.h>

namespace testsignal
{
inline juce::AudioBuffer<double> noise (int channels, int numSamples, int seed, double amplitude)
{
    juce::Random random (seed);
    juce::AudioBuffer<double> buffer (channels, numSamples);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (2.0 * random.nextDouble() - 1.0));

    return buffer;
}
} // namespace testsignal
