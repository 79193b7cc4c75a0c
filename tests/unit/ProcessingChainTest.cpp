// The processing chain and the level meters on their own, without the
// plug-in around them: set up through their own setters, they do what the
// processor does with them.

#include <gtest/gtest.h>
#include "support/ProcessingChainTestView.h"

#include "EngineTestSupport.h"
#include "core/LevelMeters.h"
#include "core/ProcessingChain.h"

using namespace enginetest;

namespace
{
void holdChainDrift (ProcessingChain& chain)
{
    const auto view = testView (chain);
    view.emulationModuleA().clock = [] { return juce::uint32 (0); };
    view.emulationModuleB().setRandomSeed (1);
    view.emulationModuleB().setClock ([] { return juce::uint32 (0); });
    view.emulationModuleC().setRandomSeed (1);
    view.emulationModuleC().setClock ([] { return juce::uint32 (0); });
}

// The filters draw their drift from generators seeded at random; after a
// preparation both sides draw once more from the same seeds.
void redrawFilterDrift (ProcessingChain& chain)
{
    juce::int64 seed = 1;

    for (auto* filter : testView (chain).filters())
    {
        filter->setRandomSeed (seed++);
        filter->redrawDrift();
    }
}

// A headless owner's preparation: the chain, the ramps at the parameters'
// gains, every setting sent again and applied before the first block.
void prepareChain (ProcessingChain& chain, double rate, int blockSize)
{
    chain.prepare (rate, blockSize, 2, 2, 2);
    chain.reconfigureEqBands();

    auto valueOf = [&chain] (const params::Row& row) { return testView (chain).parameterMirror()[(size_t) row.entry].load(); };
    chain.jumpRamps (valueOf);

    for (const auto& row : params::parameterTable)
        if (row.exposure == params::Exposure::everyBuild)
            chain.setParameter (row, valueOf (row));

    chain.applyPendingSettings();
    chain.finishPreparation();
}

void processChainBlock (ProcessingChain& chain, juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;
    chain.beginBlock (buffer.getNumSamples());
    chain.process (buffer);
}

struct Setting
{
    const juce::String* id;
    float value;
};

// Every stage in, under a model other than the default one.
const Setting everyStage[] = {
    { &ids::eqActive, 1.0f }, { &ids::compActive, 1.0f }, { &ids::analog, 1.0f }, { &ids::summing, 1.0f },
    { &ids::hpf, 2.0f }, { &ids::lpf, 2.0f }, { &ids::eqLowGain, 3.0f }, { &ids::eqHighGain, -4.0f },
    { &ids::compThreshold, -20.0f }, { &ids::input, 3.0f }, { &ids::bias, 6.0f }, { &ids::faderR, -2.0f },
    { &ids::eqTrim, 1.5f }, { &ids::compOutput, 2.0f },
};
} // namespace

// The chain driven through its own setters renders what the processor
// renders, bit for bit, host blocks longer than the prepared size included.
TEST (ProcessingChainAlone, RendersWhatTheProcessorRenders)
{
    PluginProcessor processor;
    holdEmulationDrift (processor);

    ProcessingChain chain;
    holdChainDrift (chain);

    for (const auto& setting : everyStage)
    {
        setParameter (processor, *setting.id, setting.value);
        chain.setParameter (*params::findRow (*setting.id), setting.value);
    }

    processor.prepareToPlay (48000.0, 256);
    prepareChain (chain, 48000.0, 256);
    redrawFilterDrift (testView (processor).processingChain());
    redrawFilterDrift (chain);
    ASSERT_EQ (testView (chain).transition().currentEmulationModel.load(), testView (processor).getEmulationModel());
    ASSERT_EQ (chain.latencyForCurrentSettings(), processor.getLatencySamples());

    for (int block = 0; block < 4; ++block)
    {
        SCOPED_TRACE (block);
        const auto length = block == 2 ? 700 : 256;
        auto expected = noiseBuffer (length, 20 + block);
        auto actual = expected;

        processBlock (processor, expected);
        processChainBlock (chain, actual);

        bool anyNonZero = false;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
            {
                ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << ", sample " << i;
                anyNonZero = anyNonZero || actual.getSample (ch, i) != 0.0f;
            }

        EXPECT_TRUE (anyNonZero);
        EXPECT_EQ (testView (chain).gainReductionDb().load(), testView (processor).gainReductionDb().load());
    }
}

// A setter called between blocks reaches the processing objects at the start
// of the next block, never before.
TEST (ProcessingChainAlone, SettingsWaitForTheNextBlock)
{
    ProcessingChain chain;
    prepareChain (chain, 48000.0, 128);

    const auto& row = *params::findRow (ids::compThreshold);
    const auto before = testView (chain).compressor()->thresholdDb;
    chain.setParameter (row, -30.0f);
    EXPECT_EQ (testView (chain).compressor()->thresholdDb, before);
    EXPECT_TRUE (testView (chain).pending().anySettings());

    auto buffer = noiseBuffer (128, 3);
    processChainBlock (chain, buffer);
    EXPECT_EQ (testView (chain).compressor()->thresholdDb, -30.0);
    EXPECT_FALSE (testView (chain).pending().anySettings());
}

// Work only the message thread may do is left as a pending task, not done by
// the chain: the latency report after "EQ ACTV", and the model fade.
TEST (ProcessingChainAlone, LeavesTheMessageThreadsWorkAsTasks)
{
    ProcessingChain chain;
    prepareChain (chain, 44100.0, 128);
    testView (chain).pending().takeTasks();

    const auto eqTasks = chain.setParameter (*params::findRow (ids::eqActive), 1.0f);
    // Within a running stream the bands keep their drift (a new draw would
    // step their level at the switch).
    EXPECT_EQ (eqTasks, (std::uint32_t) PendingSettings::taskReportLatency);
    EXPECT_EQ (chain.latencyForCurrentSettings(), oversamplerLatency (128));

    // With the fade on, a new model asks for the fade; the same model again
    // asks for nothing.
    const auto& analog = *params::findRow (ids::analog);
    EXPECT_EQ (chain.setParameter (analog, 1.0f), (std::uint32_t) PendingSettings::taskModelFade);
    EXPECT_EQ (chain.setParameter (analog, 1.0f), 0u);
}

//==============================================================================
// The meters on their own: the hold lasts exactly its length on the injected
// clock, and a reset drops the levels not taken yet.
TEST (LevelMetersAlone, HoldLastsItsLengthAndAResetDropsPendingLevels)
{
    LevelMeters meters;
    juce::uint32 now = 100;
    meters.holdClock = [&now] { return now; };
    meters.prepare (48000.0, 2, 2);

    auto levelsOf = [] (float level)
    {
        juce::AudioBuffer<double> buffer;
        buffer.makeCopyOf (constantBuffer (64, level, level));
        BlockLevels levels;
        levels.add (buffer);
        return levels;
    };

    const auto loud = levelsOf (0.5f), quiet = levelsOf (0.01f);

    meters.meterBlock (loud, loud, loud);
    EXPECT_EQ (meters.takeLevels(), 0b11) << "a new maximum restarts both channels' holds";
    EXPECT_NEAR (meters.meterValues[0].getCurrentValue(), 20.0 * std::log10 (0.5), 1e-4);

    now += LevelMeters::peakHoldMs - 1;
    meters.meterBlock (quiet, quiet, quiet);
    EXPECT_EQ (meters.takeLevels(), 0);
    EXPECT_EQ (meters.peakHoldReleased[0].load(), 0);
    EXPECT_NEAR (meters.meterValues[0].getTargetValue(), 20.0 * std::log10 (0.5), 1e-4);

    now += 1;
    meters.meterBlock (quiet, quiet, quiet);
    meters.takeLevels();
    EXPECT_EQ (meters.peakHoldReleased[0].load(), 1);
    EXPECT_EQ (meters.meterValues[0].getTargetValue(), (double) meters.meterFloorDb);

    meters.meterBlock (loud, loud, loud);
    meters.resetToFloor();
    EXPECT_EQ (meters.takeLevels(), 0);

    for (const auto& meter : meters.meterValues)
        EXPECT_EQ (meter.getCurrentValue(), (double) meters.meterFloorDb);
}
