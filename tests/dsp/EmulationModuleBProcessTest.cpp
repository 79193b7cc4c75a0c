// Processing of the second emulation module: compressor, colour gain, stereo
// link, bands, drift pacing, long blocks, safety at every rate and block size.

#include <gtest/gtest.h>

#include "support/EmulationModuleBSupport.h"

#include <cmath>
#include <functional>
#include <vector>

using namespace moduleBtest;

namespace
{
juce::AudioBuffer<double> sine (int channels, int numSamples, double cyclesPerSample, double amplitude)
{
    juce::AudioBuffer<double> buffer (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * std::sin (6.283185307179586 * cyclesPerSample * i));
    return buffer;
}

double largestDifference (const juce::AudioBuffer<double>& a, const juce::AudioBuffer<double>& b, int channel)
{
    double d = 0.0;
    for (int i = 0; i < a.getNumSamples(); ++i)
        d = std::max (d, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
    return d;
}
} // namespace

TEST (ModuleBProcess, RatioOneLeavesTheCompressorGainAtExactlyOne)
{
    // Models 2, 3 and 4 set a ratio of 1; every other model compresses.
    for (int model = 1; model <= numModels; ++model)
    {
        SCOPED_TRACE (model);
        const auto reduces = model < 2 || model > 4;
        auto module = preparedModule (48000.0);
        loadModel (*module, model);

        float largestReduction = 0.0f;

        for (int block = 0; block < 40; ++block)
        {
            // The threshold stays at 0 dB, so only a signal above full scale
            // reaches the law.
            auto buffer = noise (2, 512, block, 3.0);
            module->process (buffer);
            largestReduction = std::max (largestReduction, module->gainReductionDb);

            if (! reduces)
            {
                ASSERT_EQ (module->gainReductionDb, 0.0f);
                ASSERT_EQ (module->compressor->lastGain, 1.0f);
            }
        }

        // The gentlest of them (model 10, ratio 1.26) takes about 0.25 dB
        // off this signal.
        if (reduces)
        {
            EXPECT_GT (largestReduction, 0.1f);
        }
    }
}

TEST (ModuleBProcess, ColourStageGain)
{
    // With the colour stage's shaper and every other stage passing the signal
    // through, the module's gain is the colour gain: +0.1 dB at colour 0 down
    // to -0.2 dB at 100.
    const std::pair<float, double> cases[] = { { 100.0f, -0.2 }, { 0.0f, 0.1 }, { 50.0f, -0.05 } };

    for (const auto& [colour, decibels] : cases)
    {
        SCOPED_TRACE (colour);
        auto module = preparedModule (48000.0);
        module->setParameter (121, 0.0f); // output gain 0 dB
        module->setParameter (2, colour);

        // The first block applies the drift (the clock then stands still, so
        // none follows); afterwards the shaper is switched off by hand.
        auto first = sine (2, 64, 0.01, 0.25);
        module->process (first);
        module->colourStage->setAmount (0.0f);

        const auto input = sine (2, 256, 0.013, 0.25);
        auto output = input;
        module->process (output);

        const auto expected = std::pow (10.0, decibels / 20.0);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_NEAR (output.getSample (ch, i), expected * input.getSample (ch, i), 1.0e-7 * 0.25);
    }
}

TEST (ModuleBProcess, StereoLinkPullsEachChannelTowardsTheMean)
{
    struct Case { double h; double left; double right; };
    const Case cases[] = { { 0.0, 0.5, -0.25 }, { 0.16, 0.5, -0.25 }, { (double) 0.97f, -0.8, 0.1 },
                           { 1.0, 0.3, 0.7 }, { 0.13, 1.0e-9, -2.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.h);
        juce::AudioBuffer<double> buffer (2, 1);
        buffer.setSample (0, 0, c.left);
        buffer.setSample (1, 0, c.right);
        linkSideChainStereo (buffer, c.h);

        const auto mean = 0.5 * (c.left + c.right);
        EXPECT_NEAR (buffer.getSample (0, 0), c.left + c.h * (mean - c.left), 1.0e-12);
        EXPECT_NEAR (buffer.getSample (1, 0), c.right + c.h * (mean - c.right), 1.0e-12);
    }

    juce::AudioBuffer<double> mono (1, 1);
    mono.setSample (0, 0, 0.4);
    linkSideChainStereo (mono, 0.5);
    EXPECT_EQ (mono.getSample (0, 0), 0.4);
}

TEST (ModuleBProcess, OneChannelSkipsTheLinkAndDetectsItsOwnSignal)
{
    // A single channel must behave as the left channel of a stereo module fed
    // the same signal on both sides (the link and the mean then change
    // nothing); a different right channel reaches the left one through the
    // link.
    auto mono = preparedModule (48000.0, 512, 1);
    auto twin = preparedModule (48000.0, 512, 2);
    auto linked = preparedModule (48000.0, 512, 2);

    for (auto* m : { mono.get(), twin.get(), linked.get() })
        loadModel (*m, 5);

    double linkEffect = 0.0;

    // The detector's automatic attack is slow here: the envelope passes the
    // 0 dB threshold only after some 20000 samples of this loud signal.
    for (int block = 0; block < 80; ++block)
    {
        const auto left = noise (1, 512, 100 + block, 3.0);
        auto monoBuffer = left;
        juce::AudioBuffer<double> twinBuffer (2, 512), linkedBuffer (2, 512);
        twinBuffer.copyFrom (0, 0, left, 0, 0, 512);
        twinBuffer.copyFrom (1, 0, left, 0, 0, 512);
        linkedBuffer.copyFrom (0, 0, left, 0, 0, 512);
        linkedBuffer.copyFrom (1, 0, noise (1, 512, 900 + block, 0.1), 0, 0, 512);

        mono->process (monoBuffer);
        twin->process (twinBuffer);
        linked->process (linkedBuffer);

        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (monoBuffer.getSample (0, i), twinBuffer.getSample (0, i)) << "block " << block << ", sample " << i;

        linkEffect = std::max (linkEffect, largestDifference (monoBuffer, linkedBuffer, 0));
    }

    EXPECT_GT (linkEffect, 1.0e-4);
}

TEST (ModuleBProcess, BandsActOnlyWhenOnAndInAKnownMode)
{
    // Band 2 (main path) in the parallel band-pass form with a large gain.
    auto configure = [] (EmulationModuleB& m, float on, float mode)
    {
        m.setParameter (113, 0.8f);
        m.setParameter (114, 1000.0f);
        m.setParameter (126, mode);
        m.setParameter (139, on);
    };

    struct Case { float on; float mode; bool changesOutput; };
    const Case cases[] = { { 0.0f, 1.0f, false }, { 1.0f, 3.0f, false }, { 1.0f, 1.0f, true },
                           { 1.0f, 0.0f, true }, { 1.0f, 2.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.on) + ", mode " + juce::String (c.mode));
        auto reference = preparedModule (48000.0);
        auto module = preparedModule (48000.0);
        configure (*module, c.on, c.mode);

        double difference = 0.0;
        for (int block = 0; block < 6; ++block)
        {
            auto a = noise (2, 512, block, 0.3);
            auto b = a;
            reference->process (a);
            module->process (b);
            difference = std::max (difference, largestDifference (a, b, 0));
        }

        if (c.changesOutput)
            EXPECT_GT (difference, 1.0e-3);
        else
            EXPECT_EQ (difference, 0.0);
    }

    // A band that is off still runs its band-pass: the filter's frequency ramp
    // arrives at its new target.
    auto module = preparedModule (48000.0);
    configure (*module, 0.0f, 1.0f);
    module->setParameter (114, 2000.0f);
    for (int block = 0; block < 20; ++block)
    {
        auto buffer = noise (2, 64, block, 0.3);
        module->process (buffer);
    }
    EXPECT_EQ (module->bandPasses[1]->paramRamps[MultiModeFilter::freqL].current, 2000.0f);
    // The shelf, never processed, has not moved towards its target.
    EXPECT_NE (module->shelves[1]->paramRamps[MultiModeFilter::freqL].current,
               module->shelves[1]->paramRamps[MultiModeFilter::freqL].target);
}

TEST (ModuleBProcess, DriftPaceFollowsTheClockAtAnyUptime)
{
    // Slow drift: every 1200-1797 ms; filter drift: every 29.955-30.045 ms,
    // seen here at a 1 ms clock resolution. A drift waits one more block when
    // the block's draw repeats the applied value, so now and then an
    // interval is a block longer. Both apply on the first block.
    const juce::uint32 starts[] = { 5u, 3000000000u, 0xffffffffu - 4000u };

    for (const auto start : starts)
    {
        SCOPED_TRACE (start);
        juce::uint32 now = start;

        EmulationModuleB module;
        module.setClock ([&now] { return now; });
        module.setRandomSeed (7);
        module.initialiseStages();
        module.prepare ({ 48000.0, 64, 2 });

        auto colour = module.colourStage->amount;
        auto filterDrift = module.shelves[0]->driftRamps[MultiModeFilter::freqL].target;
        std::vector<int> slowTimes, filterTimes;
        juce::AudioBuffer<double> buffer (2, 1);

        for (int t = 0; t < 9000; ++t)
        {
            now = start + (juce::uint32) t;
            buffer.setSample (0, 0, 0.1);
            buffer.setSample (1, 0, -0.1);
            module.process (buffer);

            if (module.colourStage->amount != colour)
                slowTimes.push_back (t);
            if (module.shelves[0]->driftRamps[MultiModeFilter::freqL].target != filterDrift)
                filterTimes.push_back (t);

            colour = module.colourStage->amount;
            filterDrift = module.shelves[0]->driftRamps[MultiModeFilter::freqL].target;
        }

        ASSERT_FALSE (slowTimes.empty());
        ASSERT_FALSE (filterTimes.empty());
        EXPECT_EQ (slowTimes.front(), 0);
        EXPECT_EQ (filterTimes.front(), 0);
        EXPECT_GE (slowTimes.size(), 5u);
        EXPECT_GE (filterTimes.size(), 280u);

        for (size_t i = 1; i < slowTimes.size(); ++i)
        {
            const auto interval = slowTimes[i] - slowTimes[i - 1];
            EXPECT_GE (interval, 1200);
            EXPECT_LE (interval, 1800);
        }

        size_t onTime = 0;
        for (size_t i = 1; i < filterTimes.size(); ++i)
        {
            const auto interval = filterTimes[i] - filterTimes[i - 1];
            EXPECT_GE (interval, 30);
            EXPECT_LE (interval, 34);
            onTime += interval <= 31 ? 1 : 0;
        }
        EXPECT_GE (onTime, filterTimes.size() * 95 / 100);

        // Time passing without blocks applies nothing; the next block catches up.
        now += 5000;
        EXPECT_EQ (module.colourStage->amount, colour);
        module.process (buffer);
        EXPECT_NE (module.colourStage->amount, colour);
        EXPECT_NE (module.shelves[0]->driftRamps[MultiModeFilter::freqL].target, filterDrift);
    }
}

TEST (ModuleBProcess, LongBlocksMatchThePreparedSizeInPieces)
{
    auto whole = preparedModule (44100.0, 512);
    auto pieces = preparedModule (44100.0, 512);
    for (auto* m : { whole.get(), pieces.get() })
        loadModel (*m, 7);

    const auto input = noise (2, 4096, 3, 0.7);
    auto a = input;
    whole->process (a);

    auto b = input;
    for (int start = 0; start < 4096; start += 512)
    {
        juce::AudioBuffer<double> piece (b.getArrayOfWritePointers(), 2, start, 512);
        pieces->process (piece);
    }

    EXPECT_EQ (largestDifference (a, b, 0), 0.0);
    EXPECT_EQ (largestDifference (a, b, 1), 0.0);
    EXPECT_GT (largestDifference (a, input, 0), 1.0e-4); // the module did process
}

TEST (ModuleBProcess, OutputStaysFiniteAndBoundedAtEveryRateAndBlockSize)
{
    const double rates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 };
    const int blockSizes[] = { 1, 17, 512, 4096 };
    constexpr int length = 3 * 4096;

    // Noise, a sine, silence and full-scale bursts, one after the other.
    juce::AudioBuffer<double> signal (2, length);
    {
        juce::Random random (11);
        for (int i = 0; i < length; ++i)
        {
            const auto segment = 4 * i / length;
            for (int ch = 0; ch < 2; ++ch)
            {
                double x = 0.0;
                if (segment == 0) x = 0.8 * (2.0 * random.nextDouble() - 1.0);
                if (segment == 1) x = 0.9 * std::sin (0.05 * i + ch);
                if (segment == 3) x = (i / 300) % 2 == 0 ? (ch == 0 ? 1.0 : -1.0) : 0.0;
                signal.setSample (ch, i, x);
            }
        }
    }

    double largest = 0.0;

    // Model 0 stands for the module's own defaults, before any set arrives.
    for (int model = 0; model <= numModels; ++model)
    {
        for (const auto rate : rates)
        {
            for (const auto blockSize : blockSizes)
            {
                SCOPED_TRACE ("model " + juce::String (model) + ", " + juce::String (rate) + " Hz, "
                              + juce::String (blockSize));
                auto module = preparedModule (rate, 512);
                loadModel (*module, model);

                auto buffer = signal;
                for (int start = 0; start < length; start += blockSize)
                {
                    juce::AudioBuffer<double> block (buffer.getArrayOfWritePointers(), 2, start,
                                                     std::min (blockSize, length - start));
                    module->process (block);
                }

                for (int ch = 0; ch < 2; ++ch)
                {
                    for (int i = 0; i < length; ++i)
                    {
                        const auto y = buffer.getSample (ch, i);
                        ASSERT_TRUE (std::isfinite (y)) << "sample " << i;
                        largest = std::max (largest, std::abs (y));
                    }
                }

                ASSERT_LT (largest, 2.0);
            }
        }
    }

    EXPECT_GT (largest, 0.5); // the bursts came through
}
