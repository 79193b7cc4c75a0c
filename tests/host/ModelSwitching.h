#pragma once

// The ten emulation models as a host selects them through the four switch
// parameters, and the level of a 1 kHz sine through each, for the host-level
// tests.

#include "host/HostTestSupport.h"
#include "support/ModelSwitches.h"
#include "support/ResponseMeasurement.h"

#include <cmath>

namespace hosttest
{
inline const char* const switchNames[4] = { "Analog", "Summing", "TLA", "TLA Mode" };

// What the built plug-in gives the test sine (1 kHz, 0.1 peak, the same on
// both channels) at 48 kHz with every other parameter at its default, once
// each model has settled: the output level in dB (the input is at -23.01 dB)
// and the second harmonic in dB below the fundamental. Measured on ten runs;
// the random drift moves a level between runs. Rendered offline (the drift of
// the emulation modules then steps by the audio), ten runs of models 1 to 5,
// 9 and 10 spread by at most 0.008 dB; models 6 to 8 by up to 0.04 dB, as
// their filters draw drift on their own timers, and came out at most 0.026
// dB from the table. The tolerance leaves twice that.
struct ModelSound
{
    double levelDb, secondHarmonicDb;
};

inline constexpr ModelSound modelSounds[10] = {
    { -23.123, -75.53 }, { -23.401, -75.28 }, { -23.292, -75.27 }, { -23.156, -75.10 }, { -23.163, -62.71 },
    { -23.198, -75.41 }, { -23.151, -65.83 }, { -22.778, -65.82 }, { -22.652, -77.55 }, { -22.567, -77.83 },
};

inline constexpr double levelToleranceDb = 0.06, harmonicToleranceDb = 0.5;

inline void setModelSwitches (juce::AudioPluginInstance& plugin, int model)
{
    for (int i = 0; i < 4; ++i)
        if (auto* p = byName (plugin, switchNames[i]))
            p->setValueNotifyingHost (modelSwitches[model - 1][i]);
}

// A mono 1 kHz sine that continues from block to block.
struct TestSine
{
    double rate = 48000.0;
    float amplitude = 0.1f;
    long long position = 0;

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        {
            const auto phase = (double) (position % (long long) rate) * 1000.0 / rate;
            const auto x = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * phase);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, x);
        }
    }
};

struct StereoLevel
{
    double leftDb = 0.0, rightDb = 0.0;
    double harmonicsDb[2] {}; // second and third harmonic of the left channel, dB below the fundamental
    bool finite = true;
};

// Runs `settle` seconds of the sine, then measures the RMS level of each
// channel over `measure` seconds (whole periods at 48 kHz when blocks are).
inline StereoLevel runSine (juce::AudioPluginInstance& plugin, TestSine& sine, double settle, double measure,
                            int blockSize = 480)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto settleBlocks = (int) std::ceil (settle * sine.rate / blockSize);
    const auto measureBlocks = juce::jmax (1, (int) std::round (measure * sine.rate / blockSize));
    double sums[2] {};
    std::vector<double> left;
    left.reserve ((size_t) (measureBlocks * blockSize));
    StereoLevel level;

    for (int b = 0; b < settleBlocks + measureBlocks; ++b)
    {
        sine.fill (block);
        plugin.processBlock (block, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto y = (double) block.getSample (ch, i);
                level.finite = level.finite && std::isfinite (y);

                if (b >= settleBlocks)
                {
                    sums[ch] += y * y;
                    if (ch == 0)
                        left.push_back (y);
                }
            }
    }

    const auto count = (double) measureBlocks * blockSize;
    level.leftDb = 10.0 * std::log10 (sums[0] / count + 1.0e-30);
    level.rightDb = 10.0 * std::log10 (sums[1] / count + 1.0e-30);
    const auto fundamental = std::abs (response::dft (left, 1000.0, sine.rate));
    for (int h = 0; h < 2; ++h)
        level.harmonicsDb[h] = response::toDb (std::abs (response::dft (left, 1000.0 * (h + 2), sine.rate)) / fundamental + 1.0e-12);
    return level;
}
} // namespace hosttest
