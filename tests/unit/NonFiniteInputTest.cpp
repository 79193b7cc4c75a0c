// Non-finite samples: the guard at the block driver's input, what the
// processor keeps of a NaN or an infinity, and what a preparation leaves.

#include <gtest/gtest.h>
#include "support/ProcessingChainTestView.h"

#include "EngineTestSupport.h"
#include "core/NonFiniteGuard.h"
#include "support/ModelSwitches.h"

#include <cstring>
#include <limits>

using namespace enginetest;

namespace
{
// Runs once for float and once for double. Five of the twelve table values must be reported as
// non-finite: both signs of quiet NaN, a signalling NaN and both infinities. The finite seven sit
// at the edges of the range: the largest magnitudes, both signed denormals and both signed zeros.
template <typename Sample>
void expectGuardTellsEveryKind()
{
    using limits = std::numeric_limits<Sample>;
    struct Case { Sample value; bool nonFinite; };
    const Case cases[] = {
        { limits::quiet_NaN(), true },      { -limits::quiet_NaN(), true },  { limits::signaling_NaN(), true },
        { limits::infinity(), true },       { -limits::infinity(), true },   { limits::max(), false },
        { limits::lowest(), false },        { limits::denorm_min(), false }, { -limits::denorm_min(), false },
        { Sample (0), false },              { -Sample (0), false },          { Sample (1.0e30), false },
    };

    // Every case alone, and every case at each position of a run of finite
    // samples: the scan and the silencing find it wherever it is and leave
    // every finite sample's bits alone.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((double) c.value));
        EXPECT_EQ (nonfinite::isNonFinite (c.value), c.nonFinite);

        // Each length is tried with the value at every index, so one table value gets 1 + 7 + 33 =
        // 41 runs.
        for (const auto length : { 1, 7, 33 })
        {
            for (int at = 0; at < length; ++at)
            {
                std::vector<Sample> run ((size_t) length);
                for (int i = 0; i < length; ++i)
                    run[(size_t) i] = Sample (0.25) * Sample (i - 3);
                run[(size_t) at] = c.value;
                // Kept so the checks below can compare each sample with what it held before the
                // guard ran.
                const auto before = run;

                EXPECT_EQ (nonfinite::anyNonFinite (run.data(), length), c.nonFinite);
                // The silencing must report a replacement exactly when the run held a non-finite
                // value. For a finite case it must report none.
                EXPECT_EQ (nonfinite::silence (run.data(), length), c.nonFinite);

                for (int i = 0; i < length; ++i)
                {
                    // Only the planted non-finite sample may change, and it must become +0.
                    const auto expected = (i == at && c.nonFinite) ? Sample (0) : before[(size_t) i];
                    // Compared by bits, not with ==. That way a -0 turned into +0, or a denormal
                    // flushed to zero, fails the test, though == would let it pass.
                    EXPECT_EQ (std::memcmp (&run[(size_t) i], &expected, sizeof (Sample)), 0) << "at " << i;
                }
            }
        }
    }
}

// The model number is 1-based: model 1 reads row 0 of modelSwitches. Each row sets the four switch
// parameters in the order of this array.
void selectModel (PluginProcessor& processor, int model)
{
    const juce::String* switches[] = { &ids::analog, &ids::summing, &ids::tla, &ids::tlaMode };
    for (int i = 0; i < 4; ++i)
        setParameter (processor, *switches[i], modelSwitches[model - 1][i]);
}

// Turns on the EQ, oversampling and the compressor, and moves both filters, the four band gains
// and the threshold off their defaults. The tests call it before prepareToPlay.
void switchEveryStageIn (PluginProcessor& processor)
{
    for (const auto& [id, value] : { std::pair { &ids::eqActive, 1.0f }, { &ids::oversampling, 1.0f },
                                     { &ids::compActive, 1.0f }, { &ids::hpf, 2.0f }, { &ids::lpf, 2.0f },
                                     { &ids::eqLowGain, 3.0f }, { &ids::eqLowMidGain, -2.0f },
                                     { &ids::eqMidHighGain, 2.0f }, { &ids::eqHighGain, 4.0f },
                                     { &ids::compThreshold, -20.0f } })
        setParameter (processor, *id, value);
}

// Returns false at the first non-finite sample of any channel, and true for a buffer with no
// samples.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

// One processor setup: a model, and whether switchEveryStageIn is applied to it.
struct Variant
{
    int model;
    bool everyStage;
};

// Models 1, 5, 8 and 10, with model 1 and model 8 each run both plain and with every stage
// switched in.
const Variant variants[] = { { 1, false }, { 1, true }, { 5, true }, { 8, false }, { 8, true }, { 10, true } };
} // namespace

TEST (NonFiniteGuard, FindsAndSilencesOnlyNaNsAndInfinities)
{
    expectGuardTellsEveryKind<float>();
    expectGuardTellsEveryKind<double>();
}

// A block of non-finite samples through the host entry leaves the next block
// finite and the meters at finite readings, on one channel and on both.
TEST (NonFiniteInput, BadBlockLeavesTheNextOneFiniteAndTheMetersReadable)
{
    // NaN, +infinity and -infinity are each sent through every variant, on one channel and on
    // both.
    const float kinds[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() };

    for (const auto& v : variants)
    {
        for (const auto kind : kinds)
        {
            for (const auto bothChannels : { false, true })
            {
                SCOPED_TRACE ("model " + juce::String (v.model) + (v.everyStage ? ", every stage, " : ", defaults, ")
                              + juce::String (kind) + (bothChannels ? " on both" : " on the left"));
                PluginProcessor processor;
                selectModel (processor, v.model);
                if (v.everyStage)
                    switchEveryStageIn (processor);
                processor.prepareToPlay (48000.0, 480);

                auto bad = sineBuffer (480, 1000.0, 48000.0, 0.5f);
                // Samples 100 to 129 are replaced on the left channel only, or on both. The rest
                // of the block stays a 1 kHz sine at 0.5.
                for (int i = 100; i < 130; ++i)
                    for (int ch = 0; ch < (bothChannels ? 2 : 1); ++ch)
                        bad.setSample (ch, i, kind);
                processBlock (processor, bad);

                // The three clean blocks after the bad one must come out finite. This checks that
                // no stage carried the bad values forward.
                for (int b = 0; b < 3; ++b)
                {
                    auto next = sineBuffer (480, 1000.0, 48000.0, 0.5f);
                    processBlock (processor, next);
                    EXPECT_TRUE (allFinite (next)) << "block " << b;
                }

                // All twelve meter slots must show finite readings after the bad block.
                for (int slot = 0; slot < 12; ++slot)
                    EXPECT_TRUE (std::isfinite (processor.getMeterValue (slot))) << "slot " << slot;
            }
        }
    }
}

// The processor's own stages that keep state across a preparation, the drive
// section's DC trackers and the compressor's detector, poisoned directly
// (past the input guard, as a fault inside the chain would): the poison
// sticks until a preparation, and is gone after it.
TEST (NonFiniteInput, PreparationRestartsPoisonedDriveStagesAndCompressor)
{
    // Double values are used here because the drive section and compressor are fed double buffers
    // below.
    for (const auto kind : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (juce::String (kind));
        PluginProcessor processor;
        switchEveryStageIn (processor);
        processor.prepareToPlay (48000.0, 512);

        // One clean block first, so the stages hold finite running state before they are poisoned.
        auto warmUp = sineBuffer (512, 1000.0, 48000.0, 0.5f);
        processBlock (processor, warmUp);

        juce::AudioBuffer<double> poison (2, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                poison.setSample (ch, i, i % 3 == 0 ? kind : 0.5 * std::sin (0.13 * i));

        // The copies are taken before the drive section runs on poison, so the compressor receives
        // the poisoned input as built.
        juce::AudioBuffer<double> sideChain (poison), signal (poison);
        // Called directly on the chain's stages, so the host entry's guard never sees these
        // samples.
        processDriveSection (*testView (processor).saturationStage(), testView (processor).drivePair(), testView (processor).driveDifference(), poison);
        testView (processor).processCompressor (sideChain, signal);

        // What keeps the poison: a sine shaper's DC trackers and the
        // compressor's detector.
        auto heldFinite = [&processor]
        {
            auto& difference = testView (processor).driveDifference();
            for (auto* stage : { testView (processor).saturationStage().get(), testView (processor).drivePair().first.get(),
                                 testView (processor).drivePair().second.get(), difference.stageA.get(), difference.stageB.get(),
                                 difference.stageC.get(), difference.stageD.get() })
                for (const auto& tracker : stage->dcTrackers)
                    if (! std::isfinite (tracker.state))
                        return false;

            return std::isfinite (testView (processor).compressor()->crest.peakEnv) && std::isfinite (testView (processor).compressor()->crest.rmsEnv);
        };

        // This must fail first, proving the poison reached some state. Otherwise the check after
        // the preparation would show nothing.
        ASSERT_FALSE (heldFinite());

        // A release followed by a fresh preparation at the same rate and block size. This is the
        // order a host uses to restart the processor.
        processor.releaseResources();
        processor.prepareToPlay (48000.0, 512);
        EXPECT_TRUE (heldFinite());

        // Four clean blocks after the restart must come out finite.
        for (int b = 0; b < 4; ++b)
        {
            auto next = sineBuffer (512, 1000.0, 48000.0, 0.5f);
            processBlock (processor, next);
            EXPECT_TRUE (allFinite (next)) << "block " << b;
        }
    }
}
