#pragma once

// Helpers for measuring filters with signals, shared by the tests and the
// equaliser calibration generator: an impulse goes through the
// object under test, and the response at a frequency is the discrete Fourier
// sum of what comes out. Analytic responses come from the analogue prototype
// mapped through the bilinear transform prewarped at the cutoff, which is what
// every filter here implements.

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace response
{
using Complex = std::complex<double>;

inline double toDb (double linear) { return 20.0 * std::log10 (linear); }

// Normalised prototype frequency s = j tan(pi f / fs) / tan(pi fc / fs).
inline Complex prototypeS (double f, double fc, double fs)
{
    return { 0.0, std::tan (juce::MathConstants<double>::pi * f / fs) / std::tan (juce::MathConstants<double>::pi * fc / fs) };
}

// Frequency response at f of a sampled impulse response.
inline Complex dft (const std::vector<double>& h, double f, double fs)
{
    Complex sum {};
    const auto w = 2.0 * juce::MathConstants<double>::pi * f / fs;

    // A rotating phasor, re-anchored every 1024 samples so rounding cannot
    // accumulate.
    for (size_t start = 0; start < h.size(); start += 1024)
    {
        auto phasor = std::polar (1.0, -w * (double) start);
        const auto step = std::polar (1.0, -w);
        const auto end = std::min (h.size(), start + 1024);

        for (size_t n = start; n < end; ++n)
        {
            sum += h[n] * phasor;
            phasor *= step;
        }
    }

    return sum;
}

// Runs an impulse of the given length through `process`, which receives a
// buffer of `channels` channels and `blockSize` samples at a time, and returns
// the response of each channel.
inline std::vector<std::vector<double>> impulseResponses (int channels, int length, int blockSize,
                                                          const std::function<void (juce::AudioBuffer<double>&)>& process)
{
    std::vector<std::vector<double>> out ((size_t) channels, std::vector<double> ((size_t) length));
    juce::AudioBuffer<double> buffer (channels, blockSize);

    for (int start = 0; start < length; start += blockSize)
    {
        const auto n = std::min (blockSize, length - start);
        buffer.setSize (channels, n, false, false, true);
        buffer.clear();

        if (start == 0)
            for (int ch = 0; ch < channels; ++ch)
                buffer.setSample (ch, 0, 1.0);

        process (buffer);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                out[(size_t) ch][(size_t) (start + i)] = buffer.getSample (ch, i);
    }

    return out;
}

// The impulse response of a one-channel process, run `blockSize` samples at
// a time until a block after the first stays below `silence` or `maxLength`
// samples have passed.
inline std::vector<double> impulseResponseUntilSilent (int maxLength, int blockSize, double silence,
                                                       const std::function<void (juce::AudioBuffer<double>&)>& process)
{
    std::vector<double> out;
    juce::AudioBuffer<double> buffer (1, blockSize);

    for (int start = 0; start < maxLength; start += blockSize)
    {
        buffer.clear();

        if (start == 0)
            buffer.setSample (0, 0, 1.0);

        process (buffer);
        double peak = 0.0;

        for (int i = 0; i < blockSize; ++i)
        {
            out.push_back (buffer.getSample (0, i));
            peak = std::max (peak, std::abs (buffer.getSample (0, i)));
        }

        if (start > 0 && peak < silence)
            break;
    }

    return out;
}

// Largest magnitude of a set of responses, to tell a finite, bounded output
// from a blown-up one.
inline double peakMagnitude (const std::vector<double>& signal)
{
    double peak = 0.0;

    for (auto v : signal)
    {
        if (! std::isfinite (v))
            return std::numeric_limits<double>::infinity();

        peak = std::max (peak, std::abs (v));
    }

    return peak;
}
} // namespace response
