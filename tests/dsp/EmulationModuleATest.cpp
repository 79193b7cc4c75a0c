/*
 * Tests that drive EmulationModuleA through setParameter, applySettings and prepare, then read its
 * stages' ramp targets, cutoffs and amounts, or run audio and compare it with what hand-built
 * stages or closed-form formulas predict. Most tests get their module from the support helper
 * makeModule; the ones that must act before the first prepare build it by hand and call
 * initialiseStages, then prepare. Drift tests replace the millisecond clock with FakeClock and
 * seed the module's random generator, so the timing and values of each random step can be replayed
 * with a reference juce::Random.
 */
#include <gtest/gtest.h>

#include "dsp/EmulationModuleA.h"
#include "support/EmulationModuleASupport.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

using namespace moduleAtest;

namespace
{
// Used for sine phases and for the one-pole coefficient exp(-2π·f/rate) that the DC trackers are
// checked against.
constexpr double twoPi = 6.283185307179586;

// Everything switched off that the module can switch off; the always-running
// peak filter is bypassed. What is left passes audio unchanged.
void makeTransparent (EmulationModuleA& module)
{
    // Of these indices, 30, 37, 44, 51, 56, 61 and 71 have non-zero defaults (see
    // nonZeroDefaults), so this call changes them; the others are already 0 after construction.
    applySettings (module, { { 71, 0.0f }, { 30, 0.0f }, { 37, 0.0f }, { 44, 0.0f }, { 51, 0.0f }, { 24, 0.0f },
                     { 56, 0.0f }, { 61, 0.0f }, { 63, 0.0f } });
    // No setting is used here; the flag is written on the filter member directly.
    module.peakFilter->bypassed = true;
}

// A linear gain of 0 gives minus infinity here; the tests only pass positive ramp targets.
float gainDb (float linear) { return 20.0f * std::log10 (linear); }

// Worked example: -20.2 dB gives 10^(-1.01), about 0.0977.
float dbToGain (double db) { return (float) std::pow (10.0, db / 20.0); }

// Short names for the ramp slots; most checks read only the left channel, and freqR is read where
// the right channel can differ.
const MultiModeFilter::RampIndex freqL = MultiModeFilter::freqL, freqR = MultiModeFilter::freqR,
                                 qL = MultiModeFilter::qL, gainL = MultiModeFilter::gainL;

// Reads where the ramp is heading, not its current value, so a check holds right after
// setParameter without processing any audio.
float target (const MultiModeFilter& filter, int ramp) { return filter.paramRamps[(size_t) ramp].target; }
// Drift ramps hold the random offsets drawn at each drift step, which the drift tests compare with
// the reference draws.
double driftTarget (const MultiModeFilter& filter, int ramp) { return filter.driftRamps[(size_t) ramp].target; }

// Non-zero defaults of the settings; every other index with a slot is 0.
const std::map<int, float> nonZeroDefaults {
    { 1, 0.8f }, { 3, 1.0f }, { 4, 42000.0f }, { 5, 7.83f }, { 10, 1.0f }, { 22, 10.2f }, { 30, 1.0f },
    { 37, 1.0f }, { 44, 1.0f }, { 47, 4.0f }, { 51, 1.0f }, { 52, 1.0f }, { 56, 1.0f }, { 58, 1.0f },
    { 59, 1.0f }, { 61, 1.0f }, { 62, 0.707f }, { 64, 0.51f }, { 71, -12.0f },
};

bool storesValues (int index)
{
    // Indices 1 to 5, 10 and 20 to 78 except 60 keep what is written. Index 12 is not among them:
    // the smoothing test sets it and the filters react, yet getSetting keeps returning its old
    // value.
    return (index >= 1 && index <= 5) || index == 10 || (index >= 20 && index <= 78 && index != 60);
}
} // namespace

//==============================================================================
TEST (EmulationModuleA, SettingsHoldTheirDefaultsAfterConstruction)
{
    EmulationModuleA module;

    // The range runs past both ends so that negative and unknown indices are checked to read as 0.
    for (int index = -2; index <= 100; ++index)
    {
        SCOPED_TRACE (index);
        const auto found = nonZeroDefaults.find (index);
        EXPECT_EQ (module.getSetting (index), found != nonZeroDefaults.end() ? found->second : 0.0f);
    }
}

TEST (EmulationModuleA, SetParameterStoresKnownIndicesAndIgnoresTheRest)
{
    for (int index = -2; index <= 100; ++index)
    {
        SCOPED_TRACE (index);
        // A fresh module for each index, so a value written for one index cannot show up in the
        // next one's comparison.
        auto module = makeModule (44100.0, 64, 2);

        std::vector<float> before;
        for (int i = 0; i <= 100; ++i)
            before.push_back (module->getSetting (i));

        module->setParameter (index, 3.0f);

        for (int i = 0; i <= 100; ++i)
        {
            // Only the written slot may change, and only when it stores values; every other slot
            // must match the snapshot taken before the call.
            const auto expected = i == index && storesValues (index) ? 3.0f : before[(size_t) i];
            EXPECT_EQ (module->getSetting (i), expected) << "slot " << i;
        }
    }
}

TEST (EmulationModuleA, DcTrackerChoiceSetsTheSixDriveStages)
{
    // Whole values 0 to 4 pick 3, 5, 10, 15 or 20 Hz; 2.5, 7 and -1 all end up at 3 Hz.
    const std::pair<float, float> choices[] = { { 0.0f, 3.0f }, { 1.0f, 5.0f }, { 2.0f, 10.0f }, { 3.0f, 15.0f },
                                                { 4.0f, 20.0f }, { 2.5f, 3.0f }, { 7.0f, 3.0f }, { -1.0f, 3.0f } };

    for (const auto& [value, hz] : choices)
    {
        SCOPED_TRACE (value);
        auto module = makeModule (48000.0, 64, 2);
        // The crosstalk drive is not one of the six stages, so its coefficient must stay as it was
        // built.
        const auto untouched = module->crosstalkDrive->dcTrackers[0].coefficient;
        module->setParameter (3, value);

        // Worked example: 3 Hz at 48 kHz gives exp(-2π·3/48000) ≈ 0.999607.
        const auto expected = (float) std::exp (-twoPi * hz / 48000.0);
        EXPECT_EQ (module->context.driveTrackerCutoff.load(), hz);

        for (auto* stage : { module->saturationStage1.get(), module->saturationStage2.get(), module->diffStageA.get(),
                             module->diffStageB.get(), module->diffStageC.get(), module->diffStageD.get() })
            for (const auto& tracker : stage->dcTrackers)
                EXPECT_FLOAT_EQ (tracker.coefficient, expected);

        EXPECT_EQ (module->crosstalkDrive->dcTrackers[0].coefficient, untouched);
    }
}

TEST (EmulationModuleA, SaturationDriveAndSpreadSetTheStageAmounts)
{
    // Each pair is drive and spread, both on a 0 to 100 scale; 0.8 is the default spread.
    const std::pair<float, float> cases[] = { { 0.0f, 0.8f }, { 0.4f, 77.4f }, { 1.8f, 6.8f }, { 50.0f, 0.0f }, { 100.0f, 100.0f } };

    for (const auto& [drive, spread] : cases)
    {
        SCOPED_TRACE (juce::String (drive) + " / " + juce::String (spread));
        auto module = makeModule (44100.0, 64, 2);
        module->setParameter (1, spread); // the drive's own update follows with the new spread
        module->setParameter (2, drive);

        // At drive 100, a2 = 0.08 and a1 = 0.06; at drive 50, a2 = 0.0401 and a1 = 0.0301.
        const auto a2 = 0.0002 + 0.0798 * drive / 100.0;
        const auto a1 = 0.0002 + 0.0598 * drive / 100.0;
        EXPECT_NEAR (module->saturationStage2->amount, a2, 1.0e-7);
        EXPECT_NEAR (module->saturationStage1->amount, a1, 1.0e-7);
        EXPECT_NEAR (module->diffStageA->amount, a1, 1.0e-7);
        EXPECT_NEAR (module->diffStageC->amount, a2, 1.0e-7);
        // B and D add up to 0.1342 on top of their base at spread 100; at drive 0, B becomes
        // 0.0002 + 0.1342 = 0.1344.
        EXPECT_NEAR (module->diffStageB->amount, a1 + 0.1342 * spread / 100.0, 1.0e-6);
        EXPECT_NEAR (module->diffStageD->amount, a2 + 0.1342 * spread / 100.0, 1.0e-6);
        // Even at drive 0 the amount is 0.0002, not 0, so the drive never bypasses this stage.
        EXPECT_FALSE (module->saturationStage1->isBypassed());
    }
}

TEST (EmulationModuleA, OutputLowPassIsLimitedByTheRate)
{
    // The default 42 kHz is limited by the first prepare; later values by
    // their setter.
    struct Case { double rate; float frequency; float expected; };
    // Rows are rate, requested cutoff, expected cutoff. Below 88.2 kHz the cap is 21 kHz, from
    // 88.2 kHz up it is 33 kHz, and values under the cap pass unchanged.
    const Case cases[] = { { 44100.0, 42000.0f, 21000.0f }, { 96000.0, 42000.0f, 33000.0f },
                           { 88200.0, 42000.0f, 33000.0f }, { 48000.0, 30411.0f, 21000.0f },
                           { 96000.0, 30411.0f, 30411.0f }, { 48000.0, 15000.0f, 15000.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.frequency));
        auto module = makeModule (c.rate, 64, 2);
        // The default of 42000 is already capped by the first prepare.
        EXPECT_EQ (module->getSetting (4), c.rate < 88200.0 ? 21000.0f : 33000.0f);

        module->setParameter (4, c.frequency);
        EXPECT_EQ (module->getSetting (4), c.expected);
        EXPECT_EQ (target (*module->lowPassFilter, freqL), c.expected);
        // The Q target stays at the default 0.51 of slot 64, whatever the frequency.
        EXPECT_EQ (target (*module->lowPassFilter, qL), 0.51f);
    }

    // A value that arrives before the first prepare meets the constructed
    // 44.1 kHz limit.
    EmulationModuleA module;
    module.setParameter (4, 30411.0f);
    module.initialiseStages();
    module.prepare ({ 96000.0, 64, 2 });
    // The value was capped at 21000 under the constructed rate, and preparing at 96 kHz does not
    // lift it back to 30411.
    EXPECT_EQ (module.getSetting (4), 21000.0f);
}

TEST (EmulationModuleA, CrosstalkModesSetLevelAndDrive)
{
    struct Mode { float mode; double levelDb; float amount; };
    // Mode 3 uses a drive amount of 0.04/1.618 ≈ 0.02472; modes 1 and 2 use none.
    const Mode modes[] = { { 1.0f, -90.2, 0.0f }, { 2.0f, -80.3, 0.0f }, { 3.0f, -89.9, (float) (0.04 / 1.618) },
                           { 4.0f, -91.9, 0.04f }, { 5.0f, -88.5, 0.04f } };

    for (const auto& m : modes)
    {
        SCOPED_TRACE (m.mode);
        auto module = makeModule (44100.0, 64, 2);
        module->setParameter (66, m.mode);
        EXPECT_NEAR (module->crosstalkLevelDb, m.levelDb, 1.0e-5);
        EXPECT_FLOAT_EQ (module->crosstalkDrive->amount, m.amount);
        // The drive is bypassed exactly when its amount is 0, that is in modes 1 and 2.
        EXPECT_EQ (module->crosstalkDrive->isBypassed(), m.amount == 0.0f);

        // A mode outside the table keeps what the last one set.
        module->setParameter (66, 6.0f);
        EXPECT_NEAR (module->crosstalkLevelDb, m.levelDb, 1.0e-5);
        EXPECT_FLOAT_EQ (module->crosstalkDrive->amount, m.amount);
    }
}

TEST (EmulationModuleA, SmoothingSwitchesTheDriftOfEveryMultiModeFilter)
{
    auto module = makeModule (44100.0, 64, 2);
    // Every multi-mode filter the module owns, including the peak, low-pass and crosstalk filters.
    const MultiModeFilter* filters[] = { module->peakFilter.get(), module->band1Main.get(), module->band1Companion.get(),
                                         module->band1Fixed.get(), module->band2Main.get(), module->band2Companion.get(),
                                         module->band2Fixed.get(), module->band3Main.get(), module->band3Companion.get(),
                                         module->band3Fixed.get(), module->lowPassFilter.get(), module->crosstalkFilter.get() };

    // Any non-zero value counts as on, so 0.5 switches drift smoothing on; each return to 0 checks
    // that it switches off again.
    for (const auto value : { 0.0f, 1.0f, 0.0f, 0.5f })
    {
        module->setParameter (12, value);

        for (const auto* filter : filters)
            EXPECT_EQ (filter->smoothDrift.load(), value != 0.0f);
    }
}

TEST (EmulationModuleA, FilterSettersFollowTheirSlots)
{
    auto module = makeModule (44100.0, 64, 2);

    // Slot 5 goes to the high-pass cutoff and slot 62 to its resonance, with no scaling.
    module->setParameter (5, 20.36f);
    module->setParameter (62, 0.808f);
    EXPECT_FLOAT_EQ ((float) module->highPassFilter->getCutoffFrequency(), 20.36f);
    EXPECT_FLOAT_EQ ((float) module->highPassFilter->getResonance(), 0.808f);

    for (const auto lowMono : { 0.0f, 50.0f, 100.0f })
    {
        module->setParameter (74, lowMono);

        for (auto* filter : { module->widthFilter1.get(), module->widthFilter2.get(), module->widthFilter3.get() })
        {
            // The width cutoff runs linearly from 38 Hz at 0 to 64 Hz at 50 and 90 Hz at 100.
            EXPECT_NEAR (filter->getCutoffFrequency(), 38.0 + 0.52 * lowMono, 1.0e-4);
            EXPECT_FLOAT_EQ ((float) filter->getResonance(), 0.55f);
        }
    }

    // Peak filter: with peakOn 0 it sits at 10.2 Hz, +0.2 dB, whatever its
    // frequency and amount say.
    applySettings (*module, { { 22, 30.91f }, { 23, 22.4f } });
    EXPECT_FLOAT_EQ (target (*module->peakFilter, freqL), 30.91f);
    // The amount 22.4 becomes 0.224 and blends linearly between +0.2 dB (10^0.01) and +5 dB
    // (10^0.25): about 1.0233 + 0.7550·0.224 ≈ 1.192.
    EXPECT_NEAR (target (*module->peakFilter, gainL), std::pow (10.0, 0.01) + (std::pow (10.0, 0.25) - std::pow (10.0, 0.01)) * 0.224, 1.0e-6);
    EXPECT_FLOAT_EQ (target (*module->peakFilter, qL), 0.931236f);

    module->setParameter (59, 0.0f);
    // The frequency is forced to 10.2 Hz, even though slot 22 still holds 30.91.
    EXPECT_FLOAT_EQ (target (*module->peakFilter, freqL), 10.2f);
    EXPECT_NEAR (target (*module->peakFilter, gainL), std::pow (10.0, 0.01), 1.0e-6);
}

TEST (EmulationModuleA, OversamplingIndexSetsTheFiltersRampExponentAtTheNextPrepare)
{
    struct Case { double rate; float twoTimes; int index; int exponent; };
    // Rows are rate, 2x setting, expected index and exponent; the exponent is 2 to the power of
    // the index (8, 4, 2), and with 2x on the index is 1 at any rate.
    const Case cases[] = { { 44100.0, 0.0f, 3, 8 }, { 48000.0, 0.0f, 3, 8 }, { 96000.0, 0.0f, 2, 4 },
                           { 192000.0, 0.0f, 1, 2 }, { 44100.0, 1.0f, 1, 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, 2x " + juce::String (c.twoTimes));

        // Nothing set before the first prepare: the factor is 1.
        auto fresh = makeModule (c.rate, 64, 2);
        // With no setting before the first prepare, the filters start with exponent 1.
        EXPECT_EQ (fresh->peakFilter->oversamplingExponent, 1);

        // A setting that arrives first (as a coefficient set does) already
        // chose a factor at the constructed 44.1 kHz.
        EmulationModuleA module;
        module.setParameter (72, c.twoTimes);
        module.initialiseStages();
        module.prepare ({ c.rate, 64, 2 });
        // The first prepare applies the factor chosen at the constructed rate (8 without 2x, 2
        // with it), while the index is already recomputed for the new rate; the filters pick it up
        // only at the next prepare.
        EXPECT_EQ (module.peakFilter->oversamplingExponent, c.twoTimes != 0.0f ? 2 : 8);
        EXPECT_EQ (module.oversamplingIndex, c.index);

        module.initialiseStages();
        module.prepare ({ c.rate, 64, 2 });

        for (auto* filter : { module.peakFilter.get(), module.band1Main.get(), module.band3Fixed.get(), module.lowPassFilter.get() })
            EXPECT_EQ (filter->oversamplingExponent, c.exponent);

        // The crosstalk filter takes no part in oversampling, and the module reports no latency in
        // any case.
        EXPECT_EQ (module.crosstalkFilter->oversamplingExponent, 0);
        EXPECT_EQ (module.getLatency(), 0);
    }

    // With latencyOff the index keeps the value it had.
    auto module = makeModule (44100.0, 64, 2);
    module->setParameter (20, 1.0f);
    module->prepare ({ 192000.0, 64, 2 });
    // At 192 kHz the index would otherwise become 1; it stays at 3, chosen at 44.1 kHz.
    EXPECT_EQ (module->oversamplingIndex, 3);
}

//==============================================================================
TEST (EmulationModuleA, ModelTwoEqualiserValues)
{
    // modelTwoEqualiser comes from the support header; the expected numbers below are the ramp
    // targets it produces.
    auto module = makeModule (44100.0, 512, 2);
    applySettings (*module, modelTwoEqualiser);

    EXPECT_FLOAT_EQ (target (*module->band1Main, freqL), 22.0f);
    EXPECT_FLOAT_EQ (target (*module->band1Main, freqR), 22.0f);
    EXPECT_NEAR (target (*module->band1Main, gainL), 0.892938, 1.0e-6);
    EXPECT_NEAR (target (*module->band1Main, qL), 1.478469, 1.0e-6);
    EXPECT_FLOAT_EQ (target (*module->band1Companion, freqL), 22.0f);
    EXPECT_NEAR (target (*module->band1Companion, gainL), 1.021958, 1.0e-6);
    // The companion Q is exactly twice the main one: 2 × 1.478469 = 2.956938.
    EXPECT_NEAR (target (*module->band1Companion, qL), 2.956938, 1.0e-6);

    EXPECT_FLOAT_EQ ((float) module->lfFilter->getCutoffFrequency(), 150.0f);
    EXPECT_NEAR (module->lfPathGain, 0.2397295, 1.0e-7);
    EXPECT_FLOAT_EQ ((float) module->hfFilter1->getCutoffFrequency(), 8270.0f);
    EXPECT_NEAR (module->hf1TargetGain, 0.0375837, 1.0e-7);
    EXPECT_FLOAT_EQ ((float) module->hfFilter2->getCutoffFrequency(), 18000.0f);
    EXPECT_NEAR (module->hf2TargetGain, 0.0431519, 1.0e-7);

    // The fixed filters sit on their table entries.
    EXPECT_FLOAT_EQ (target (*module->band1Fixed, freqL), 11.2f);
    EXPECT_FLOAT_EQ (target (*module->band2Fixed, freqL), 722.0f);
    EXPECT_FLOAT_EQ (target (*module->band3Fixed, freqL), 8880.0f);
    EXPECT_NEAR (target (*module->band2Fixed, gainL), std::pow (10.0, 0.0045), 1.0e-6);
    EXPECT_FLOAT_EQ (target (*module->band3Fixed, qL), 0.75f);

    // Set 0 limits the first high path to 4 kHz.
    module->setParameter (52, 0.0f);
    EXPECT_FLOAT_EQ ((float) module->hfFilter1->getCutoffFrequency(), 4000.0f);
}

TEST (EmulationModuleA, FirstHighPathOfSetZeroStopsAtFourKilohertz)
{
    // Rows are step, offset and expected cutoff at 48 kHz; an offset can move step 5 well below 4
    // kHz, but at step 0 an offset of -1000 still leaves 4000.
    const std::tuple<float, float, float> cases[] = { { 0.0f, 0.0f, 4000.0f }, { 3.0f, 0.0f, 4000.0f },
                                                      { 4.0f, 0.0f, 3590.0f }, { 8.0f, 0.0f, 3970.0f },
                                                      { 9.0f, 0.0f, 4000.0f }, { 11.0f, 0.0f, 4000.0f },
                                                      { 5.0f, -680.0f, 2341.0f }, { 0.0f, -1000.0f, 4000.0f } };

    for (const auto& [step, offset, hz] : cases)
    {
        SCOPED_TRACE (juce::String (step) + " / " + juce::String (offset));
        auto module = makeModule (48000.0, 64, 2);
        applySettings (*module, { { 52, 0.0f }, { 53, step }, { 54, offset } });
        EXPECT_FLOAT_EQ ((float) module->hfFilter1->getCutoffFrequency(), hz);
    }
}

TEST (EmulationModuleA, BandGainAndQFollowTheirSteps)
{
    struct Case
    {
        int group;
        float gainStep, gainOffset, qRow, qOffset, intensity;
        double mainDb, mainQ, companionGain; // companion gain 0: not checked (boost)
    };

    // Q goes from q0 at step 0 to q1 at step 12 along a 5.6 power curve; at step 6, 0.5^5.6 ≈
    // 0.0206, so blend(0.85, 3.095, 6) ≈ 0.896.
    const auto blend = [] (double q0, double q1, double step) { return q0 + (q1 - q0) * std::pow (step / 12.0, 5.6); };

    // Intensity moves the main gain by intensity/100 × 5% of that group's boost-plus-cut span, in
    // the direction of the gain's sign. In the last row, -50 takes -0.2057 dB up by 18.018 × 0.025
    // ≈ 0.4505 dB, to about +0.245 dB. A companion gain of 0 means the row is a boost and the
    // companion is not checked.
    const Case cases[] = {
        { 0, 12.0f, 0.0f, 0.0f, 0.0f, 0.0f, 8.88714, 1.913, 0.0 },
        { 1, 12.0f, 0.0f, 0.0f, 0.0f, 0.0f, 8.93199, 1.913, 0.0 },
        { 0, 6.0f, 0.0f, 1.0f, 0.0f, 0.0f, 3.12977, blend (0.85, 3.095, 6.0), 0.0 },
        { 0, 12.0f, 0.0f, 2.0f, 0.25f, 100.0f, 8.88714 + (8.88714 + 8.95881) * 0.05, 5.251, 0.0 },
        { 0, -12.0f, 0.0f, 0.0f, 0.0f, 100.0f, -8.95881 - (8.88714 + 8.95881) * 0.05, 2.002, 1.2 },
        { 2, -4.0f, 0.3f, 1.0f, 0.0f, 0.0f, -0.903576 + 0.3, blend (1.3745, 3.239, 4.0), 1.0 + 0.2 * (0.3 - 0.903576) / -9.08644 },
        { 0, -0.5f, 0.3f, 0.0f, 0.0f, 0.0f, 0.3, blend (0.84945, 2.002, 0.5), 1.0 + 0.2 * 0.3 / -8.95881 },
        { 1, -1.0f, 0.0f, 2.0f, -0.32f, -50.0f, -0.205666 + (8.93199 + 9.08644) * 0.025, blend (2.224, 5.241, 1.0) - 0.32,
          1.0 + 0.2 * 0.205666 / 9.08644 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("group " + juce::String (c.group + 1) + ", step " + juce::String (c.gainStep));
        auto module = makeModule (44100.0, 64, 2);
        // Each group owns seven consecutive indices (30 to 36, 37 to 43, 44 to 50); first itself
        // keeps its default of 1.
        const auto first = 30 + 7 * c.group;
        applySettings (*module, { { 73, c.intensity }, { first + 1, c.qRow }, { first + 2, c.qOffset }, { first + 3, 10.0f },
                          { first + 4, 2.0f }, { first + 5, c.gainStep }, { first + 6, c.gainOffset } });

        MultiModeFilter* mains[] = { module->band1Main.get(), module->band2Main.get(), module->band3Main.get() };
        MultiModeFilter* companions[] = { module->band1Companion.get(), module->band2Companion.get(), module->band3Companion.get() };
        const auto& main = *mains[c.group];
        const auto& companion = *companions[c.group];

        EXPECT_NEAR (gainDb (target (main, gainL)), c.mainDb, 2.0e-5);
        EXPECT_NEAR (target (main, qL), c.mainQ, 2.0e-6);
        // The companion always follows the main filter's frequency, at twice its Q.
        EXPECT_FLOAT_EQ (target (companion, qL), 2.0f * target (main, qL));
        EXPECT_FLOAT_EQ (target (companion, freqL), target (main, freqL));

        if (c.companionGain != 0.0)
        {
            EXPECT_NEAR (target (companion, gainL), c.companionGain, 1.0e-6);
        }
    }
}

TEST (EmulationModuleA, StateVariableCutoffsStayBelowHalfTheRate)
{
    // The cap is 0.476 × rate, for example 3808 Hz at 8 kHz and 20991.6 Hz at 44.1 kHz.
    for (const auto rate : { 8000.0, 22050.0, 32000.0, 44100.0 })
    {
        SCOPED_TRACE (rate);
        auto module = makeModule (rate, 64, 2);
        applySettings (*module, modelTwoEqualiser);
        // 30 kHz is above the cap at every rate in the list, so both cutoffs must land exactly on
        // it.
        applySettings (*module, { { 5, 30000.0f }, { 27, 30000.0f } });

        const auto limit = 0.476 * rate;
        // The 18 kHz second high path is cut only below about 37.8 kHz (18000/0.476), so at 44.1
        // kHz it keeps 18000.
        EXPECT_DOUBLE_EQ (module->hfFilter2->getCutoffFrequency(), juce::jmin (18000.0, limit));
        EXPECT_DOUBLE_EQ (module->highPassFilter->getCutoffFrequency(), limit);
        EXPECT_LE (module->lfFilter->getCutoffFrequency(), limit);
    }
}

//==============================================================================
TEST (EmulationModuleA, SaturationSectionAddsTheDifferenceOfItsTwoChains)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    constexpr float drive = 100.0f, spread = 50.0f;

    for (const auto differenceOn : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (differenceOn);
        auto module = makeModule (rate, blockSize, 2);
        makeTransparent (*module);
        // Choice 2 for slot 3 means a 10 Hz DC tracker, matching setCutoff (10.0f) on the
        // hand-built stages below.
        applySettings (*module, { { 56, 1.0f }, { 58, differenceOn }, { 1, spread }, { 2, drive }, { 3, 2.0f } });

        // The same stages built by hand: the pair (cubic, then sine), then
        // x + D(B(x)) - C(A(x)) with the cubic stages A and B and the sine
        // stages C and D, amounts from the drive and spread.
        DspContext context;
        context.setSampleRate (rate);
        std::array<std::unique_ptr<SaturationStage>, 6> stages;
        for (auto& stage : stages)
            stage = std::make_unique<SaturationStage> (&context);

        auto& [first, second, a, b, c, d] = stages;
        const auto a1 = 0.0002f + 0.0598f * drive / 100.0f, a2 = 0.0002f + 0.0798f * drive / 100.0f;
        // At spread 50 each spread stage runs at its base amount plus 0.0671.
        const auto spreadOf = [] (float base) { return base + ((base + 0.1342f) - base) * spread / 100.0f; };
        const auto amounts = std::array<float, 6> { a1, a2, a1, spreadOf (a1), a2, spreadOf (a2) };
        const auto modes = std::array<int, 6> { 0, 1, 0, 0, 1, 1 };

        for (size_t i = 0; i < stages.size(); ++i)
        {
            stages[i]->setMode (modes[i]);
            stages[i]->setAmount (amounts[i]);
            stages[i]->setCutoff (10.0f);
        }

        // Noise with seed 3 plus a 110 Hz sine whose phase is offset by ch radians, so the two
        // channels differ.
        auto input = noise (2, 4 * blockSize, 3, 0.3);
        for (int i = 0; i < input.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                input.getWritePointer (ch)[i] += 0.6 * std::sin (twoPi * 110.0 * i / rate + ch);

        auto output = input;
        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            // A buffer that points into output at start without copying, so the module processes
            // output in place block by block.
            juce::AudioBuffer<double> block (output.getArrayOfWritePointers(), 2, start, blockSize);
            module->process (block);
        }

        double largestDifference = 0.0, largestError = 0.0;

        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                auto y = input.getSample (ch, i);
                // The reference stages keep separate state for each channel through ch, so
                // handling both channels for each sample gives the same result as processing whole
                // blocks.
                first->processSample (y, ch);
                second->processSample (y, ch);
                auto expected = y;

                if (differenceOn != 0.0f)
                {
                    auto p = y, q = y;
                    b->processSample (p, ch);
                    d->processSample (p, ch);
                    a->processSample (q, ch);
                    c->processSample (q, ch);
                    expected = y + (p - q);
                    largestDifference = std::max (largestDifference, std::abs (p - q));
                }

                largestError = std::max (largestError, std::abs (output.getSample (ch, i) - expected));
            }
        }

        // 1e-12 allows only double-precision rounding, so the module must run the same stages in
        // the same order.
        EXPECT_LT (largestError, 1.0e-12);

        if (differenceOn != 0.0f)
        {
            EXPECT_GT (largestDifference, 1.0e-3); // the check above saw a real contribution
        }
    }
}

TEST (EmulationModuleA, OutputLevelMovesInEqualStepsPerBlockWhateverTheBlockSize)
{
    struct Case { double rate; int stepsPerBlock; int rampSteps; };
    // rampSteps is floor(rate × 0.002), a 2 ms ramp; at 44.1 kHz that is 88 steps at 4 per block,
    // done in 22 blocks whatever the block size.
    const Case cases[] = { { 44100.0, 4, 88 }, { 48000.0, 4, 96 }, { 96000.0, 9, 192 } };

    for (const auto& c : cases)
    {
        for (const auto blockSize : { 1, 64, 512 })
        {
            SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (blockSize));
            auto module = makeModule (c.rate, blockSize, 2);
            makeTransparent (*module);
            // Set after prepare, so the change ramps instead of jumping.
            module->setParameter (57, -6.0f);

            // A ceiling division: (88 + 3)/4 = 22 blocks.
            const auto blocksToArrive = (c.rampSteps + c.stepsPerBlock - 1) / c.stepsPerBlock;

            for (int k = 1; k <= blocksToArrive + 2; ++k)
            {
                juce::AudioBuffer<double> block (2, blockSize);
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.5, blockSize);

                module->process (block);

                // After block 1 at 44.1 kHz the level is -6 × 4/88 ≈ -0.273 dB, and it holds for
                // the whole block.
                const auto expectedDb = -6.0 * std::min (k * c.stepsPerBlock, c.rampSteps) / c.rampSteps;
                ASSERT_NEAR (20.0 * std::log10 (block.getSample (0, 0) / 0.5), expectedDb, 1.0e-4) << "block " << k;
                // The gain is constant across the block and the same for both channels, so the
                // last right sample equals the first left one.
                ASSERT_EQ (block.getSample (1, blockSize - 1), block.getSample (0, 0));
            }
        }
    }
}

TEST (EmulationModuleA, OutputLevelArrivesInAboutTheSameNumberOfBlocksAtEveryRate)
{
    // Blocks until a change of the level arrives. From 44.1 kHz up the steps
    // per block are trunc(0.0001 x rate) as before; below, at least one step
    // and at most 25 blocks.
    struct Case { double rate; int stepsPerBlock; int blocks; };
    // For example, at 8 kHz the ramp has 16 steps at 1 per block, giving 16 blocks; at 96 kHz, 192
    // steps at 9 per block round up to 22; at 384 kHz, 768 steps at 38 per block round up to 21.
    const Case cases[] = { { 8000.0, 1, 16 },    { 11025.0, 1, 22 },  { 12000.0, 1, 24 },  { 16000.0, 2, 16 },
                           { 22050.0, 2, 22 },   { 24000.0, 2, 24 },  { 32000.0, 3, 22 },   { 44100.0, 4, 22 },
                           { 48000.0, 4, 24 },   { 88200.0, 8, 22 },  { 96000.0, 9, 22 },   { 176400.0, 17, 21 },
                           { 192000.0, 19, 21 }, { 352800.0, 35, 21 }, { 384000.0, 38, 21 } };

    for (const auto& c : cases)
    {
        for (const auto blockSize : { 1, 256 })
        {
            SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (blockSize));
            auto module = makeModule (c.rate, blockSize, 2);
            makeTransparent (*module);
            module->setParameter (57, -6.0f);

            // The float constant widened to double is what sets the ramp length; at 44.1 kHz the
            // floor gives 88.
            const auto rampSteps = (int) std::floor (c.rate * (double) 0.002f);
            juce::AudioBuffer<double> block (2, blockSize);
            int arrivedAt = 0;

            // The loop stops at the first block that reaches -6 dB, or after 40 blocks, in which
            // case arrivedAt stays 0 and the check fails.
            for (int k = 1; k <= 40 && arrivedAt == 0; ++k)
            {
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (block.getWritePointer (ch), 0.5, blockSize);

                module->process (block);

                const auto levelDb = 20.0 * std::log10 (block.getSample (0, 0) / 0.5);
                const auto expectedDb = -6.0 * std::min (k * c.stepsPerBlock, rampSteps) / rampSteps;
                ASSERT_NEAR (levelDb, expectedDb, 1.0e-4) << "block " << k;

                if (std::abs (levelDb + 6.0) < 1.0e-4)
                    arrivedAt = k;
            }

            EXPECT_EQ (arrivedAt, c.blocks);
        }
    }
}

TEST (EmulationModuleA, OutputLowPassStartsAtItsSettingsWhenPreparedOrSwitchedOn)
{
    // A 500 Hz sine through the module with everything off but the output
    // low-pass, against the same module whose low-pass has run long enough
    // to settle. Before, the low-pass started from 100 Hz and took the
    // first blocks down by tens of dB.
    enum class Start { onAtPrepare, switchedOn, switchedOnLater };

    for (const auto rate : { 8000.0, 44100.0, 96000.0, 192000.0 })
    {
        for (const auto blockSize : { 64, 2048 })
        {
            for (const auto start : { Start::onAtPrepare, Start::switchedOn, Start::switchedOnLater })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (blockSize) + ", start "
                              + juce::String ((int) start));

                // Built by hand rather than with makeModule, so that settings can go in between
                // initialiseStages and prepare; the clock always reads 0.
                auto module = std::make_unique<EmulationModuleA> ([] { return juce::uint32 (0); });
                module->random.setSeed (7);
                module->initialiseStages();
                makeTransparent (*module);
                // 18 kHz lies under the output cap at every rate here, so the cap does not change
                // the setting.
                module->setParameter (4, 18000.0f);

                if (start == Start::onAtPrepare)
                    module->setParameter (63, 1.0f);

                module->prepare ({ rate, (juce::uint32) blockSize, 2 });

                juce::AudioBuffer<double> block (2, blockSize);

                if (start == Start::switchedOnLater)
                {
                    // Blocks with the low-pass off; its settings change meanwhile.
                    for (int b = 0; b < 3; ++b)
                    {
                        block.clear();
                        module->process (block);
                    }

                    module->setParameter (4, 19000.0f);
                    module->setParameter (64, 0.6f);
                }

                if (start != Start::onAtPrepare)
                    module->setParameter (63, 1.0f);

                // The settled reference: the same settings, run on silence.
                auto settled = makeModule (rate, blockSize, 2);
                makeTransparent (*settled);
                applySettings (*settled, { { 4, start == Start::switchedOnLater ? 19000.0f : 18000.0f },
                                           { 64, start == Start::switchedOnLater ? 0.6f : 0.51f }, { 63, 1.0f } });

                // A hundred silent blocks let the reference's low-pass settle before the sine is
                // compared.
                for (int b = 0; b < 100; ++b)
                {
                    block.clear();
                    settled->process (block);
                }

                double largestDifference = 0.0, largestOutput = 0.0;
                // At least 4096 samples, or four blocks when blocks are longer.
                const auto numSamples = juce::jmax (4 * blockSize, 4096);

                for (int start0 = 0; start0 < numSamples; start0 += blockSize)
                {
                    juce::AudioBuffer<double> x (2, blockSize), y (2, blockSize);

                    for (int i = 0; i < blockSize; ++i)
                        for (int ch = 0; ch < 2; ++ch)
                            x.setSample (ch, i, 0.5 * std::sin (twoPi * 500.0 * (start0 + i) / rate));

                    y.makeCopyOf (x);
                    module->process (x);
                    settled->process (y);

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                        {
                            largestDifference = std::max (largestDifference, std::abs (x.getSample (ch, i) - y.getSample (ch, i)));
                            largestOutput = std::max (largestOutput, std::abs (x.getSample (ch, i)));
                        }
                }

                EXPECT_GT (largestOutput, 0.4); // the sine passes
                // The two must agree to double rounding from the first sample, so the low-pass
                // cannot start from any state other than its settings.
                EXPECT_LT (largestDifference, 1.0e-12);
            }
        }
    }
}

TEST (EmulationModuleA, OneChannelSpecSkipsTheStereoStages)
{
    constexpr int blockSize = 128;
    // Stereo-only settings go to the mono module only; the stereo module keeps its defaults, so
    // equal left outputs show that the mono module skipped these stages.
    const std::vector<std::pair<int, float>> stereoStages { { 67, 2.0f }, { 68, 1.0f }, { 66, 2.0f }, { 74, 50.0f }, { 76, 1.0f } };

    auto mono = makeModule (44100.0, blockSize, 1);
    applySettings (*mono, stereoStages);
    auto stereo = makeModule (44100.0, blockSize, 2);

    // A one-channel noise signal, copied onto both channels of each output buffer.
    const auto input = noise (1, 8 * blockSize, 5, 0.5);
    juce::AudioBuffer<double> monoOut (2, input.getNumSamples()), stereoOut (2, input.getNumSamples());

    for (auto* out : { &monoOut, &stereoOut })
        for (int ch = 0; ch < 2; ++ch)
            out->copyFrom (ch, 0, input, 0, 0, input.getNumSamples());

    mono->process (monoOut);
    stereo->process (stereoOut);

    double error = 0.0, level = 0.0;
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        error = std::max (error, std::abs (monoOut.getSample (0, i) - stereoOut.getSample (0, i)));
        level = std::max (level, std::abs (monoOut.getSample (0, i)));
        // A channel beyond the prepared one is left as it came.
        ASSERT_EQ (monoOut.getSample (1, i), input.getSample (0, i));
    }

    // The left outputs must agree almost bit for bit, and level shows the signal was not muted.
    EXPECT_LT (error, 1.0e-15);
    EXPECT_GT (level, 0.1);
}

TEST (EmulationModuleA, StereoModesCombineProcessedAndDrySignals)
{
    constexpr int blockSize = 64;
    // -6 dB worked out in single precision: about 0.501.
    const auto k = (double) std::pow (10.0f, -6.0f * 0.05f); // the processed signal: the dry one at -6 dB

    using Pair = std::pair<double, double>;
    // Mid is rounded through float as the expected values need, which keeps the 1e-15 tolerance
    // reachable.
    const auto mid = [] (double l, double r) { return (double) (float) ((l + r) * 0.5); };
    const auto side = [] (double l, double r) { return (l - r) * 0.5; };

    struct Case { float mode, componentOnly; std::function<Pair (double, double)> expected; };
    // Mode 0 processes both channels; 1 takes processed mid and dry side; 2 dry mid and processed
    // side; 3 and 4 process only left or only right. componentOnly puts just the processed
    // component on both channels, 0.5 acts like 0, and mode 5 acts like mode 0.
    const Case cases[] = {
        { 0.0f, 0.0f, [&] (double l, double r) { return Pair { k * l, k * r }; } },
        { 0.0f, 0.5f, [&] (double l, double r) { return Pair { k * l, k * r }; } },
        { 0.0f, 1.0f, [&] (double l, double r) { const auto m = mid (k * l, k * r); return Pair { m, m }; } },
        { 1.0f, 0.0f, [&] (double l, double r) { const auto m = mid (k * l, k * r), s = side (l, r); return Pair { m + s, m - s }; } },
        { 1.0f, 1.0f, [&] (double l, double r) { const auto m = mid (k * l, k * r); return Pair { m, m }; } },
        { 2.0f, 0.0f, [&] (double l, double r) { const auto m = mid (l, r), s = side (k * l, k * r); return Pair { m + s, m - s }; } },
        { 2.0f, 1.0f, [&] (double l, double r) { const auto s = side (k * l, k * r); return Pair { s, s }; } },
        { 3.0f, 0.0f, [&] (double l, double r) { return Pair { k * l, r }; } },
        { 3.0f, 1.0f, [&] (double l, double) { return Pair { k * l, k * l }; } },
        { 4.0f, 0.0f, [&] (double l, double r) { return Pair { l, k * r }; } },
        { 4.0f, 1.0f, [&] (double, double r) { return Pair { k * r, k * r }; } },
        { 5.0f, 1.0f, [&] (double l, double r) { return Pair { k * l, k * r }; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " / " + juce::String (c.componentOnly));
        EmulationModuleA module ([] { return juce::uint32 (0); });
        module.setParameter (57, -6.0f); // before the first prepare: no ramp
        module.initialiseStages();
        module.prepare ({ 44100.0, blockSize, 2 });
        // After prepare, so that the settings written here do not undo the unramped -6 dB.
        makeTransparent (module);
        applySettings (module, { { 67, c.mode }, { 68, c.componentOnly } });

        const auto input = noise (2, blockSize, 11, 0.5);
        auto output = input;
        module.process (output);

        for (int i = 0; i < blockSize; ++i)
        {
            const auto [l, r] = c.expected (input.getSample (0, i), input.getSample (1, i));
            ASSERT_NEAR (output.getSample (0, i), l, 1.0e-15) << i;
            ASSERT_NEAR (output.getSample (1, i), r, 1.0e-15) << i;
        }
    }

    // The processed side of a mono signal is silence.
    auto module = makeModule (44100.0, blockSize, 2);
    applySettings (*module, { { 67, 2.0f }, { 68, 1.0f } });
    auto monoInput = noise (1, blockSize, 12, 0.5);
    juce::AudioBuffer<double> output (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        output.copyFrom (ch, 0, monoInput, 0, 0, blockSize);
    module->process (output);
    // In mode 2 only the side is processed and passed on, and identical channels have a side of
    // exactly 0.
    EXPECT_EQ (output.getMagnitude (0, blockSize), 0.0);
}

TEST (EmulationModuleA, CrosstalkFeedsEachChannelTheOthersFilteredSignal)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;

    // Left carries the signal, right is silent; what reaches the right is
    // the crosstalk. The level is measured after the filters have settled.
    auto crosstalkDb = [&] (std::vector<std::pair<int, float>> settings, double frequency)
    {
        auto module = makeModule (rate, blockSize, 2);
        makeTransparent (*module);
        applySettings (*module, settings);

        double inLevel = 0.0, outLevel = 0.0;

        for (int b = 0; b < 200; ++b)
        {
            juce::AudioBuffer<double> block (2, blockSize);
            block.clear();
            for (int i = 0; i < blockSize; ++i)
                block.setSample (0, i, 0.5 * std::cos (twoPi * frequency * (b * blockSize + i) / rate));

            const auto input = block;
            module->process (block);

            if (b >= 100)
            {
                inLevel += std::pow (input.getRMSLevel (0, 0, blockSize), 2.0);
                outLevel += std::pow (block.getRMSLevel (1, 0, blockSize), 2.0);
            }
        }

        // The 1e-30 keeps the log finite when nothing crosses: for DC, inLevel is 100 × 0.25 = 25,
        // giving about -314 dB, inside -300 ± 200.
        return 10.0 * std::log10 ((outLevel + 1.0e-30) / inLevel);
    };

    struct Case { std::vector<std::pair<int, float>> settings; double frequency, expectedDb, tolerance; };
    const Case cases[] = {
        { { { 66, 1.0f } }, 1000.0, -90.2, 0.02 },
        { { { 66, 2.0f } }, 1000.0, -80.3, 0.02 },
        { { { 66, 2.0f } }, 30.0, -80.3 - 12.3, 0.5 },         // second-order high-pass at 60 Hz, Q 0.707
        { { { 66, 5.0f } }, 1000.0, -88.5, 0.3 },              // the drive adds a little
        { { { 66, 5.0f } }, 0.0, -300.0, 200.0 },               // DC does not pass the high-pass
        { { { 66, 2.0f }, { 66, 7.0f } }, 0.0, -80.3, 0.02 },   // no filter, last level
    };

    for (const auto& c : cases)
    {
        // Only the last setting of a row goes into the trace.
        SCOPED_TRACE (juce::String (c.settings.back().second) + " at " + juce::String (c.frequency) + " Hz");
        EXPECT_NEAR (crosstalkDb (c.settings, c.frequency), c.expectedDb, c.tolerance);
    }
}

TEST (EmulationModuleA, PolarityAndTrimFrameTheChain)
{
    constexpr int blockSize = 64;
    auto module = makeModule (44100.0, blockSize, 2);
    makeTransparent (*module);
    // A trim of -24.49 and slot 21 set to 1; with everything else transparent, the output should
    // be the input negated.
    applySettings (*module, { { 71, -24.49f }, { 21, 1.0f } });

    const auto input = noise (2, blockSize, 13, 0.5);
    auto output = input;
    module->process (output);

    // The trim is undone at the output (up to single-precision gains).
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (output.getSample (ch, i), -input.getSample (ch, i), 1.0e-7);
}

//==============================================================================
TEST (EmulationModuleA, DriftStepsFollowTheirPeriodsAndDrawOrder)
{
    FakeClock clock;
    // The clock starts well above zero, so that the first stamps can be told apart from 0.
    clock.now = 100000;
    auto module = makeModule (44100.0, 64, 2, clock.function());
    // The seed must match the reference juce::Random below, which has to draw in exactly the
    // module's order.
    module->random.setSeed (42);

    juce::AudioBuffer<double> block (2, 64);
    auto processBlock = [&]
    {
        block.clear();
        module->process (block);
    };

    processBlock();

    // The first block stamps every drift group with the current time.
    for (const auto stamp : module->driftTimes)
        EXPECT_EQ (stamp, 100000u);

    // The same draws in the documented order.
    juce::Random reference (42);
    // nextInt (10000) - 5000 lies in [-5000, 4999], scaled to [-1, 1), then by a/100; a = 5 gives
    // up to ±0.05 and a = 0.15 up to ±0.0015.
    auto rnd = [&] (double a) { return (float) ((reference.nextInt (10000) - 5000) * 2.0 / 10000.0 / 100.0 * a); };

    // Draws whose values are not checked are still taken, so the ones after them line up with the
    // module's.
    auto d = rnd (5.0);
    rnd (0.5);
    const auto hfVariation = rnd (0.5);
    d = d / 1.618f;
    rnd (20.0);
    const auto peak = rnd (0.15);
    float left[3], right[3];
    const double separateAmplitudes[] = { 0.0927, 0.15, 0.1 }, timeAmplitudes[] = { 0.0927, 0.15, 0.15 };

    // For each band group, one draw is taken and discarded, then one for the left channel and one
    // for the right.
    for (int g = 0; g < 3; ++g)
    {
        rnd (timeAmplitudes[g]);
        left[g] = rnd (separateAmplitudes[g]);
        right[g] = rnd (separateAmplitudes[g]);
    }

    EXPECT_FLOAT_EQ ((float) module->crosstalkSvf->getCutoffFrequency(), (float) ((1.0 + d) * 60.0));
    EXPECT_FLOAT_EQ ((float) module->hfFilter1->getCutoffFrequency(), (1.0f + hfVariation) * 9270.0f);
    EXPECT_FLOAT_EQ (module->hf1TargetGain, (1.0f + hfVariation) * dbToGain (-20.2));
    EXPECT_FLOAT_EQ ((float) driftTarget (*module->peakFilter, freqL), peak);
    EXPECT_FLOAT_EQ ((float) driftTarget (*module->peakFilter, freqR), peak);
    EXPECT_FLOAT_EQ ((float) driftTarget (*module->peakFilter, gainL), peak);

    MultiModeFilter* mains[] = { module->band1Main.get(), module->band2Main.get(), module->band3Main.get() };
    MultiModeFilter* companions[] = { module->band1Companion.get(), module->band2Companion.get(), module->band3Companion.get() };

    for (int g = 0; g < 3; ++g)
    {
        SCOPED_TRACE (g);
        // A right draw that is 0 or below is replaced by the left one.
        const auto r = right[g] > 0.0f ? right[g] : left[g];

        for (const auto* filter : { mains[g], companions[g] })
        {
            EXPECT_FLOAT_EQ ((float) driftTarget (*filter, freqL), left[g]);
            EXPECT_FLOAT_EQ ((float) driftTarget (*filter, freqR), r);
            EXPECT_FLOAT_EQ ((float) driftTarget (*filter, qL), left[g]);
            EXPECT_FLOAT_EQ ((float) driftTarget (*filter, gainL), left[g]);
        }
    }

    // Fixed filters get no drift.
    EXPECT_EQ (driftTarget (*module->band1Fixed, freqL), 0.0);

    // Periods: bands about 30 ms, the peak filter 48 to 72 ms, the crosstalk
    // and high paths 800 to 885 ms.
    struct Step { juce::uint32 at; std::array<juce::uint32, 5> stamps; };
    // Each row sets the clock, processes one block and lists the five stamps expected. A stamp
    // moves to now only once its group's period has passed since its last stamp: at 100029 nothing
    // is due (29 ms), at 100031 the three band groups are.
    const Step steps[] = {
        { 100029, { 100000, 100000, 100000, 100000, 100000 } },
        { 100031, { 100000, 100000, 100031, 100031, 100031 } },
        { 100047, { 100000, 100000, 100031, 100031, 100031 } },
        { 100073, { 100073, 100000, 100073, 100073, 100073 } },
        { 100800, { 100800, 100000, 100800, 100800, 100800 } },
        { 100885, { 100885, 100885, 100885, 100885, 100885 } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.at);
        clock.now = step.at;
        processBlock();
        EXPECT_EQ (module->driftTimes, step.stamps);
    }

    // Without blocks nothing drifts, however much time passes.
    const auto before = driftTarget (*module->peakFilter, freqL);
    // The clock moves on, but no block is processed.
    clock.now += 100000;
    EXPECT_EQ (module->driftTimes, steps[5].stamps);
    EXPECT_EQ (driftTarget (*module->peakFilter, freqL), before);

    // The millisecond counter wraps; elapsed times still count from the stamp.
    module->driftTimes.fill (0xfffffff0u);
    clock.now = 10;
    processBlock();
    EXPECT_EQ (module->driftTimes[2], 0xfffffff0u); // 26 ms since: band 1 not yet due
    EXPECT_EQ (module->driftTimes[0], 0xfffffff0u);
    clock.now = 15;
    processBlock();
    EXPECT_EQ (module->driftTimes[2], 15u); // 31 ms since
}

TEST (EmulationModuleA, DriftValuesStayWithinTheirBounds)
{
    struct Case
    {
        float independent, stereoMode;
        double peak, band1, band2, band3, hf, crosstalk;
        bool rightFollowsLeft;
    };

    // Bounds are the largest possible drift per quantity: peak, three bands, first high path
    // (relative), and crosstalk (relative). With slot 10 at 0 the high path does not drift and
    // right follows left; stereo mode 1 narrows the peak to 0.0003.
    const Case cases[] = {
        { 1.0f, 0.0f, 0.0015, 0.000927, 0.0015, 0.001, 0.005, 0.05 / 1.618, false },
        { 0.0f, 0.0f, 0.0015, 0.000927, 0.0015, 0.0015, 0.0, 0.05, true },
        { 1.0f, 1.0f, 0.0003, 0.000927, 0.0015, 0.0015, 0.0, 0.05, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.independent) + " / " + juce::String (c.stereoMode));
        FakeClock clock;
        auto module = makeModule (44100.0, 32, 2, clock.function());
        applySettings (*module, { { 10, c.independent }, { 67, c.stereoMode } });

        std::array<double, 6> largest {};
        bool rightFollowed = true;
        juce::AudioBuffer<double> block (2, 32);

        for (int n = 0; n < 400; ++n)
        {
            // A full second between blocks makes every group due at every block, giving 400 draws
            // of each.
            clock.now += 1000;
            block.clear();
            module->process (block);

            // The high path and crosstalk cutoffs are turned into relative offsets from 9270 Hz
            // and 60 Hz, to match the drift bounds.
            const double values[] = { driftTarget (*module->peakFilter, freqL), driftTarget (*module->band1Main, freqL),
                                      driftTarget (*module->band2Main, freqL), driftTarget (*module->band3Main, freqL),
                                      module->hfFilter1->getCutoffFrequency() / 9270.0 - 1.0,
                                      module->crosstalkSvf->getCutoffFrequency() / 60.0 - 1.0 };

            for (size_t i = 0; i < largest.size(); ++i)
                largest[i] = std::max (largest[i], std::abs (values[i]));

            for (auto* filter : { module->band1Main.get(), module->band3Main.get() })
                rightFollowed = rightFollowed && driftTarget (*filter, freqR) == driftTarget (*filter, freqL);
        }

        const double bounds[] = { c.peak, c.band1, c.band2, c.band3, c.hf, c.crosstalk };

        for (size_t i = 0; i < largest.size(); ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_LE (largest[i], bounds[i] + 1.0e-6);
            // Drawing 400 times should reach at least 90% of each bound.
            EXPECT_GE (largest[i], bounds[i] * 0.9); // the whole range is reached
        }

        EXPECT_EQ (rightFollowed, c.rightFollowsLeft);
    }
}

TEST (EmulationModuleA, OutputIsFiniteAndBoundedAtEveryRateAndBlockSize)
{
    for (const auto rate : { 8000.0, 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0 })
    {
        for (const auto blockSize : { 1, 17, 512, 4096 })
        {
            for (const auto* settings : { &modelTwoEqualiser, &everyStageHard })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (blockSize) + (settings == &everyStageHard ? ", hard" : ", model 2"));
                // The system clock, so that drift steps happen in real time while the audio is
                // processed.
                auto module = makeModule (rate, blockSize, 2, systemMillisecondClock());
                applySettings (*module, *settings);

                // Silence, noise, a sine sweep and full-scale bursts, one after the other.
                const auto segment = juce::jmax (4096, (int) (rate * 0.02));
                auto signal = noise (2, 4 * segment, 17, 1.0);
                for (int ch = 0; ch < 2; ++ch)
                {
                    auto* x = signal.getWritePointer (ch);
                    std::fill (x, x + segment, 0.0);
                    double phase = 0.0;
                    for (int i = 0; i < segment; ++i)
                    {
                        // The phase adds up the instantaneous frequency, which sweeps from 20 Hz
                        // to about 0.45 × rate + 20 Hz.
                        phase += twoPi * (20.0 + 0.45 * rate * i / segment) / rate;
                        x[2 * segment + i] = std::sin (phase);
                    }
                    // Full-scale square bursts that flip sign every 64 samples.
                    for (int i = 0; i < segment; ++i)
                        x[3 * segment + i] = (i / 64) % 2 == 0 ? 1.0 : -1.0;
                }

                for (int start = 0; start < signal.getNumSamples(); start += blockSize)
                {
                    // The last block can be shorter, for example with 17-sample blocks.
                    const auto n = juce::jmin (blockSize, signal.getNumSamples() - start);
                    juce::AudioBuffer<double> block (signal.getArrayOfWritePointers(), 2, start, n);
                    module->process (block);
                }

                double largest = 0.0;
                bool finite = true;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < signal.getNumSamples(); ++i)
                    {
                        const auto v = signal.getSample (ch, i);
                        finite = finite && std::isfinite (v);
                        largest = std::max (largest, std::abs (v));
                    }

                ASSERT_TRUE (finite);
                // No bound comes from the module; 16 is simply well above any sane level for
                // full-scale input.
                EXPECT_LT (largest, 16.0);
            }
        }
    }
}
