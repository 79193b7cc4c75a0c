// Huge finite input samples through the built VST3 bundle: a broken upstream
// plug-in can hand over a few samples of +60 dBFS up to FLT_MAX. They must
// not hold any state of the plug-in: 100 ms after the spike the output is
// back to what a clean render of the same input gives, and nothing is ever
// non-finite.

#include <gtest/gtest.h>

#include "host/ModelSwitching.h"

#include <cfloat>
#include <iostream>

using namespace hosttest;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
constexpr double spikeAt = 0.05, sineFrom = 0.15, renderSeconds = 1.0;
constexpr double windowSeconds = 0.01, recoverySeconds = 0.1;

// The model, and whether the compressor works on the sine (its threshold
// well below the sine's level).
struct Variant
{
    int model;
    bool compressorOn;
};

void configure (juce::AudioPluginInstance& plugin, const Variant& v)
{
    setModelSwitches (plugin, v.model);

    if (v.compressorOn)
    {
        for (const auto& [name, text] : { std::pair { "Comp Actv", "ON" }, std::pair { "Threshold", "-20" } })
        {
            auto* p = byName (plugin, name);
            ASSERT_NE (p, nullptr) << name;
            p->setValueNotifyingHost (p->getValueForText (text));
        }
    }

    // The settings reach the plug-in with a block; a preparation then
    // selects the model at once.
    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);
    plugin.releaseResources();
    plugin.prepareToPlay (rate, blockSize);
}

// Silence, then a 1 kHz sine at -10 dBFS on both channels.
juce::AudioBuffer<float> cleanInput()
{
    juce::AudioBuffer<float> audio (2, (int) (rate * renderSeconds));
    audio.clear();
    const auto amplitude = (float) std::pow (10.0, -10.0 / 20.0);

    for (int i = (int) (rate * sineFrom); i < audio.getNumSamples(); ++i)
    {
        const auto x = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate);
        audio.setSample (0, i, x);
        audio.setSample (1, i, x);
    }

    return audio;
}

int nonFiniteSamples (const juce::AudioBuffer<float>& audio)
{
    int count = 0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            count += std::isfinite (audio.getSample (ch, i)) ? 0 : 1;
    return count;
}

double rmsDb (const juce::AudioBuffer<float>& audio, int channel, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
        sum += (double) audio.getSample (channel, i) * (double) audio.getSample (channel, i);
    return 10.0 * std::log10 (sum / length + 1.0e-30);
}
} // namespace

// Spikes of +60 dBFS, +120 dBFS, 1e30 and FLT_MAX (8 samples each, positive
// on the left and negative on the right, and one sample of 1e6) in silence
// 100 ms before a sine, under the default model, modules B's and C's heavier
// models and the Analog stage's, with the compressor off and on. From 100 ms
// after the spike on, every 10 ms window of the sine is within 0.5 dB of a
// clean render by an instance set up the same way.
TEST (HostSpike, HugeFiniteSamplesLeaveNothingBehind)
{
    struct Spike
    {
        float value;
        int length;
    };

    const Spike spikes[] = { { 1.0e3f, 8 }, { 1.0e6f, 8 }, { 1.0e30f, 8 }, { FLT_MAX, 8 }, { 1.0e6f, 1 } };
    const Variant variants[] = { { 2, false }, { 2, true }, { 5, false }, { 5, true }, { 8, false }, { 10, false } };

    const auto clean = cleanInput();
    const auto spikeStart = (int) (rate * spikeAt);
    const auto firstChecked = spikeStart + (int) (rate * recoverySeconds);
    const auto window = (int) (rate * windowSeconds);
    double worstDb = 0.0;

    for (const auto& v : variants)
    {
        auto reference = loadInstance (rate, blockSize);
        ASSERT_NE (reference, nullptr);
        configure (*reference, v);
        const auto expected = renderInBlocks (*reference, clean, blockSize);
        ASSERT_EQ (nonFiniteSamples (expected), 0);

        for (const auto& s : spikes)
        {
            SCOPED_TRACE ("model " + juce::String (v.model) + (v.compressorOn ? ", compressor on" : "")
                          + ", spike of " + juce::String (s.length) + " x " + juce::String (s.value));

            auto input = clean;
            for (int i = 0; i < s.length; ++i)
            {
                input.setSample (0, spikeStart + i, s.value);
                input.setSample (1, spikeStart + i, -s.value);
            }

            auto plugin = loadInstance (rate, blockSize);
            ASSERT_NE (plugin, nullptr);
            configure (*plugin, v);
            const auto output = renderInBlocks (*plugin, input, blockSize);

            EXPECT_EQ (nonFiniteSamples (output), 0);

            int windowsOff = 0;
            for (int ch = 0; ch < 2; ++ch)
            {
                for (int start = firstChecked; start + window <= output.getNumSamples(); start += window)
                {
                    const auto deviation = std::abs (rmsDb (output, ch, start, window) - rmsDb (expected, ch, start, window));
                    worstDb = juce::jmax (worstDb, deviation);
                    windowsOff += deviation > 0.5 ? 1 : 0;
                }
            }

            EXPECT_EQ (windowsOff, 0) << "largest deviation so far " << worstDb << " dB";
        }
    }

    std::cout << "[ figure   ] largest deviation from a clean render from 100 ms after a spike on: "
              << juce::String (worstDb, 3) << " dB" << std::endl;
}
