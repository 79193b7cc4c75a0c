// Module A's block loops against the straightforward stage-by-stage form:
// every stage over the whole block in the documented order (copies of the
// signal for the parallel paths, the framework's gain and ramp calls, each
// filter and drive stage on its own), kept here only as the reference. The
// reference also runs the drive stages' sine through the library's sine, to
// measure what the fast sine costs in accuracy.

#include <gtest/gtest.h>

#include "support/EquivalenceSupport.h"
#include "dsp/CoefficientSets.h"
#include "dsp/EmulationModuleA.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using Settings = std::vector<std::pair<int, float>>;

float gainFromDb (float decibels)
{
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

double midOf (double left, double right) { return (double) (float) ((left + right) * 0.5); }
double sideOf (double left, double right) { return (left - right) * 0.5; }

// How the reference runs a drive stage.
enum class Sine { fast, library };

// One sample through a stage with the library's sine, step by step as the
// stage documents it (shaper input rounded to single precision, DC tracker
// on channels 0 and 1, make-up, dry share).
void shapeWithLibrarySine (SaturationStage& stage, double& x, int channel)
{
    if (stage.isBypassed())
        return;

    const auto y = (float) ((double) stage.amount * x);
    double w;

    if (stage.shaperFn == &SaturationStage::sineShaper)
    {
        auto sine = [] (float v) { return (float) std::sin ((double) v); };
        auto s = sine (y);
        s = sine (std::abs (s * s * s * s * s * s * s * s) + s - 0.1f);
        s = sine (std::abs (s * s * s * s) + s - 0.1f);
        auto v = std::abs (s * s) + s - 0.1f;

        if (channel == 0 || channel == 1)
            v = v - stage.dcTrackers[(size_t) channel].step (v);

        w = (double) (sineMakeup * v);
    }
    else
    {
        w = stage.cubicShaper (y, channel);
    }

    x = w + (double) (1.0f - stage.amount) * x;
}

void runStage (SaturationStage& stage, double* x, int numSamples, int channel, Sine sine)
{
    if (sine == Sine::fast)
    {
        stage.process (x, numSamples, channel);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        shapeWithLibrarySine (stage, x[i], channel);
}

juce::AudioBuffer<double> copyOf (const juce::AudioBuffer<double>& block, int numChannels)
{
    juce::AudioBuffer<double> copy (numChannels, block.getNumSamples());

    for (int ch = 0; ch < numChannels; ++ch)
        copy.copyFrom (ch, 0, block, ch, 0, block.getNumSamples());

    return copy;
}

void add (juce::AudioBuffer<double>& destination, const juce::AudioBuffer<double>& source)
{
    for (int ch = 0; ch < destination.getNumChannels(); ++ch)
        destination.addFrom (ch, 0, source, ch, 0, destination.getNumSamples());
}

bool isOn (const EmulationModuleA& m, int index) { return m.getSetting (index) != 0.0f; }

// One block (no longer than the prepared size) through the stages of the
// module one after the other, on the module's own filters, stages, ramps and
// drift.
void referenceBlock (EmulationModuleA& m, juce::AudioBuffer<double>& block, Sine sine)
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();
    const auto stereo = m.spec.numChannels >= 2 && numChannels >= 2;

    const auto trimDb = m.getSetting (71);
    block.applyGain ((double) gainFromDb (trimDb));
    const auto dry = copyOf (block, numChannels);

    if (isOn (m, 65))
        for (int ch = 0; ch < numChannels; ++ch)
            runStage (*m.preDrive, block.getWritePointer (ch), numSamples, ch, sine);

    m.peakFilter->process (block);

    if (isOn (m, 24))
    {
        auto lf = copyOf (block, numChannels);
        lf.applyGain ((double) m.lfPathGain);
        m.lfFilter->process (lf, numChannels);

        if (isOn (m, 29))
            lf.applyGain (-1.0);

        add (block, lf);
    }

    MultiModeFilter* const groups[3][3] = { { m.band1Fixed.get(), m.band1Main.get(), m.band1Companion.get() },
                                            { m.band2Fixed.get(), m.band2Main.get(), m.band2Companion.get() },
                                            { m.band3Fixed.get(), m.band3Main.get(), m.band3Companion.get() } };

    for (int group = 0; group < 3; ++group)
    {
        const auto first = 30 + 7 * group;

        if (! isOn (m, first))
            continue;

        groups[group][0]->process (block);
        groups[group][1]->process (block);

        if (m.getSetting (first + 5) < 0.0f)
            groups[group][2]->process (block);
    }

    if (isOn (m, 51))
    {
        auto hfPath = [&] (TptFilter& filter, float& gain, float targetGain)
        {
            auto path = copyOf (block, numChannels);
            filter.process (path, numChannels);
            path.applyGainRamp (0, numSamples, (double) gain, (double) targetGain);
            gain = targetGain;

            if (isOn (m, 78))
                path.applyGain (-1.0);

            add (block, path);
        };

        hfPath (*m.hfFilter1, m.hf1Gain, m.hf1TargetGain);
        hfPath (*m.hfFilter2, m.hf2Gain, m.hf2TargetGain);
    }

    if (isOn (m, 56))
    {
        for (auto* stage : { m.saturationStage1.get(), m.saturationStage2.get() })
            for (int ch = 0; ch < numChannels; ++ch)
                runStage (*stage, block.getWritePointer (ch), numSamples, ch, sine);

        if (isOn (m, 58))
        {
            auto a = copyOf (block, numChannels);
            auto b = copyOf (block, numChannels);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                runStage (*m.diffStageB, a.getWritePointer (ch), numSamples, ch, sine);
                runStage (*m.diffStageD, a.getWritePointer (ch), numSamples, ch, sine);
                runStage (*m.diffStageA, b.getWritePointer (ch), numSamples, ch, sine);
                runStage (*m.diffStageC, b.getWritePointer (ch), numSamples, ch, sine);
            }

            for (int ch = 0; ch < numChannels; ++ch)
                a.addFrom (ch, 0, b, ch, 0, numSamples, -1.0);

            if (m.differenceGain != 1.0f)
                a.applyGain ((double) m.differenceGain);

            add (block, a);
        }
    }

    if (isOn (m, 61))
        m.highPassFilter->process (block, numChannels);

    if (isOn (m, 63))
    {
        // A low-pass that was off starts at its settings.
        if (! m.lowPassRan)
            m.lowPassFilter->jumpToTargets();

        m.lowPassRan = true;
        m.lowPassFilter->process (block);
    }
    else
    {
        m.lowPassRan = false;
    }

    m.outputLevelRamp.skip ((int) (m.levelSkipSeconds * m.spec.sampleRate));
    block.applyGain ((double) gainFromDb (m.outputLevelRamp.getCurrentValue()));

    m.applyDrift();

    if (stereo)
    {
        const auto mode = m.getSetting (67);
        const auto componentOnly = m.getSetting (68) == 1.0f;
        auto* left = block.getWritePointer (0);
        auto* right = block.getWritePointer (1);
        const auto* dryLeft = dry.getReadPointer (0);
        const auto* dryRight = dry.getReadPointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto l = left[i], r = right[i];

            if (componentOnly)
            {
                if (mode == 0.0f || mode == 1.0f)
                    left[i] = right[i] = midOf (l, r);
                else if (mode == 2.0f)
                    left[i] = right[i] = sideOf (l, r);
                else if (mode == 3.0f)
                    right[i] = l;
                else if (mode == 4.0f)
                    left[i] = r;
            }
            else if (mode == 1.0f || mode == 2.0f)
            {
                const auto mid = mode == 1.0f ? midOf (l, r) : midOf (dryLeft[i], dryRight[i]);
                const auto side = mode == 1.0f ? sideOf (dryLeft[i], dryRight[i]) : sideOf (l, r);
                left[i] = mid + side;
                right[i] = mid - side;
            }
            else if (mode == 3.0f)
            {
                right[i] = dryRight[i];
            }
            else if (mode == 4.0f)
            {
                left[i] = dryLeft[i];
            }
        }

        const auto crosstalk = m.getSetting (66);

        if (crosstalk != 0.0f)
        {
            auto x = copyOf (block, 2);

            for (int ch = 0; ch < 2; ++ch)
                runStage (*m.crosstalkDrive, x.getWritePointer (ch), numSamples, ch, sine);

            if (crosstalk >= 1.0f && crosstalk <= 4.0f && crosstalk == std::floor (crosstalk))
                m.crosstalkFilter->process (x);
            else if (crosstalk == 5.0f)
                m.crosstalkSvf->process (x, 2);

            x.applyGain (m.crosstalkLevelDb > -100.0 ? std::pow (10.0, m.crosstalkLevelDb / 20.0) : 0.0);
            block.addFrom (1, 0, x, 0, 0, numSamples);
            block.addFrom (0, 0, x, 1, 0, numSamples);
        }
    }

    block.applyGain ((double) gainFromDb (-trimDb));

    if (stereo && isOn (m, 74) && isOn (m, 76))
    {
        juce::AudioBuffer<double> side (1, numSamples);
        auto* left = block.getWritePointer (0);
        auto* right = block.getWritePointer (1);

        for (int i = 0; i < numSamples; ++i)
            side.setSample (0, i, sideOf (left[i], right[i]));

        m.widthFilter3->process (side, 1);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto mid = midOf (left[i], right[i]);
            left[i] = mid + side.getSample (0, i);
            right[i] = mid - side.getSample (0, i);
        }
    }

    if (isOn (m, 21))
        block.applyGain (-1.0);
}

// A module on a clock that moves 7 ms at every reading, so the drift steps
// fall due now and then; two modules made alike read it alike and draw alike.
std::unique_ptr<EmulationModuleA> makeModule (double rate, int blockSize, int model, const Settings& extra)
{
    auto now = std::make_shared<juce::uint32> (0);
    auto module = std::make_unique<EmulationModuleA> ([now] { return *now += 7; });
    module->random.setSeed (11);
    module->initialiseStages();
    module->prepare ({ rate, (juce::uint32) blockSize, 2 });
    coefficientSets::apply (*module, coefficientSets::moduleAIndices, coefficientSets::moduleAValues[model - 1]);

    for (const auto& [index, value] : extra)
        module->setParameter (index, value);

    return module;
}

struct Outputs
{
    juce::AudioBuffer<double> module, reference;
};

Outputs runBoth (const juce::AudioBuffer<double>& input, double rate, int blockSize, int model, const Settings& extra,
                 Sine sine)
{
    auto module = makeModule (rate, blockSize, model, extra);
    auto reference = makeModule (rate, blockSize, model, extra);

    return { equivalence::runInBlocks (input, blockSize, [&] (auto& block) { module->process (block); }),
             equivalence::runInBlocks (input, blockSize, [&] (auto& block) { referenceBlock (*reference, block, sine); }) };
}

constexpr int signalLength = 6000; // more than one 4096-sample block
} // namespace

// Every model's generated set, and settings that no set uses (inverted paths,
// stereo modes, the crosstalk filters, the side high-pass, a band group that
// boosts or is off, an output level move), on every signal, rate and block
// size: the module gives the stage-by-stage form's samples bit for bit.
TEST (EmulationModuleAEquivalence, BlockLoopsGiveTheStageByStageSamples)
{
    struct Variant { int model; Settings extra; };
    std::vector<Variant> variants;

    for (int model = 1; model <= coefficientSets::numModels; ++model)
        variants.push_back ({ model, {} });

    variants.push_back ({ 7, { { 29, 1.0f }, { 78, 1.0f }, { 21, 1.0f }, { 57, -6.0f }, { 65, 1.0f } } });
    variants.push_back ({ 7, { { 66, 2.0f }, { 67, 1.0f }, { 74, 60.0f }, { 76, 1.0f }, { 42, 3.0f } } });
    variants.push_back ({ 8, { { 66, 4.0f }, { 67, 2.0f }, { 37, 0.0f }, { 58, 0.0f } } });
    variants.push_back ({ 2, { { 67, 3.0f }, { 68, 1.0f }, { 51, 0.0f }, { 24, 0.0f } } });

    for (const auto& c : equivalence::allCases())
    {
        const auto input = equivalence::makeSignal (c.signal, c.rate, signalLength);

        for (size_t v = 0; v < variants.size(); ++v)
        {
            // The first ten (one per model) on every case; the rest on noise.
            if (v >= (size_t) coefficientSets::numModels && c.signal != equivalence::Signal::noise)
                continue;

            SCOPED_TRACE (c.describe() + ", variant " + std::to_string (v));
            const auto out = runBoth (input, c.rate, c.blockSize, variants[v].model, variants[v].extra, Sine::fast);
            const auto difference = equivalence::compare (out.reference, out.module);
            EXPECT_TRUE (difference.identical) << "worst relative difference " << difference.worstRelative;
        }
    }
}

// The drive stages' fast sine against the library's, for every model on
// noise, sines, full-scale bursts and silence: the difference between the
// two outputs stays at least 120 dB below the output in power (measured:
// -132 dB or lower), and every single sample at least 105 dB below the
// output's peak (measured: -110 dB in model 1, -122 dB or lower in the
// others). Silence is measured against full scale.
TEST (EmulationModuleAEquivalence, FastSineStaysWithinMinus120DecibelsOfTheLibrarySine)
{
    enum class Kind { noise, sines, bursts, silence };

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto kind : { Kind::noise, Kind::sines, Kind::bursts, Kind::silence })
        {
            juce::AudioBuffer<double> input (2, 16384);
            input.clear();
            juce::Random random (5);

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < input.getNumSamples(); ++i)
                {
                    const auto t = i / rate;
                    double x = 0.0;

                    if (kind == Kind::noise)
                        x = 0.7 * (2.0 * random.nextDouble() - 1.0);
                    else if (kind == Kind::sines)
                        x = 0.5 * std::sin (6.283185307179586 * (110.0 + 330.0 * ch) * t)
                          + 0.4 * std::sin (6.283185307179586 * 5000.0 * t);
                    else if (kind == Kind::bursts)
                        x = (i / 2048) % 2 == 0 ? (2.0 * random.nextDouble() - 1.0) : 0.0;

                    input.setSample (ch, i, x);
                }
            }

            for (int model = 1; model <= coefficientSets::numModels; ++model)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, signal " + juce::String ((int) kind) + ", model " + juce::String (model));
                const auto out = runBoth (input, rate, 512, model, {}, Sine::library);

                double peak = 0.0, worst = 0.0, signalEnergy = 0.0, errorEnergy = 0.0;

                for (int ch = 0; ch < 2; ++ch)
                {
                    for (int i = 0; i < input.getNumSamples(); ++i)
                    {
                        const auto exact = out.reference.getSample (ch, i);
                        const auto e = out.module.getSample (ch, i) - exact;
                        peak = std::max (peak, std::abs (exact));
                        worst = std::max (worst, std::abs (e));
                        signalEnergy += exact * exact;
                        errorEnergy += e * e;
                    }
                }

                // Against full scale in silence, else against the output.
                const auto samples = (double) (2 * input.getNumSamples());
                const auto meanSquare = kind == Kind::silence ? 1.0 : signalEnergy / samples;
                const auto level = kind == Kind::silence ? 1.0 : peak;
                ASSERT_GT (meanSquare, 0.0);
                auto decibels = [] (double ratio) { return ratio > 0.0 ? 10.0 * std::log10 (ratio) : -400.0; };
                EXPECT_LE (decibels (errorEnergy / samples / meanSquare), -120.0);

                // A single sample may come closer: the shapers work in single
                // precision, and a one-ulp difference there is raised by the
                // make-up of the input trim (+36 dB in model 1).
                EXPECT_LE (decibels ((worst / level) * (worst / level)), -105.0)
                    << "peak " << peak << ", worst difference " << worst;
            }
        }
    }
}
