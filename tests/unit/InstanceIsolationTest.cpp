// Two plug-in instances in one process share nothing: each renders, bit for
// bit, what it renders alone, whatever model the other one plays and in
// whichever order the host prepares them.

#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "support/ModelSwitches.h"

#include <cstring>
#include <memory>

using namespace enginetest;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256, blocks = 40;

// A processor in `model`, its random drift held or seeded so that two
// processors set up alike sound alike.
std::unique_ptr<PluginProcessor> makeProcessor (int model)
{
    auto processor = std::make_unique<PluginProcessor>();
    holdEmulationDrift (*processor);
    processor->parameterChanged (ids::fxSwitch, 0.0f);

    const juce::String* switches[] = { &ids::analog, &ids::summing, &ids::tla, &ids::tlaMode };
    for (int i = 0; i < 4; ++i)
        setParameter (*processor, *switches[i], modelSwitches[model - 1][i]);

    return processor;
}

void prepare (PluginProcessor& processor)
{
    processor.prepareToPlay (rate, blockSize);
    redrawFilterDrift (processor);
}

// Block b of the test signal: noise at -12 dBFS, a different stretch for
// each block.
juce::AudioBuffer<float> inputBlock (int b)
{
    return noiseBuffer (blockSize, 100 + b, 0.25f);
}

bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) blockSize) != 0)
            return false;
    return true;
}

std::vector<juce::AudioBuffer<float>> renderAlone (int model)
{
    auto processor = makeProcessor (model);
    prepare (*processor);

    std::vector<juce::AudioBuffer<float>> out;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == blocks / 2)
            prepare (*processor);

        auto block = inputBlock (b);
        processBlock (*processor, block);
        out.push_back (block);
    }
    return out;
}
} // namespace

// Pairs of models whose drive stages' DC trackers are set differently (the
// saturation stage's cutoff and each module's tracker choice differ), each
// instance prepared first and last; halfway through both are prepared again
// in the other order, as a host does when it reactivates the tracks.
TEST (InstanceIsolation, TwoInstancesInDifferentModelsEachRenderAsAlone)
{
    const std::pair<int, int> pairs[] = { { 2, 6 }, { 9, 5 }, { 10, 1 }, { 4, 8 } };

    for (const auto& [modelA, modelB] : pairs)
    {
        const auto aloneA = renderAlone (modelA);
        const auto aloneB = renderAlone (modelB);

        for (const auto aFirst : { true, false })
        {
            SCOPED_TRACE ("models " + juce::String (modelA) + " and " + juce::String (modelB)
                          + (aFirst ? ", first prepared first" : ", second prepared first"));

            auto a = makeProcessor (modelA);
            auto b = makeProcessor (modelB);
            auto& preparedFirst = aFirst ? *a : *b;
            auto& preparedLast = aFirst ? *b : *a;
            prepare (preparedFirst);
            prepare (preparedLast);

            int differingA = 0, differingB = 0;

            for (int n = 0; n < blocks; ++n)
            {
                if (n == blocks / 2)
                {
                    prepare (preparedLast);
                    prepare (preparedFirst);
                }

                auto blockA = inputBlock (n);
                auto blockB = inputBlock (n);
                processBlock (*a, blockA);
                processBlock (*b, blockB);

                differingA += sameBits (blockA, aloneA[(size_t) n]) ? 0 : 1;
                differingB += sameBits (blockB, aloneB[(size_t) n]) ? 0 : 1;
            }

            EXPECT_EQ (differingA, 0);
            EXPECT_EQ (differingB, 0);
        }
    }
}
