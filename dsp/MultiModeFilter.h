#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cmath>

// A ramp that moves linearly to its target in a fixed number of steps. The
// owner decides how many steps pass per block.
template <typename ValueType>
struct LinearRamp
{
    ValueType current {};
    ValueType target {};
    int countdown = 0;
    ValueType step {};
    int length = 0;

    // Jumps to v and stops any movement.
    void jumpTo (ValueType v) noexcept
    {
        current = target = v;
        countdown = 0;
        step = {};
    }

    void setTarget (ValueType v) noexcept
    {
        if (v == target)
            return;

        target = v;

        if (length > 0)
        {
            countdown = length;
            step = (ValueType) ((v - current) / (ValueType) length);
        }
        else
        {
            current = v;
            countdown = 0;
        }
    }

    void advance (int steps) noexcept
    {
        if (steps < countdown)
        {
            current += (ValueType) steps * step;
            countdown -= steps;
        }
        else
        {
            current = target;
            countdown = 0;
        }
    }

    bool isMoving() const noexcept { return countdown > 0; }
};

// General stereo filter section: one first-order or biquad section per
// channel, its type fixed at construction, with per-channel frequency, Q and
// gain that move over short ramps, and slow relative drift ramps on top.
//
// Types: 0 first-order low-pass, 1 low-pass, 2 first-order high-pass,
// 3 high-pass, 4 peak, 5 band-pass, 7 low shelf, 8 high shelf. Any other type
// passes audio unchanged.
//
// Setters and process() are not meant to overlap: the owner hands changes to
// the audio thread between blocks. Nothing here allocates after construction.
class MultiModeFilter
{
public:
    explicit MultiModeFilter (int typeIn);

    // A non-zero exponent replaces the oversampling exponent; 0 keeps it.
    // Jumps every ramp to the last effective values, clears drift and state.
    void prepare (const juce::dsp::ProcessSpec& newSpec, int exponent = 0);

    void resetRamps() noexcept;

    // Takes over another filter's settings, ramps, coefficients and section
    // state, so that both give the same samples from here on. Both must have
    // the same type; nothing is allocated.
    void copyStateFrom (const MultiModeFilter& other) noexcept;

    // Every parameter and drift ramp jumps to its target, and the sections
    // take the resulting coefficients; the sections' states are kept. For a
    // filter that has not been processed for a while (its ramps only move
    // while it runs) and is about to run again.
    void jumpToTargets() noexcept;

    // As jumpToTargets, except that a channel whose frequency moves by more
    // than `octaves` starts from rest. Its state holds the signal as the old
    // section shaped it; under a section tuned octaves away that state rings
    // out far louder than the signal itself (a high shelf moved from 2.8 kHz
    // to 18 Hz puts several times the input's peak into its low end), while
    // from rest the section only takes in the signal from now on.
    void jumpToTargets (double octaves) noexcept;

    // A left frequency <= 0 becomes 5 Hz; right <= 0 follows the left value.
    void setFrequency (float left, float right) noexcept;
    // Right <= 0 follows the left value.
    void setQ (float left, float right) noexcept;
    // Linear gain factors; right <= 0 follows the left value.
    void setGain (float left, float right) noexcept;

    // Relative offsets d (the value used is (1 + d) times the parameter);
    // right <= 0 follows the left value.
    void setFrequencyDrift (float left, float right) noexcept;
    void setQDrift (float left, float right) noexcept;
    void setGainDrift (float left, float right) noexcept;
    // All three offsets at once, each the same for both channels, with one
    // coefficient update.
    void setDrift (float frequency, float q, float gain) noexcept;

    void updateCoefficients() noexcept;

    // Channel 0 through the left section, channel 1 through the right one;
    // further channels are left alone. Ramps move once per block; where
    // they moved the coefficients since the last block, the block's first
    // samples (`coefficientGlideSeconds`, or the whole block if shorter)
    // glide from the old coefficients to the new ones sample by sample,
    // along an S that leaves and reaches them at rest.
    void process (juce::AudioBuffer<double>& buffer) noexcept;

    // Filters in series over the same buffer in one pass over the samples;
    // each gives exactly what its own process() gives. Null entries are
    // skipped.
    static void processSeries (MultiModeFilter* const* series, int count, juce::AudioBuffer<double>& buffer) noexcept;

    // A series of filters over one buffer.
    struct Lane
    {
        MultiModeFilter* const* series;
        int count;
        juce::AudioBuffer<double>* buffer;
    };

    // Several series, each over its own buffer (distinct buffers, no filter
    // in two lanes), in one pass over the samples, so independent filters
    // overlap their recursions; each filter gives exactly what its own
    // process() gives.
    static void processLanes (const Lane* lanes, int numLanes) noexcept;

    // How long a section takes to glide to coefficients that moved between
    // blocks: long enough that the move puts next to nothing above a few
    // kHz, short enough that the glide's per-sample work stays a small share
    // of a block.
    static constexpr double coefficientGlideSeconds = 0.00075;

    // The glide's length in samples at the prepared rate.
    int glideSamples() const noexcept
    {
        return juce::jmax (1, (int) std::ceil (spec.sampleRate * coefficientGlideSeconds));
    }

    // Highest frequency the sections are computed with, as a share of the rate.
    static constexpr double maxFrequencyRatio = 0.476;

    enum RampIndex { freqL, freqR, qL, qR, gainL, gainR, numRamps };

    //==============================================================================
    std::atomic<bool> bypassed { false };
    juce::dsp::ProcessSpec spec { 44100.0, 512, 1 };
    std::array<float, 2> effectiveFreq { 100.0f, 100.0f };
    std::array<float, 2> effectiveQ { 0.707f, 0.707f };
    std::array<float, 2> effectiveGain { 1.0f, 1.0f };
    std::atomic<bool> smoothDrift { true };
    int type;
    std::array<juce::dsp::IIR::Filter<double>, 2> filters;
    double stepScale = (double) 0.0001f;
    double rampTime = (double) 0.001f;
    std::array<LinearRamp<float>, numRamps> paramRamps;
    int oversamplingExponent = 0;
    std::array<LinearRamp<double>, numRamps> driftRamps;
    // Each channel's section state; `filters` holds the coefficients.
    std::array<std::array<double, 2>, 2> sectionState {};
    double driftStepScale = 0.0001;
    double driftRampTime = 0.2;

private:
    // The coefficients (b0, b1, b2, a1, a2; a first-order section's b2 and
    // a2 are 0) each channel's section used for the last sample it
    // processed. Ramps and drifts move the coefficients between blocks; a
    // block whose coefficients differ from these glides to them sample by
    // sample, so nothing steps at the block's start. A section that has not
    // run since it was prepared, jumped or bypassed has nothing to glide
    // from.
    std::array<std::array<double, 5>, 2> lastUsedCoefficients {};
    bool glidesFromLastUsed = false;

    void setRampPair (std::array<LinearRamp<float>, numRamps>& ramps, int first, float left, float right) noexcept;
    void setDriftPair (int first, float left, float right) noexcept;
    void computeSection (int channel) noexcept;
    void resetSections() noexcept;
    void advanceRamps() noexcept;
    void followRamps() noexcept;
    int stepsPerBlock (double scale) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiModeFilter)
};
