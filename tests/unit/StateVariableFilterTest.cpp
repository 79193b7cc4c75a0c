#include <gtest/gtest.h>

#include "core/ChoiceTables.h"
#include "core/FilterSettings.h"
#include "core/PluginProcessor.h"
#include "dsp/StateVariableFilter.h"
#include "support/ResponseMeasurement.h"

#include <algorithm>
#include <memory>
#include <set>
#include <thread>

using response::Complex;

namespace
{
constexpr int impulseLength = 1 << 16;

struct Setting
{
    int mode;
    double cutoff, q, scale, gainDb;
};

// The filter's outputs as functions of the analogue prototype frequency.
Complex expectedResponse (const Setting& s, double f, double rate)
{
    const auto p = response::prototypeS (f, s.cutoff, rate);
    const auto k = 1.0 / s.q;
    const auto den = p * p + k * p + 1.0;
    const auto lp = 1.0 / den, bp = p / den, hp = p * p / den;
    const auto G = std::pow (10.0, s.gainDb / 20.0);
    const auto D = s.scale;

    switch (s.mode)
    {
        case 0: return D * lp;
        case 1: return D * hp;
        case 2: return G + D * lp / s.q;
        case 3: return G + D * hp / s.q;
        case 4: return D * bp;
        default: return D >= 0.0 ? G + D * bp / s.q : G + D * bp / (3.0 * s.q);
    }
}

std::unique_ptr<API5500<double>> makeFilter (const Setting& s, double rate, int channels = 2)
{
    auto f = std::make_unique<API5500<double>> ("test");
    f->prepare ({ rate, 512, (juce::uint32) channels });
    f->mode = s.mode;
    f->setCutoffFrequency (s.cutoff);
    f->setResonance (s.q);
    f->setDriftScale (s.scale);
    f->setGainDecibels (s.gainDb);
    return f;
}

enum class Path { channelByChannel, sampleMajor };

std::vector<std::vector<double>> impulse (API5500<double>& f, Path path, int channels = 2, int length = impulseLength)
{
    return response::impulseResponses (channels, length, 512, [&] (juce::AudioBuffer<double>& b)
    {
        if (path == Path::channelByChannel)
            f.process (b);
        else
            f.processBlock (juce::dsp::AudioBlock<double> (b));
    });
}

void expectMatches (const Setting& s, double rate, Path path)
{
    auto f = makeFilter (s, rate);
    const auto h = impulse (*f, path);

    for (double freq : { 40.0, 0.3 * s.cutoff, s.cutoff, 3.0 * s.cutoff, 0.45 * rate })
    {
        if (freq >= 0.5 * rate)
            continue;

        SCOPED_TRACE ("at " + juce::String (freq) + " Hz");
        const auto expected = std::abs (expectedResponse (s, freq, rate));

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto measured = std::abs (response::dft (h[(size_t) ch], freq, rate));

            if (expected < 1.0e-4)
                EXPECT_LT (measured, 2.0e-4);
            else
                EXPECT_NEAR (response::toDb (measured), response::toDb (expected), 0.01);
        }
    }
}
} // namespace

TEST (StateVariableFilter, EveryOutputModeMatchesTheDifferenceEquation)
{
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

    for (double rate : { 44100.0, 96000.0 })
    {
        for (const auto& s : settings)
        {
            SCOPED_TRACE ("mode " + juce::String (s.mode) + ", cutoff " + juce::String (s.cutoff) + " at " + juce::String (rate));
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
        const auto H = response::dft (h[0], 1500.0, 96000.0);
        EXPECT_NEAR (H.real(), c.expected, 1.0e-6);
        EXPECT_NEAR (H.imag(), 0.0, 1.0e-6);
    }
}

TEST (StateVariableFilter, ZeroScaleBellIsTransparentAndDryGainFollowsDecibels)
{
    auto f = makeFilter ({ 5, 1000.0, 0.5, 0.0, 0.0 }, 48000.0);
    juce::Random random (3);
    juce::AudioBuffer<double> buffer (2, 300), original;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 300; ++i)
            buffer.setSample (ch, i, random.nextDouble() - 0.5);

    original.makeCopyOf (buffer);
    f->process (buffer);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));

    struct Case { double dB, linear; };
    for (const auto& c : { Case { -100.0, 0.0 }, Case { -99.9, 1.0116e-5 }, Case { 6.0, 1.99526 } })
    {
        f->setGainDecibels (c.dB);
        buffer.makeCopyOf (original);
        f->process (buffer);
        EXPECT_NEAR (buffer.getSample (1, 17), c.linear * original.getSample (1, 17), 1.0e-5 * std::abs (original.getSample (1, 17)));
    }
}

TEST (StateVariableFilter, DriftDrawsStayWithinTheAmount)
{
    API5500<double> f ("drift");
    f.setDriftScale (2.0);
    f.driftAmount = 1.0;
    double lowest = 10.0, highest = 0.0;

    for (int i = 0; i < 2000; ++i)
    {
        f.timerCallback (f.timerId);

        for (double v : { f.driftValue.load(), f.driftTarget.load() })
        {
            lowest = std::min (lowest, v);
            highest = std::max (highest, v);
        }
    }

    EXPECT_GE (lowest, 2.0);
    EXPECT_LT (highest, 2.0 * 1.01);
    EXPECT_GT (highest - lowest, 0.015); // the draws do vary

    // Other timer ids draw nothing.
    const auto before = f.driftValue.load();
    f.timerCallback (f.timerId + 1);
    EXPECT_EQ (f.driftValue.load(), before);

    juce::Random generator (5);
    EXPECT_EQ (randomVariation (generator, 0.0), 0.0);
}

TEST (StateVariableFilter, SeededFiltersRepeatTheirDraws)
{
    // Both generators (the drift timer's and the setters') follow the seed.
    auto draws = [] (juce::int64 seed)
    {
        API5500<double> f ("seeded");
        f.setRandomSeed (seed);
        f.driftAmount = 1.0;
        std::vector<double> values;

        for (int i = 0; i < 8; ++i)
        {
            if (i % 2 == 0)
                f.timerCallback (f.timerId);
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
            EXPECT_EQ (f->driftCurrent, 1.0);
            f->setDriftScale (3.0);
            run (c.framesBefore);
            EXPECT_LT (f->driftCurrent, 3.0);
            EXPECT_GT (f->driftCurrent, 2.99);
            run (1);
            EXPECT_EQ (f->driftCurrent, 3.0);
        }
    }
}

TEST (StateVariableFilter, FirstBlockWithSmoothingIsNotSilent)
{
    // With smoothing on from the start, the output filters must be heard at
    // once rather than fade in from silence over the first ramp.
    for (int mode : { 0, 1 })
    {
        SCOPED_TRACE ("mode " + juce::String (mode));
        API5500<double> f ("out");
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

TEST (StateVariableFilter, TinyAndNaNStatesAreClearedOnBothPaths)
{
    for (auto path : { Path::channelByChannel, Path::sampleMajor })
    {
        API5500<double> f ("snap");
        f.prepare ({ 48000.0, 512, 2 });
        f.bandState = { 5.0e-9, std::numeric_limits<double>::quiet_NaN() };
        f.lowState = { 2.0e-8, -5.0e-9 };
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
        f.processBlock (juce::dsp::AudioBlock<double> (buffer));
        buffer.clear();
        buffer.setSample (0, 0, 1.0);
        f.process (buffer);
        EXPECT_TRUE (std::isfinite (response::peakMagnitude ({ buffer.getReadPointer (0), buffer.getReadPointer (0) + 64 })));
    }
}

TEST (StateVariableFilter, OutputFiltersStayStableAtEveryRate)
{
    // Every "HPF" and "LPF" step, and the 40 kHz ultrasonic low-pass, at rates
    // where several of them lie above half the rate.
    for (double rate : { 8000.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 50000.0, 64000.0, 88200.0, 96000.0, 192000.0, 384000.0 })
    {
        API5500<double> lp ("lpFilter"), hp ("hpFilter"), us ("ultrasonicLpfFilter");
        prepareOutputFilters (lp, hp, us, { rate, 512, 2 });
        auto check = [&] (API5500<double>& f, const juce::String& what)
        {
            SCOPED_TRACE (what + " at " + juce::String (rate));
            f.prepare ({ rate, 512, 2 });
            const auto h = impulse (f, Path::channelByChannel, 2, 1 << 14);
            EXPECT_LT (response::peakMagnitude (h[0]), 4.0);
            EXPECT_LT (std::abs (h[0].back()), 1.0e-3);
            EXPECT_LT (f.getEffectiveCutoff(), 0.5 * rate);
        };

        for (int step = 0; step < 5; ++step)
        {
            applyLowPassStep (lp, (float) step + 0.7f);
            check (lp, "LPF step " + juce::String (step));
            applyHighPassStep (hp, (float) step);
            check (hp, "HPF step " + juce::String (step));
        }

        check (us, "ultrasonic");
    }
}

TEST (StateVariableFilter, StepSettersAndUltrasonicFilterGiveTheirResponses)
{
    const double rate = 96000.0;
    API5500<double> lp ("lpFilter"), hp ("hpFilter"), us ("ultrasonicLpfFilter");
    prepareOutputFilters (lp, hp, us, { rate, 512, 2 });

    for (int step = 0; step < 5; ++step)
    {
        SCOPED_TRACE ("step " + juce::String (step));
        applyLowPassStep (lp, (float) step);
        applyHighPassStep (hp, (float) step);
        lp.prepare ({ rate, 512, 2 });
        hp.prepare ({ rate, 512, 2 });
        const auto hl = impulse (lp, Path::channelByChannel);
        const auto hh = impulse (hp, Path::channelByChannel);
        const Setting lpSetting { 0, lpfFrequencies[step], lpfQValues[step], 1.0, 0.0 };
        const Setting hpSetting { 1, hpfFrequencies[step], hpfQValues[step], 1.0, 0.0 };

        for (double f : { 30.0, 1000.0, (double) lpfFrequencies[step] })
        {
            EXPECT_NEAR (std::abs (response::dft (hl[0], f, rate)), std::abs (expectedResponse (lpSetting, f, rate)), 1.0e-5);
            EXPECT_NEAR (std::abs (response::dft (hh[1], f, rate)), std::abs (expectedResponse (hpSetting, f, rate)), 1.0e-5);
        }
    }

    // The ultrasonic low-pass is 40 kHz, Q 0.707 where the rate allows it.
    const auto h = impulse (us, Path::channelByChannel);
    const Setting usSetting { 0, 40000.0, 0.707, 1.0, 0.0 };
    EXPECT_NEAR (std::abs (response::dft (h[0], 20000.0, rate)), std::abs (expectedResponse (usSetting, 20000.0, rate)), 1.0e-5);
}

TEST (StateVariableFilter, OversampledEqualiserPathFollowsTheBandsAtTwiceTheRate)
{
    const double rate = 48000.0;
    const int block = 512;
    HalfBandOversampler oversampler (2);
    oversampler.initProcessing ((size_t) block);

    const Setting settings[] = {
        { 2, 1115.05, 0.159, 0.042, 0.0 },
        { 5, 240.0, 0.55, 0.67, 0.0 },
        { 5, 3000.0, 0.3655, -0.796, 0.0 },
        { 3, 115.02, 0.21, 0.057, -0.37 },
    };
    std::array<std::unique_ptr<API5500<double>>, 4> owned;
    std::array<API5500<double>*, 4> bands {};

    for (size_t i = 0; i < 4; ++i)
    {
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

        for (const auto& s : settings)
            expected *= std::abs (expectedResponse (s, f, 2.0 * rate));

        EXPECT_NEAR (response::toDb (std::abs (response::dft (h[0], f, rate))), response::toDb (expected), 0.02);
        EXPECT_NEAR (response::toDb (std::abs (response::dft (h[1], f, rate))), response::toDb (expected), 0.02);
    }
}

TEST (StateVariableFilter, DriftTimerDrawsOnTheMessageThread)
{
    // The processor's Analog-stage lookup (type 1, factor 1) gives "TXTR" a
    // 30 ms drift timer with amount 3 around the scale 0.971.
    PluginProcessor processor;
    processor.parameterChanged (ids::analogFilterType, 1.0f);
    processor.parameterChanged (ids::analogFilterStep, 2.0f);
    const auto& f = processor.txTrFilter;
    ASSERT_EQ (f.getTimerInterval (f.timerId), 30);

    std::set<double> draws;
    const auto start = juce::Time::getMillisecondCounter();

    // Bounded by a timeout only: the timer thread's pace on a loaded machine
    // is no concern of this test.
    while (draws.size() < 6 && juce::Time::getMillisecondCounter() - start < 10000)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        draws.insert (f.driftValue.load());
    }

    EXPECT_GE (draws.size(), 6u);
    EXPECT_GE (*draws.begin(), (double) 0.971f);
    EXPECT_LT (*draws.rbegin(), (double) 0.971f * 1.03);
}

TEST (StateVariableFilter, DrawsFromAnotherThreadReachProcessingWhole)
{
    // One thread keeps drawing (as the drift timer and setters do) while this
    // one processes a DC signal through the low-pass output with smoothing on:
    // every sample must stay within the drawn range of the scale.
    API5500<double> f ("threads");
    f.prepare ({ 48000.0, 64, 2 });
    f.mode = 0;
    f.smoothDrift = true;
    f.setCutoffFrequency (5000.0);
    f.setResonance (0.5);
    f.setDriftScale (2.0);
    f.driftAmount = 1.0;

    juce::AudioBuffer<double> buffer (2, 64);
    auto fillDc = [&] { for (int ch = 0; ch < 2; ++ch) juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0, 64); };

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
            f.timerCallback (f.timerId);
            ++draws;
        }
    });

    double lowest = 10.0, highest = 0.0;

    // Keep processing until the other thread has drawn often enough, however
    // the scheduler shares the cores out.
    for (int b = 0; b < 5000 || (draws.load() < 200 && b < 5000000); ++b)
    {
        fillDc();

        if (b % 2 == 0)
            f.process (buffer);
        else
            f.processBlock (juce::dsp::AudioBlock<double> (buffer));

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

    EXPECT_GE (lowest, 2.0 - 1.0e-9);
    EXPECT_LT (highest, 2.02);
    EXPECT_GT (highest - lowest, 1.0e-4); // the draws did arrive
}
