#include <gtest/gtest.h>

#include "dsp/MultiModeFilter.h"
#include "support/ClickMeasure.h"
#include "support/EquivalenceSupport.h"
#include "support/ResponseMeasurement.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

using response::Complex;

namespace
{
constexpr int impulseLength = 1 << 15;

// Analogue prototype of each section type at normalised frequency s.
Complex prototype (int type, Complex s, double q, double gain)
{
    const auto A = std::sqrt (gain); // shelf and peak makers use the root of the gain
    const auto rootA = std::sqrt (A);

    switch (type)
    {
        case 0: return 1.0 / (s + 1.0);
        case 1: return 1.0 / (s * s + s / q + 1.0);
        case 2: return s / (s + 1.0);
        case 3: return s * s / (s * s + s / q + 1.0);
        case 4: return (s * s + s * A / q + 1.0) / (s * s + s / (A * q) + 1.0);
        case 5: return (s / q) / (s * s + s / q + 1.0);
        case 7: return A * (s * s + rootA / q * s + A) / (A * s * s + rootA / q * s + 1.0);
        case 8: return A * (A * s * s + rootA / q * s + 1.0) / (s * s + rootA / q * s + A);
        default: return 1.0;
    }
}

// A filter prepared at the rate with its ramps already at the settings.
std::unique_ptr<MultiModeFilter> settledFilter (int type, double rate, float freqL, float freqR, float q, float gain)
{
    auto filter = std::make_unique<MultiModeFilter> (type);
    filter->prepare ({ rate, 512, 2 });
    filter->setFrequency (freqL, freqR);
    filter->setQ (q, -1.0f);
    filter->setGain (gain, -1.0f);
    juce::AudioBuffer<double> scratch (2, 1);

    for (int i = 0; i < 200; ++i)
        filter->process (scratch);

    filter->prepare ({ rate, 512, 2 }); // clears the state the ramp blocks left
    return filter;
}

void expectResponse (MultiModeFilter& filter, int channels, int channel, int type, double fc, double q,
                     double gain, double rate)
{
    const auto h = response::impulseResponses (channels, impulseLength, 512, [&] (auto& b) { filter.process (b); });

    for (double f : { 30.0, 200.0, 0.5 * fc, fc, 2.0 * fc, 0.4 * rate })
    {
        if (f >= 0.5 * rate)
            continue;

        SCOPED_TRACE ("at " + juce::String (f) + " Hz");
        const auto measured = std::abs (response::dft (h[(size_t) channel], f, rate));
        const auto expected = std::abs (prototype (type, response::prototypeS (f, fc, rate), q, gain));
        // Deep in a stop band only the rounding floor is left to compare.
        if (expected < 1.0e-4)
            EXPECT_LT (measured, 2.0e-4);
        else
            EXPECT_NEAR (response::toDb (measured), response::toDb (expected), 0.02);
    }
}
} // namespace

TEST (MultiModeFilter, EveryTypeMatchesItsAnalogueResponse)
{
    struct Case { int type; double rate; float freq, q, gain; };
    const Case cases[] = {
        { 0, 44100.0, 1000.0f, 0.707f, 1.0f },
        { 1, 48000.0, 2000.0f, 2.0f, 1.0f },
        { 2, 44100.0, 80.6f, 0.707f, 1.0f },
        { 3, 96000.0, 500.0f, 0.5f, 1.0f },
        { 4, 48000.0, 3000.0f, 1.2f, 2.5f },
        { 4, 44100.0, 300.0f, 0.7f, 0.3f },
        { 5, 48000.0, 1000.0f, 3.0f, 1.0f },
        { 7, 44100.0, 440.0f, 0.707f, 0.954f },
        { 8, 44100.0, 700.0f, 0.707f, 1.057f },
        { 8, 192000.0, 5000.0f, 1.5f, 4.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("type " + juce::String (c.type) + " at " + juce::String (c.rate));
        auto filter = settledFilter (c.type, c.rate, c.freq, -1.0f, c.q, c.gain);
        expectResponse (*filter, 2, 0, c.type, c.freq, c.q, c.gain, c.rate);
        filter->prepare ({ c.rate, 512, 2 });
        expectResponse (*filter, 2, 1, c.type, c.freq, c.q, c.gain, c.rate);
    }
}

TEST (MultiModeFilter, FrequencySetterRulesPerChannel)
{
    struct Case { float left, right, expectedLeft, expectedRight; };
    const Case cases[] = {
        { 0.0f, -1.0f, 5.0f, 5.0f },
        { 1000.0f, -1.0f, 1000.0f, 1000.0f },
        { 1000.0f, 2000.0f, 1000.0f, 2000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.left) + ", " + juce::String (c.right));
        auto filter = settledFilter (1, 44100.0, c.left, c.right, 0.707f, 1.0f);
        expectResponse (*filter, 2, 0, 1, c.expectedLeft, 0.707, 1.0, 44100.0);
        filter->prepare ({ 44100.0, 512, 2 });
        expectResponse (*filter, 2, 1, 1, c.expectedRight, 0.707, 1.0, 44100.0);
    }
}

TEST (MultiModeFilter, FrequencyAtOrAboveTheLimitIsHeldBelowHalfTheRate)
{
    // 30 kHz at 44.1 kHz is computed as 0.476 of the rate; the section stays
    // stable and behaves as a 20991.6 Hz low-pass.
    auto filter = settledFilter (1, 44100.0, 30000.0f, -1.0f, 0.707f, 1.0f);
    EXPECT_FLOAT_EQ (filter->effectiveFreq[0], (float) (0.476 * 44100.0));
    expectResponse (*filter, 2, 0, 1, (double) (float) (0.476 * 44100.0), 0.707, 1.0, 44100.0);

    for (double rate : { 8000.0, 22050.0, 44100.0 })
    {
        for (int type : { 0, 1, 2, 3, 4, 5, 7, 8 })
        {
            SCOPED_TRACE ("type " + juce::String (type) + " at " + juce::String (rate));
            auto f = settledFilter (type, rate, 40000.0f, -1.0f, 0.707f, 2.0f);
            const auto h = response::impulseResponses (2, 4096, 256, [&] (auto& b) { f->process (b); });
            EXPECT_LT (response::peakMagnitude (h[0]), 10.0);
        }
    }
}

TEST (MultiModeFilter, RampArrivesAfterTheSameNumberOfBlocksWhateverTheBlockSize)
{
    // Parameter ramps last floor(rate * 0.001) steps and advance
    // floor(rate * 1e-4) steps per block.
    struct Case { double rate; int blocks; };
    const Case cases[] = { { 44100.0, 11 }, { 48000.0, 12 }, { 96000.0, 11 }, { 40000.0, 14 } };

    for (const auto& c : cases)
    {
        for (int blockSize : { 1, 64, 512, 4096 })
        {
            SCOPED_TRACE (juce::String (c.rate) + " Hz, block " + juce::String (blockSize));
            auto filter = settledFilter (1, c.rate, 1000.0f, -1.0f, 0.707f, 1.0f);
            filter->setFrequency (4000.0f, -1.0f);
            juce::AudioBuffer<double> buffer (2, blockSize);
            buffer.clear();

            for (int b = 0; b < c.blocks - 1; ++b)
                filter->process (buffer);

            EXPECT_GT (filter->effectiveFreq[0], 1000.0f);
            EXPECT_LT (filter->effectiveFreq[0], 4000.0f);
            filter->process (buffer);
            EXPECT_EQ (filter->effectiveFreq[0], 4000.0f);
            EXPECT_EQ (filter->effectiveFreq[1], 4000.0f);
        }
    }
}

TEST (MultiModeFilter, GainDriftScalesTheParameter)
{
    // A gain drift of 0.1 on a peak filter of gain 2 gives 2.2 at the centre:
    // at once without smoothing, after the 0.2 s drift ramp with it.
    for (bool smooth : { false, true })
    {
        SCOPED_TRACE (smooth ? "smooth" : "direct");
        auto filter = settledFilter (4, 44100.0, 1000.0f, -1.0f, 1.0f, 2.0f);
        filter->smoothDrift = smooth;
        filter->setGainDrift (0.1f, -1.0f);
        juce::AudioBuffer<double> one (2, 1);
        one.clear();

        if (smooth)
        {
            // 8820 steps at 4 per block.
            for (int b = 0; b < 2204; ++b)
                filter->process (one);

            EXPECT_LT (filter->effectiveGain[0], 2.2f);
            EXPECT_GT (filter->effectiveGain[0], 2.19f);
            filter->process (one);
        }

        EXPECT_FLOAT_EQ (filter->effectiveGain[0], 2.2f);
        filter->prepare ({ 44100.0, 512, 2 }); // folds the drift into the parameters
        const auto h = response::impulseResponses (2, impulseLength, 512, [&] (auto& b) { filter->process (b); });
        EXPECT_NEAR (std::abs (response::dft (h[0], 1000.0, 44100.0)), 2.2, 1.0e-4);
        EXPECT_NEAR (std::abs (response::dft (h[1], 1000.0, 44100.0)), 2.2, 1.0e-4);
    }
}

TEST (MultiModeFilter, DriftOfAllThreeAtOnceScalesEachParameterOnBothChannels)
{
    // Without smoothing the offsets apply at once, and the sections are those
    // of a filter set to the drifted values directly.
    auto filter = settledFilter (4, 48000.0, 1000.0f, 1200.0f, 1.0f, 2.0f);
    filter->smoothDrift = false;
    filter->setDrift (0.1f, -0.2f, 0.05f);

    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch == 0 ? "left" : "right");
        EXPECT_FLOAT_EQ (filter->effectiveFreq[(size_t) ch], (ch == 0 ? 1000.0f : 1200.0f) * 1.1f);
        EXPECT_FLOAT_EQ (filter->effectiveQ[(size_t) ch], 0.8f);
        EXPECT_FLOAT_EQ (filter->effectiveGain[(size_t) ch], 2.1f);
    }

    auto direct = settledFilter (4, 48000.0, filter->effectiveFreq[0], filter->effectiveFreq[1],
                                 filter->effectiveQ[0], filter->effectiveGain[0]);

    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < 5; ++i)
            EXPECT_EQ (filter->filters[ch].coefficients->getRawCoefficients()[i],
                       direct->filters[ch].coefficients->getRawCoefficients()[i]) << "channel " << ch << ", " << i;
}

TEST (MultiModeFilter, BypassPassesAudioButRampsStillAdvance)
{
    auto filter = settledFilter (3, 44100.0, 1000.0f, -1.0f, 0.707f, 1.0f);
    filter->setFrequency (3000.0f, -1.0f);
    filter->bypassed = true;

    juce::Random random (7);
    juce::AudioBuffer<double> buffer (2, 256), original;

    for (int b = 0; b < 11; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, random.nextDouble() * 2.0 - 1.0);

        original.makeCopyOf (buffer);
        filter->process (buffer);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
    }

    filter->bypassed = false;
    filter->prepare ({ 44100.0, 512, 2 });
    expectResponse (*filter, 2, 0, 3, 3000.0, 0.707, 1.0, 44100.0);
}

TEST (MultiModeFilter, ChannelsBeyondTheSecondAreUntouchedAndMonoUsesTheLeftSection)
{
    auto filter = settledFilter (1, 48000.0, 1000.0f, 8000.0f, 0.707f, 1.0f);
    expectResponse (*filter, 1, 0, 1, 1000.0, 0.707, 1.0, 48000.0);

    filter->prepare ({ 48000.0, 512, 3 });
    const auto h = response::impulseResponses (3, 1024, 512, [&] (auto& b) { filter->process (b); });
    EXPECT_EQ (h[2][0], 1.0);
    EXPECT_EQ (response::peakMagnitude (h[2]), 1.0);
    EXPECT_NEAR (std::abs (response::dft (h[1], 8000.0, 48000.0)),
                 std::abs (prototype (1, response::prototypeS (8000.0, 8000.0, 48000.0), 0.707, 1.0)), 0.05);
}

TEST (MultiModeFilter, TinyAndNaNStatesAreClearedAfterEachBlock)
{
    auto filter = settledFilter (1, 44100.0, 1000.0f, -1.0f, 0.707f, 1.0f);
    juce::AudioBuffer<double> buffer (2, 64);

    // A NaN block poisons the state; the next block of silence must be clean.
    buffer.clear();
    buffer.setSample (0, 3, std::numeric_limits<double>::quiet_NaN());
    buffer.setSample (1, 3, std::numeric_limits<double>::infinity());
    filter->process (buffer);
    buffer.clear();
    filter->process (buffer);
    EXPECT_EQ (response::peakMagnitude ({ buffer.getReadPointer (0), buffer.getReadPointer (0) + 64 }), 0.0);
    EXPECT_EQ (response::peakMagnitude ({ buffer.getReadPointer (1), buffer.getReadPointer (1) + 64 }), 0.0);

    // An input so small that every state value ends at or below 1e-8 leaves
    // nothing to ring on.
    buffer.clear();
    buffer.setSample (0, 63, 1.0e-9);
    filter->process (buffer);
    buffer.clear();
    filter->process (buffer);
    EXPECT_EQ (buffer.getSample (0, 0), 0.0);

    // A larger input keeps ringing.
    buffer.clear();
    buffer.setSample (0, 63, 1.0e-3);
    filter->process (buffer);
    buffer.clear();
    filter->process (buffer);
    EXPECT_NE (buffer.getSample (0, 0), 0.0);
}

TEST (MultiModeFilter, CoefficientUpdatesKeepTheirStorage)
{
    // The sections are given their order at construction, so later updates
    // write into the same storage instead of allocating.
    for (int type : { 0, 1, 2, 3, 4, 5, 7, 8 })
    {
        SCOPED_TRACE ("type " + juce::String (type));
        MultiModeFilter filter (type);
        const auto* before = filter.filters[0].coefficients->getRawCoefficients();
        const auto* objectBefore = filter.filters[0].coefficients.get();
        filter.prepare ({ 48000.0, 512, 2 });
        filter.setFrequency (2000.0f, 3000.0f);
        filter.setQDrift (0.1f, -1.0f);
        juce::AudioBuffer<double> buffer (2, 32);
        buffer.clear();

        for (int b = 0; b < 30; ++b)
            filter.process (buffer);

        EXPECT_EQ (filter.filters[0].coefficients.get(), objectBefore);
        EXPECT_EQ (filter.filters[0].coefficients->getRawCoefficients(), before);
    }
}

//==============================================================================
// A series of sections in one pass over both channels against the
// framework's per-channel sections on the same coefficients, bit for bit,
// while drift and parameter ramps move the coefficients block by block.
TEST (MultiModeFilter, SeriesInOnePassMatchesTheFrameworksSections)
{
    struct Row
    {
        int type;
        float frequency, q, gain;
    };

    const Row rows[] = { { 3, 80.6f, 0.7f, 1.0f }, { 8, 700.0f, 0.8f, 1.057f }, { 0, 9000.0f, 0.7f, 1.0f },
                         { 4, 2000.0f, 2.0f, 0.5f }, { 7, 440.0f, 0.6f, 0.954f }, { 2, 30.0f, 0.7f, 1.0f },
                         { 5, 1500.0f, 1.2f, 1.0f }, { 1, 12000.0f, 0.9f, 1.0f } };

    // Series of the rows from first on (the third row bypassed where the
    // series has it): short series of first- and second-order sections, as
    // the side-chain runs them, and the whole table.
    struct Window { int first, count; };
    const Window windows[] = { { 0, 8 }, { 5, 1 }, { 4, 2 }, { 1, 3 }, { 3, 4 }, { 0, 5 }, { 2, 4 } };

    for (const auto& window : windows)
    for (const auto& c : equivalence::allCases())
    {
        SCOPED_TRACE (c.describe() + ", rows " + std::to_string (window.first) + " to "
                      + std::to_string (window.first + window.count - 1));
        const auto count = window.count;
        std::vector<std::unique_ptr<MultiModeFilter>> series;
        std::vector<std::array<juce::dsp::IIR::Filter<double>, 2>> reference ((size_t) count);

        for (int k = 0; k < count; ++k)
        {
            const auto& row = rows[window.first + k];
            auto& f = *series.emplace_back (std::make_unique<MultiModeFilter> (row.type));
            f.prepare ({ c.rate, (juce::uint32) c.blockSize, 2 });
            f.setFrequency (row.frequency, row.frequency * 1.1f);
            f.setQ (row.q, -1.0f);
            f.setGain (row.gain, -1.0f);
            f.setFrequencyDrift (0.02f, -0.03f);

            // In blocks of one sample the coefficients move between samples
            // as the framework's sections take them; in longer blocks a
            // moving section glides through the block, which the framework's
            // sections do not do, so the settings are taken at once there.
            if (c.blockSize > 1)
                f.jumpToTargets();

            // The reference sections share the coefficient objects, which
            // the filter updates in place after each block.
            for (int ch = 0; ch < 2; ++ch)
            {
                reference[(size_t) k][(size_t) ch].coefficients = f.filters[(size_t) ch].coefficients;
                reference[(size_t) k][(size_t) ch].reset();
            }
        }

        if (window.first <= 2 && 2 < window.first + count)
            series[(size_t) (2 - window.first)]->bypassed = true;
        std::vector<MultiModeFilter*> pointers;
        for (auto& f : series)
            pointers.push_back (f.get());

        const auto input = equivalence::makeSignal (c.signal, c.rate, 2 * 4096 + 50);
        juce::AudioBuffer<double> expected (input);
        int start = 0;

        const auto actual = equivalence::runInBlocks (input, c.blockSize, [&] (juce::AudioBuffer<double>& block)
        {
            const auto n = block.getNumSamples();

            for (int k = 0; k < count; ++k)
            {
                if (series[(size_t) k]->bypassed)
                    continue;

                for (int ch = 0; ch < 2; ++ch)
                {
                    juce::dsp::AudioBlock<double> part (expected.getArrayOfWritePointers() + ch, 1, (size_t) start, (size_t) n);
                    reference[(size_t) k][(size_t) ch].process (juce::dsp::ProcessContextReplacing<double> (part));
                }
            }

            MultiModeFilter::processSeries (pointers.data(), count, block);
            start += n;
        });

        EXPECT_TRUE (equivalence::compare (expected, actual).identical);
    }
}

// A change of the coefficients between blocks (here a drift that jumps, as
// it does with smoothing off) is spread over the next block's first samples:
// in blocks of 512 it leaves far less above 8 kHz than the same change in
// blocks of one sample, where it lands as a step.
TEST (MultiModeFilter, CoefficientsMovedBetweenBlocksGlideAtTheNextBlocksStart)
{
    struct Case { const char* name; void (MultiModeFilter::*set) (float, float); float drift; };
    const Case cases[] = { { "gain", &MultiModeFilter::setGainDrift, 0.25f },
                           { "frequency", &MultiModeFilter::setFrequencyDrift, 0.1f },
                           { "Q", &MultiModeFilter::setQDrift, -0.3f } };
    constexpr double rate = 48000.0;
    constexpr int changeAt = 10 * 512, length = 20 * 512;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        double peakDb[2] {};

        for (int run = 0; run < 2; ++run)
        {
            const auto blockSize = run == 0 ? 512 : 1;
            auto filter = settledFilter (4, rate, 1000.0f, -1.0f, 0.7f, 4.0f);
            filter->smoothDrift = false;
            std::vector<double> out;
            juce::AudioBuffer<double> block (2, blockSize);

            for (int start = 0; start < length; start += blockSize)
            {
                if (start == changeAt)
                    (filter.get()->*c.set) (c.drift, -1.0f);

                for (int i = 0; i < blockSize; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        block.setSample (ch, i, 0.5 * std::sin (juce::MathConstants<double>::twoPi * 200.0 * (start + i) / rate));

                filter->process (block);

                for (int i = 0; i < blockSize; ++i)
                    out.push_back (block.getSample (0, i));
            }

            const auto high = clicks::aboveEightKilohertz (out, rate);
            peakDb[run] = clicks::peakDb (high, changeAt - 64, changeAt + 2048);
        }

        std::cout << "[ figure   ] " << c.name << " drift: above 8 kHz " << peakDb[0] << " dBFS in blocks of 512, "
                  << peakDb[1] << " dBFS in blocks of 1" << std::endl;
        EXPECT_LT (peakDb[0], peakDb[1] - 30.0);
    }
}

//==============================================================================
// Several series, each over its own buffer, in one pass against every filter
// run on its own, bit for bit, on both copies of the vector kernels. The
// shapes of lanes (sections per lane) cover: lanes of one filter beside
// longer series, as the second emulation module's band section runs them;
// series of unequal length and of first- and second-order sections side by
// side; an odd number of series; the largest set of series the pass keeps in
// registers, and sets too large for it; a single long series; an empty lane;
// and a lane longer than the pass's table of sections, which is cut and
// carried on in a second pass.
TEST (MultiModeFilter, LanesInOnePassMatchEachFilterOnItsOwn)
{
    const int types[] = { 3, 8, 0, 4, 7, 2, 5, 1 };
    const std::vector<std::vector<int>> shapes { { 1, 3, 0, 20, 2 }, { 1, 1, 1, 1, 2, 3 }, { 5, 1 },
                                                 { 1, 1, 1 },        { 2, 2, 2, 2, 2, 2, 2, 2 },
                                                 { 3, 0, 3, 3 },     { 10, 9 }, { 7 } };

    for (const auto& laneLengths : shapes)
    for (const auto& c : equivalence::allCases())
    for (const auto channels : { 1, 2 })
    for (const auto& path : equivalence::vectorPaths())
    {
        // The kernels' copies only differ for two channels.
        if (channels == 1 && path.level != fastmath::highestVectorLevel())
            continue;

        const equivalence::ScopedVectorPath usePath (path);
        const auto numLanes = (int) laneLengths.size();
        std::string shape;
        for (auto length : laneLengths)
            shape += " " + std::to_string (length);
        SCOPED_TRACE (c.describe() + ", " + std::to_string (channels) + " channels, " + path.describe()
                      + ", lanes of" + shape);

        // Two identical sets of filters: one runs in lanes, the other filter by filter.
        std::vector<std::unique_ptr<MultiModeFilter>> sets[2];
        std::vector<std::vector<MultiModeFilter*>> series ((size_t) numLanes);
        int n = 0;

        for (int lane = 0; lane < numLanes; ++lane)
        {
            for (int k = 0; k < laneLengths[(size_t) lane]; ++k, ++n)
            {
                for (auto& set : sets)
                {
                    auto& f = *set.emplace_back (std::make_unique<MultiModeFilter> (types[n % 8]));
                    f.prepare ({ c.rate, (juce::uint32) c.blockSize, (juce::uint32) channels });
                    f.setFrequency (200.0f + 300.0f * (float) n, 250.0f + 300.0f * (float) n);
                    f.setQ (0.5f + 0.1f * (float) (n % 5), -1.0f);
                    f.setGain (0.7f + 0.05f * (float) (n % 9), -1.0f);
                    f.setFrequencyDrift (0.01f, -0.02f);
                }

                series[(size_t) lane].push_back (sets[0].back().get());
            }
        }

        if (n > 4)
        {
            sets[0][4]->bypassed = true;
            sets[1][4]->bypassed = true;
        }

        std::vector<juce::AudioBuffer<double>> inputs;
        for (int lane = 0; lane < numLanes; ++lane)
        {
            auto signal = equivalence::makeSignal (c.signal, c.rate, 3000, 0.3 + 0.1 * lane);
            signal.setSize (channels, signal.getNumSamples(), true);
            inputs.push_back (signal);
        }

        auto lanesOutput = inputs;
        auto ownOutput = inputs;

        for (int start = 0; start < 3000; start += c.blockSize)
        {
            const auto length = std::min (c.blockSize, 3000 - start);
            std::vector<juce::AudioBuffer<double>> blocks, ownBlocks;
            for (int lane = 0; lane < numLanes; ++lane)
            {
                blocks.emplace_back (lanesOutput[(size_t) lane].getArrayOfWritePointers(), channels, start, length);
                ownBlocks.emplace_back (ownOutput[(size_t) lane].getArrayOfWritePointers(), channels, start, length);
            }

            std::vector<MultiModeFilter::Lane> lanes;
            for (int lane = 0; lane < numLanes; ++lane)
                lanes.push_back ({ series[(size_t) lane].data(), laneLengths[(size_t) lane], &blocks[(size_t) lane] });
            MultiModeFilter::processLanes (lanes.data(), numLanes);

            int m = 0;
            for (int lane = 0; lane < numLanes; ++lane)
                for (int k = 0; k < laneLengths[(size_t) lane]; ++k, ++m)
                    sets[1][(size_t) m]->process (ownBlocks[(size_t) lane]);
        }

        for (int lane = 0; lane < numLanes; ++lane)
            EXPECT_TRUE (equivalence::compare (ownOutput[(size_t) lane], lanesOutput[(size_t) lane]).identical)
                << "lane " << lane;

        // The states left behind carry on alike.
        for (size_t k = 0; k < sets[0].size(); ++k)
            EXPECT_EQ (sets[0][k]->sectionState, sets[1][k]->sectionState) << "filter " << k;
    }
}
