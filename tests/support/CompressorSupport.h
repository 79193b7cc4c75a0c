#pragma once

// Set-up shared by the compressor's tests and those of the processor's
// compressor block.

#include <gtest/gtest.h>

#include "dsp/Compressor.h"

#include <cmath>
#include <vector>

namespace compressortest
{
inline constexpr double rate = 48000.0;
inline constexpr double twoPi = 6.283185307179586;

inline double dbOf (double gain) { return 20.0 * std::log10 (gain); }
inline double gainOf (double db) { return std::pow (10.0, db / 20.0); }

inline juce::dsp::ProcessSpec stereoSpec (double sampleRate = rate)
{
    return { sampleRate, 512, 2 };
}

// The main compressor as the processor sets it up on every prepare.
inline void setUpLikeProcessor (ChannelCompressor& comp, double sampleRate = rate)
{
    comp.prepare (stereoSpec (sampleRate));
    comp.autoAttack = true;
    comp.autoRelease = true;
    comp.timeFactor = 178.3f;
    comp.updateTimeConstants();
    comp.kneeDb = 1.8f;
    comp.update();
}

// Feeds a constant detector level long enough for the envelope to settle and
// returns the gain the last sample received, in dB.
inline double settledGainDb (ChannelCompressor& comp, double levelDb)
{
    const auto level = gainOf (levelDb);
    double out = 0.0;
    for (int i = 0; i < 20000; ++i)
        out = comp.processSample (0, level, 1.0);
    EXPECT_DOUBLE_EQ (out, (double) comp.lastGain); // the sample carries the gain
    return dbOf (comp.lastGain);
}

inline std::vector<double> sine (int numSamples, double amplitude, double frequency, double phase = 0.0)
{
    std::vector<double> x ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = amplitude * std::sin (twoPi * frequency * i / rate + phase);
    return x;
}
} // namespace compressortest
