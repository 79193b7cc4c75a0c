// The sound through the built VST3 bundle does not follow the host's block
// size: the compressor comes in after a pause as it does with blocks of one
// sample.

#include <gtest/gtest.h>

#include "host/ModelSwitching.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

using namespace hosttest;

namespace
{
// The sizes a host sends: a list taken in turn, or sizes drawn from 1 to
// `randomUpTo` by a seeded generator.
struct BlockPattern
{
    const char* name;
    std::vector<int> sizes;
    int randomUpTo = 0;

    int maximum() const { return randomUpTo > 0 ? randomUpTo : *std::max_element (sizes.begin(), sizes.end()); }
};

const BlockPattern singleSamples { "blocks of 1", { 1 } };

// Renders `audio` in place through the plug-in in blocks of the pattern.
void render (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, const BlockPattern& pattern)
{
    juce::MidiBuffer midi;
    juce::Random sizes (718);
    size_t next = 0;

    for (int start = 0; start < audio.getNumSamples();)
    {
        const auto wanted = pattern.randomUpTo > 0 ? 1 + sizes.nextInt (pattern.randomUpTo)
                                                   : pattern.sizes[next++ % pattern.sizes.size()];
        const auto n = juce::jmin (wanted, audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, n);
        plugin.processBlock (block, midi);
        start += n;
    }
}

// An instance prepared for the pattern's largest block, as hosts prepare.
std::unique_ptr<juce::AudioPluginInstance> preparedInstance (double rate, const BlockPattern& pattern, bool offline)
{
    auto plugin = loadInstance (rate, pattern.maximum());

    if (plugin != nullptr)
    {
        plugin->setNonRealtime (offline);
        plugin->releaseResources();
        plugin->prepareToPlay (rate, pattern.maximum());
    }

    return plugin;
}

void set (juce::AudioPluginInstance& plugin, const char* name, float normalised)
{
    auto* p = byName (plugin, name);
    ASSERT_NE (p, nullptr) << name;
    p->setValueNotifyingHost (normalised);
}

void setByText (juce::AudioPluginInstance& plugin, const char* name, const char* text)
{
    auto* p = byName (plugin, name);
    ASSERT_NE (p, nullptr) << name;
    p->setValueNotifyingHost (p->getValueForText (text));
    ASSERT_EQ (p->getText (p->getValue(), 32), juce::String (text)) << name;
}


//==============================================================================
constexpr double onsetRate = 48000.0, pauseSeconds = 1.0, onsetSeconds = 0.2, windowSeconds = 0.01;

// A second of silence, then independent uniform noise on both channels at
// -20 dB RMS.
juce::AudioBuffer<float> noiseAfterSilence()
{
    const auto pause = (int) (pauseSeconds * onsetRate);
    juce::AudioBuffer<float> audio (2, pause + (int) (onsetSeconds * onsetRate));
    audio.clear();
    juce::Random random (42);
    const auto amplitude = (float) (std::sqrt (3.0) * 0.1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = pause; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return audio;
}

// The compressor on, the threshold at normalised 0.3 (-33.26 dB) and the
// given ratio; the 10 ms window levels of the noise after the pause.
std::vector<double> onsetLevels (const BlockPattern& pattern, const char* ratio, bool offline)
{
    auto plugin = preparedInstance (onsetRate, pattern, offline);

    if (plugin == nullptr)
        return {};

    setByText (*plugin, "Comp Actv", "ON");
    set (*plugin, "Threshold", 0.3f);
    setByText (*plugin, "Ratio", ratio);

    auto audio = noiseAfterSilence();
    render (*plugin, audio, pattern);
    return windowLevels (audio, (int) (windowSeconds * onsetRate), (int) (pauseSeconds * onsetRate));
}
} // namespace

// Noise after a second of silence with the compressor working on it: every
// 10 ms window of the first 200 ms is within 0.5 dB of the render in blocks
// of one sample, with blocks of 4096 and 8192 and sizes drawn at random up to
// 4096, offline and in real time, at both ratios. The automatic attack and
// release times follow the audio sample by sample, not the host's blocks.
TEST (HostBlockSize, CompressorOnsetAfterSilenceIsTheSameInAnyBlocks)
{
    const BlockPattern patterns[] = {
        { "blocks of 1 to 4096 at random", {}, 4096 },
        { "blocks of 4096", { 4096 } },
        { "blocks of 8192", { 8192 } },
    };

    for (const auto offline : { true, false })
    {
        for (const auto* ratio : { "B", "A" })
        {
            const auto reference = onsetLevels (singleSamples, ratio, offline);
            ASSERT_FALSE (reference.empty());

            for (const auto& pattern : patterns)
            {
                const auto describe = juce::String (offline ? "offline" : "real time") + ", ratio " + ratio + ", "
                                      + pattern.name;
                SCOPED_TRACE (describe);
                const auto levels = onsetLevels (pattern, ratio, offline);
                ASSERT_EQ (levels.size(), reference.size());

                double worst = 0.0;

                for (size_t w = 0; w < levels.size(); ++w)
                {
                    const auto difference = levels[w] - reference[w];
                    worst = std::abs (difference) > std::abs (worst) ? difference : worst;

                    EXPECT_LE (std::abs (difference), 0.5)
                        << "the window at " << w * 10 << " ms plays " << difference << " dB from blocks of 1";
                }

                std::cout << "[ figure   ] " << describe << ": worst window " << juce::String (worst, 3)
                          << " dB from blocks of 1" << std::endl;
            }
        }
    }
}
