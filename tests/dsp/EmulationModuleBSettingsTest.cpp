// Settings of the second emulation module: stored slots, what each index
// recomputes, and the order in which prepare sends the slots again.

#include <gtest/gtest.h>

#include "support/EmulationModuleBSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace moduleBtest;

namespace
{
constexpr double twoPi = 6.283185307179586;

// Collects the ten saturation stages in one fixed order. The DC-cutoff test uses it to reach every
// stage, and observableState uses it to read the same fields from each one.
std::vector<SaturationStage*> allDriveStages (EmulationModuleB& m)
{
    return { m.preDriveCubic.get(), m.preDriveSine.get(), m.colourStage.get(), m.colourReference.get(),
             m.postDriveCubic.get(), m.postDriveSine.get(), m.harmonicSoftCubic.get(),
             m.harmonicHardCubic.get(), m.harmonicSoftSine.get(), m.harmonicHardSine.get() };
}

// Orders the filters band by band, four per band: shelf, band-pass, lower peak, upper peak. The
// smooth-switch test expects 17 filters once the side-chain high-pass is added, so there are four
// bands.
std::vector<MultiModeFilter*> bandFilters (EmulationModuleB& m)
{
    std::vector<MultiModeFilter*> filters;
    for (int k = 0; k < EmulationModuleB::numBands; ++k)
        for (auto* group : { &m.shelves, &m.bandPasses, &m.lowerPeaks, &m.upperPeaks })
            filters.push_back ((*group)[(size_t) k].get());
    return filters;
}

// Everything a setter can change, gathered so that two states can be compared.
std::vector<double> observableState (EmulationModuleB& m)
{
    std::vector<double> s;

    // Reads the range -5 to 260, which covers every stored index from 1 to 158 with a margin on
    // both sides. A setter that wrote an unexpected slot in that range therefore changes the
    // vector.
    for (int index = -5; index <= 260; ++index)
        s.push_back (m.getSlot (index));

    for (auto* stage : allDriveStages (m))
    {
        s.push_back (stage->amount);
        s.push_back (stage->shaperMode);
        // Only the first tracker's coefficient is read here; the DC-cutoff test checks every
        // tracker.
        s.push_back (stage->dcTrackers[0].coefficient);
        s.push_back (stage->isBypassed() ? 1.0 : 0.0);
    }

    auto& c = *m.compressor;
    // Flags and float fields are widened to double so that one vector holds everything and two
    // states compare exactly with EXPECT_EQ.
    for (double v : { c.thresholdDb, c.ratio, c.kneeDb, c.rangeDb, c.attackSettingMs, c.releaseSettingMs,
                      (double) c.timeFactor, (double) c.attackMultiplier, (double) c.releaseMultiplier,
                      (double) c.expand, (double) c.autoAttack, (double) c.autoRelease,
                      (double) c.randomiseAttack, (double) c.randomiseRelease, c.expFactor })
        s.push_back (v);

    s.push_back (m.limiter->thresholdDb);
    s.push_back (m.limiter->stage2.thresholdDb);
    s.push_back (m.harmonicGain);
    s.push_back (m.sideChainSvf.getCutoffFrequency());

    auto filters = bandFilters (m);
    filters.push_back (m.sideChainHighPass.get());

    // The ramp targets are read because the setters write targets. The ramps' current values are
    // not part of the compared state.
    for (auto* f : filters)
    {
        for (const auto& r : f->paramRamps)
            s.push_back (r.target);
        for (const auto& r : f->driftRamps)
            s.push_back (r.target);
        s.push_back (f->smoothDrift.load() ? 1.0 : 0.0);
    }

    return s;
}
} // namespace

// Checks each listed index on a module that was only constructed, not prepared. Indices 4, 5, 10,
// 12, 134 and 142 are absent; the unhandled-index and smooth-switch tests cover them.
TEST (ModuleBSettings, EverySlotStartsAtItsInitialValue)
{
    struct Case { int index; double value; };
    const Case cases[] = {
        { 1, 0 }, { 2, 100 }, { 3, 0 }, { 6, 0 }, { 7, 0 }, { 8, 0 }, { 9, 0 }, { 11, 0 }, { 100, 0.5f },
        { 101, 0 }, { 102, 0 }, { 103, 0 }, { 104, 1 }, { 105, 0.022841 }, { 106, 0.081001 }, { 107, 50 },
        { 108, 0 }, { 109, 0 }, { 110, 0 }, { 111, 0 }, { 112, 45 }, { 113, 0 }, { 114, 9000 }, { 115, 0 },
        { 116, 45 }, { 117, 0 }, { 118, 9000 }, { 119, 1 }, { 120, 1 }, { 121, 1 }, { 122, 0 }, { 123, 0 },
        { 124, 1 }, { 125, 0 }, { 126, 0 }, { 127, 0 }, { 128, 0 }, { 129, 0 }, { 130, 1 }, { 131, 0 },
        { 132, 0 }, { 133, 1 }, { 135, 10 }, { 136, 0 }, { 137, 0 }, { 138, 0 }, { 139, 0 }, { 140, 0 },
        { 141, 0 }, { 143, 0 }, { 144, 0 }, { 145, 0 }, { 146, 0 }, { 147, 0 }, { 148, 1 }, { 149, 0 },
        { 150, 0 }, { 151, 0 }, { 152, 0 }, { 153, 0 }, { 154, 0 }, { 155, 1 }, { 156, 100 }, { 157, 1 },
        { 158, 1 },
    };

    EmulationModuleB module;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        EXPECT_TRUE (EmulationModuleB::hasSlot (c.index));
        EXPECT_EQ (module.getSlot (c.index), c.value);
    }

    // No index outside the list holds a value.
    int stored = 0;
    // Counting over -10 to 299 and comparing with the list size shows that no other index holds a
    // slot. A new slot therefore needs a new case here.
    for (int index = -10; index < 300; ++index)
        stored += EmulationModuleB::hasSlot (index) ? 1 : 0;
    EXPECT_EQ (stored, (int) std::size (cases));
}

// The cases show the factor clamped to the range 10 to 1000: -1 and -4 both give 10, and 10 and 30
// both give 1000. The module is prepared first because expFactor depends on the sample rate.
TEST (ModuleBSettings, TimeFactorFromIndex135)
{
    const std::pair<float, float> cases[] = { { 10.0f, 1000.0f }, { 0.0f, 100.0f }, { -1.0f, 10.0f },
                                              { 1.7f, 253.0f }, { -4.0f, 10.0f }, { 30.0f, 1000.0f } };

    for (const auto& [value, factor] : cases)
    {
        SCOPED_TRACE (value);
        auto module = preparedModule (48000.0);
        module->setParameter (135, value);
        EXPECT_NEAR (module->compressor->timeFactor, factor, 1.0e-4);
        // Worked example: a factor of 1000 at 48000 Hz gives -2π·1000/48000 ≈ -0.1309.
        EXPECT_NEAR (module->compressor->expFactor, -twoPi * factor / 48000.0, 1.0e-9);
    }
}

TEST (ModuleBSettings, AutomaticTimeMultipliersFromIndices151And152)
{
    const std::pair<float, double> cases[] = { { -2.3f, 0.720675 }, { -4.0f, 0.5715 }, { -10.0f, 0.045 } };

    for (const auto& [value, multiplier] : cases)
    {
        SCOPED_TRACE (value);
        EmulationModuleB module;
        module.setParameter (151, value);
        EXPECT_NEAR (module.compressor->attackMultiplier, multiplier, 1.0e-6);
        EXPECT_EQ (module.compressor->releaseMultiplier, 0.9f);
        module.setParameter (152, value);
        EXPECT_NEAR (module.compressor->releaseMultiplier, multiplier, 1.0e-6);
    }
}

TEST (ModuleBSettings, DriveAmountsFromIndices9And6)
{
    // Pre-drive: gain/12 * 0.6 on the sine stage and 6^(a - 0.5) * 0.1 - 0.0408248
    // on the cubic one; post-drive the same with /24. Below 1e-4 a stage passes
    // the signal through (amount 0).
    struct Case { int index; float value; double sine; double cubic; };
    // The cubic stage's a is the sine stage's amount. For index 9 at 0.37, the sine amount is
    // 0.0185 and the cubic amount is 0.1·6^(-0.4815) - 0.0408248 ≈ 0.0013760. For index 6 at
    // 0.0499992, the sine amount is 0.00125 but the cubic amount is about 0.0000892, below 1e-4,
    // so only the cubic stage is bypassed.
    const Case cases[] = {
        { 9, 0.37f, 0.0185, 0.0013759503 },
        { 9, 0.0f, 0.0, 0.0 },
        { 9, -1.0f, 0.0, 0.0 },
        { 6, 0.0499992f, 0.00124998, 0.0 },
        { 6, 0.529999f, 0.013249975, 0.00098083836 },
        { 6, 24.0f, 0.6, 0.1 * std::pow (6.0, 0.1) - 0.0408248 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.index) + " <- " + juce::String (c.value));
        EmulationModuleB module;
        auto& sine = c.index == 9 ? *module.preDriveSine : *module.postDriveSine;
        auto& cubic = c.index == 9 ? *module.preDriveCubic : *module.postDriveCubic;

        module.setParameter (c.index, c.value);
        // The tolerance is relative with a floor of 0.1, so the zero cases are held to an absolute
        // 1e-8.
        EXPECT_NEAR (sine.amount, c.sine, 1.0e-7 * std::max (0.1, c.sine));
        EXPECT_NEAR (cubic.amount, c.cubic, 1.0e-8);
        // A stage must report bypass exactly when its expected amount is zero.
        EXPECT_EQ (sine.isBypassed(), c.sine == 0.0);
        EXPECT_EQ (cubic.isBypassed(), c.cubic == 0.0);
    }
}

// A negative value at index 6 is stored in the slot, but both post-drive amounts keep the values
// that 12 produced.
TEST (ModuleBSettings, NegativePostDriveGainIsStoredButKeepsTheAmounts)
{
    EmulationModuleB module;
    module.setParameter (6, 12.0f);
    const auto sine = module.postDriveSine->amount;
    const auto cubic = module.postDriveCubic->amount;
    ASSERT_GT (sine, 0.0f);

    module.setParameter (6, -3.0f);
    EXPECT_EQ (module.getSlot (6), -3.0);
    EXPECT_EQ (module.postDriveSine->amount, sine);
    EXPECT_EQ (module.postDriveCubic->amount, cubic);
}

TEST (ModuleBSettings, ColourAndHarmonicAmountsFromIndices2And1)
{
    // Colour c: sine stage c/1000, reference c/1250; the harmonic stage's soft
    // chain takes those, the hard chain adds 0.22 d; its gain is -2.5 d dB.
    struct Case { float colour; float drive; double sine; double cubic; double gain; };
    // Worked example for the first case: the reference amount is 56/1250 = 0.0448, and the hard
    // sine amount is 0.056 + 0.22·0.0243 = 0.061346. The gain is -2.5·0.0243 = -0.06075 dB, which
    // is about 0.99303.
    const Case cases[] = {
        { 56.0f, 0.0243f, 0.056, 0.0448, 0.9930302996 },
        { 17.0f, 0.0175f, 0.017, 0.0136, 0.9949757590 },
        { 2.0f, 0.2634f, 0.002, 0.0016, 0.9269898950 },
        { 0.0f, 0.0f, 0.0, 0.0, 1.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.colour) + ", " + juce::String (c.drive));

        // Index 1 first, then 2: the colour setter re-applies the harmonic
        // amounts with the stored drive.
        EmulationModuleB module;
        module.setParameter (1, c.drive);
        module.setParameter (2, c.colour);

        EXPECT_NEAR (module.colourStage->amount, c.sine, 1.0e-8);
        EXPECT_NEAR (module.colourReference->amount, c.cubic, 1.0e-8);
        EXPECT_NEAR (module.harmonicSoftSine->amount, c.sine, 1.0e-8);
        EXPECT_NEAR (module.harmonicSoftCubic->amount, c.cubic, 1.0e-8);
        EXPECT_NEAR (module.harmonicHardSine->amount, c.sine + 0.22 * c.drive, 1.0e-7);
        EXPECT_NEAR (module.harmonicHardCubic->amount, c.cubic + 0.22 * c.drive, 1.0e-7);
        EXPECT_NEAR (module.harmonicGain, c.gain, 1.0e-7);
    }
}

TEST (ModuleBSettings, DcCutoffChoiceReachesAllTenDriveStages)
{
    // Choices 0 to 4 select 3, 5, 10, 15 and 20 Hz. The non-integer 2.5 and the out-of-range 7 and
    // -1 fall back to 3 Hz.
    const std::pair<float, double> cases[] = { { 0.0f, 3.0 }, { 1.0f, 5.0 }, { 2.0f, 10.0 }, { 3.0f, 15.0 },
                                               { 4.0f, 20.0 }, { 2.5f, 3.0 }, { 7.0f, 3.0 }, { -1.0f, 3.0 } };

    for (const auto rate : { 44100.0, 96000.0 })
    {
        for (const auto& [choice, hz] : cases)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, choice " + juce::String (choice));
            auto module = preparedModule (rate);
            // The shared cutoff is preset to -1 so that even a choice giving 3 Hz must visibly
            // write it.
            module->context.driveTrackerCutoff.store (-1.0f);
            module->setParameter (3, choice);

            EXPECT_EQ (module->context.driveTrackerCutoff.load(), (float) hz);
            // Worked example: 3 Hz at 44100 Hz gives exp(-0.0004274) ≈ 0.999573.
            const auto expected = std::exp (-twoPi * hz / rate);

            for (auto* stage : allDriveStages (*module))
                for (const auto& tracker : stage->dcTrackers)
                    EXPECT_NEAR (tracker.coefficient, expected, 1.0e-7);
        }
    }
}

TEST (ModuleBSettings, BandFiltersFollowGainAndFrequency)
{
    // Band k: gain index 109 + 2k, frequency index 110 + 2k. Expected values
    // worked out by hand: shelf gain 1 + g, band-pass Q 0.4, first peak
    // Q 0.84945 + 1.15255 g / 1.2 and gain 1 - g / 2, second peak twice that Q
    // and gain 1 + g / 6.
    struct Case { int band; float gain; float freq; double shelfQ; double shelfGain;
                  double lowerQ; double lowerGain; double upperGain; };
    // Worked example for band 1 with gain 0.6: the lower peak Q is 0.84945 + 1.15255·0.5 =
    // 1.425725, its gain is 1 - 0.3 = 0.7, and the upper peak gain is 1 + 0.1 = 1.1.
    const Case cases[] = {
        { 1, 0.6f, 1000.0f, 0.907, 1.6, 1.425725, 0.7, 1.1 },
        { 2, -0.3f, 9000.0f, 0.707, 0.7, 0.5613125, 1.15, 0.95 },
        { 3, 0.025f, 37.0f, 0.707, 1.025, 0.87346146, 0.9875, 1.00416667 },
        { 4, 0.256f, 18.0f, 0.707, 1.256, 1.09532733, 0.872, 1.04266667 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.band);
        auto module = preparedModule (48000.0);
        module->setParameter (109 + 2 * c.band, c.gain);
        module->setParameter (110 + 2 * c.band, c.freq);

        const auto k = (size_t) (c.band - 1);
        auto check = [&c] (const MultiModeFilter& f, double q, double gain)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                EXPECT_EQ (f.paramRamps[(size_t) (MultiModeFilter::freqL + ch)].target, c.freq);
                EXPECT_NEAR (f.paramRamps[(size_t) (MultiModeFilter::qL + ch)].target, q, 2.0e-7);
                EXPECT_NEAR (f.paramRamps[(size_t) (MultiModeFilter::gainL + ch)].target, gain, 2.0e-7);
            }
        };

        check (*module->shelves[k], c.shelfQ, c.shelfGain);
        check (*module->bandPasses[k], 0.4, 1.0);
        check (*module->lowerPeaks[k], c.lowerQ, c.lowerGain);
        check (*module->upperPeaks[k], 2.0 * c.lowerQ, c.upperGain);
        // Odd-numbered bands get shelf type 7 and even-numbered bands get type 8.
        EXPECT_EQ (module->shelves[k]->type, c.band % 2 == 1 ? 7 : 8);

        // Only the band that was set moved.
        const auto other = (size_t) (c.band % 4);
        // Here other is the index of the next band, and band 4 wraps to band 1. That band's
        // frequency target must not have taken the value just set.
        EXPECT_NE (module->shelves[other]->paramRamps[MultiModeFilter::freqL].target, c.freq);
    }
}

TEST (ModuleBSettings, CompressorAndLimiterSetters)
{
    // Each case carries its own reader, so one loop can check fields of different types on the
    // compressor and the limiter.
    struct Case
    {
        int index;
        float value;
        std::function<double (EmulationModuleB&)> read;
        double expected;
    };

    // Index 104 is stored as its inverse, and indices 105 and 106 are scaled by 1000 into
    // milliseconds. Setting 119 or 120 to 0 turns automatic timing off and leaves the setting
    // times at 1000 times the defaults of slots 105 and 106. For index 131, 0.5 gives an expand of
    // 0, the same as off.
    const Case cases[] = {
        { 103, -12.5f, [] (auto& m) { return m.compressor->thresholdDb; }, -12.5 },
        { 104, 3.59f, [] (auto& m) { return m.compressor->invRatio; }, 1.0 / (double) 3.59f },
        { 107, 20.0f, [] (auto& m) { return m.compressor->rangeDb; }, 20.0 },
        { 108, 1.82f, [] (auto& m) { return m.compressor->kneeDb; }, (double) 1.82f },
        { 105, 0.5f, [] (auto& m) { return m.compressor->attackMs; }, 500.0 },
        { 106, 0.25f, [] (auto& m) { return m.compressor->releaseMs; }, 250.0 },
        { 119, 0.0f, [] (auto& m) { return m.compressor->autoAttack ? 1.0 : 0.0; }, 0.0 },
        { 119, 0.0f, [] (auto& m) { return m.compressor->attackSettingMs; }, 22.841 },
        { 120, 0.0f, [] (auto& m) { return m.compressor->autoRelease ? 1.0 : 0.0; }, 0.0 },
        { 120, 0.0f, [] (auto& m) { return m.compressor->releaseSettingMs; }, 81.001 },
        { 129, -3.0f, [] (auto& m) { return m.limiter->stage2.thresholdDb; }, -3.0 },
        { 131, 1.0f, [] (auto& m) { return (double) m.compressor->expand; }, 1.0 },
        { 131, 0.5f, [] (auto& m) { return (double) m.compressor->expand; }, 0.0 },
        { 157, 0.0f, [] (auto& m) { return m.compressor->randomiseAttack ? 1.0 : 0.0; }, 0.0 },
        { 158, 0.0f, [] (auto& m) { return m.compressor->randomiseRelease ? 1.0 : 0.0; }, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        auto module = preparedModule (48000.0);
        module->setParameter (c.index, c.value);
        // The tolerance is relative to the expected value, with a floor of 1.
        EXPECT_NEAR (c.read (*module), c.expected, 1.0e-6 * std::max (1.0, std::abs (c.expected)));
    }
}

TEST (ModuleBSettings, SideChainHighPassCutoffStaysBelowNyquist)
{
    // A cutoff of 30000 Hz at 44100 Hz limits the state-variable filter to 0.476·44100 = 20991.6
    // Hz. The high-pass ramp keeps the raw value as its target, and only its effective frequency
    // is held under that limit.
    const std::pair<float, double> cases[] = { { 13.0f, 13.0 }, { 30000.0f, 0.476 * 44100.0 } };

    for (const auto& [value, svfCutoff] : cases)
    {
        SCOPED_TRACE (value);
        auto module = preparedModule (44100.0);
        module->setParameter (100, value);

        EXPECT_NEAR (module->sideChainSvf.getCutoffFrequency(), svfCutoff, 1.0e-9);
        const auto& hp = *module->sideChainHighPass;
        EXPECT_EQ (hp.paramRamps[MultiModeFilter::freqR].target, value);
        EXPECT_EQ (hp.paramRamps[MultiModeFilter::qL].target, 0.5f);
        EXPECT_EQ (hp.paramRamps[MultiModeFilter::gainL].target, 1.0f);
        EXPECT_LE (hp.effectiveFreq[0], (float) (0.476 * 44100.0));
    }
}

TEST (ModuleBSettings, SmoothSwitchReachesEveryBandFilterAndTheSideChainHighPass)
{
    EmulationModuleB module;
    auto filters = bandFilters (module);
    filters.push_back (module.sideChainHighPass.get());
    ASSERT_EQ (filters.size(), 17u);

    // Setting off, then on, then off again checks both directions of the switch on all 17 filters.
    for (const auto value : { 0.0f, 1.0f, 0.0f })
    {
        module.setParameter (12, value);
        for (auto* f : filters)
            EXPECT_EQ (f->smoothDrift.load(), value != 0.0f);
    }

    // Index 12 stores no slot, and it does not appear in the list that prepare sends again.
    EXPECT_FALSE (EmulationModuleB::hasSlot (12));
}

TEST (ModuleBSettings, UnhandledIndicesChangeNothing)
{
    // A model set is loaded first so that the compared state is not just the defaults. The indices
    // tried are the gaps between slots, 0, negative values, 159 past the last slot, and a large
    // value.
    auto module = preparedModule (48000.0);
    loadModel (*module, 1);
    const auto before = observableState (*module);

    for (const auto index : { 4, 5, 10, 134, 142, 200, 0, -1, 159, 12345 })
    {
        SCOPED_TRACE (index);
        module->setParameter (index, 0.77f);
        EXPECT_EQ (observableState (*module), before);
    }
}

namespace
{
// Records every index prepare sends, then lets the module handle it.
class RecordingModuleB : public EmulationModuleB
{
public:
    // Records the index before delegating, so the order of calls recorded is exactly the order of
    // calls the base class makes.
    void setParameter (int index, float value) override
    {
        calls.push_back (index);
        EmulationModuleB::setParameter (index, value);
    }

    std::vector<int> calls;
};
} // namespace

TEST (ModuleBSettings, PrepareSendsTheSlotsAgainInItsOrder)
{
    // Besides the first ascending run, the band indices 111 to 118 are sent a second time, and 2
    // followed by 1 close the list.
    std::vector<int> expected { 100, 6, 9, 8, 7, 101, 102, 103, 104, 105, 106, 107, 108 };
    for (int i = 109; i <= 118; ++i)
        expected.push_back (i);
    for (int i : { 120, 119, 121, 122, 123, 124, 125, 126, 127, 128, 129, 1, 130, 131, 132, 133, 135, 11,
                   138, 139, 140, 141, 145, 143, 144, 146, 2, 151, 152, 153, 154, 147, 148, 150, 155, 3,
                   156, 157, 158 })
        expected.push_back (i);
    for (int i = 111; i <= 118; ++i)
        expected.push_back (i);
    expected.push_back (2);
    expected.push_back (1);

    RecordingModuleB module;
    module.initialiseStages();
    module.prepare ({ 48000.0, 512, 2 });
    EXPECT_EQ (module.calls, expected);

    // Each call carried the stored value: a set's values survive a prepare.
    loadModel (module, 4);
    const auto before = observableState (module);
    module.calls.clear();
    module.initialiseStages();
    module.prepare ({ 48000.0, 512, 2 });
    EXPECT_EQ (module.calls, expected);
    EXPECT_EQ (observableState (module), before);
}

TEST (ModuleBSettings, PrepareCarriesTheSlotsIntoCompressorAndLimiter)
{
    auto module = preparedModule (96000.0);
    const auto& c = *module->compressor;

    // Both setting times equal 1000 times the defaults of slots 105 and 106. The time factor of
    // 1000 comes from slot 135's default of 10, as in the time-factor cases.
    EXPECT_NEAR (c.attackSettingMs, 22.841, 1.0e-4);
    EXPECT_NEAR (c.releaseSettingMs, 81.001, 1.0e-4);
    EXPECT_EQ (c.rangeDb, 50.0);
    EXPECT_EQ (c.ratio, 1.0);
    // The defaults of slots 119, 120, 157 and 158 are all 1, so all four flags are on after
    // prepare.
    EXPECT_TRUE (c.autoAttack && c.autoRelease && c.randomiseAttack && c.randomiseRelease);
    EXPECT_EQ (c.timeFactor, 1000.0f);
    EXPECT_NEAR (c.expFactor, -twoPi * 1000.0 / 96000.0, 1.0e-12);
    EXPECT_EQ (c.envelope.size(), 2u);

    EXPECT_EQ (module->limiter->stage2.thresholdDb, 0.0);
    EXPECT_EQ (module->limiter->releaseMs, 10.0);
    EXPECT_EQ (module->limiter->stage2.releaseSettingMs, 10.0);
    EXPECT_EQ (module->limiter->stage1.sampleRate, 96000.0);
}

TEST (ModuleBSettings, SideChainStateVariableHighPassRunsAtThePreparedRate)
{
    for (const auto rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        // The module is prepared at 48000 Hz and set to 500 Hz, then prepared again at another
        // rate. Its filter must match a reference built at the new rate, so prepare has to reapply
        // the stored cutoff at that rate.
        auto module = preparedModule (48000.0);
        module->setParameter (100, 500.0f);
        module->initialiseStages();
        module->prepare ({ rate, 512, 2 });

        juce::dsp::StateVariableTPTFilter<double> reference;
        reference.prepare ({ rate, 512, 1 });
        reference.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        reference.setCutoffFrequency (500.0);

        // Both channels of a block against the framework's filter, sample by
        // sample.
        juce::AudioBuffer<double> block (2, 200);
        for (int i = 0; i < 200; ++i)
        {
            block.setSample (0, i, std::sin (0.01 * i));
            block.setSample (1, i, std::sin (0.01 * i));
        }

        module->sideChainSvf.process (block, 2);

        for (int ch = 0; ch < 2; ++ch)
        {
            // The reference has one channel and is reset before each channel. Both channels carry
            // the same sine, so each one must match a fresh run.
            reference.reset();
            for (int i = 0; i < 200; ++i)
                EXPECT_DOUBLE_EQ (block.getSample (ch, i), reference.processSample (0, std::sin (0.01 * i)));
        }
    }
}
