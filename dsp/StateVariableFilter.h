#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/FastMath.h"
#include "dsp/HalfBandOversampler.h"
#include "dsp/RandomVariation.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

// Topology-preserving state-variable filter behind the equaliser bands, the
// two Analog-stage filters and the output high-pass, low-pass and ultrasonic
// low-pass filters.
//
// Output modes (x input, D the drifting scale, G the dry gain, Q resonance):
//   0  D * lp                         3  G * x + D * hp / Q  (high shelf)
//   1  D * hp                         4  D * bp
//   2  G * x + D * lp / Q (low shelf) 5+ G * x + D * bp / Q for D >= 0,
//                                         G * x + D * bp / (3 Q) for D < 0 (bell)
//
// The scale D drifts: each draw (a setter, or the drift clock) picks
// (1 + randomVariation (driftAmount)) * driftScale. With `smoothDrift` the
// audio thread ramps towards a new draw over `rampLength` steps; without it
// the latest draw is used as it is. Draws reach the audio thread through
// atomics and are taken up at the start of each block.
//
// The drift clock counts audio, not the wall clock: the block driver reports
// each processed block (advanceDriftClock) and the filter draws once every
// `timerIntervalMs` of it, so an offline render drifts at the pace of
// playback and nothing here is a timer.
//
// Thread use: `mode`, `smoothDrift`, `driftAmount`, `timerIntervalMs` and the
// coefficient values may change from any thread while audio runs (each is
// read whole, at most once per block). prepare(), the state vectors, the
// drift ramp, the settings' glide and the drift clock belong to whoever
// drives the audio and must not overlap processing. A juce::Random must not
// be shared between threads, so the filter draws from two generators of its
// own: the drift clock's (the audio side) and the setters' (the thread that
// owns the settings: the audio thread once the owner hands settings over
// between blocks).
template <typename SampleType>
class StateVariableFilter
{
public:
    // The output modes of the table above, for the code that chooses one;
    // `mode` holds their numbers.
    enum OutputMode : int { lowPass = 0, highPass = 1, lowShelf = 2, highShelf = 3, bandPass = 4, bell = 5 };

    explicit StateVariableFilter (const juce::String& nameIn)
        : name (nameIn)
    {
        // The first coefficients use a Butterworth Q; every later computation
        // uses the stored 0.5 until a resonance is set.
        resonance = 1.0 / std::sqrt (2.0);
        updateCoefficients();
        resonance = 0.5;
    }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        if (spec.sampleRate > 0.0)
            sampleRate = spec.sampleRate;

        bandState.assign ((size_t) spec.numChannels, 0.0);
        lowState.assign ((size_t) spec.numChannels, 0.0);
        processedSincePrepare = false;
        updateCoefficients();

        // A preparation starts at the settings: nothing glides into the
        // first block.
        glideLength = (int) std::lround (juce::jmax (0.0, glideTimeMs) * 0.001 * sampleRate);
        glideRemaining = 0;
        seenSettings = settingsSequence.load (std::memory_order_acquire);
    }

    // Zeroes the integrator states.
    void reset() noexcept
    {
        std::fill (bandState.begin(), bandState.end(), 0.0);
        std::fill (lowState.begin(), lowState.end(), 0.0);
    }

    void setCutoffFrequency (double hz)
    {
        cutoff = hz;
        updateCoefficients();
        redrawDrift();
        settingsChanged();
    }

    void setResonance (double q)
    {
        resonance = q;
        updateCoefficients();
        redrawDrift();
        settingsChanged();
    }

    void setDriftScale (double scale)
    {
        driftScale.store (scale, std::memory_order_relaxed);
        redrawDrift();
        updateCoefficients();
        settingsChanged();
    }

    void setGainDecibels (double dB)
    {
        gain.store (dB > -100.0 ? std::pow (10.0, dB / 20.0) : 0.0, std::memory_order_relaxed);
        updateCoefficients();
        settingsChanged();
    }

    // Takes over another filter's settings, states and drift (the ramp and
    // the latest draws), so that both give the same samples from here on.
    // Between filters prepared for the same channel count nothing is
    // allocated. The drift clock and the generators stay this filter's own.
    void copyStateFrom (const StateVariableFilter& other) noexcept
    {
        constexpr auto relaxed = std::memory_order_relaxed;

        for (auto [to, from] : { std::pair { &coefG, &other.coefG }, std::pair { &coefH, &other.coefH },
                                 std::pair { &coefK, &other.coefK }, std::pair { &driftScale, &other.driftScale },
                                 std::pair { &gain, &other.gain }, std::pair { &driftAmount, &other.driftAmount },
                                 std::pair { &timerIntervalMs, &other.timerIntervalMs },
                                 std::pair { &driftValue, &other.driftValue },
                                 std::pair { &driftTarget, &other.driftTarget } })
            to->store (from->load (relaxed), relaxed);

        jassert (bandState.size() == other.bandState.size() && lowState.size() == other.lowState.size());
        std::copy_n (other.bandState.begin(), std::min (bandState.size(), other.bandState.size()), bandState.begin());
        std::copy_n (other.lowState.begin(), std::min (lowState.size(), other.lowState.size()), lowState.begin());

        sampleRate = other.sampleRate;
        mode.store (other.mode.load (relaxed), relaxed);
        cutoff = other.cutoff;
        resonance = other.resonance;
        driftCurrent = other.driftCurrent;
        rampRemaining = other.rampRemaining;
        rampIncrement = other.rampIncrement;
        rampLength = other.rampLength;
        smoothDrift.store (other.smoothDrift.load (relaxed), relaxed);
        drawSequence.store (other.drawSequence.load (relaxed), relaxed);
        seenSequence = other.seenSequence;
        rampGoal = other.rampGoal;
        processedSincePrepare = other.processedSincePrepare;
        glideTimeMs = other.glideTimeMs;
        glideLength = other.glideLength;
        glideRemaining = other.glideRemaining;
        glideFrom = other.glideFrom;
        glideOffsetD = other.glideOffsetD;
        lastUsed = other.lastUsed;
        settingsSequence.store (other.settingsSequence.load (relaxed), relaxed);
        seenSettings = other.seenSettings;
    }

    // A drift draw from the setters' generator, for owners that write
    // `driftAmount` or `timerIntervalMs` directly. Same thread as the setters.
    void redrawDrift() noexcept
    {
        drawDrift (settingsRandom);
    }

    // Fixes both generators so that a run of draws repeats. Only while neither
    // the drift clock nor a setter can draw.
    void setRandomSeed (juce::int64 seed) noexcept
    {
        clockRandom.setSeed (seed);
        settingsRandom.setSeed (seed ^ 0x5a5a5a5a5a5aLL);
    }

    // One sample of one channel.
    SampleType processSample (int channel, SampleType x) noexcept
    {
        takeUpDraw();
        takeUpSettings();

        if (! juce::isPositiveAndBelow (channel, (int) bandState.size()))
            return x;

        if (glideRemaining > 0)
        {
            SampleType* one[] = { &x };
            processGliding (one, 1, 1, false, channel);
            return x;
        }

        Kernel k (*this);
        auto& s1 = bandState[(size_t) channel];
        auto& s2 = lowState[(size_t) channel];
        const auto y = k.tick (*this, x, s1, s2);
        processedSincePrepare = true;
        rememberSettings (k);
        return (SampleType) y;
    }

    // Every channel in place, one channel after the other (the drift ramp
    // runs through the first channel's samples, then the second's); states of
    // at most 1e-8 (single precision) or NaN are cleared afterwards.
    void process (juce::AudioBuffer<SampleType>& buffer) noexcept
    {
        buffer.setNotClear();
        auto* self = this;

        if (buffer.getNumChannels() >= 2 && bandState.size() == 2)
        {
            processStereoCascade (&self, 1, buffer.getWritePointer (0), buffer.getWritePointer (1),
                                  buffer.getNumSamples(), RampOrder::channelByChannel);
            return;
        }

        takeUpDraw();
        takeUpSettings();

        const auto channels = juce::jmin (buffer.getNumChannels(), (int) bandState.size());
        const auto numSamples = buffer.getNumSamples();

        if (glideRemaining > 0)
        {
            processGliding (buffer.getArrayOfWritePointers(), channels, numSamples, false);
            return;
        }

        Kernel k (*this);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            auto s1 = bandState[(size_t) ch];
            auto s2 = lowState[(size_t) ch];

            for (int i = 0; i < numSamples; ++i)
                data[i] = (SampleType) k.tick (*this, data[i], s1, s2);

            bandState[(size_t) ch] = s1;
            lowState[(size_t) ch] = s2;
        }

        if (numSamples > 0 && channels > 0)
            processedSincePrepare = true;

        rememberSettings (k);
        snapStates();
    }

    // The equaliser's band loop: every sample index, and within it every
    // channel in order (so the shared drift ramp alternates between the
    // channels). Used on the oversampled block; clears tiny and NaN states
    // afterwards like process().
    void processBlock (const juce::dsp::AudioBlock<SampleType>& block) noexcept
    {
        auto* self = this;

        if (block.getNumChannels() >= 2 && bandState.size() == 2)
        {
            processStereoCascade (&self, 1, block.getChannelPointer (0), block.getChannelPointer (1),
                                  (int) block.getNumSamples(), RampOrder::alternating);
            return;
        }

        takeUpDraw();
        takeUpSettings();

        const auto channels = juce::jmin (block.getNumChannels(), bandState.size());
        const auto numSamples = block.getNumSamples();

        if (glideRemaining > 0)
        {
            SampleType* pointers[maxGlideChannels];
            const auto n = juce::jmin (channels, (size_t) maxGlideChannels);

            for (size_t ch = 0; ch < n; ++ch)
                pointers[ch] = block.getChannelPointer (ch);

            processGliding (pointers, (int) n, (int) numSamples, true);
            return;
        }

        Kernel k (*this);

        for (size_t i = 0; i < numSamples; ++i)
        {
            for (size_t ch = 0; ch < channels; ++ch)
            {
                auto* data = block.getChannelPointer (ch);
                data[i] = (SampleType) k.tick (*this, data[i], bandState[ch], lowState[ch]);
            }
        }

        if (numSamples > 0 && channels > 0)
            processedSincePrepare = true;

        rememberSettings (k);
        snapStates();
    }

    // How a block's samples step the drift ramp: process() takes the first
    // channel's samples and then the second's, processBlock() alternates the
    // channels sample by sample.
    enum class RampOrder { channelByChannel, alternating };

    // Filters in series over a stereo pair in one pass over the samples, the
    // two channels side by side. Each filter gives exactly what its own
    // process() (channelByChannel) or processBlock() (alternating) gives; the
    // series overlaps the filters' recursions. Filters without exactly two
    // channel states are run on their own. Null entries are skipped.
    static void processStereoCascade (StateVariableFilter* const* filters, int count, SampleType* left, SampleType* right,
                                      int numSamples, RampOrder order) noexcept;

    // Moves the drift clock on by a processed block's length in milliseconds
    // of audio; once a whole period (`timerIntervalMs`, whole milliseconds,
    // at least 1) has passed since the last draw or restart, the clock draws.
    // A block longer than several periods draws once: only the latest draw
    // could be heard before the next block takes it up. Audio side only.
    void advanceDriftClock (double elapsedMs) noexcept
    {
        if (! (elapsedMs > 0.0))
            return;

        const auto period = juce::jmax (1.0, std::floor (timerIntervalMs.load (std::memory_order_relaxed)));
        driftClockMs += elapsedMs;

        if (! (driftClockMs >= period))
            return;

        driftClockMs = std::fmod (driftClockMs, period);
        drawClockDrift();
    }

    // A new period starts now (the owner changed `timerIntervalMs`).
    void restartDriftClock() noexcept
    {
        driftClockMs = 0.0;
    }

    // The drift clock's draw, from its own generator. Audio side only (the
    // clock, and owners restarting it while no block runs).
    void drawClockDrift() noexcept
    {
        drawDrift (clockRandom);
    }

    // Milliseconds of audio since the clock last drew or was restarted.
    double getDriftClockPosition() const noexcept { return driftClockMs; }

    // The cutoff actually used: kept below half the rate, where the filter
    // would turn unstable (tan() passes its pole).
    double getEffectiveCutoff() const noexcept
    {
        const auto limit = maxCutoffRatio * sampleRate;
        return cutoff < limit ? juce::jmax (0.0, cutoff) : limit;
    }

    static constexpr double maxCutoffRatio = 0.476;

    //==============================================================================
    std::atomic<double> coefG { 0.0 };
    std::atomic<double> coefH { 0.0 };
    std::atomic<double> coefK { 0.0 };
    std::vector<double> bandState;
    std::vector<double> lowState;
    double sampleRate = 44100.0;
    std::atomic<int> mode { bell };
    double cutoff = 1000.0;
    double resonance = 0.5;
    std::atomic<double> driftScale { 1.0 };
    std::atomic<double> gain { 1.0 };
    std::atomic<double> driftAmount { 0.0 };
    std::atomic<double> timerIntervalMs { 10000.0 };
    std::atomic<double> driftValue { 1.0 };
    double driftCurrent = 0.0;
    std::atomic<double> driftTarget { 0.0 };
    int rampRemaining = 0;
    double rampIncrement = 0.0;
    int rampLength = (int) std::floor (0.25 * 44100.0);
    std::atomic<bool> smoothDrift { false };
    juce::String name;

    // How long a change of the settings (cutoff, resonance, scale, dry gain)
    // takes to arrive, in milliseconds of audio: the coefficients, the dry
    // gain and the scale move there sample by sample, so a step sounds as a
    // quick move rather than a click. 0 (the default): at once. Set before
    // prepare(); a preparation starts at the settings, not on a glide.
    double glideTimeMs = 0.0;

    // Coefficients, dry gain and scale of one sample.
    struct GlideValues
    {
        double g = 0.0, k = 2.0, dry = 1.0, d = 0.0;
    };

    // Whether a change of the settings is still on its way (audio side).
    bool isGliding() const noexcept { return glideRemaining > 0; }

private:
    // Per-block snapshot of everything the sample loop reads, so a setter on
    // another thread changes a block only as a whole. h is derived here from
    // the g and k read, so a g/k pair can never meet an h of another pair.
    struct Kernel
    {
        explicit Kernel (StateVariableFilter& f) noexcept
            : g (f.coefG.load (std::memory_order_relaxed)),
              k (f.coefK.load (std::memory_order_relaxed)),
              h (1.0 / (g * k + 1.0 + g * g)),
              dry (f.gain.load (std::memory_order_relaxed)),
              drawnValue (f.driftValue.load (std::memory_order_relaxed)),
              outputMode (f.mode.load (std::memory_order_relaxed)),
              smooth (f.smoothDrift.load (std::memory_order_relaxed)),
              rampStep ((int) juce::jmax (1.0, f.sampleRate * 1.0e-5))
        {
        }

        double scale (StateVariableFilter& f) const noexcept
        {
            if (f.rampRemaining > 0)
            {
                if (rampStep < f.rampRemaining)
                {
                    f.driftCurrent += rampStep * f.rampIncrement;
                    f.rampRemaining -= rampStep;
                }
                else
                {
                    f.driftCurrent = f.rampGoal;
                    f.rampRemaining = 0;
                }
            }

            return smooth ? f.driftCurrent : drawnValue;
        }

        double tick (StateVariableFilter& f, double x, double& s1, double& s2) const noexcept
        {
            return tickWith (x, scale (f), s1, s2, g, k, h, dry, outputMode);
        }

        double g, k, h, dry, drawnValue;
        int outputMode;
        bool smooth;
        int rampStep;
    };

    void updateCoefficients() noexcept
    {
        const auto g = std::tan (3.141592653589793 * getEffectiveCutoff() / sampleRate);
        const auto k = 1.0 / resonance;
        coefG.store (g, std::memory_order_relaxed);
        coefK.store (k, std::memory_order_relaxed);
        coefH.store (1.0 / (g * k + 1.0 + g * g), std::memory_order_relaxed);
    }

    // Starts a ramp towards the latest draw. Until the filter has run audio
    // since it was prepared there is nothing to smooth, so the draw is taken
    // at once; otherwise a filter first heard with smoothing on would fade in
    // from silence (its scale starting at 0).
    void takeUpDraw() noexcept
    {
        const auto seq = drawSequence.load (std::memory_order_acquire);

        if (seq == seenSequence)
            return;

        seenSequence = seq;
        const auto t = driftTarget.load (std::memory_order_relaxed);
        rampGoal = t;

        if (rampLength > 0 && processedSincePrepare)
        {
            rampRemaining = rampLength;
            rampIncrement = (t - driftCurrent) / rampLength;
        }
        else
        {
            driftCurrent = t;
            rampRemaining = 0;
        }
    }

    // Setters: tells the audio side that the settings moved.
    void settingsChanged() noexcept
    {
        settingsSequence.fetch_add (1, std::memory_order_release);
    }

    // Starts a glide from the values the last sample used when the settings
    // moved since the last block. Until the filter has run audio since it
    // was prepared there is nothing to glide from: the settings are taken at
    // once.
    void takeUpSettings() noexcept
    {
        const auto seq = settingsSequence.load (std::memory_order_acquire);

        if (seq == seenSettings)
            return;

        seenSettings = seq;

        if (glideLength <= 0 || ! processedSincePrepare)
        {
            glideRemaining = 0;
            return;
        }

        glideFrom = lastUsed;
        const auto outputMode = mode.load (std::memory_order_relaxed);
        glideOffsetD = effectiveScale (lastUsed.d, outputMode) - effectiveScale (currentScale(), outputMode);
        glideRemaining = glideLength;
    }

    // The scale as the output applies it: a bell's negative scale cuts a
    // third as deep. The glide moves this value, so a boost turning into a
    // cut passes through zero without a bend.
    static double effectiveScale (double d, int outputMode) noexcept
    {
        return outputMode >= 5 && ! (d >= 0.0) ? d / 3.0 : d;
    }

    static double scaleFromEffective (double e, int outputMode) noexcept
    {
        return outputMode >= 5 && ! (e >= 0.0) ? e * 3.0 : e;
    }

    // The scale the next sample would use without a glide.
    double currentScale() const noexcept
    {
        return smoothDrift.load (std::memory_order_relaxed) ? driftCurrent
                                                            : driftValue.load (std::memory_order_relaxed);
    }

    void rememberSettings (const Kernel& k) noexcept
    {
        lastUsed = { k.g, k.k, k.dry, k.smooth ? driftCurrent : k.drawnValue };
    }

    static double tickWith (double x, double D, double& s1, double& s2, double g, double k, double h, double dry,
                            int mode, bool cutsAThird = true) noexcept
    {
        const auto hp = (x - (g + k) * s1 - s2) * h;
        const auto u = g * hp;
        const auto bp = u + s1;
        s1 = u + bp;
        const auto w = g * bp;
        const auto lp = w + s2;
        s2 = w + lp;

        switch (mode)
        {
            case 0: return D * lp;
            case 1: return D * hp;
            case 2: return dry * x + D * lp * k;
            case 3: return dry * x + D * hp * k;
            case 4: return D * bp;
            default: return D >= 0.0 || ! cutsAThird ? dry * x + D * bp * k
                                                     : dry * x + D * bp * k / 3.0;
        }
    }

    // The filter over `numChannels` channels (from `firstChannel` of the
    // states) while its settings glide: every sample takes its own
    // coefficients, dry gain and scale offset on a raised-cosine path from
    // the values the glide started at to the settings. The path leaves and
    // arrives with zero slope: a straight line bends where it starts and
    // ends, and each bend is heard as a tick above 8 kHz. The drift ramp steps as
    // in the ordinary paths (alternating: sample by sample across the
    // channels; otherwise one channel after the other).
    void processGliding (SampleType* const* channels, int numChannels, int numSamples, bool alternating,
                         int firstChannel = 0) noexcept
    {
        const Kernel k (*this);
        const auto start = glideRemaining;
        GlideValues v;
        double h = 1.0, dOffset = 0.0;

        auto valuesAt = [&] (int i)
        {
            const auto remaining = juce::jmax (0, start - i);
            const auto linear = (double) remaining / (double) glideLength;
            const auto frac = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * linear);
            v.g = k.g + (glideFrom.g - k.g) * frac;
            v.k = k.k + (glideFrom.k - k.k) * frac;
            v.dry = k.dry + (glideFrom.dry - k.dry) * frac;
            dOffset = glideOffsetD * frac;
            h = 1.0 / (v.g * v.k + 1.0 + v.g * v.g);
        };

        auto tick = [&] (int ch, SampleType* data, int i)
        {
            const auto c = (size_t) (firstChannel + ch);
            // A bell takes the effective scale as it is (mode 6: no cut
            // division), so the glide's path is the one heard.
            const auto E = effectiveScale (k.scale (*this), k.outputMode) + dOffset;
            data[i] = (SampleType) tickWith ((double) data[i], E, bandState[c], lowState[c], v.g, v.k, h, v.dry,
                                             k.outputMode >= 5 ? 6 : k.outputMode, false);
        };

        const auto channelCount = juce::jmin (numChannels, (int) bandState.size() - firstChannel);

        if (alternating)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                valuesAt (i);

                for (int ch = 0; ch < channelCount; ++ch)
                    tick (ch, channels[ch], i);
            }
        }
        else
        {
            for (int ch = 0; ch < channelCount; ++ch)
            {
                for (int i = 0; i < numSamples; ++i)
                {
                    valuesAt (i);
                    tick (ch, channels[ch], i);
                }
            }
        }

        if (numSamples > 0 && channelCount > 0)
        {
            processedSincePrepare = true;
            valuesAt (numSamples - 1);
            lastUsed = v;
            lastUsed.d = scaleFromEffective (effectiveScale (currentScale(), k.outputMode) + dOffset, k.outputMode);
            glideRemaining = juce::jmax (0, start - numSamples);
        }

        snapStates();
    }

    void drawDrift (juce::Random& generator) noexcept
    {
        const auto amount = driftAmount.load (std::memory_order_relaxed);
        const auto scale = driftScale.load (std::memory_order_relaxed);
        const auto t = (1.0 + randomVariation (generator, amount)) * scale;
        const auto previous = driftTarget.load (std::memory_order_relaxed);

        if (t != previous || std::isnan (t) || std::isnan (previous))
        {
            driftTarget.store (t, std::memory_order_relaxed);
            drawSequence.fetch_add (1, std::memory_order_release);
        }

        driftValue.store ((1.0 + randomVariation (generator, amount)) * scale, std::memory_order_relaxed);
    }

    void snapStates() noexcept
    {
        auto snap = [] (double& s)
        {
            if (! (std::abs (s) > (double) 1.0e-8f))
                s = 0.0;
        };

        for (auto& s : bandState) snap (s);
        for (auto& s : lowState) snap (s);
    }

    juce::Random clockRandom, settingsRandom;
    double driftClockMs = 0.0;
    struct CascadeStage;

    static constexpr int maxCascadeStages = 8;

    // The samples through `count` stages of a stereo cascade; fixedCount is
    // that count when it is known at compile time, 0 otherwise.
    template <int fixedCount>
    static void runCascade (CascadeStage* const* stages, int count, SampleType* left, SampleType* right,
                            int numSamples) noexcept;

    std::atomic<std::uint32_t> drawSequence { 0 };
    std::uint32_t seenSequence = 0;
    double rampGoal = 0.0;
    bool processedSincePrepare = false;

    // The settings' glide (audio side): its length in samples, the samples
    // left, the values it started from (the scale as an offset that fades
    // out), the values the last sample used, and the setters' count of
    // changes with the count last seen.
    static constexpr int maxGlideChannels = 8;
    int glideLength = 0, glideRemaining = 0;
    GlideValues glideFrom, lastUsed;
    double glideOffsetD = 0.0;
    std::atomic<std::uint32_t> settingsSequence { 0 };
    std::uint32_t seenSettings = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StateVariableFilter)
};

//==============================================================================
// One filter of a stereo cascade: the block's snapshot of its settings, the
// drift-ramp positions the two channels' samples take, and its states with
// the left channel in the first lane and the right one in the second.
template <typename SampleType>
struct StateVariableFilter<SampleType>::CascadeStage
{
    struct Ramp
    {
        double current;
        int remaining;

        // The ramp step of Kernel::scale, on a copy of the filter's ramp.
        double next (const CascadeStage& s) noexcept
        {
            if (remaining > 0)
            {
                if (s.rampStep < remaining)
                {
                    current += s.rampStep * s.increment;
                    remaining -= s.rampStep;
                }
                else
                {
                    current = s.goal;
                    remaining = 0;
                }
            }

            return s.smooth ? current : s.drawn;
        }
    };

    CascadeStage (StateVariableFilter& f, int numSamples, RampOrder order) noexcept
        : filter (f)
    {
        f.takeUpDraw();
        const Kernel k (f);
        g = k.g;
        gk = k.g + k.k;
        h = k.h;
        dry = k.dry;
        coefK = k.k;
        drawn = k.drawnValue;
        smooth = k.smooth;
        rampStep = k.rampStep;
        outputMode = k.outputMode;
        increment = f.rampIncrement;
        goal = f.rampGoal;
        left = { f.driftCurrent, f.rampRemaining };
        right = left;

        // Channel after channel: the right channel's samples take the ramp
        // where the left channel's leave it.
        if (order == RampOrder::channelByChannel)
            for (int i = 0; i < numSamples && right.remaining > 0; ++i)
                right.next (*this);

        alternating = order == RampOrder::alternating;
        ramping = left.remaining > 0 || right.remaining > 0;
        s1l = f.bandState[0]; s1r = f.bandState[1];
        s2l = f.lowState[0]; s2r = f.lowState[1];
    }

    void finish (int numSamples) noexcept
    {
        const auto& last = alternating ? left : right;
        filter.driftCurrent = last.current;
        filter.rampRemaining = last.remaining;
        filter.bandState[0] = s1l; filter.bandState[1] = s1r;
        filter.lowState[0] = s2l; filter.lowState[1] = s2r;

        if (numSamples > 0)
            filter.processedSincePrepare = true;

        filter.lastUsed = { g, coefK, dry, smooth ? last.current : drawn };
        filter.snapStates();
    }

    // This block's drift scales of the two channels' next samples.
    void nextScales (double& dl, double& dr) noexcept
    {
        dl = left.next (*this);
        dr = alternating ? left.next (*this) : right.next (*this);
    }

    StateVariableFilter& filter;
    double g = 0, gk = 0, h = 0, dry = 0, coefK = 0, drawn = 0, increment = 0, goal = 0;
    double s1l = 0, s1r = 0, s2l = 0, s2r = 0;
    Ramp left {}, right {};
    int rampStep = 1, outputMode = 5;
    bool smooth = false, alternating = false, ramping = false;
};

namespace svfdetail
{
using vectortypes::Double2;

// The tick of the filter's Kernel on both channels at once: every lane does
// the same operations in the same order as the scalar tick, so the results
// are identical.
inline Double2 tick (Double2 x, Double2 d, Double2& s1, Double2& s2, Double2 g, Double2 gk, Double2 h, Double2 dry,
                     Double2 k, int mode, bool mayBeNegative) noexcept
{
    const auto hp = (x - gk * s1 - s2) * h;
    const auto u = g * hp;
    const auto bp = u + s1;
    s1 = u + bp;
    const auto w = g * bp;
    const auto lp = w + s2;
    s2 = w + lp;

    switch (mode)
    {
        case 0: return d * lp;
        case 1: return d * hp;
        case 2: return dry * x + d * lp * k;
        case 3: return dry * x + d * hp * k;
        case 4: return d * bp;
        default: break;
    }

    const auto t = d * bp * k;

    // A bell whose scale is negative (or NaN) is a cut, a third as deep.
    if (! mayBeNegative)
        return dry * x + t;

    return dry * x + vectortypes::whereNonNegative (d, t, t / vectortypes::broadcast2 (3.0));
}
} // namespace svfdetail

template <typename SampleType>
template <int fixedCount>
void StateVariableFilter<SampleType>::runCascade (CascadeStage* const* stages, int count, SampleType* left, SampleType* right,
                                      int numSamples) noexcept
{
    using namespace svfdetail;
    using vectortypes::broadcast2;

    // With a fixed count the loops over the stages unroll and every stage's
    // states stay in registers from one sample to the next: held in memory,
    // each state's recursion would also wait for a store and a load.
    constexpr auto capacity = (size_t) (fixedCount > 0 ? fixedCount : maxCascadeStages);
    const int numStages = fixedCount > 0 ? fixedCount : count;

    auto anyRamping = false;
    Double2 g[capacity], gk[capacity], h[capacity], dry[capacity], k[capacity], d[capacity], s1[capacity], s2[capacity];
    int mode[capacity];
    bool mayBeNegative[capacity];

    for (int s = 0; s < numStages; ++s)
    {
        const auto& st = *stages[s];
        anyRamping = anyRamping || st.ramping;
        g[s] = broadcast2 (st.g);
        gk[s] = broadcast2 (st.gk);
        h[s] = broadcast2 (st.h);
        dry[s] = broadcast2 (st.dry);
        k[s] = broadcast2 (st.coefK);
        s1[s] = Double2 { st.s1l, st.s1r };
        s2[s] = Double2 { st.s2l, st.s2r };
        mode[s] = st.outputMode;

        const auto dl = st.smooth ? st.left.current : st.drawn;
        const auto dr = st.smooth ? st.right.current : st.drawn;
        d[s] = Double2 { dl, dr };
        mayBeNegative[s] = st.ramping || ! (dl >= 0.0 && dr >= 0.0);
    }

    // Stage s of the series takes sample t - s at step t, so the stages of
    // one step do not wait on each other: the processor overlaps them
    // without having to look several samples ahead. Each stage still takes
    // its samples in order, from the stage before it, with the same
    // operations, so the results are those of sample after sample.
    // carry[s] holds the sample that stage s takes next.
    Double2 carry[capacity];

    auto step = [&] (auto ramping, int t, int firstStage, int endStage)
    {
        // The last stages first, so each takes what the stage before it
        // gave in the previous step.
#if defined(__GNUC__) && ! defined(__clang__)
 #pragma GCC unroll 8
#endif
        for (int s = numStages - 1; s >= 0; --s)
        {
            if (s < firstStage || s >= endStage)
                continue;

            const auto i = t - s;
            const auto x = s == 0 ? Double2 { (double) left[i], (double) right[i] } : carry[s];
            auto scale = d[s];

            if constexpr (decltype (ramping)::value)
            {
                double dl, dr;
                stages[s]->nextScales (dl, dr);
                scale = Double2 { dl, dr };
            }

            const auto y = tick (x, scale, s1[s], s2[s], g[s], gk[s], h[s], dry[s], k[s], mode[s], mayBeNegative[s]);

            if (s == numStages - 1)
            {
                left[i] = (SampleType) y[0];
                right[i] = (SampleType) y[1];
            }
            else
            {
                carry[s + 1] = y;
            }
        }
    };

    auto run = [&] (auto ramping)
    {
        const auto lastStep = numSamples + numStages - 1;
        // Steps in which every stage has a sample.
        const auto fullFrom = numStages - 1, fullTo = numSamples;
        int t = 0;

        for (; t < lastStep && t < fullFrom; ++t)
            step (ramping, t, juce::jmax (0, t - numSamples + 1), juce::jmin (numStages, t + 1));

        for (; t < fullTo; ++t)
            step (ramping, t, 0, numStages);

        for (; t < lastStep; ++t)
            step (ramping, t, juce::jmax (0, t - numSamples + 1), juce::jmin (numStages, t + 1));
    };

    // Without a moving ramp every step would return the scale it has now.
    if (anyRamping)
        run (std::true_type {});
    else
        run (std::false_type {});

    for (int s = 0; s < numStages; ++s)
    {
        auto& st = *stages[s];
        st.s1l = s1[s][0]; st.s1r = s1[s][1];
        st.s2l = s2[s][0]; st.s2r = s2[s][1];
    }
}

template <typename SampleType>
void StateVariableFilter<SampleType>::processStereoCascade (StateVariableFilter* const* filters, int count, SampleType* left, SampleType* right,
                                                int numSamples, RampOrder order) noexcept
{
    constexpr int maxStages = maxCascadeStages;

    // A filter whose settings glide takes its coefficients sample by sample;
    // while one does, the series runs filter after filter (the same result
    // as the overlapped pass), the others on their ordinary path.
    bool anyGliding = false;

    for (int f = 0; f < count; ++f)
    {
        if (auto* filter = filters[f]; filter != nullptr && filter->bandState.size() == 2 && filter->lowState.size() == 2)
        {
            filter->takeUpDraw();
            filter->takeUpSettings();
            anyGliding = anyGliding || filter->glideRemaining > 0;
        }
    }

    if (anyGliding)
    {
        for (int f = 0; f < count; ++f)
        {
            auto* filter = filters[f];

            if (filter == nullptr || filter->bandState.size() != 2 || filter->lowState.size() != 2)
                continue;

            if (filter->glideRemaining > 0)
            {
                SampleType* const channels[] = { left, right };
                filter->processGliding (channels, 2, numSamples, order == RampOrder::alternating);
            }
            else
            {
                processStereoCascade (&filter, 1, left, right, numSamples, order);
            }
        }

        return;
    }

    // The stages live on the stack: nothing here allocates.
    alignas (CascadeStage) unsigned char storage[maxStages][sizeof (CascadeStage)];
    CascadeStage* stages[maxStages];
    int numStages = 0;

    auto runStages = [&]
    {
        // No stage, nothing to pass the samples through.
        if (numStages == 0)
            return;

        // The series the processor runs: the equaliser's four bands, the
        // Analog stage's two filters, up to three output filters.
        switch (numStages)
        {
            case 1: runCascade<1> (stages, numStages, left, right, numSamples); break;
            case 2: runCascade<2> (stages, numStages, left, right, numSamples); break;
            case 3: runCascade<3> (stages, numStages, left, right, numSamples); break;
            case 4: runCascade<4> (stages, numStages, left, right, numSamples); break;
            default: runCascade<0> (stages, numStages, left, right, numSamples); break;
        }

        for (int s = 0; s < numStages; ++s)
        {
            auto& st = *stages[s];
            st.finish (numSamples);
            st.~CascadeStage();
        }

        numStages = 0;
    };

    for (int f = 0; f < count; ++f)
    {
        auto* filter = filters[f];

        if (filter == nullptr)
            continue;

        // Callers run filters of other channel counts on their own.
        jassert (filter->bandState.size() == 2 && filter->lowState.size() == 2);

        if (filter->bandState.size() != 2 || filter->lowState.size() != 2)
            continue;

        stages[numStages] = new (storage[numStages]) CascadeStage (*filter, numSamples, order);

        if (++numStages == maxStages)
            runStages();
    }

    runStages();
}

extern template class StateVariableFilter<double>;

// The equaliser path's bands, in order, over the buffer's channels. Without
// an oversampler each band runs at the buffer's rate (StateVariableFilter::process); with
// one, the buffer is up-sampled, every band runs on the up-sampled block
// (StateVariableFilter::processBlock, all four in one pass) and the result is down-sampled back into the
// buffer. The oversampler must have been prepared for at least the buffer's
// length and channel count. Null band pointers are skipped.
void processEqualiserBands (juce::AudioBuffer<double>& buffer,
                            HalfBandOversampler* oversampler,
                            const std::array<StateVariableFilter<double>*, 4>& bands) noexcept;
