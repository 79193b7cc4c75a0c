// A steady tone through the built VST3 bundle carries nothing at the host's
// block edges that a render in blocks of one sample does not carry: whatever
// the plug-in moves between blocks (filter ramps and drifts) moves sample by
// sample, not in a step at the start of each block.

#include <gtest/gtest.h>

#include "host/ModelSwitching.h"
#include "support/ClickMeasure.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

using namespace hosttest;

namespace
{
constexpr double toneRate = 48000.0, toneSeconds = 1.2, settleSeconds = 0.4;

// A 50 Hz sine at -12 dBFS through model `model` in blocks of `blockSize`,
// every other parameter at its default, offline; the left channel above
// 8 kHz.
std::vector<double> toneAboveEightKilohertz (int blockSize, int model)
{
    auto plugin = loadInstance (toneRate, blockSize);

    if (plugin == nullptr)
        return {};

    plugin->setNonRealtime (true);
    setModelSwitches (*plugin, model);
    plugin->releaseResources();
    plugin->prepareToPlay (toneRate, blockSize);

    juce::AudioBuffer<float> audio (2, (int) (toneSeconds * toneRate));
    const auto amplitude = std::pow (10.0, -12.0 / 20.0);

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const auto x = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * 50.0 * i / toneRate));
        audio.setSample (0, i, x);
        audio.setSample (1, i, x);
    }

    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start,
                                        juce::jmin (blockSize, audio.getNumSamples() - start));
        plugin->processBlock (block, midi);
    }

    std::vector<double> left ((size_t) audio.getNumSamples());

    for (int i = 0; i < audio.getNumSamples(); ++i)
        left[(size_t) i] = audio.getSample (0, i);

    return clicks::aboveEightKilohertz (left, toneRate);
}

// The loudest sample above 8 kHz in the first 8 samples after each block
// start of the steady part (from `from`), the median over the block starts.
// A step once per block shows at every block start; a rarer jump (the
// filters' drift draws, which land on a block start) leaves the median
// alone.
double blockStartMedianDb (const std::vector<double>& x, int from, int blockSize)
{
    std::vector<double> peaks;
    const auto end = (int) x.size();

    for (int edge = (from / blockSize + 1) * blockSize; edge + 8 <= end; edge += blockSize)
        peaks.push_back (clicks::peakDb (x, edge, edge + 8));

    const auto middle = peaks.begin() + (std::ptrdiff_t) (peaks.size() / 2);
    std::nth_element (peaks.begin(), middle, peaks.end());
    return *middle;
}
} // namespace

// Every model: above 8 kHz, the samples just after the block starts of a
// render in blocks of 512 are typically no more than 6 dB above the same
// samples of a render in blocks of one sample; in the models without the
// "Analog" stage the render in blocks peaks no more than 6 dB above the other
// anywhere. With "Smooth" off (the default) the "Analog" stage's filters jump
// at each drift draw, in any blocks: those jumps are part of that sound and
// dominate its peaks in both renders, so for those models only the median
// over the block starts is compared.
TEST (HostSteadyBlockEdge, SteadyToneHasNoTicksAtBlockEdges)
{
    constexpr int blockSize = 512;
    const auto from = (int) (settleSeconds * toneRate);

    for (int model = 1; model <= 10; ++model)
    {
        SCOPED_TRACE ("model " + juce::String (model));
        const auto reference = toneAboveEightKilohertz (1, model);
        const auto blocks = toneAboveEightKilohertz (blockSize, model);
        ASSERT_FALSE (blocks.empty());
        ASSERT_EQ (reference.size(), blocks.size());

        const auto end = (int) blocks.size();
        const auto referenceDb = clicks::peakDb (reference, from, end);
        const auto blocksDb = clicks::peakDb (blocks, from, end);
        const auto referenceMedianDb = blockStartMedianDb (reference, from, blockSize);
        const auto blocksMedianDb = blockStartMedianDb (blocks, from, blockSize);

        std::cout << "[ figure   ] model " << model << ": above 8 kHz " << juce::String (blocksDb, 1)
                  << " dBFS in blocks of " << blockSize << ", " << juce::String (referenceDb, 1)
                  << " dBFS in blocks of 1; after block starts (median) " << juce::String (blocksMedianDb, 1)
                  << " against " << juce::String (referenceMedianDb, 1) << " dBFS" << std::endl;

        EXPECT_LE (blocksMedianDb, referenceMedianDb + 6.0);

        const auto hasAnalogStage = modelSwitches[model - 1][0] != 0.0f;

        if (! hasAnalogStage)
        {
            EXPECT_LE (blocksDb, referenceDb + 6.0);
        }
    }
}
