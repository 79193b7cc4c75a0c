/*
 * Builds a state-variable filter from a Setting, records its two-channel impulse response through
 * either of its processing entry points, and checks the response's magnitude against the analogue
 * prototype at a few frequencies. expectedResponse gives the target, makeFilter and impulse give
 * the measurement, and expectMatches joins them, so a test supplies only a Setting, a rate and a
 * Path.
 */
#pragma once

// The state-variable filter's analogue prototype and impulse responses, shared
// by the filter's own tests and those of the processor's output filters.

#include <gtest/gtest.h>

#include "dsp/StateVariableFilter.h"
#include "support/ResponseMeasurement.h"

#include <memory>
#include <vector>

namespace svftest
{
using response::Complex;

// 1 << 16 is 65536 samples per channel; expectMatches measures both channels at this length.
inline constexpr int impulseLength = 1 << 16;

struct Setting
{
    // mode picks the output expectedResponse models: 0 is low-pass, 1 high-pass and 4 band-pass, 2
    // and 3 add G to the low- or high-pass over q, and any other value gives the band-pass bell.
    int mode;
    double cutoff, q, scale, gainDb;
};

// The filter's outputs as functions of the analogue prototype frequency.
inline Complex expectedResponse (const Setting& s, double f, double rate)
{
    const auto p = response::prototypeS (f, s.cutoff, rate);
    const auto k = 1.0 / s.q;
    // With k = 1/q the denominator is p² + kp + 1; for example, q = 0.5 gives k = 2 and den = (p +
    // 1)², a double real pole.
    const auto den = p * p + k * p + 1.0;
    const auto lp = 1.0 / den, bp = p / den, hp = p * p / den;
    // G is gainDb as a linear factor: 0 dB gives 1 and about 6.02 dB gives 2.
    const auto G = std::pow (10.0, s.gainDb / 20.0);
    const auto D = s.scale;

    switch (s.mode)
    {
        case 0: return D * lp;
        case 1: return D * hp;
        case 2: return G + D * lp / s.q;
        case 3: return G + D * hp / s.q;
        case 4: return D * bp;
        // At the centre frequency p = j, den = kj and bp = 1/k = q, so a boost gives G + D and a
        // cut (D < 0) gives G + D/3.
        default: return D >= 0.0 ? G + D * bp / s.q : G + D * bp / (3.0 * s.q);
    }
}

inline std::unique_ptr<StateVariableFilter<double>> makeFilter (const Setting& s, double rate, int channels = 2)
{
    auto f = std::make_unique<StateVariableFilter<double>> ("test");
    f->prepare ({ rate, 512, (juce::uint32) channels });
    f->mode = s.mode;
    f->setCutoffFrequency (s.cutoff);
    f->setResonance (s.q);
    f->setDriftScale (s.scale);
    f->setGainDecibels (s.gainDb);
    return f;
}

enum class Path { channelByChannel, sampleMajor };

// Path picks the entry point: process on the whole buffer, or processBlock on an AudioBlock view
// of it. Both must match the prototype for expectMatches to pass.
inline std::vector<std::vector<double>> impulse (StateVariableFilter<double>& f, Path path, int channels = 2, int length = impulseLength)
{
    return response::impulseResponses (channels, length, 512, [&] (juce::AudioBuffer<double>& b)
    {
        if (path == Path::channelByChannel)
            f.process (b);
        else
            f.processBlock (juce::dsp::AudioBlock<double> (b));
    });
}

inline void expectMatches (const Setting& s, double rate, Path path)
{
    auto f = makeFilter (s, rate);
    const auto h = impulse (*f, path);

    // Checks 40 Hz, the cutoff and a factor of three either side of it, and a point near Nyquist.
    // A point at or above half the rate is skipped; for example, 3 × a 20 kHz cutoff at 48 kHz is
    // 60 kHz.
    for (double freq : { 40.0, 0.3 * s.cutoff, s.cutoff, 3.0 * s.cutoff, 0.45 * rate })
    {
        if (freq >= 0.5 * rate)
            continue;

        SCOPED_TRACE ("at " + juce::String (freq) + " Hz");
        const auto expected = std::abs (expectedResponse (s, freq, rate));

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto measured = std::abs (response::dft (h[(size_t) ch], freq, rate));

            // Near a null the decibel value is unstable, so below 1e-4 (-80 dB) only an absolute
            // bound applies. Otherwise the levels must agree within 0.01 dB.
            if (expected < 1.0e-4)
                EXPECT_LT (measured, 2.0e-4);
            else
                EXPECT_NEAR (response::toDb (measured), response::toDb (expected), 0.01);
        }
    }
}
} // namespace svftest
