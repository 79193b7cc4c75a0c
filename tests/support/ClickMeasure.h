#pragma once

// How loud a switch clicks: the output's content above 8 kHz (an
// eighth-order Butterworth high-pass, far below anything a test tone at
// 1 kHz leaves there) peaks around the switch no higher than it does in the
// steady sound on either side of it.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace clicks
{
// The samples above 8 kHz.
inline std::vector<double> aboveEightKilohertz (const std::vector<double>& x, double rate)
{
    constexpr double q[] = { 0.50979558, 0.60134489, 0.89997622, 2.56291545 };
    const auto w = juce::MathConstants<double>::twoPi * 8000.0 / rate;
    std::vector<double> y = x;

    for (const auto qs : q)
    {
        // RBJ high-pass biquad.
        const auto alpha = std::sin (w) / (2.0 * qs);
        const auto c = std::cos (w);
        const auto a0 = 1.0 + alpha;
        const double b0 = (1.0 + c) / 2.0 / a0, b1 = -(1.0 + c) / a0, b2 = (1.0 + c) / 2.0 / a0;
        const double a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        for (auto& v : y)
        {
            const auto out = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = v; y2 = y1; y1 = out;
            v = out;
        }
    }

    return y;
}

inline double peakDb (const std::vector<double>& x, int from, int to)
{
    double peak = 1.0e-12;

    for (int i = std::max (0, from); i < std::min ((int) x.size(), to); ++i)
        peak = std::max (peak, std::abs (x[(size_t) i]));

    return 20.0 * std::log10 (peak);
}

struct Measure
{
    double aroundSwitchDb = 0.0; // from 5 ms before the (first) switch to 80 ms after the (last) one
    double steadyDb = 0.0;       // the louder of the two steady stretches of 300 ms, before and after
    double peakMs = 0.0;         // where the switch peaks, from the (first) switch
};

// `x` is one channel of the output, switched at sample `first` and last at
// sample `last`; it must hold 400 ms before the first switch and 450 ms
// after the last. The steady stretches span several host blocks, so that
// whatever the sound does at block edges is part of the steady level.
inline Measure measure (const std::vector<double>& x, int first, int last, double rate)
{
    const auto high = aboveEightKilohertz (x, rate);
    const auto ms = [rate] (double t) { return (int) std::lround (t * rate / 1000.0); };

    Measure m;
    m.aroundSwitchDb = peakDb (high, first - ms (5.0), last + ms (80.0));

    for (int i = std::max (0, first - ms (5.0)); i < std::min ((int) high.size(), last + ms (80.0)); ++i)
        if (20.0 * std::log10 (std::abs (high[(size_t) i]) + 1.0e-12) >= m.aroundSwitchDb - 1.0e-9)
        {
            m.peakMs = (i - first) * 1000.0 / rate;
            break;
        }

    m.steadyDb = std::max (peakDb (high, first - ms (400.0), first - ms (100.0)),
                           peakDb (high, last + ms (150.0), last + ms (450.0)));
    return m;
}

// One switch at sample `at`.
inline Measure measure (const std::vector<double>& x, int at, double rate)
{
    return measure (x, at, at, rate);
}

// A test signal with what a recording has above 8 kHz: a 1 kHz sine at
// -10 dBFS over a white noise floor at -80 dBFS (peak), the same on every
// channel, continuing from block to block. Without the floor (noise 0) the
// steady sound above 8 kHz is the plug-in's own, which shows ticks far
// below the floor.
struct ToneOverNoise
{
    double rate;
    long long position = 0;
    juce::Random random { 3 };
    float tone = 0.316f, noise = 1.0e-4f;

    void fill (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++position)
        {
            const auto phase = (double) (position % (long long) rate) * 1000.0 / rate;
            const auto x = tone * (float) std::sin (juce::MathConstants<double>::twoPi * phase)
                           + noise * (2.0f * random.nextFloat() - 1.0f);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, x);
        }
    }
};

// A click is heard when the switch peaks more than this above the steady sound.
inline constexpr double allowanceDb = 6.0;
} // namespace clicks
