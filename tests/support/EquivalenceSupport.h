#pragma once

// Side-by-side runs of two forms of a processing object (a straightforward
// reference and the optimised one) on the same signals, rates and block
// sizes, with the worst per-sample difference between their outputs.

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/FastMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace equivalence
{
// The same double, bit for bit (a NaN equals the same NaN, 0 differs from -0).
inline bool sameBits (double a, double b) { return std::memcmp (&a, &b, sizeof a) == 0; }

enum class Signal { noise, sine, impulse, silence };

struct Case
{
    Signal signal;
    double rate;
    int blockSize;

    std::string describe() const
    {
        static const char* names[] = { "noise", "sine", "impulse", "silence" };
        return std::string (names[(int) signal]) + " at " + std::to_string ((int) rate) + " Hz in blocks of "
               + std::to_string (blockSize);
    }
};

// The copies of the vector kernels a side-by-side test runs: every level the
// machine offers (AVX-512, AVX2) and the baseline (SSE2) copy in any case, so
// the narrower copies are proven on machines that would never pick them.
struct VectorPath
{
    fastmath::VectorLevel level;

    std::string describe() const
    {
        if (level == fastmath::VectorLevel::avx512)
            return "AVX-512 kernels";
        return level == fastmath::VectorLevel::avx2 ? "AVX2 kernels" : "baseline kernels";
    }
};

inline std::vector<VectorPath> vectorPaths()
{
    std::vector<VectorPath> paths;

    for (auto level : { fastmath::VectorLevel::avx512, fastmath::VectorLevel::avx2, fastmath::VectorLevel::baseline })
        if (level <= fastmath::highestVectorLevel())
            paths.push_back ({ level });

    return paths;
}

// Runs the given copies while it lives, then the widest available again.
class ScopedVectorPath
{
public:
    explicit ScopedVectorPath (VectorPath path) { fastmath::useVectorLevel (path.level); }
    ~ScopedVectorPath() { fastmath::useVectorLevel (fastmath::highestVectorLevel()); }

    ScopedVectorPath (const ScopedVectorPath&) = delete;
    ScopedVectorPath& operator= (const ScopedVectorPath&) = delete;
};

// Every signal at 44.1, 48 and 96 kHz in blocks of 1, 17, 512 and 4096.
inline std::vector<Case> allCases()
{
    std::vector<Case> cases;

    for (auto signal : { Signal::noise, Signal::sine, Signal::impulse, Signal::silence })
        for (auto rate : { 44100.0, 48000.0, 96000.0 })
            for (auto blockSize : { 1, 17, 512, 4096 })
                cases.push_back ({ signal, rate, blockSize });

    return cases;
}

// Two channels that differ from each other: independent noise, sines of
// different frequency and phase, impulses at different positions.
inline juce::AudioBuffer<double> makeSignal (Signal signal, double rate, int numSamples, double amplitude = 0.7)
{
    juce::AudioBuffer<double> buffer (2, numSamples);
    buffer.clear();
    juce::Random random (42);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* x = buffer.getWritePointer (ch);

        switch (signal)
        {
            case Signal::noise:
                for (int i = 0; i < numSamples; ++i)
                    x[i] = amplitude * (2.0 * random.nextDouble() - 1.0);
                break;

            case Signal::sine:
                for (int i = 0; i < numSamples; ++i)
                    x[i] = amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * (997.0 + 500.0 * ch) * i / rate + ch);
                break;

            case Signal::impulse:
                x[std::min (numSamples - 1, 3 * ch)] = amplitude;
                break;

            case Signal::silence:
                break;
        }
    }

    return buffer;
}

// Runs `process (block)` over a copy of the input in consecutive blocks of
// `blockSize` samples (the last one shorter) and returns the result.
template <typename Process>
juce::AudioBuffer<double> runInBlocks (const juce::AudioBuffer<double>& input, int blockSize, Process&& process)
{
    juce::AudioBuffer<double> output (input);
    const auto total = input.getNumSamples();

    for (int start = 0; start < total; start += blockSize)
    {
        const auto n = std::min (blockSize, total - start);
        juce::AudioBuffer<double> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, n);
        process (block);
    }

    return output;
}

// Worst |b - a| / |a| over every sample (a difference where a is 0 counts as
// infinitely large), and whether every sample is bit for bit the same.
struct Difference
{
    double worstRelative = 0.0;
    bool identical = true;
};

inline Difference compare (const juce::AudioBuffer<double>& a, const juce::AudioBuffer<double>& b)
{
    Difference d;

    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return { HUGE_VAL, false };

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
    {
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const auto x = a.getSample (ch, i), y = b.getSample (ch, i);

            if (std::memcmp (&x, &y, sizeof (x)) != 0)
                d.identical = false;

            if (x != y)
                d.worstRelative = std::max (d.worstRelative, x != 0.0 ? std::abs (y - x) / std::abs (x) : HUGE_VAL);
        }
    }

    return d;
}
} // namespace equivalence
