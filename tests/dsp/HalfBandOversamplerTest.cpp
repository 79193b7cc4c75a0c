/*
 * Checks that HalfBandOversampler reproduces the framework's one-stage (two-times) half-band
 * equiripple FIR oversampler exactly. roundTrip pushes the same signal, block by block, through
 * either oversampler: up-sampling, an edit of the oversampled block, then down-sampling. The first
 * test compares whole round trips for every equivalence case and vector path. The second compares
 * the up-sampled blocks and the latency directly. The third shows that reset leaves no trace of
 * earlier audio.
 */
#include "support/EquivalenceSupport.h"

#include "dsp/HalfBandOversampler.h"

#include <gtest/gtest.h>

namespace
{
using juce::dsp::AudioBlock;
using FrameworkOversampler = juce::dsp::Oversampling<double>;

// Total length of each run: several of the longest blocks, so histories are
// carried across many block boundaries.
constexpr int signalLength = 3 * 4096 + 100;

// Up-samples, applies `inBetween` to the oversampled block (a stand-in for
// the bands) and down-samples again.
template <typename Oversampler, typename InBetween>
juce::AudioBuffer<double> roundTrip (Oversampler& os, const equivalence::Case& c, InBetween&& inBetween)
{
    // Both oversamplers in a comparison get the same input, because the signal is rebuilt from the
    // case alone.
    const auto input = equivalence::makeSignal (c.signal, c.rate, signalLength);

    return equivalence::runInBlocks (input, c.blockSize, [&] (juce::AudioBuffer<double>& block)
    {
        AudioBlock<double> audio (block);
        // The up-sampled block holds twice as many samples as audio. It is edited in place, and
        // processSamplesDown reads that edited data back into audio.
        auto upsampled = os.processSamplesUp (audio);
        inBetween (upsampled);
        os.processSamplesDown (audio);
    });
}
} // namespace

TEST (HalfBandOversampler, MatchesTheFrameworksFirOversamplerBitForBit)
{
    // A gain and a one-sample feedback in between make the down-sampler see
    // something other than a clean up-sampled signal.
    auto colour = [] (AudioBlock<double>& block)
    {
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        {
            auto* x = block.getChannelPointer (ch);
            // The loop starts at 1 and reads x[i - 1] after it has been overwritten, so this is a
            // one-pole recursion y[i] = 0.75 x[i] - 0.2 y[i - 1]. Sample 0 of each block is left
            // as it is, and both oversamplers see the same blocks.
            for (size_t i = 1; i < block.getNumSamples(); ++i)
                x[i] = 0.75 * x[i] - 0.2 * x[i - 1];
        }
    };

    for (const auto& path : equivalence::vectorPaths())
    for (const auto& c : equivalence::allCases())
    {
        SCOPED_TRACE (c.describe() + ", " + path.describe());
        // Held for the whole iteration so that both runs use the same vector path.
        const equivalence::ScopedVectorPath usePath (path);

        FrameworkOversampler reference (2, 1, FrameworkOversampler::filterHalfBandFIREquiripple, true, false);
        reference.initProcessing ((size_t) c.blockSize);
        reference.reset();
        HalfBandOversampler fast (2);
        fast.initProcessing ((size_t) c.blockSize);

        // Checked first: with a different latency the outputs could not be bit-identical, and
        // ASSERT stops the case here.
        ASSERT_EQ (fast.getLatencyInSamples(), reference.getLatencyInSamples());

        const auto expected = roundTrip (reference, c, colour);
        const auto actual = roundTrip (fast, c, colour);
        EXPECT_TRUE (equivalence::compare (expected, actual).identical);
    }
}

TEST (HalfBandOversampler, UpsampledBlockAndLatencyAreTheFrameworks)
{
    FrameworkOversampler reference (2, 1, FrameworkOversampler::filterHalfBandFIREquiripple, true, false);
    reference.initProcessing (64);
    reference.reset();
    HalfBandOversampler fast (2);
    fast.initProcessing (64);

    EXPECT_EQ (fast.getLatencyInSamples(), 49.0);

    auto input = equivalence::makeSignal (equivalence::Signal::noise, 48000.0, 64);

    // Three rounds on the same input carry the filter history across calls, so the match is not
    // only from a silent start.
    for (int round = 0; round < 3; ++round)
    {
        const auto expected = reference.processSamplesUp (AudioBlock<double> (input));
        const auto actual = fast.processSamplesUp (AudioBlock<double> (input));

        // 64 input samples at a factor of two give 128.
        ASSERT_EQ (actual.getNumSamples(), 128u);
        ASSERT_EQ (actual.getNumChannels(), 2u);

        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < 128; ++i)
                ASSERT_EQ (actual.getSample ((int) ch, (int) i), expected.getSample ((int) ch, (int) i)) << ch << " " << i;
    }
}

TEST (HalfBandOversampler, ResetForgetsThePast)
{
    HalfBandOversampler os (2);
    os.initProcessing (256);
    auto loud = equivalence::makeSignal (equivalence::Signal::noise, 48000.0, 256);
    AudioBlock<double> loudBlock (loud);
    os.processSamplesUp (loudBlock);
    os.processSamplesDown (loudBlock);
    // After this, the silent block must come out exactly zero. Any history left over from the loud
    // block would leak into it.
    os.reset();

    juce::AudioBuffer<double> silence (2, 256);
    silence.clear();
    AudioBlock<double> silentBlock (silence);
    os.processSamplesUp (silentBlock);
    os.processSamplesDown (silentBlock);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (silence.getSample (ch, i), 0.0);
}
