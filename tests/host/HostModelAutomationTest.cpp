// An automated model switch through the built VST3 bundle, as a host renders
// it with no editor open: offline (faster than real time) or in real time,
// the switch lands in the block the host sends it with, so two exports of
// the same automation switch at the same sample, and the model's own sound
// follows.

#include <gtest/gtest.h>

#include "host/ModelSwitching.h"

#include <cmath>
#include <iostream>

using namespace hosttest;

namespace
{
constexpr int blockSize = 480, switchBlock = 37, renderBlocks = 60;

// Block-by-block RMS of the left channel of the test sine through the
// default model (2), with the switches of `model` sent along with block
// `switchBlock` (none when `model` is 0); then the sound of the stream once
// settled.
struct Render
{
    std::vector<double> blockRms;
    StereoLevel settled;
};

Render render (bool offline, int model)
{
    auto plugin = loadInstance (48000.0, blockSize);

    if (plugin == nullptr)
        return {};

    plugin->setNonRealtime (offline);
    plugin->releaseResources();
    plugin->prepareToPlay (48000.0, blockSize);

    TestSine sine;
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    Render result;

    for (int b = 0; b < renderBlocks; ++b)
    {
        if (b == switchBlock && model != 0)
            setModelSwitches (*plugin, model);

        sine.fill (block);
        plugin->processBlock (block, midi);
        result.blockRms.push_back (block.getRMSLevel (0, 0, blockSize));
    }

    result.settled = runSine (*plugin, sine, 1.0, 0.5, blockSize);
    return result;
}

// The first block whose level leaves the reference stream's by more than
// 2 % (model 10 plays the sine 0.83 dB, 10 %, louder than model 2; the
// modules' drift moves a level by less than 0.5 %).
int firstDifferentBlock (const Render& reference, const Render& switched)
{
    for (size_t b = 0; b < switched.blockRms.size(); ++b)
        if (std::abs (switched.blockRms[b] / reference.blockRms[b] - 1.0) > 0.02)
            return (int) b;

    return -1;
}
} // namespace

TEST (HostModelAutomation, ASwitchLandsInTheBlockTheHostSendsItWith)
{
    for (const auto offline : { true, false })
    {
        SCOPED_TRACE (offline ? "offline" : "real time");
        const auto reference = render (offline, 0);
        ASSERT_EQ (reference.blockRms.size(), (size_t) renderBlocks);

        // Two renders of the same automation: model 2 to model 10, which
        // changes module A's input trim from -36 to -31.77 dB. The switch
        // starts the modules' and the Analog stage's 50 ms crossfades in the
        // block it is sent with; the level passes 2 % of the way to the new
        // model's a fixed number of blocks later, the same in every render.
        const auto crossfadeBlocks = (int) std::ceil (0.05 * 48000.0 / blockSize);
        int firstLanding = -1;

        for (int run = 0; run < 2; ++run)
        {
            SCOPED_TRACE ("render " + juce::String (run + 1));
            const auto switched = render (offline, 10);
            const auto landed = firstDifferentBlock (reference, switched);
            std::cout << "[ figure   ] " << (offline ? "offline" : "real time") << " render " << run + 1
                      << ": switch sent with block " << switchBlock << ", landed in block " << landed
                      << "; then " << juce::String (switched.settled.leftDb, 3) << " dB, second harmonic "
                      << juce::String (switched.settled.harmonicsDb[0], 2) << " dB" << std::endl;

            EXPECT_GE (landed, switchBlock);
            EXPECT_LT (landed, switchBlock + crossfadeBlocks);

            if (run == 0)
                firstLanding = landed;
            else
                EXPECT_EQ (landed, firstLanding);

            EXPECT_TRUE (switched.settled.finite);
            EXPECT_NEAR (switched.settled.leftDb, modelSounds[9].levelDb, levelToleranceDb);
            EXPECT_NEAR (switched.settled.harmonicsDb[0], modelSounds[9].secondHarmonicDb, harmonicToleranceDb);
        }

        EXPECT_NEAR (reference.settled.leftDb, modelSounds[1].levelDb, levelToleranceDb);
    }
}
