#pragma once

#include "dsp/FastMath.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Lanes of the filters' block loops: one channel, or two side by side.
namespace tptlanes
{
struct One
{
    using V = double;
    static V broadcast (double v) noexcept { return v; }
    static V load (const double* p) noexcept { return *p; }
    static void store (double* p, V v) noexcept { *p = v; }
    static V get (double* const* channels, int i) noexcept { return channels[0][i]; }
    static void set (double* const* channels, int i, V v) noexcept { channels[0][i] = v; }
};

#if Q718_HAS_VECTOR_TYPES
struct Two
{
    using V = vectortypes::Double2;
    static V broadcast (double v) noexcept { return V { v, v }; }
    static V load (const double* p) noexcept { return V { p[0], p[1] }; }
    static void store (double* p, V v) noexcept { p[0] = v[0]; p[1] = v[1]; }
    static V get (double* const* channels, int i) noexcept { return V { channels[0][i], channels[1][i] }; }
    static void set (double* const* channels, int i, V v) noexcept { channels[0][i] = v[0]; channels[1][i] = v[1]; }
};
#endif
} // namespace tptlanes

// Topology-preserving state-variable filter (low-, band- or high-pass) with
// the arithmetic of the framework's StateVariableTPTFilter: the same
// coefficients from the same defaults and the same operations in the same
// order, so it gives the same samples. Its block loop runs two channels side
// by side: each channel's recursion waits on its own previous sample, and two
// independent recursions overlap those waits. After each block, states of at
// most 1e-8 in magnitude (single precision) or NaN are cleared, as the
// framework's filter does.
//
// It is a framework filter as far as its settings go (the base keeps the
// same type, cutoff and resonance, so code that reads them through a
// reference to the framework's filter keeps working), while the processing
// below replaces the base's per-sample calls and keeps its own state.
//
// Setters compute coefficients in place; only prepare() allocates.
class TptFilter : public juce::dsp::StateVariableTPTFilter<double>
{
    using Base = juce::dsp::StateVariableTPTFilter<double>;

public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    TptFilter() { update(); }

    void setType (Type newType) noexcept
    {
        type = newType;
        Base::setType (newType);
    }

    Type getType() const noexcept { return type; }

    void setCutoffFrequency (double hz) noexcept
    {
        cutoff = hz;
        Base::setCutoffFrequency (hz);
        update();
    }

    double getCutoffFrequency() const noexcept { return cutoff; }

    void setResonance (double q) noexcept
    {
        resonance = q;
        Base::setResonance (q);
        update();
    }

    double getResonance() const noexcept { return resonance; }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        Base::prepare (spec);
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

    // One sample of one channel, as the framework's per-sample call.
    double processSample (int channel, double x) noexcept
    {
        const Step step { g, h, r2 };

        switch (type)
        {
            case Type::highpass: return step.tick<Type::highpass> (x, s1[(size_t) channel], s2[(size_t) channel]);
            case Type::bandpass: return step.tick<Type::bandpass> (x, s1[(size_t) channel], s2[(size_t) channel]);
            case Type::lowpass:
            default: return step.tick<Type::lowpass> (x, s1[(size_t) channel], s2[(size_t) channel]);
        }
    }

    void snapToZero() noexcept { snapStates(); }

    // Multiplies the stored signal, as when the input's scale changes by
    // `ratio` between blocks.
    void scaleState (double ratio) noexcept
    {
        for (auto* states : { &s1, &s2 })
            for (auto& s : *states)
                s *= ratio;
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

        snapStates();
    }

    // One parallel path of a cascade: x := x + gain * filter (inputGain * x),
    // the gain moving by gainStep after every sample (a ramp in the
    // framework's applyGainRamp order; 0 holds it). A subtracted path takes
    // the negated gain and step, which rounds exactly like subtracting.
    struct ParallelPath
    {
        TptFilter* filter = nullptr;
        double inputGain = 1.0;
        double gain = 1.0;
        double gainStep = 0.0;
    };

    // Runs paths in series over the first numChannels channels in one pass
    // over the samples, channels in pairs side by side: each path sees the
    // signal that already holds the paths before it, sample by sample, so the
    // result equals running the paths one after the other on whole blocks
    // (copy, gain, filter, gain or ramp, add), while the recursions of all
    // paths overlap. Every channel starts each path at the same gain, as the
    // framework's per-channel ramp does. At most maxParallelPaths paths, each
    // with a filter of its own.
    static constexpr int maxParallelPaths = 4;

    static void processParallel (const ParallelPath* paths, int numPaths, double* const* channels, int numChannels,
                                 int numSamples) noexcept
    {
        numPaths = std::min (numPaths, maxParallelPaths);

        if (numPaths <= 0)
            return;

        for (int p = 0; p < numPaths; ++p)
            numChannels = std::min (numChannels, (int) paths[p].filter->s1.size());

        int ch = 0;

       #if Q718_HAS_VECTOR_TYPES
        for (; ch + 1 < numChannels; ch += 2)
            runParallel<tptlanes::Two> (paths, numPaths, channels + ch, ch, numSamples);
       #endif

        for (; ch < numChannels; ++ch)
            runParallel<tptlanes::One> (paths, numPaths, channels + ch, ch, numSamples);

        for (int p = 0; p < numPaths; ++p)
            paths[p].filter->snapStates();
    }

private:
    void snapStates() noexcept
    {
        for (auto* states : { &s1, &s2 })
            for (auto& s : *states)
                if (! (s < -1.0e-8f || s > 1.0e-8f))
                    s = 0.0;
    }

    // The state of one path held in locals for a whole run.
    template <typename V>
    struct PathState
    {
        V g, h, gr2, s1, s2, inputGain, gain, gainStep;
        Type type;
    };

    template <typename L>
    static void runParallel (const ParallelPath* paths, int numPaths, double* const* channels, int firstChannel,
                             int numSamples) noexcept
    {
        using V = typename L::V;
        PathState<V> state[maxParallelPaths];

        for (int p = 0; p < numPaths; ++p)
        {
            const auto& f = *paths[p].filter;
            auto& s = state[p];
            s.g = L::broadcast (f.g);
            s.h = L::broadcast (f.h);
            s.gr2 = L::broadcast (f.g + f.r2);
            s.s1 = L::load (f.s1.data() + firstChannel);
            s.s2 = L::load (f.s2.data() + firstChannel);
            s.inputGain = L::broadcast (paths[p].inputGain);
            s.gain = L::broadcast (paths[p].gain);
            s.gainStep = L::broadcast (paths[p].gainStep);
            s.type = f.type;
        }

        // One loop per path count keeps every state in registers.
        switch (numPaths)
        {
            case 1: runPaths<L, 1> (state, channels, numSamples); break;
            case 2: runPaths<L, 2> (state, channels, numSamples); break;
            case 3: runPaths<L, 3> (state, channels, numSamples); break;
            default: runPaths<L, 4> (state, channels, numSamples); break;
        }

        for (int p = 0; p < numPaths; ++p)
        {
            auto& f = *paths[p].filter;
            L::store (f.s1.data() + firstChannel, state[p].s1);
            L::store (f.s2.data() + firstChannel, state[p].s2);
        }
    }

    template <typename L, int numPaths>
    static void runPaths (PathState<typename L::V>* state, double* const* channels, int numSamples) noexcept
    {
        using V = typename L::V;
        PathState<V> s[(size_t) numPaths];

        for (int p = 0; p < numPaths; ++p)
            s[p] = state[p];

        for (int i = 0; i < numSamples; ++i)
        {
            auto x = L::get (channels, i);

            for (int p = 0; p < numPaths; ++p)
            {
                // The framework's step, term for term: (g + r2) is formed
                // once, as it is there for every sample.
                const auto in = x * s[p].inputGain;
                const auto yHP = s[p].h * (in - s[p].s1 * s[p].gr2 - s[p].s2);
                const auto yBP = yHP * s[p].g + s[p].s1;
                s[p].s1 = yHP * s[p].g + yBP;
                const auto yLP = yBP * s[p].g + s[p].s2;
                s[p].s2 = yBP * s[p].g + yLP;

                const auto y = s[p].type == Type::highpass ? yHP : s[p].type == Type::bandpass ? yBP : yLP;
                x = x + y * s[p].gain;
                s[p].gain = s[p].gain + s[p].gainStep;
            }

            L::set (channels, i, x);
        }

        for (int p = 0; p < numPaths; ++p)
            state[p] = s[p];
    }

    struct Step
    {
        double g, h, r2;

        template <Type outputType>
        double tick (double x, double& state1, double& state2) const noexcept
        {
            const auto yHP = h * (x - state1 * (g + r2) - state2);
            const auto yBP = yHP * g + state1;
            state1 = yHP * g + yBP;
            const auto yLP = yBP * g + state2;
            state2 = yBP * g + yLP;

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
