// Module C's block loops against the straightforward form: every stage over
// the whole block in the documented order, each parallel band filtered one
// sample at a time and added back on its own, kept here only as the
// reference. Both run on modules set up alike (same seed, same clock), so
// they draw the same drift.

#include <gtest/gtest.h>

#include "support/EquivalenceSupport.h"
#include "dsp/CoefficientSets.h"
#include "dsp/Decibels.h"
#include "dsp/EmulationModuleC.h"

#include <memory>
#include <vector>

namespace
{
using Settings = std::vector<std::pair<int, float>>;

// Uses only channel 0 of mid and side, and the source must have at least two channels. Mid is
// rounded through float while side stays double, so the reference repeats that rounding.
void encode (const juce::AudioBuffer<double>& source, juce::AudioBuffer<double>& mid, juce::AudioBuffer<double>& side,
             int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto l = source.getSample (0, i), r = source.getSample (1, i);
        mid.setSample (0, i, (double) (float) ((l + r) * 0.5));
        side.setSample (0, i, (l - r) * 0.5);
    }
}

// The inverse of encode: 1 and 0.5 encode to mid 0.75 and side 0.25, which decode back to 1 and
// 0.5.
void decode (const juce::AudioBuffer<double>& mid, const juce::AudioBuffer<double>& side,
             juce::AudioBuffer<double>& target, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        target.setSample (0, i, mid.getSample (0, i) + side.getSample (0, i));
        target.setSample (1, i, mid.getSample (0, i) - side.getSample (0, i));
    }
}

bool isOn (const EmulationModuleC& m, int index) { return m.getParameter (index) != 0.0f; }

// Adds the band in parallel: each sample gains gain times the filter's output for that same dry
// sample. One channel is finished before the next starts, and the filter's state is snapped after
// the block.
void addBand (juce::AudioBuffer<double>& x, TptFilter& filter, float gain)
{
    for (int ch = 0; ch < x.getNumChannels(); ++ch)
        for (int i = 0; i < x.getNumSamples(); ++i)
            x.setSample (ch, i, x.getSample (ch, i) + (double) gain * filter.processSample (ch, x.getSample (ch, i)));

    filter.snapToZero();
}

void referenceCore (EmulationModuleC& m, juce::AudioBuffer<double>& x)
{
    // The drift is applied once per block before any filtering, so two modules with the same seed
    // and clock draw the same values.
    m.applyDrift();

    // With the switch on, each state-variable filter runs only if its own flag is on. With it off,
    // both multi-mode filters always run.
    if (isOn (m, EmulationModuleC::svfFilters))
    {
        if (isOn (m, EmulationModuleC::lpfOn))
            m.lowPassSvf.process (x, x.getNumChannels());
        if (isOn (m, EmulationModuleC::hpfOn))
            m.highPassSvf.process (x, x.getNumChannels());
    }
    else
    {
        m.lowPass->process (x);
        m.highPass->process (x);
    }

    struct Band { bool on; float form; MultiModeFilter& peak; TptFilter& filter; float gain; };
    // Band A counts as on for any non-zero value, but band B needs more than 0.5. The variant with
    // bandBOn at 0.3 relies on this difference.
    const Band bands[] = {
        { isOn (m, EmulationModuleC::bandAOn), m.getParameter (EmulationModuleC::bandAPeakForm), *m.bandAPeak, m.bandASvf, m.getParameter (EmulationModuleC::bandAGain) },
        { m.getParameter (EmulationModuleC::bandBOn) > 0.5f, m.getParameter (EmulationModuleC::bandBPeakForm), *m.bandBPeak, m.bandBSvf, m.getParameter (EmulationModuleC::bandBGain) },
    };

    for (const auto& band : bands)
    {
        if (! band.on)
            continue;

        // Form 1 runs the peak filter in series and form 0 adds the parallel band. Any other form,
        // such as 2 in the last variant, skips the band.
        if (band.form == 1.0f)
            band.peak.process (x);
        else if (band.form == 0.0f)
            addBand (x, band.filter, band.gain);
    }

    // Band C is always added, with its gain converted from decibels.
    addBand (x, m.bandCSvf, gainFromDecibels (m.getParameter (EmulationModuleC::bandCGainDb)));

    for (int ch = 0; ch < x.getNumChannels(); ++ch)
        for (int i = 0; i < x.getNumSamples(); ++i)
            m.driftDrive->processSample (*x.getWritePointer (ch, i), ch);
}

// Each stage runs over the whole block before the next one, with channels innermost. A numChannels
// of 1 confines the stages to the side signal.
void referenceDrivePair (EmulationModuleC& m, juce::AudioBuffer<double>& x, int numChannels)
{
    for (auto* stage : { m.driveFirst.get(), m.driveSecond.get() })
        for (int i = 0; i < x.getNumSamples(); ++i)
            for (int ch = 0; ch < numChannels; ++ch)
                stage->processSample (*x.getWritePointer (ch, i), ch);
}

// One block no longer than the prepared size, two channels.
void referenceBlock (EmulationModuleC& m, juce::AudioBuffer<double>& buffer)
{
    juce::ScopedNoDenormals noDenormals;
    const auto n = buffer.getNumSamples();
    // Mode 0 processes both channels. Mode 1 processes mid and mode 2 processes side; any other
    // value is clamped into 0 to 2.
    const auto mode = juce::jlimit (0, 2, (int) m.getParameter (EmulationModuleC::msMode));
    juce::AudioBuffer<double> dry, mid (1, n), side (1, n);
    dry.makeCopyOf (buffer); // a copy constructor would share a view's samples

    m.lowBump->process (buffer);
    buffer.applyGain ((double) m.getParameter (EmulationModuleC::inputGain));

    if (mode >= 1)
    {
        encode (buffer, mid, side, n);
        (mode == 1 ? mid : side).applyGain ((double) m.getParameter (EmulationModuleC::processedGain));
        decode (mid, side, buffer, n);
    }

    // In mode 2 the drive pair acts only on side; otherwise it acts on both channels.
    auto drivePair = [&]
    {
        if (mode == 2)
        {
            encode (buffer, mid, side, n);
            referenceDrivePair (m, side, 1);
            decode (mid, side, buffer, n);
        }
        else
        {
            referenceDrivePair (m, buffer, 2);
        }
    };

    const auto driveFirst = isOn (m, EmulationModuleC::driveBeforeCore);

    if (driveFirst)
        drivePair();

    if (mode >= 1)
    {
        encode (buffer, mid, side, n);
        referenceCore (m, mode == 1 ? mid : side);
        decode (mid, side, buffer, n);
    }
    else
    {
        referenceCore (m, buffer);
    }

    if (! driveFirst)
        drivePair();

    // The post-core gain applies only in mode 2, and only to the side signal.
    if (mode == 2)
    {
        encode (buffer, mid, side, n);
        side.applyGain ((double) m.getParameter (EmulationModuleC::postCoreGain));
        decode (mid, side, buffer, n);
    }

    buffer.applyGain ((double) m.getParameter (EmulationModuleC::outputGain));
    const auto d = m.getParameter (EmulationModuleC::dryAmount);

    // Mixes as (1 - d)·wet + d·dry; a d of 0.25 keeps three quarters of the processed signal.
    if (d != 0.0f)
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, (double) (1.0f - d) * buffer.getSample (ch, i) + (double) d * dry.getSample (ch, i));
}

std::unique_ptr<EmulationModuleC> makeModule (double rate, int blockSize, int model, const Settings& extra)
{
    auto module = std::make_unique<EmulationModuleC>();
    // The clock captures the shared counter, which therefore outlives this function. Each call
    // advances it by 11, so two modules built alike read the same sequence of times.
    auto now = std::make_shared<juce::uint32> (0);
    module->setRandomSeed (3);
    module->setClock ([now] { return *now += 11; });
    module->initialiseStateVariableFilters();
    module->prepare ({ rate, (juce::uint32) blockSize, 2 });
    // Model numbers start at 1, so set n sits at position n - 1. The extra settings are applied
    // afterwards and override values from the set.
    coefficientSets::apply (*module, coefficientSets::moduleCIndices, coefficientSets::moduleCValues[model - 1]);

    for (const auto& [index, value] : extra)
        module->setParameter (index, value);

    return module;
}
} // namespace

// Every model's set, and settings no set uses (the stereo and mid modes, the
// state-variable low- and high-pass, bands in peak form or off, a dry share,
// drive after the core), on every signal, rate and block size: the module
// gives the reference's samples bit for bit.
TEST (EmulationModuleCEquivalence, FusedBandsGiveTheStageByStageSamples)
{
    struct Variant { int model; Settings extra; };
    std::vector<Variant> variants;

    // One variant per model with no extras, followed by four variants with settings that no set
    // uses.
    for (int model = 1; model <= coefficientSets::numModels; ++model)
        variants.push_back ({ model, {} });

    variants.push_back ({ 5, { { EmulationModuleC::msMode, 0.0f }, { EmulationModuleC::svfFilters, 1.0f }, { EmulationModuleC::lpfOn, 1.0f }, { EmulationModuleC::dryAmount, 0.25f } } });
    variants.push_back ({ 5, { { EmulationModuleC::msMode, 1.0f }, { EmulationModuleC::bandAPeakForm, 1.0f }, { EmulationModuleC::driveBeforeCore, 0.0f } } });
    variants.push_back ({ 2, { { EmulationModuleC::bandAOn, 0.0f }, { EmulationModuleC::bandBPeakForm, 1.0f }, { EmulationModuleC::svfFilters, 1.0f } } });
    variants.push_back ({ 9, { { EmulationModuleC::bandBOn, 0.3f }, { EmulationModuleC::bandAPeakForm, 2.0f }, { EmulationModuleC::driveAmount, 1.5f } } });

    for (const auto& c : equivalence::allCases())
    {
        const auto input = equivalence::makeSignal (c.signal, c.rate, 6000);

        for (size_t v = 0; v < variants.size(); ++v)
        {
            SCOPED_TRACE (c.describe() + ", variant " + std::to_string (v));
            const auto& variant = variants[v];
            auto module = makeModule (c.rate, c.blockSize, variant.model, variant.extra);
            // Two separate modules are built because each one carries its own filter state, drift
            // and clock.
            auto reference = makeModule (c.rate, c.blockSize, variant.model, variant.extra);

            const auto actual = equivalence::runInBlocks (input, c.blockSize, [&] (auto& block) { module->process (block); });
            const auto expected = equivalence::runInBlocks (input, c.blockSize, [&] (auto& block) { referenceBlock (*reference, block); });
            const auto difference = equivalence::compare (expected, actual);
            EXPECT_TRUE (difference.identical) << "worst relative difference " << difference.worstRelative;
        }
    }
}
