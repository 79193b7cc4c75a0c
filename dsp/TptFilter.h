#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Topology-preserving state-variable filter (low-, band- or high-pass) with
// the arithmetic of the framework's StateVariableTPTFilter: the same
// coefficients from the same defaults and the same operations in the same
// order, so it gives the same samples. Its block loop runs two channels side
// by side: each channel's recursion waits on its own previous sample, and two
// independent recursions overlap those waits. After each block, states of at
// most 1e-8 in magnitude (single precision) or NaN are cleared, as the
// framework's filter does.
//
// Setters compute coefficients in place; only prepare() allocates.
class TptFilter
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    TptFilter() { update(); }

    void setType (Type newType) noexcept { type = newType; }
    Type getType() const noexcept { return type; }

    void setCutoffFrequency (double hz) noexcept
    {
        cutoff = hz;
        update();
    }

    double getCutoffFrequency() const noexcept { return cutoff; }

    void setResonance (double q) noexcept
    {
        resonance = q;
        update();
    }

    double getResonance() const noexcept { return resonance; }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        sampleRate = spec.sampleRate;
        s1.assign (spec.numChannels, 0.0);
        s2.assign (spec.numChannels, 0.0);
        update();
    }

    void reset() noexcept
    {
        std::fill (s1.begin(), s1.end(), 0.0);
        std::fill (s2.begin(), s2.end(), 0.0);
    }

    // The first numChannels channels of the buffer in place (no more than
    // the prepared count).
    void process (juce::AudioBuffer<double>& buffer, int numChannels) noexcept
    {
        numChannels = std::min (numChannels, (int) s1.size());
        const auto numSamples = buffer.getNumSamples();
        auto* const* channels = buffer.getArrayOfWritePointers();

        switch (type)
        {
            case Type::lowpass: run<Type::lowpass> (channels, numChannels, numSamples); break;
            case Type::bandpass: run<Type::bandpass> (channels, numChannels, numSamples); break;
            case Type::highpass: run<Type::highpass> (channels, numChannels, numSamples); break;
        }

        for (auto* states : { &s1, &s2 })
            for (auto& s : *states)
                if (! (s < -1.0e-8f || s > 1.0e-8f))
                    s = 0.0;
    }

private:
    struct Step
    {
        double g, h, r2;

        template <Type outputType>
        double tick (double x, double& s1, double& s2) const noexcept
        {
            const auto yHP = h * (x - s1 * (g + r2) - s2);
            const auto yBP = yHP * g + s1;
            s1 = yHP * g + yBP;
            const auto yLP = yBP * g + s2;
            s2 = yBP * g + yLP;

            if constexpr (outputType == Type::highpass)
                return yHP;
            else if constexpr (outputType == Type::bandpass)
                return yBP;
            else
                return yLP;
        }
    };

    template <Type outputType>
    void run (double* const* channels, int numChannels, int numSamples) noexcept
    {
        const Step step { g, h, r2 };
        int ch = 0;

        for (; ch + 1 < numChannels; ch += 2)
        {
            auto* left = channels[ch];
            auto* right = channels[ch + 1];
            auto l1 = s1[(size_t) ch], l2 = s2[(size_t) ch];
            auto r1 = s1[(size_t) ch + 1], r2s = s2[(size_t) ch + 1];

            for (int i = 0; i < numSamples; ++i)
            {
                left[i] = step.tick<outputType> (left[i], l1, l2);
                right[i] = step.tick<outputType> (right[i], r1, r2s);
            }

            s1[(size_t) ch] = l1; s2[(size_t) ch] = l2;
            s1[(size_t) ch + 1] = r1; s2[(size_t) ch + 1] = r2s;
        }

        for (; ch < numChannels; ++ch)
        {
            auto* x = channels[ch];
            auto a = s1[(size_t) ch], b = s2[(size_t) ch];

            for (int i = 0; i < numSamples; ++i)
                x[i] = step.tick<outputType> (x[i], a, b);

            s1[(size_t) ch] = a; s2[(size_t) ch] = b;
        }
    }

    void update() noexcept
    {
        g = std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
        r2 = 1.0 / resonance;
        h = 1.0 / (1.0 + r2 * g + g * g);
    }

    double g = 0.0, h = 0.0, r2 = 0.0;
    std::vector<double> s1 = std::vector<double> (2, 0.0), s2 = std::vector<double> (2, 0.0);
    double sampleRate = 44100.0;
    Type type = Type::lowpass;
    double cutoff = 1000.0;
    double resonance = 1.0 / std::sqrt (2.0);
};
