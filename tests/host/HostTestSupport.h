#pragma once

// Loading the built VST3 bundle in the host-level tests, as a DAW does.

#include "HostSession.h"

#include <gtest/gtest.h>

#include <vector>

namespace hosttest
{
// The bundle the build made (ctest passes its path), else the tool's default.
inline juce::File bundlePath()
{
    const auto fromEnv = juce::SystemStats::getEnvironmentVariable ("Q718_VST3_BUNDLE", {});
    return fromEnv.isNotEmpty() ? juce::File (fromEnv) : host::defaultBundle();
}

inline std::unique_ptr<juce::AudioPluginInstance> loadInstance (double rate = 48000.0, int block = 512)
{
    auto loaded = host::load (bundlePath(), rate, block);
    EXPECT_NE (loaded.instance, nullptr) << loaded.error;
    EXPECT_TRUE (loaded.error.isEmpty()) << loaded.error;
    return std::move (loaded.instance);
}

inline juce::AudioProcessorParameter* byName (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (128) == name)
            return p;
    return nullptr;
}

// Renders `input` through the plug-in in blocks of `blockSize`, each block
// processed in place and put back where it came from.
inline juce::AudioBuffer<float> renderInBlocks (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                                int blockSize)
{
    juce::AudioBuffer<float> output (input);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const auto n = juce::jmin (blockSize, output.getNumSamples() - start);
        block.setSize (2, n, false, false, true);

        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, output, ch, start, n);

        plugin.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }

    return output;
}
// The RMS level in dB of both channels over each whole window from sample
// `from` on.
inline std::vector<double> windowLevels (const juce::AudioBuffer<float>& audio, int windowLength, int from = 0)
{
    std::vector<double> levels;

    for (int start = from; start + windowLength <= audio.getNumSamples(); start += windowLength)
    {
        double sum = 0.0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < windowLength; ++i)
                sum += juce::square ((double) audio.getSample (ch, start + i));

        levels.push_back (10.0 * std::log10 (sum / (2.0 * windowLength) + 1.0e-30));
    }

    return levels;
}
} // namespace hosttest
