// Playback through the built VST3 bundle starts at the steady sound: after a
// preparation every model plays noise at the level it settles at, from the
// first sample, at every rate and block size a host is likely to use.

#include <gtest/gtest.h>

#include "host/ModelSwitching.h"

#include <chrono>
#include <cmath>
#include <iostream>

using namespace hosttest;

namespace
{
constexpr double windowSeconds = 0.01, startSeconds = 0.2, toleranceDb = 1.0;

// Independent uniform noise on both channels at -20 dB RMS.
juce::AudioBuffer<float> makeNoise (int numSamples)
{
    juce::Random random (20);
    juce::AudioBuffer<float> noise (2, numSamples);
    const auto amplitude = (float) (std::sqrt (3.0) * 0.1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return noise;
}

// Runs `audio` through the plug-in in host blocks of `blockSize` (the last
// one shorter), in place.
void render (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        const auto n = juce::jmin (blockSize, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, n);
        plugin.processBlock (block, midi);
    }
}


struct StartCase
{
    int model;
    double rate;
    int blockSize;
};

// The largest deviation, in dB, of a 10 ms window of the first 200 ms after
// a preparation from the same window of the same noise played once every
// ramp has long arrived (after enough silence for the slowest ramp: the
// multi-mode filters' parameter ramps move once per block).
// `plugin` has just been prepared for the case.
double worstStartDeviation (juce::AudioPluginInstance& plugin, const StartCase& c, int& worstWindow)
{
    const auto windowLength = (int) std::lround (windowSeconds * c.rate);
    const auto startLength = (int) std::lround (startSeconds * c.rate);
    const auto noise = makeNoise (startLength);

    juce::AudioBuffer<float> first;
    first.makeCopyOf (noise);
    render (plugin, first, c.blockSize);

    juce::AudioBuffer<float> silence (2, juce::jmax ((int) (0.5 * c.rate), 12 * c.blockSize));
    silence.clear();
    render (plugin, silence, c.blockSize);

    juce::AudioBuffer<float> steady;
    steady.makeCopyOf (noise);
    render (plugin, steady, c.blockSize);

    const auto a = windowLevels (first, windowLength);
    const auto b = windowLevels (steady, windowLength);
    double worst = 0.0;

    for (size_t w = 0; w < a.size(); ++w)
    {
        if (std::abs (a[w] - b[w]) > std::abs (worst))
        {
            worst = a[w] - b[w];
            worstWindow = (int) w;
        }
    }

    return worst;
}
} // namespace

TEST (HostStartup, EveryModelStartsAtItsSteadyLevelAfterAPreparation)
{
    // Each model's saved state, as a host keeps it with a project.
    juce::MemoryBlock states[10];
    {
        auto source = loadInstance (48000.0, 512);
        ASSERT_NE (source, nullptr);

        for (int model = 1; model <= 10; ++model)
        {
            // Host changes reach the plug-in with its next block.
            setModelSwitches (*source, model);
            juce::AudioBuffer<float> delivery (2, 64);
            delivery.clear();
            juce::MidiBuffer midi;
            source->processBlock (delivery, midi);
            source->getStateInformation (states[model - 1]);
        }
    }

    // A new instance, loaded (and so prepared) as a host does, takes a
    // model's state and is prepared again, as when a project opens: nothing
    // has played since the instance was made, so every ramp starts from the
    // objects' initial settings or from model 1's.
    const auto began = std::chrono::steady_clock::now();
    int cases = 0;

    for (auto rate : { 44100.0, 96000.0, 192000.0 })
    {
        for (auto blockSize : { 64, 512, 4096, 8192 })
        {
            juce::String row;

            for (int model = 1; model <= 10; ++model)
            {
                const StartCase c { model, rate, blockSize };
                auto plugin = loadInstance (rate, blockSize);
                ASSERT_NE (plugin, nullptr);
                const auto& state = states[model - 1];
                plugin->setStateInformation (state.getData(), (int) state.getSize());

                // Offline, so the emulation modules' drift steps by the audio
                // and both renders of the noise hear the same drift pace.
                plugin->setNonRealtime (true);
                plugin->releaseResources();
                plugin->prepareToPlay (rate, blockSize);

                int window = 0;
                const auto worst = worstStartDeviation (*plugin, c, window);
                ++cases;
                row << " " << juce::String (worst, 2);

                EXPECT_LE (std::abs (worst), toleranceDb)
                    << "model " << model << " at " << rate << " Hz in blocks of " << blockSize << ": the window at "
                    << window * 10 << " ms is " << worst << " dB from the steady level";
            }

            std::cout << "[ figure   ] " << rate << " Hz, blocks of " << blockSize
                      << ": worst window per model (dB):" << row << std::endl;
        }
    }

    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();
    std::cout << "[ figure   ] " << cases << " starts measured in " << juce::String (seconds, 2) << " s" << std::endl;
}
