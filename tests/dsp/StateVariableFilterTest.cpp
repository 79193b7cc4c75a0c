// The state-variable filter on its own: its outputs against the analogue
// prototype, the bell's gains, the drift draws and their ramp, the state's
// clean-up and the oversampled equaliser path.
#include <gtest/gtest.h>

#include "dsp/HalfBandOversampler.h"
#include "dsp/StateVariableFilter.h"
#include "support/StateVariableFilterSupport.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <thread>

using namespace svftest;

TEST (StateVariableFilter, EveryOutputModeMatchesTheDifferenceEquation)
{
    // Each row gives a mode, a cutoff in Hz, a third shaping value, a scale and a gain in dB, in
    // the order makeFilter takes them.
    const Setting settings[] = {
        { 0, 1000.0, 0.707, 0.8, 0.0 },
        { 1, 120.0, 1.5, 1.0, 0.0 },
        { 2, 1115.05, 0.159, 0.042, 0.0 },
        { 2, 2355.3, 0.0652, -0.0142, -1.0 },
        { 3, 115.02, 0.21, 0.057, -0.37 },
        { 4, 3000.0, 0.5, 1.3, 0.0 },
        { 5, 2500.0, 0.36, 0.2578, 0.0 },
        { 5, 800.0, 0.33, -1.083, 0.0 },
        { 5, 10000.0, 0.2413, -0.653, -2.0 },
        { 7, 500.0, 0.7, 0.6, 3.0 }, // modes above 5 are bells too
    };

    // Two rates, so any error in how the cutoff maps to the rate shows up at one of them.
    for (double rate : { 44100.0, 96000.0 })
    {
        for (const auto& s : settings)
        {
            SCOPED_TRACE ("mode " + juce::String (s.mode) + ", cutoff " + juce::String (s.cutoff) + " at " + juce::String (rate));
            // Both processing routes must match the same reference: process on a whole buffer, and
            // processBlock on an AudioBlock.
            expectMatches (s, rate, Path::channelByChannel);
            expectMatches (s, rate, Path::sampleMajor);
        }
    }
}

TEST (StateVariableFilter, BellAtItsCutoffAddsTheScaleForBoostsAndAThirdForCuts)
{
    struct Case { double gainDb, scale, expected; };
    const Case cases[] = {
        { 0.0, 0.276, 1.276 },
        { 0.0, -0.5, 1.0 - 0.5 / 3.0 },
        { -5.65, 1.06, std::pow (10.0, -5.65 / 20.0) + 1.06 },
        { 0.0, -2.219, 1.0 - 2.219 / 3.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.gainDb) + " dB, scale " + juce::String (c.scale));
        auto f = makeFilter ({ 5, 1500.0, 0.4, c.scale, c.gainDb }, 96000.0);
        const auto h = impulse (*f, Path::sampleMajor);
        // The DFT is taken at exactly the cutoff, so a near-zero imaginary part means the bell
        // adds no phase there.
        const auto H = response::dft (h[0], 1500.0, 96000.0);
        EXPECT_NEAR (H.real(), c.expected, 1.0e-6);
        EXPECT_NEAR (H.imag(), 0.0, 1.0e-6);
    }
}

// A zero scale must give the input back bit for bit (ASSERT_EQ, not a tolerance); after that the
// dry gain is checked, where -100 dB gives exactly zero while -99.9 dB still gives 10^(-4.995) ≈
// 1.0116e-5.
TEST (StateVariableFilter, ZeroScaleBellIsTransparentAndDryGainFollowsDecibels)
{
    auto f = makeFilter ({ 5, 1000.0, 0.5, 0.0, 0.0 }, 48000.0);
    // A fixed seed makes the noise the same on every run.
    juce::Random random (3);
    juce::AudioBuffer<double> buffer (2, 300), original;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 300; ++i)
            buffer.setSample (ch, i, random.nextDouble() - 0.5);

    // The copy is taken first because process writes its result back into the buffer.
    original.makeCopyOf (buffer);
    f->process (buffer);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));

    struct Case { double dB, linear; };
    for (const auto& c : { Case { -100.0, 0.0 }, Case { -99.9, 1.0116e-5 }, Case { 6.0, 1.99526 } })
    {
        f->setGainDecibels (c.dB);
        // The buffer is restored before each gain, so one gain is never applied on top of another.
        buffer.makeCopyOf (original);
        f->process (buffer);
        // The tolerance is relative to the sample, so for the -100 dB case the output must be
        // essentially zero.
        EXPECT_NEAR (buffer.getSample (1, 17), c.linear * original.getSample (1, 17), 1.0e-5 * std::abs (original.getSample (1, 17)));
    }
}

// With a scale of 2 and an amount of 1, every draw must lie in [2, 2.02), which is the scale plus
// less than 1% of it.
TEST (StateVariableFilter, DriftDrawsStayWithinTheAmount)
{
    StateVariableFilter<double> f ("drift");
    f.setDriftScale (2.0);
    f.driftAmount = 1.0;
    // The starting extremes lie outside any possible draw, so the first draw sets both.
    double lowest = 10.0, highest = 0.0;

    // Each whole period of audio on the drift clock makes one draw.
    for (int i = 0; i < 2000; ++i)
    {
        f.advanceDriftClock (f.timerIntervalMs.load());

        // Both the current drift value and its target are checked, since either one could leave
        // the range.
        for (double v : { f.driftValue.load(), f.driftTarget.load() })
        {
            lowest = std::min (lowest, v);
            highest = std::max (highest, v);
        }
    }

    EXPECT_GE (lowest, 2.0);
    EXPECT_LT (highest, 2.0 * 1.01);
    EXPECT_GT (highest - lowest, 0.015); // the draws do vary

    // Less than a period of audio draws nothing, and the period counts from
    // the last draw: the clock draws once the rest of it has passed.
    f.timerIntervalMs = 30.0;
    // The clock is restarted here, so the 30 ms period counts from zero and not from the earlier
    // loop.
    f.restartDriftClock();
    const auto before = f.driftValue.load();
    f.advanceDriftClock (29.5);
    EXPECT_EQ (f.driftValue.load(), before);
    // 29.5 + 0.5 reaches the 30 ms period exactly; the position then reads 0, so nothing left over
    // carries into the next period.
    f.advanceDriftClock (0.5);
    EXPECT_NE (f.driftValue.load(), before);
    EXPECT_EQ (f.getDriftClockPosition(), 0.0);

    juce::Random generator (5);
    // An amount of zero must give exactly zero, whatever state the generator is in.
    EXPECT_EQ (randomVariation (generator, 0.0), 0.0);
}

// The lambda alternates a clock draw with a setter draw and records the target and the value after
// each, giving 16 numbers that depend on both generators.
TEST (StateVariableFilter, SeededFiltersRepeatTheirDraws)
{
    // Both generators (the drift clock's and the setters') follow the seed.
    auto draws = [] (juce::int64 seed)
    {
        StateVariableFilter<double> f ("seeded");
        f.setRandomSeed (seed);
        f.driftAmount = 1.0;
        std::vector<double> values;

        for (int i = 0; i < 8; ++i)
        {
            if (i % 2 == 0)
                f.advanceDriftClock (f.timerIntervalMs.load());
            else
                f.setDriftScale (1.0);

            values.push_back (f.driftTarget.load());
            values.push_back (f.driftValue.load());
        }

        return values;
    };

    EXPECT_EQ (draws (42), draws (42));
    EXPECT_NE (draws (42), draws (43));
}

// The ramp's steps are counted per channel, so at 2 channels each frame takes 2 steps: 5512 frames
// give 11024 of the 11025 and one more frame ends the ramp. At 384 kHz floor(3.84) = 3 steps per
// sample gives 6 per frame, so 1837 frames give 11022 steps.
TEST (StateVariableFilter, SmoothedScaleRampsOverItsLengthSummedOverChannels)
{
    struct Case { double rate; int channels, framesBefore; };
    // 11025 steps; one step per sample below 200 kHz, floor(rate * 1e-5) above.
    const Case cases[] = { { 44100.0, 2, 5512 }, { 96000.0, 2, 5512 }, { 96000.0, 1, 11024 }, { 384000.0, 2, 1837 } };

    for (const auto& c : cases)
    {
        for (auto path : { Path::channelByChannel, Path::sampleMajor })
        {
            SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.channels) + " channels");
            auto f = makeFilter ({ 4, 1000.0, 0.7, 1.0, 0.0 }, c.rate, c.channels);
            f->smoothDrift = true;
            juce::AudioBuffer<double> frame (c.channels, 1);
            frame.clear();
            auto run = [&] (int frames)
            {
                for (int i = 0; i < frames; ++i)
                {
                    if (path == Path::channelByChannel)
                        f->process (frame);
                    else
                        f->processBlock (juce::dsp::AudioBlock<double> (frame));
                }
            };

            run (1);
            // The first frame shows the ramp starting on the setting's scale of 1.0.
            EXPECT_EQ (f->driftCurrent, 1.0);
            f->setDriftScale (3.0);
            run (c.framesBefore);
            EXPECT_LT (f->driftCurrent, 3.0);
            EXPECT_GT (f->driftCurrent, 2.99);
            run (1);
            // Exact equality requires the ramp to land on its target rather than near it.
            EXPECT_EQ (f->driftCurrent, 3.0);
        }
    }
}

// The cutoffs put 1 kHz well inside what each mode passes. A unit sine has an RMS of about 0.707,
// so 0.69 allows only a small loss, and it is measured over the second half of the block, inside
// the first ramp.
TEST (StateVariableFilter, FirstBlockWithSmoothingIsNotSilent)
{
    // With smoothing on from the start, the output filters must be heard at
    // once rather than fade in from silence over the first ramp.
    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE ("mode " + juce::String (mode));
        StateVariableFilter<double> f ("out");
        f.smoothDrift = true;
        f.prepare ({ 48000.0, 512, 2 });
        f.mode = mode;
        f.setCutoffFrequency (mode == 0 ? 15000.0 : 20.0);
        f.setResonance (0.707);

        juce::AudioBuffer<double> buffer (2, 512);
        for (int i = 0; i < 512; ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));

        f.process (buffer);
        EXPECT_GT (buffer.getRMSLevel (0, 256, 256), 0.69);
        EXPECT_GT (buffer.getRMSLevel (1, 256, 256), 0.69);
    }
}

// States below about 1e-8 in size are zeroed and NaN is zeroed, while 2e-8 is kept; so the
// threshold lies between 5e-9 and 2e-8.
TEST (StateVariableFilter, TinyAndNaNStatesAreClearedOnBothPaths)
{
    for (auto path : { Path::channelByChannel, Path::sampleMajor })
    {
        StateVariableFilter<double> f ("snap");
        f.prepare ({ 48000.0, 512, 2 });
        f.bandState = { 5.0e-9, std::numeric_limits<double>::quiet_NaN() };
        f.lowState = { 2.0e-8, -5.0e-9 };
        // The buffer has zero samples, so only the end-of-block clean-up can change the states.
        juce::AudioBuffer<double> empty (2, 0);

        if (path == Path::channelByChannel)
            f.process (empty);
        else
            f.processBlock (juce::dsp::AudioBlock<double> (empty));

        EXPECT_EQ (f.bandState[0], 0.0);
        EXPECT_EQ (f.bandState[1], 0.0);
        EXPECT_EQ (f.lowState[0], 2.0e-8);
        EXPECT_EQ (f.lowState[1], 0.0);

        // A NaN that got in through the input does not outlive its block.
        juce::AudioBuffer<double> buffer (2, 64);
        buffer.clear();
        buffer.setSample (0, 10, std::numeric_limits<double>::quiet_NaN());
        // The NaN goes in through processBlock and the impulse through process, so the clean-up
        // must work whichever route follows the other.
        f.processBlock (juce::dsp::AudioBlock<double> (buffer));
        buffer.clear();
        buffer.setSample (0, 0, 1.0);
        f.process (buffer);
        EXPECT_TRUE (std::isfinite (response::peakMagnitude ({ buffer.getReadPointer (0), buffer.getReadPointer (0) + 64 })));
    }
}

TEST (StateVariableFilter, OversampledEqualiserPathFollowsTheBandsAtTwiceTheRate)
{
    const double rate = 48000.0;
    const int block = 512;
    HalfBandOversampler oversampler (2);
    // The oversampler is sized for the block before any impulse response is run through it.
    oversampler.initProcessing ((size_t) block);

    const Setting settings[] = {
        { 2, 1115.05, 0.159, 0.042, 0.0 },
        { 5, 240.0, 0.55, 0.67, 0.0 },
        { 5, 3000.0, 0.3655, -0.796, 0.0 },
        { 3, 115.02, 0.21, 0.057, -0.37 },
    };
    std::array<std::unique_ptr<StateVariableFilter<double>>, 4> owned;
    // processEqualiserBands takes raw pointers; the owned array keeps the filters alive for the
    // whole test.
    std::array<StateVariableFilter<double>*, 4> bands {};

    for (size_t i = 0; i < 4; ++i)
    {
        // The bands are built at twice the rate because they run inside the oversampled section.
        owned[i] = makeFilter (settings[i], 2.0 * rate);
        bands[i] = owned[i].get();
    }

    const auto h = response::impulseResponses (2, impulseLength, block, [&] (juce::AudioBuffer<double>& b)
    {
        processEqualiserBands (b, &oversampler, bands);
    });

    for (double f : { 50.0, 240.0, 1000.0, 3000.0, 10000.0, 18000.0 })
    {
        SCOPED_TRACE ("at " + juce::String (f) + " Hz");
        double expected = 1.0;

        // The expected magnitude is the product of each band's analogue response at the doubled
        // rate, and it must match the measured one within 0.02 dB.
        for (const auto& s : settings)
            expected *= std::abs (expectedResponse (s, f, 2.0 * rate));

        EXPECT_NEAR (response::toDb (std::abs (response::dft (h[0], f, rate))), response::toDb (expected), 0.02);
        EXPECT_NEAR (response::toDb (std::abs (response::dft (h[1], f, rate))), response::toDb (expected), 0.02);
    }
}

TEST (StateVariableFilter, DrawsFromAnotherThreadReachProcessingWhole)
{
    // One thread keeps drawing (as setters on another thread do) while this
    // one processes a DC signal through the low-pass output with smoothing on
    // and draws on its drift clock as the block driver makes it: every sample
    // must stay within the drawn range of the scale.
    StateVariableFilter<double> f ("threads");
    // At DC the low-pass output settles to the drift scale, so the output's range tracks the drawn
    // scale directly.
    f.prepare ({ 48000.0, 64, 2 });
    f.mode = 0;
    f.smoothDrift = true;
    f.setCutoffFrequency (5000.0);
    f.setResonance (0.5);
    f.setDriftScale (2.0);
    f.driftAmount = 1.0;

    juce::AudioBuffer<double> buffer (2, 64);
    auto fillDc = [&] { for (int ch = 0; ch < 2; ++ch) juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0, 64); };

    // Fifty blocks let the low-pass settle at DC before the range is measured, so no rise from
    // zero is counted.
    for (int b = 0; b < 50; ++b) // settle the filter
    {
        fillDc();
        f.process (buffer);
    }

    std::atomic<bool> stop { false };
    std::atomic<int> draws { 0 };
    std::thread drawer ([&]
    {
        while (! stop.load())
        {
            f.setDriftScale (2.0);
            ++draws;
        }
    });

    double lowest = 10.0, highest = 0.0;

    // Keep processing until the other thread has drawn often enough, however
    // the scheduler shares the cores out.
    for (int b = 0; b < 5000 || (draws.load() < 200 && b < 5000000); ++b)
    {
        fillDc();

        // The two processing routes alternate, so draws reach both of them.
        if (b % 2 == 0)
            f.process (buffer);
        else
            f.processBlock (juce::dsp::AudioBlock<double> (buffer));

        // One block's length in milliseconds, 1000 × 64 / 48000 ≈ 1.333 ms, as the block driver
        // would advance the clock.
        f.advanceDriftClock (1000.0 * 64.0 / 48000.0);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto range = buffer.findMinMax (ch, 0, 64);
            lowest = std::min (lowest, range.getStart());
            highest = std::max (highest, range.getEnd());
        }
    }

    stop = true;
    drawer.join();

    // The last draws are taken up after the other thread has stopped.
    for (int b = 0; b < 2000; ++b)
    {
        fillDc();
        f.process (buffer);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto range = buffer.findMinMax (ch, 0, 64);
            lowest = std::min (lowest, range.getStart());
            highest = std::max (highest, range.getEnd());
        }
    }

    // The 1e-9 allowance covers rounding on a DC output of exactly 2.
    EXPECT_GE (lowest, 2.0 - 1.0e-9);
    EXPECT_LT (highest, 2.02);
    EXPECT_GT (highest - lowest, 1.0e-4); // the draws did arrive
}
