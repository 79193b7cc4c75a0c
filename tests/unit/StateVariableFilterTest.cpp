// The processor's use of the state-variable filter: the output filters' steps
// and the drift clock of the Analog stage's filter.
#include <gtest/gtest.h>

#include "core/ChoiceTables.h"
#include "core/FilterSettings.h"
#include "core/PluginProcessor.h"
#include "support/ProcessingChainTestView.h"
#include "support/StateVariableFilterSupport.h"

#include <set>

using namespace svftest;

TEST (StateVariableFilter, OutputFiltersStayStableAtEveryRate)
{
    // Every "HPF" and "LPF" step, and the 40 kHz ultrasonic low-pass, at rates
    // where several of them lie above half the rate.
    for (double rate : { 8000.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 50000.0, 64000.0, 88200.0, 96000.0, 192000.0, 384000.0 })
    {
        StateVariableFilter<double> lp ("lpFilter"), hp ("hpFilter"), us ("ultrasonicLpfFilter");
        prepareOutputFilters (lp, hp, us, { rate, 512, 2 });
        auto check = [&] (StateVariableFilter<double>& f, const juce::String& what)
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
    StateVariableFilter<double> lp ("lpFilter"), hp ("hpFilter"), us ("ultrasonicLpfFilter");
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

TEST (StateVariableFilter, DriftClockDrawsInAudioTime)
{
    // The processor's Analog-stage lookup (type 1, factor 1) gives "TXTR" a
    // 30 ms drift period with amount 3 around the scale 0.971. The block
    // driver moves the clock by the audio it processes, offline and without
    // any message loop: a draw every 30 ms of audio, none in between.
    PluginProcessor processor;
    processor.setNonRealtime (true);
    processor.prepareToPlay (48000.0, 480);
    processor.parameterChanged (ids::analogFilterType, 1.0f);
    processor.parameterChanged (ids::analogFilterStep, 2.0f);
    const auto& f = testView (processor).txTrFilter();
    ASSERT_EQ (f.timerIntervalMs.load(), 30.0);

    std::set<double> draws;
    juce::AudioBuffer<float> block (2, 480); // 10 ms
    juce::MidiBuffer midi;
    int changes = 0;

    for (int b = 0; b < 60; ++b)
    {
        const auto before = f.driftValue.load();
        block.clear();
        processor.processBlock (block, midi);
        const auto after = f.driftValue.load();
        draws.insert (after);
        changes += after != before ? 1 : 0;
    }

    // The first block takes the lookup's pending settings over and starts the
    // clock; then every third block of 10 ms ends a period (the draws of a
    // run this long all differ but for a chance repeat of one in 10000).
    EXPECT_GE (changes, 19);
    EXPECT_LE (changes, 21);
    EXPECT_GE (draws.size(), 6u);
    EXPECT_GE (*draws.begin(), (double) 0.971f);
    EXPECT_LT (*draws.rbegin(), (double) 0.971f * 1.03);
}
