#include "support/CoefficientSetChecksums.h"
#include "support/ProcessingChainTestView.h"
#include "EngineTestSupport.h"
#include "support/ModelSwitches.h"
#include "support/ResponseMeasurement.h"
#include "core/ModelSelection.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace enginetest;

namespace
{
// What each model sets besides the module sets: cutoff of the saturation
// stage's DC trackers and the internal Analog-stage type.
struct ModelFacts { float cutoff; float type; };
const ModelFacts modelFacts[11] = { { 0, 0 },
    { 21.0f, 2 }, { 11.2f, 2 }, { 11.2f, 2 }, { 21.0f, 2 }, { 16.1f, 0 },
    { 23.7f, 0 }, { 23.7f, 0 }, { 23.7f, 1 }, { 9.9f, 2 }, { 10.3f, 2 } };

struct SwitchCase
{
    float analog, summing, tla, tlaMode;
    int model; // 0: none
};

// Every combination of the four switches, and values that are neither off
// nor on ("TLA Mode" only counts while "TLA" is on and "Summing" off).
const SwitchCase switchCases[] = {
    { 0, 0, 0, 0, 1 }, { 0, 0, 0, 1, 1 }, { 0, 0, 1, 0, 2 }, { 0, 0, 1, 1, 3 },
    { 0, 1, 0, 0, 4 }, { 0, 1, 0, 1, 4 }, { 0, 1, 1, 0, 5 }, { 0, 1, 1, 1, 5 },
    { 1, 0, 0, 0, 6 }, { 1, 0, 0, 1, 6 }, { 1, 0, 1, 0, 7 }, { 1, 0, 1, 1, 8 },
    { 1, 1, 0, 0, 9 }, { 1, 1, 0, 1, 9 }, { 1, 1, 1, 0, 10 }, { 1, 1, 1, 1, 10 },
    { 0, 0, 1, 0.5f, 0 }, { 1, 0, 1, 0.5f, 0 }, { 0, 1, 1, 0.5f, 5 }, { 1, 1, 0, 0.5f, 9 },
    { 0.5f, 0, 0, 0, 0 }, { 0, 0.5f, 1, 0, 0 }, { 0, 0, 0.5f, 0, 2 }, { 0, 0, 0.5f, 7, 0 },
};

void setSwitches (PluginProcessor& processor, const SwitchCase& c)
{
    testView (processor).parameterMirror()[mirror::analog].store (c.analog);
    testView (processor).parameterMirror()[mirror::summing].store (c.summing);
    testView (processor).parameterMirror()[mirror::tla].store (c.tla);
    testView (processor).parameterMirror()[mirror::tlaMode].store (c.tlaMode);
}

float trackerCoefficient (float cutoff, double rate)
{
    return (float) std::exp (-2.0 * juce::MathConstants<double>::pi * (double) cutoff / rate);
}
} // namespace

TEST (ModelSelection, SwitchesChooseTheModelItsCutoffAndInternalValues)
{
    PluginProcessor processor;
    const auto rate = testView (processor).dspContext().getWorkingRate();

    for (const auto& c : switchCases)
    {
        SCOPED_TRACE (juce::String (c.analog) + " " + juce::String (c.summing) + " " + juce::String (c.tla) + " "
                      + juce::String (c.tlaMode));

        EXPECT_EQ (chooseEmulationModel (c.analog, c.summing, c.tla, c.tlaMode).number, c.model);

        // A marker state the selection either replaces or leaves alone.
        testView (processor).saturationStage()->setTrackerCutoff (1.0f);
        testView (processor).parameterMirror()[mirror::analogFilterType].store (3.0f);
        testView (processor).parameterMirror()[mirror::analogFilterStep].store (0.0f);
        const auto modelBefore = testView (processor).getEmulationModel();

        setSwitches (processor, c);
        testView (processor).selectEmulationModel();

        if (c.model == 0)
        {
            EXPECT_EQ (testView (processor).getEmulationModel(), modelBefore);
            EXPECT_EQ (testView (processor).saturationStage()->dcTrackers[0].coefficient, trackerCoefficient (1.0f, rate));
            EXPECT_EQ (testView (processor).parameterMirror()[mirror::analogFilterType].load(), 3.0f);
            EXPECT_EQ (testView (processor).parameterMirror()[mirror::analogFilterStep].load(), 0.0f);
            continue;
        }

        const auto& facts = modelFacts[c.model];
        EXPECT_EQ (testView (processor).getEmulationModel(), c.model);
        EXPECT_EQ (testView (processor).saturationStage()->dcTrackers[0].coefficient, trackerCoefficient (facts.cutoff, rate));
        EXPECT_EQ (testView (processor).saturationStage()->dcTrackers[1].coefficient, trackerCoefficient (facts.cutoff, rate));
        EXPECT_EQ (testView (processor).dspContext().driveTrackerCutoff.load(), facts.cutoff);
        EXPECT_EQ (testView (processor).parameterMirror()[mirror::analogFilterType].load(), facts.type);
        EXPECT_EQ (testView (processor).parameterMirror()[mirror::analogFilterStep].load(), 2.0f);
        EXPECT_EQ (testView (processor).selectedEmulationModule(), 1); // module C's set comes last
    }
}

TEST (ModelSelection, SwitchesSelectingNoModelLoadNothingButReportTheInternalValues)
{
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    processor.parameterChanged (ids::fxSwitch, 0.0f);
    setSwitches (processor, { 1, 0, 0, 0, 6 });
    testView (processor).selectEmulationModel();
    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    processBlock (processor, block); // the report reaches the filters between blocks

    // Type 0 and step 2 (factor 1) select the first Analog-stage row.
    EXPECT_EQ (testView (processor).txHpFilter().cutoff, (double) 13.59f);
    EXPECT_EQ (testView (processor).txTrFilter().cutoff, (double) 23.5f);

    testView (processor).emulationModuleC().setParameter (EmulationModuleC::inputGain, 0.123f);
    testView (processor).txHpFilter().setCutoffFrequency (1000.0);
    testView (processor).txTrFilter().setCutoffFrequency (1000.0);

    setSwitches (processor, { 1, 0.5f, 0, 0, 0 });
    testView (processor).selectEmulationModel();
    processBlock (processor, block);

    EXPECT_EQ (testView (processor).getEmulationModel(), 6);
    EXPECT_EQ (testView (processor).emulationModuleC().getParameter (EmulationModuleC::inputGain), 0.123f);
    EXPECT_EQ (testView (processor).txHpFilter().cutoff, (double) 13.59f);
    EXPECT_EQ (testView (processor).txTrFilter().cutoff, (double) 23.5f);
}

// The three sets go to module A, then B, then C, each in its listed order;
// recording modules stand in for the real ones.
TEST (ModelSelection, SetsReachModulesAThenBThenCInRowOrder)
{
    struct Call { char module; int index; float value; };
    std::vector<Call> log;

    struct Recorder
    {
        char name;
        std::vector<Call>* log;
        void setParameter (int index, float value) { log->push_back ({ name, index, value }); }
    };

    Recorder a { 'A', &log }, b { 'B', &log }, c { 'C', &log };

    for (int model = 1; model <= coefficientSets::numModels; ++model)
    {
        SCOPED_TRACE (model);
        log.clear();
        std::vector<int> modulesSeen;

        loadEmulationModelSets (model, [&] (const std::int32_t* indices, const float* values)
                                { modulesSeen.push_back (applyCoefficientSet (indices, values, a, b, c)); });

        EXPECT_EQ (modulesSeen, (std::vector<int> { 0, 2, 1 }));

        size_t position = 0;
        for (const auto& expected : setchecksums::modules)
        {
            SCOPED_TRACE (expected.name);
            ASSERT_LE (position + (size_t) expected.size, log.size());

            std::vector<std::int32_t> indices { expected.modeCode };
            std::vector<float> values;

            for (int i = 0; i < expected.size; ++i, ++position)
            {
                EXPECT_EQ (log[position].module, expected.name[0]);
                indices.push_back (log[position].index);
                values.push_back (log[position].value);
            }

            EXPECT_EQ (setchecksums::crc32Of (indices.data(), (int) indices.size()), expected.indices);
            EXPECT_EQ (setchecksums::crc32Of (values.data(), (int) values.size()), expected.values[model - 1]);
        }

        EXPECT_EQ (position, log.size());
    }

    log.clear();
    loadEmulationModelSets (0, [&] (const std::int32_t* indices, const float* values) { applyCoefficientSet (indices, values, a, b, c); });
    loadEmulationModelSets (11, [&] (const std::int32_t* indices, const float* values) { applyCoefficientSet (indices, values, a, b, c); });
    EXPECT_TRUE (log.empty());
}

// A model switch reaches the modules between blocks, on the audio thread,
// whole and without allocating.
TEST (ModelSelection, ASwitchIsAppliedWholeAtTheNextBlockWithoutAllocating)
{
    PluginProcessor processor;
    processor.parameterChanged (ids::fxSwitch, 0.0f);
    processor.prepareToPlay (48000.0, 64);
    ASSERT_EQ (testView (processor).getEmulationModel(), 2);
    EXPECT_EQ (testView (processor).emulationModuleC().getParameter (EmulationModuleC::inputGain), 1.05925f);

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    processBlock (processor, block);

    setParameter (processor, ids::analog, 1.0f); // model 7
    EXPECT_EQ (testView (processor).getEmulationModel(), 2);
    EXPECT_EQ (testView (processor).emulationModuleC().getParameter (EmulationModuleC::inputGain), 1.05925f);

    // On a thread of its own, as a host's audio thread: what the message
    // thread must do afterwards (drift timers) is left for it.
    rtcheck::Counts counts;
    std::thread audio ([&]
    {
        rtcheck::ScopedCount counting (counts);
        processBlock (processor, block);
    });
    audio.join();

    EXPECT_EQ (testView (processor).getEmulationModel(), 7);
    EXPECT_EQ (testView (processor).emulationModuleC().getParameter (EmulationModuleC::inputGain), 0.543803f);
    EXPECT_EQ (testView (processor).emulationModuleC().getParameter (EmulationModuleC::outputGain), 1.660735f);
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.locks, 0u);
}

// The transition dips the output only when the switches pick another model.
TEST (ModelSelection, TheTransitionRunsOnlyForAnotherModel)
{
    struct Case
    {
        const char* name;
        const juce::String* id;
        float value;
        bool fades;
    };

    // Defaults: "Analog" 0, "Summing" 0, "TLA" 1, "TLA Mode" 0 (model 2).
    for (const auto& c : { Case { "TLA Mode to 1", &ids::tlaMode, 1.0f, true },
                           Case { "TLA off", &ids::tla, 0.0f, true },
                           Case { "TLA re-sent", &ids::tla, 1.0f, false },
                           Case { "Summing to 0.5 (no model)", &ids::summing, 0.5f, false } })
    {
        SCOPED_TRACE (c.name);
        PluginProcessor processor;
        processor.parameterChanged (ids::fxSwitch, 1.0f);
        processor.prepareToPlay (48000.0, 64);
        const auto selections = testView (processor).getModelSelectionCount();

        processor.parameterChanged (*c.id, c.value);
        EXPECT_EQ (processor.isTimerRunning (PluginProcessor::fadeDownTimer), c.fades);
        EXPECT_EQ (testView (processor).getModelSelectionCount(), selections);
    }

    // "TLA Mode" is not examined while "TLA" is off.
    PluginProcessor processor;
    processor.parameterChanged (ids::fxSwitch, 0.0f);
    setParameter (processor, ids::tla, 0.0f);
    processor.parameterChanged (ids::fxSwitch, 1.0f);
    processor.prepareToPlay (48000.0, 64);
    ASSERT_EQ (testView (processor).getEmulationModel(), 1);
    setParameter (processor, ids::tlaMode, 1.0f);
    EXPECT_FALSE (processor.isTimerRunning (PluginProcessor::fadeDownTimer));
}

namespace
{
// Amplitude at f of the processor's left output for a quiet mono sine, after
// the filters have settled; `analogPath` false keeps the loaded model but
// takes the two Analog-stage filters out of the chain.
double chainLevel (int model, bool analogPath, double f)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;

    PluginProcessor processor;
    holdEmulationDrift (processor);
    processor.parameterChanged (ids::fxSwitch, 0.0f);
    setParameter (processor, ids::analog, modelSwitches[model - 1][0]);
    setParameter (processor, ids::summing, modelSwitches[model - 1][1]);
    setParameter (processor, ids::tla, modelSwitches[model - 1][2]);
    setParameter (processor, ids::tlaMode, modelSwitches[model - 1][3]);
    processor.prepareToPlay (rate, blockSize);

    if (! analogPath)
        testView (processor).parameterMirror()[mirror::analog].store (0.0f);

    juce::AudioBuffer<float> block (2, blockSize);
    std::vector<double> tail;
    constexpr int blocks = 120, measured = 4; // whole periods of 50 and 100 Hz

    for (int b = 0; b < blocks; ++b)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto x = 0.01f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * f * (b * blockSize + i) / rate);
            block.setSample (0, i, x);
            block.setSample (1, i, x);
        }

        processBlock (processor, block);

        if (b >= blocks - measured)
            for (int i = 0; i < blockSize; ++i)
                tail.push_back ((double) block.getSample (0, i));
    }

    return std::abs (response::dft (tail, f, rate)) * 2.0 / (double) tail.size() / 0.01;
}
} // namespace

// With "Analog" on, the two Analog-stage filters follow the row of the model's
// internal type (step factor 1): a high-pass and a bell. They are prepared
// with the equaliser's doubled rate while running at the base rate below
// 88.2 kHz, so they act at half their set frequencies.
TEST (ModelSelection, AnalogStageFollowsTheModelsRowThroughTheProcessor)
{
    struct Row { double hpCutoff, hpQ, trCutoff, trQ, trScale; };
    const Row type0 { 13.59, 0.44, 23.5, 2.2, 0.984 }, type1 { 16.75, 0.43, 19.58, 1.0953, 0.971 },
              type2 { 22.99, 0.43, 18.0, 1.41, 1.377 };

    struct Case { int model; Row row; };

    for (const auto& c : { Case { 6, type0 }, Case { 7, type0 }, Case { 8, type1 }, Case { 9, type2 }, Case { 10, type2 } })
    {
        for (double f : { 50.0, 100.0 })
        {
            SCOPED_TRACE ("model " + juce::String (c.model) + " at " + juce::String (f) + " Hz");

            auto prototype = [f] (double cutoff)
            {
                return response::Complex (0.0, std::tan (juce::MathConstants<double>::pi * f / 48000.0)
                                                   / std::tan (juce::MathConstants<double>::pi * cutoff / 96000.0));
            };

            const auto p = prototype (c.row.hpCutoff);
            const auto highPass = p * p / (p * p + p / c.row.hpQ + 1.0);
            const auto q = prototype (c.row.trCutoff);
            const auto bell = 1.0 + c.row.trScale * (q / (q * q + q / c.row.trQ + 1.0)) / c.row.trQ;
            const auto expectedDb = response::toDb (std::abs (highPass) * std::abs (bell));

            const auto measuredDb = response::toDb (chainLevel (c.model, true, f) / chainLevel (c.model, false, f));
            EXPECT_NEAR (measuredDb, expectedDb, 0.15);
        }
    }
}

// With the audio-dimming transition on and the editor showing, a model switch
// dips the output by 6 dB over five 30 ms ticks, switches at the bottom and
// comes back over five more.
TEST (ModelSelection, TheTransitionDipsTheOutputBySixDecibelsAndReturns)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480; // ten periods of 1 kHz

    PluginProcessor processor;
    holdEmulationDrift (processor);
    processor.parameterChanged (ids::fxSwitch, 1.0f);
    processor.prepareToPlay (rate, blockSize);
    testView (processor).editorShowing() = true;

    juce::AudioBuffer<float> block (2, blockSize);
    int position = 0;

    auto blockLevel = [&]
    {
        for (int i = 0; i < blockSize; ++i, ++position)
        {
            const auto x = 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * position / rate);
            block.setSample (0, i, x);
            block.setSample (1, i, 0.5f * x);
        }

        processBlock (processor, block);
        return (double) block.getRMSLevel (0, 0, blockSize);
    };

    double before = 0.0;
    for (int i = 0; i < 40; ++i)
        before = blockLevel();

    setParameter (processor, ids::summing, 1.0f); // model 2 to model 5
    ASSERT_TRUE (processor.isTimerRunning (PluginProcessor::fadeDownTimer));

    // Each step ramps over the block that follows its tick; the next block
    // plays it.
    std::vector<double> dipped;
    for (int tick = 0; tick < 5; ++tick)
    {
        processor.timerCallback (PluginProcessor::fadeDownTimer);
        blockLevel();
        dipped.push_back (blockLevel());
    }

    EXPECT_EQ (testView (processor).getEmulationModel(), 5);
    EXPECT_FALSE (processor.isTimerRunning (PluginProcessor::fadeDownTimer));
    ASSERT_TRUE (processor.isTimerRunning (PluginProcessor::fadeUpTimer));

    std::vector<double> rising;
    int ticksUp = 0;
    while (processor.isTimerRunning (PluginProcessor::fadeUpTimer) && ticksUp < 10)
    {
        processor.timerCallback (PluginProcessor::fadeUpTimer);
        blockLevel();
        rising.push_back (blockLevel());
        ++ticksUp;
    }

    EXPECT_EQ (ticksUp, 5);

    double after = 0.0;
    for (int i = 0; i < 40; ++i)
        after = blockLevel();

    // Down in steps of 0.1 under the old model, the last step (0.5, the 6 dB
    // floor) under the new one; up again under the new one.
    for (int tick = 0; tick < 4; ++tick)
        EXPECT_NEAR (dipped[(size_t) tick] / before, 0.9 - 0.1 * tick, 0.01) << tick;
    EXPECT_NEAR (response::toDb (dipped[4] / after), -6.02, 0.3);
    for (int tick = 0; tick < 5; ++tick)
        EXPECT_NEAR (rising[(size_t) tick] / after, 0.6 + 0.1 * tick, 0.03) << tick;
    EXPECT_NE (before, after);
}

// When the audio thread falls behind the message thread, the fade holds at its
// floor until a block has taken the new model, and only then rises.
TEST (ModelSelection, TheFadeRisesOnlyAfterABlockHasTakenTheNewModel)
{
    constexpr int blockSize = 64;

    PluginProcessor processor;
    holdEmulationDrift (processor);
    processor.parameterChanged (ids::fxSwitch, 1.0f);
    processor.prepareToPlay (48000.0, blockSize);
    testView (processor).editorShowing() = true;

    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    processBlock (processor, block);

    setParameter (processor, ids::summing, 1.0f); // model 2 to model 5
    for (int tick = 0; tick < 5; ++tick)
        processor.timerCallback (PluginProcessor::fadeDownTimer);

    ASSERT_TRUE (processor.isTimerRunning (PluginProcessor::fadeUpTimer));
    const auto selections = testView (processor).getModelSelectionCount();

    for (int tick = 0; tick < 3; ++tick)
    {
        processor.timerCallback (PluginProcessor::fadeUpTimer);
        EXPECT_NEAR (testView (processor).transitionGain(), 0.5f, 1e-5f) << tick;
    }

    EXPECT_EQ (testView (processor).getModelSelectionCount(), selections);
    EXPECT_NE (testView (processor).getEmulationModel(), 5);

    processBlock (processor, block);
    EXPECT_EQ (testView (processor).getModelSelectionCount(), selections + 1);
    EXPECT_EQ (testView (processor).getEmulationModel(), 5);

    processor.timerCallback (PluginProcessor::fadeUpTimer);
    EXPECT_NEAR (testView (processor).transitionGain(), 0.6f, 1e-5f);
}
