/*
 * Tests EmulationModuleC through ModuleFixture, which gives a module at a chosen rate and channel
 * count, a loadModel call and a `now` millisecond clock that the drift test moves forward. Most
 * tests call setParameter and then read internal state: filter cutoffs, ramp targets, drive
 * amounts and drift times. The others run a sine through runSine and compare whole outputs, or
 * compare one frequency's level measured by amplitudeAt. Each render builds a fresh fixture, so no
 * filter or ramp state carries from one case to the next.
 */
#include "support/ResponseMeasurement.h"
#include "dsp/CoefficientSets.h"
#include "dsp/EmulationModuleC.h"
#include "support/EmulationModuleCSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace moduleCtest;

namespace
{
// Amplitude of the frequency-f component of x over whole periods.
double amplitudeAt (const double* x, int numSamples, double f, double rate)
{
    // Correlates x with a cosine and a sine at f. Over whole periods, a sine of amplitude A gives
    // im = A·N/2 and re ≈ 0, so the result is A. For example, a 0.5 sine over 480 samples at 1 kHz
    // and 48 kHz (ten periods) gives 0.5.
    double re = 0.0, im = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        // The phase counts from the first sample given, so the result is exact only when
        // numSamples covers whole periods of f.
        const auto phase = 2.0 * juce::MathConstants<double>::pi * f * i / rate;
        re += x[i] * std::cos (phase);
        im += x[i] * std::sin (phase);
    }

    return 2.0 * std::sqrt (re * re + im * im) / numSamples;
}

// Runs `blocks` blocks of a sine (the same on every channel unless
// `rightScale` differs from 1) and returns the output of the last block.
juce::AudioBuffer<double> runSine (EmulationModuleC& module, int channels, double rate, double f, int blockSize, int blocks,
                                   double rightScale = 1.0)
{
    juce::AudioBuffer<double> buffer (channels, blockSize);
    // t keeps the running sample index, so the sine continues across blocks without a phase jump.
    int t = 0;

    for (int b = 0; b < blocks; ++b, t += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * f * (t + i) / rate);
            // A rightScale such as -0.5 makes the two channels differ, so the side signal is no
            // longer zero.
            for (int ch = 0; ch < channels; ++ch)
                buffer.setSample (ch, i, ch == 1 ? x * rightScale : x);
        }

        // process works in place, and each block overwrites the buffer. Only the last block comes
        // back, and the earlier blocks let filters and ramps settle.
        module.process (buffer);
    }

    return buffer;
}

// Narrowed to float so that it can be compared exactly with float parameter values.
float svfCutoff (const juce::dsp::StateVariableTPTFilter<double>& filter)
{
    return (float) filter.getCutoffFrequency();
}
} // namespace

TEST (EmulationModuleC, LowPassLimitFollowsTheRate)
{
    struct Case { double rate; float limit; };

    // 47999 still gives 20 kHz, so the step to 22 kHz happens only at 48 kHz and above.
    for (const auto& c : { Case { 44100.0, 20000.0f }, Case { 47999.0, 20000.0f }, Case { 48000.0, 22000.0f },
                           Case { 88200.0, 40000.0f }, Case { 96000.0, 40000.0f } })
    {
        SCOPED_TRACE (c.rate);
        ModuleFixture f (c.rate);
        EXPECT_EQ (f.module.lowPassLimit, c.limit);

        // Asking for 30 kHz stores, and sets the state-variable cutoff to, min(30000, limit). At
        // 44.1 kHz both become 20000.
        f.module.setParameter (EmulationModuleC::lpfFreq, 30000.0f);
        EXPECT_EQ (f.module.getParameter (EmulationModuleC::lpfFreq), juce::jmin (30000.0f, c.limit));
        EXPECT_EQ (svfCutoff (f.module.lowPassSvf), juce::jmin (30000.0f, c.limit));
        // The multi-mode form gets the value itself and limits it on its own.
        EXPECT_EQ (f.module.lowPass->paramRamps[MultiModeFilter::freqL].target, 30000.0f);
    }
}

TEST (EmulationModuleC, PrepareLowersAStoredLowPassAboveTheNewLimit)
{
    ModuleFixture f (96000.0);
    f.module.setParameter (EmulationModuleC::lpfFreq, 34475.5f);
    EXPECT_EQ (f.module.getParameter (EmulationModuleC::lpfFreq), 34475.5f);

    // Preparing at 44.1 kHz lowers the 34475.5 Hz value to that rate's 20 kHz limit.
    f.module.prepare ({ 44100.0, 512, 2 });
    EXPECT_EQ (f.module.getParameter (EmulationModuleC::lpfFreq), 20000.0f);
}

// Every state-variable cutoff stays below half the rate: the framework's
// filter is not defined above it, and band C (up to 14.7 kHz) and the
// low-pass (up to 40 kHz) would exceed it at low rates.
TEST (EmulationModuleC, StateVariableCutoffsStayBelowHalfTheRate)
{
    for (double rate : { 8000.0, 22050.0, 44100.0, 48001.0 })
    {
        SCOPED_TRACE (rate);
        ModuleFixture f (rate);
        f.loadModel (2); // band C at 14690 Hz
        f.module.setParameter (EmulationModuleC::lpfFreq, 40000.0f);
        f.module.setParameter (EmulationModuleC::bandAFreq, 30000.0f);
        f.module.setParameter (EmulationModuleC::bandBFreq, 30000.0f);
        f.module.setParameter (EmulationModuleC::hpfFreq, 30000.0f);

        // 0.476 × rate is the ceiling. At 22050 Hz it is about 10496 Hz, so band C's 14690 Hz is
        // pulled down. At 44100 Hz it is about 20992 Hz, so band C keeps 14690 Hz.
        const auto highest = (float) (0.476 * rate);
        for (auto* filter : { &f.module.bandASvf, &f.module.bandBSvf, &f.module.bandCSvf,
                              &f.module.lowPassSvf, &f.module.highPassSvf })
            EXPECT_LE (svfCutoff (*filter), highest);

        EXPECT_EQ (svfCutoff (f.module.bandCSvf), juce::jmin (14690.0f, highest));

        // The probe stays at the same fraction of the rate (1 kHz at 48 kHz, about 167 Hz at 8
        // kHz). The right channel is scaled by -0.5 so that both mid and side carry signal.
        const auto out = runSine (f.module, 2, rate, 1000.0 * rate / 48000.0, 512, 20, -0.5);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
    }
}

TEST (EmulationModuleC, DriveAmountIsSplitAcrossThePair)
{
    struct Case { float value, first, second; };

    // The cases expect the first stage to take min(value, 1) and the second to take the rest up to
    // 1. For example, 1.5 gives 1 and 0.5, and 2.5 gives 1 and 1.
    for (const auto& c : { Case { 1.5f, 1.0f, 0.5f }, Case { 0.5f, 0.5f, 0.0f }, Case { 2.5f, 1.0f, 1.0f },
                           Case { 1.0f, 1.0f, 0.0f } })
    {
        SCOPED_TRACE (c.value);
        ModuleFixture f;
        f.module.setParameter (EmulationModuleC::driveAmount, c.value);
        EXPECT_EQ (f.module.driveFirst->amount, c.first);
        EXPECT_EQ (f.module.driveSecond->amount, c.second);
        // The second stage is bypassed only when its share is zero.
        EXPECT_EQ (f.module.driveSecond->isBypassed(), c.second == 0.0f);
    }
}

TEST (EmulationModuleC, BandLevelSetsPeakGainAndQ)
{
    struct Case { float level, gain, q; };

    // 10^-0.95 maps to unity gain and the lowest Q; 10^0.3 to gain 2.8 and
    // the highest Q, 0.85 + 2.245.
    for (const auto& c : { Case { 0.344202f, 1.221767f, 0.850018f }, Case { std::pow (10.0f, -0.95f), 1.0f, 0.85f },
                           Case { std::pow (10.0f, 0.3f), 2.8f, 3.095f }, Case { 0.05f, 0.940542f, 0.85f },
                           Case { 3.0f, 3.760419f, 3.095f } })
    {
        SCOPED_TRACE (c.level);
        ModuleFixture f;
        f.module.setParameter (EmulationModuleC::bandAGain, c.level);
        f.module.setParameter (EmulationModuleC::bandBGain, c.level);

        for (auto* peak : { f.module.bandAPeak.get(), f.module.bandBPeak.get() })
        {
            EXPECT_NEAR (peak->paramRamps[MultiModeFilter::gainL].target, c.gain, 2e-6f);
            EXPECT_NEAR (peak->paramRamps[MultiModeFilter::qL].target, c.q, 2e-6f);
            // The right Q target always matches the left one.
            EXPECT_EQ (peak->paramRamps[MultiModeFilter::qR].target, peak->paramRamps[MultiModeFilter::qL].target);
        }
    }
}

TEST (EmulationModuleC, DcCutoffChoiceSetsAllThreeStagesAndTheSharedCutoff)
{
    struct Case { float choice, cutoff; };

    // Choices 0 to 4 select 3, 5, 10, 15 and 20 Hz. The out-of-range 7 and the non-integer 1.5
    // both fall back to 3 Hz.
    for (const auto& c : { Case { 0, 3 }, Case { 1, 5 }, Case { 2, 10 }, Case { 3, 15 }, Case { 4, 20 },
                           Case { 7, 3 }, Case { 1.5f, 3 } })
    {
        SCOPED_TRACE (c.choice);
        ModuleFixture f (48000.0);
        f.module.setParameter (EmulationModuleC::dcCutoffSelect, c.choice);

        // A one-pole coefficient exp(-2π·fc/rate). For 3 Hz at 48 kHz this is about 0.99961.
        const auto coefficient = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * c.cutoff / 48000.0);
        for (auto* stage : { f.module.driveFirst.get(), f.module.driveSecond.get(), f.module.driftDrive.get() })
            EXPECT_EQ (stage->dcTrackers[1].coefficient, coefficient);

        // The chosen cutoff is also published in the shared context.
        EXPECT_EQ (f.module.context.driveTrackerCutoff.load(), c.cutoff);
    }
}

TEST (EmulationModuleC, IgnoresIndicesItDoesNotHandle)
{
    ModuleFixture f, reference;

    // These indices, negative and far out of range included, must leave the module exactly as an
    // untouched reference.
    for (int index : { 0, 3, 13, 199, 227, 1000, -4 })
        f.module.setParameter (index, 123.0f);

    const auto a = runSine (f.module, 2, 48000.0, 700.0, 256, 2, 0.3);
    const auto b = runSine (reference.module, 2, 48000.0, 700.0, 256, 2, 0.3);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i));

    // An unhandled index reads back as 0.
    EXPECT_EQ (f.module.getParameter (1000), 0.0f);
}

// With the same signal on both channels the side is silent, so model 2 leaves
// only its input and output gains on the mid signal: 1.05925 x 0.852119.
TEST (EmulationModuleC, ModelTwoScalesAMonoSineByItsGains)
{
    ModuleFixture f (48000.0);
    f.loadModel (2);

    const auto out = runSine (f.module, 2, 48000.0, 1000.0, 480, 20);
    // Dividing by the 0.5 input amplitude gives the gain. 480 samples is ten periods of 1 kHz.
    const auto level = amplitudeAt (out.getReadPointer (0), 480, 1000.0, 48000.0) / 0.5;

    EXPECT_NEAR (20.0 * std::log10 (level), 20.0 * std::log10 (1.05925 * 0.852119), 0.01);
    // 1.05925 × 0.852119 ≈ 0.90261, which is about -0.89 dB.
    EXPECT_NEAR (level, 0.902607, 1e-3);

    // Identical input channels must give bit-identical outputs.
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i));
}

TEST (EmulationModuleC, ComponentGainsFollowTheChannelCountAndMode)
{
    struct Case
    {
        const char* name;
        int channels;
        float mode;
        bool componentGainsMatter;
    };

    // One channel runs everything on the whole signal; mode 0 uses only the
    // input and output gains.
    for (const auto& c : { Case { "mono, side mode", 1, 2.0f, false }, Case { "stereo, stereo mode", 2, 0.0f, false },
                           Case { "stereo, side mode", 2, 2.0f, true } })
    {
        SCOPED_TRACE (c.name);
        // Renders the same sine once with unity component gains and once with 0.25, each on a new
        // fixture.
        auto render = [&c] (float componentGain)
        {
            ModuleFixture f (48000.0, c.channels);
            f.module.setParameter (EmulationModuleC::msMode, c.mode);
            f.module.setParameter (EmulationModuleC::processedGain, componentGain);
            f.module.setParameter (EmulationModuleC::postCoreGain, componentGain);
            // The -0.25 right scale gives a side signal, which the side mode can then act on.
            return runSine (f.module, c.channels, 48000.0, 1000.0, 480, 4, -0.25);
        };

        const auto unity = render (1.0f);
        const auto changed = render (0.25f);
        double largestDifference = 0.0;

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < unity.getNumSamples(); ++i)
                largestDifference = std::max (largestDifference, std::abs (unity.getSample (ch, i) - changed.getSample (ch, i)));

        // The gains must change the output by more than 0.01 in stereo side mode. In the other two
        // cases the output must be bit-identical.
        if (c.componentGainsMatter)
            EXPECT_GT (largestDifference, 0.01);
        else
            EXPECT_EQ (largestDifference, 0.0);
    }
}

TEST (EmulationModuleC, BandSwitchesAndForms)
{
    struct Case
    {
        const char* name;
        int onIndex;
        float on;
        int formIndex;
        float form;
        bool changesTheSound;
    };

    // Band A is on for any value but 0, band B only above 0.5; a form other
    // than 0 and 1 does nothing.
    for (const auto& c : { Case { "A on at 0.3", EmulationModuleC::bandAOn, 0.3f, EmulationModuleC::bandAPeakForm, 0.0f, true },
                           Case { "B off at 0.3", EmulationModuleC::bandBOn, 0.3f, EmulationModuleC::bandBPeakForm, 0.0f, false },
                           Case { "B on at 0.6", EmulationModuleC::bandBOn, 0.6f, EmulationModuleC::bandBPeakForm, 0.0f, true },
                           Case { "A peak form", EmulationModuleC::bandAOn, 1.0f, EmulationModuleC::bandAPeakForm, 1.0f, true },
                           Case { "A form 2", EmulationModuleC::bandAOn, 1.0f, EmulationModuleC::bandAPeakForm, 2.0f, false } })
    {
        SCOPED_TRACE (c.name);
        // Band A is a low band (133 Hz), band B a high one (750 Hz).
        const auto probe = c.onIndex == EmulationModuleC::bandAOn ? 100.0 : 2000.0;
        // Both bands start off with gain 1.5 and the form already set. Only the render with the
        // band switches on the band under test.
        auto render = [&c, probe] (bool withBand)
        {
            ModuleFixture f (48000.0, 1);
            f.module.setParameter (EmulationModuleC::bandAOn, 0.0f);
            f.module.setParameter (EmulationModuleC::bandBOn, 0.0f);
            f.module.setParameter (EmulationModuleC::bandAGain, 1.5f);
            f.module.setParameter (EmulationModuleC::bandBGain, 1.5f);
            f.module.setParameter (c.formIndex, c.form);

            if (withBand)
                f.module.setParameter (c.onIndex, c.on);

            return runSine (f.module, 1, 48000.0, probe, 480, 30);
        };

        // At 48 kHz, 480 samples is one whole period of 100 Hz and twenty periods of 2000 Hz, so
        // amplitudeAt is exact.
        const auto a = amplitudeAt (render (false).getReadPointer (0), 480, probe, 48000.0);
        const auto b = amplitudeAt (render (true).getReadPointer (0), 480, probe, 48000.0);

        // A working band must move the probe by more than 1 dB. An inactive one must leave its
        // amplitude bit-identical.
        if (c.changesTheSound)
            EXPECT_GT (std::abs (response::toDb (b / a)), 1.0);
        else
            EXPECT_EQ (a, b);
    }
}

TEST (EmulationModuleC, DriftsFollowTheirPeriodsWithinTheirBounds)
{
    ModuleFixture f (48000.0);
    // Fixed low- and high-pass values, so the drifted state-variable cutoffs can be checked as
    // base × (1 + drift).
    f.module.setParameter (EmulationModuleC::lpfFreq, 10000.0f);
    f.module.setParameter (EmulationModuleC::hpfFreq, 100.0f);
    // A silent block is enough, because the drifts follow the clock and not the signal.
    juce::AudioBuffer<double> block (2, 64);
    block.clear();

    auto bumpTarget = [&f] { return f.module.lowBump->paramRamps[MultiModeFilter::freqL].target; };
    const auto bumpBefore = bumpTarget();

    // The bump drifts every 30 to 30.045 ms, the drive every 1010 to 1040.3 ms.
    f.now = 29;
    f.module.process (block);
    EXPECT_EQ (bumpTarget(), bumpBefore);
    // 0.04 is the drive amount before any drive drift.
    EXPECT_EQ (f.module.driftDrive->amount, 0.04f);

    f.now = 31;
    f.module.process (block);
    // The bump drifts from its 15.66 Hz base by a factor of at most 1.0003.
    EXPECT_GE (bumpTarget(), 15.66f);
    EXPECT_LT (bumpTarget(), 15.66f * 1.0003f + 1e-4f);
    EXPECT_NE (bumpTarget(), bumpBefore);
    // Q is scaled by the same factor as the frequency, starting from 0.931236.
    EXPECT_NEAR (f.module.lowBump->paramRamps[MultiModeFilter::qL].target, 0.931236f * bumpTarget() / 15.66f, 1e-5f);
    EXPECT_EQ (f.module.bumpDriftTimeMs, 31u);

    f.now = 60; // 29 ms after the last bump drift
    const auto bumpAfterFirst = bumpTarget();
    f.module.process (block);
    EXPECT_EQ (bumpTarget(), bumpAfterFirst);

    // 1009 ms is still short of the 1010 ms drive period, so neither the drive nor the low-pass
    // cutoff has moved.
    f.now = 1009;
    f.module.process (block);
    EXPECT_EQ (f.module.driftDrive->amount, 0.04f);
    EXPECT_EQ (svfCutoff (f.module.lowPassSvf), 10000.0f);

    f.now = 1041;
    f.module.process (block);
    EXPECT_GE (f.module.driftDrive->amount, 0.04f);
    // The drive drift stays within [0.04, 0.048).
    EXPECT_LT (f.module.driftDrive->amount, 0.048f);
    EXPECT_NE (f.module.driftDrive->amount, 0.04f);
    EXPECT_EQ (f.module.driveDriftTimeMs, 1041u);

    // Both drift targets are relative offsets: under 0.001 for the low-pass and under 0.005 for
    // the high-pass.
    const auto lowPassDrift = f.module.lowPass->driftRamps[MultiModeFilter::freqL].target;
    const auto highPassDrift = f.module.highPass->driftRamps[MultiModeFilter::freqL].target;
    EXPECT_GE (lowPassDrift, 0.0);
    EXPECT_LT (lowPassDrift, 0.001);
    EXPECT_GE (highPassDrift, 0.0);
    EXPECT_LT (highPassDrift, 0.005);
    EXPECT_NEAR (svfCutoff (f.module.lowPassSvf), 10000.0f * (1.0f + (float) lowPassDrift), 0.01f);
    EXPECT_NEAR (svfCutoff (f.module.highPassSvf), 100.0f * (1.0f + (float) highPassDrift), 1e-4f);

    // The counter wraps: elapsed times are unsigned differences.
    f.module.driveDriftTimeMs = 0xFFFFFF00u;
    // The elapsed time is 0x100 + 100 = 356 ms, which is under the 1010 ms drive period, so the
    // amount must not change.
    f.now = 100; // 356 ms later
    const auto amount = f.module.driftDrive->amount;
    f.module.process (block);
    EXPECT_EQ (f.module.driftDrive->amount, amount);
}
