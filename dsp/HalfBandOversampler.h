#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

// Two-times oversampler with the framework's maximum-quality equiripple
// half-band FIR filters (the same designs, so the same coefficients, the same
// latency and, sample for sample, the same output as the framework's
// two-times FIR oversampler with fractional latency).
//
// The framework shifts its whole delay line at every sample and sums each
// output into a single accumulator. Here each channel keeps a linear history
// per block and a group of outputs is computed per loop step, each output in
// its own accumulator with the terms added in the framework's order, so the
// results are bit-identical while the sums overlap.
//
// prepare-time functions allocate; the processing functions never do.
class HalfBandOversampler
{
public:
    explicit HalfBandOversampler (size_t numChannels);

    // Sizes the histories and the up-sampled buffer for blocks of up to
    // `maximumSamplesBeforeOversampling` samples and clears the state. The
    // channel count may be changed before this call.
    void initProcessing (size_t maximumSamplesBeforeOversampling);

    void reset() noexcept;

    // (up order + down order) / 4 base-rate samples, as the framework reports it.
    double getLatencyInSamples() const noexcept;

    size_t getOversamplingFactor() const noexcept { return 2; }

    // Up-samples the first channels of the block (at most the oversampler's
    // channel count and its prepared length) into the internal buffer and
    // returns it.
    juce::dsp::AudioBlock<double> processSamplesUp (const juce::dsp::AudioBlock<const double>& input) noexcept;

    // Down-samples the internal buffer into the block's first channels.
    void processSamplesDown (juce::dsp::AudioBlock<double>& output) noexcept;

    size_t numChannels;

private:
    // One symmetric half-band filter: the non-zero taps apart from the centre,
    // folded in pairs (x[a] + x[b]) * c[j] in the framework's order.
    struct Filter
    {
        void design (double transitionWidth, double stopbandDb);

        std::vector<double> pairTaps;
        double centreTap = 0.0;
        int order = 0;
        int span = 0; // number of base-rate samples a sum reaches over (history + 1)
        int centreOffset = 0;
        bool centreOnGrid = true;
    };

    Filter up, down;
    size_t maximumSamples = 0;
    int downOddDelay = 0;

    std::vector<std::vector<double>> upHistory, downEvenHistory, downOddHistory;
    std::vector<double> sums;
    juce::AudioBuffer<double> oversampled;
};
