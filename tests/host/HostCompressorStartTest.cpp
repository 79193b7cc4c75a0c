// The compressor's start through the built VST3 bundle: after a preparation,
// noise with the compressor working on it plays as the same noise does after
// a pause, window by window, whatever played before the preparation and
// however the host splits its blocks.

#include <gtest/gtest.h>

#include "host/HostTestSupport.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

using namespace hosttest;

namespace
{
constexpr double windowSeconds = 0.01, startSeconds = 0.3, toleranceDb = 0.5;

// Independent uniform noise on both channels at -20 dB RMS.
juce::AudioBuffer<float> makeNoise (int numSamples, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> noise (2, numSamples);
    const auto amplitude = (float) (std::sqrt (3.0) * 0.1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            noise.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));

    return noise;
}

// Runs `audio` through the plug-in in place, in host blocks whose sizes
// cycle through `pattern` (the last one shorter); `next` carries the
// position in the pattern from one call to the next.
void render (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, const std::vector<int>& pattern,
             size_t& next)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples();)
    {
        const auto n = juce::jmin (pattern[next++ % pattern.size()], audio.getNumSamples() - start);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start, n);
        plugin.processBlock (block, midi);
        start += n;
    }
}

void renderSilence (juce::AudioPluginInstance& plugin, double seconds, double rate, const std::vector<int>& pattern,
                    size_t& next)
{
    juce::AudioBuffer<float> silence (2, (int) std::lround (seconds * rate));
    silence.clear();
    render (plugin, silence, pattern, next);
}


void setByText (juce::AudioPluginInstance& plugin, const char* name, const char* text)
{
    auto* p = byName (plugin, name);
    ASSERT_NE (p, nullptr) << name;
    p->setValueNotifyingHost (p->getValueForText (text));
    ASSERT_EQ (p->getText (p->getValue(), 32), juce::String (text)) << name;
}

struct StartCase
{
    double rate;
    std::vector<int> blockPattern; // the largest is the prepared block size
    const char* ratio;             // "A" (1.2) or "B" (1.8, the top value)
    bool playedBefore;             // noise played up to the preparation
};
} // namespace

// "Comp Actv" on, the threshold at -33 dB and -20 dBFS noise: every 10 ms
// window of the first 300 ms after a preparation is within 0.5 dB of the same
// window of the same noise after three seconds of silence that followed
// noise. (The automatic times follow the crest detector sample by sample,
// whose mean decays with a time constant of 0.2 s: a pause of one second
// still leaves 0.7 % of it, enough to lengthen the first milliseconds' times
// audibly; after three seconds nothing of it is left.)
// Both ratios, 44.1 to 96 kHz, constant and varying host blocks, an instance
// prepared before anything played and one prepared again while noise played.
TEST (HostCompressorStart, StartsAfterAPreparationAsAfterAPause)
{
    const StartCase cases[] = {
        { 44100.0, { 512 }, "A", false },
        { 44100.0, { 512, 64 }, "B", false },
        { 48000.0, { 1024, 1000 }, "B", true },
        { 96000.0, { 256, 1024, 768 }, "A", true },
        { 96000.0, { 4096 }, "B", false },
    };

    for (const auto& c : cases)
    {
        const auto blockSize = *std::max_element (c.blockPattern.begin(), c.blockPattern.end());
        const auto describe = juce::String (c.rate) + " Hz, blocks up to " + juce::String (blockSize) + ", ratio "
                              + c.ratio + (c.playedBefore ? ", prepared while playing" : ", prepared before playing");
        SCOPED_TRACE (describe);

        auto plugin = loadInstance (c.rate, blockSize);
        ASSERT_NE (plugin, nullptr);
        setByText (*plugin, "Comp Actv", "ON");
        setByText (*plugin, "Threshold", "-33.00");
        setByText (*plugin, "Ratio", c.ratio);

        // Offline, so the emulation modules' drift steps by the audio.
        plugin->setNonRealtime (true);
        size_t next = 0;

        // The settings reach the plug-in with a block; the preparation then
        // finds them in place.
        renderSilence (*plugin, 0.01, c.rate, c.blockPattern, next);

        if (c.playedBefore)
        {
            auto earlier = makeNoise ((int) c.rate, 3);
            render (*plugin, earlier, c.blockPattern, next);
        }

        plugin->releaseResources();
        plugin->prepareToPlay (c.rate, blockSize);
        next = 0;

        const auto noise = makeNoise ((int) std::lround (startSeconds * c.rate), 20);
        juce::AudioBuffer<float> afterPreparation;
        afterPreparation.makeCopyOf (noise);
        render (*plugin, afterPreparation, c.blockPattern, next);

        auto more = makeNoise ((int) c.rate, 7);
        render (*plugin, more, c.blockPattern, next);
        renderSilence (*plugin, 3.0, c.rate, c.blockPattern, next);

        juce::AudioBuffer<float> afterPause;
        afterPause.makeCopyOf (noise);
        render (*plugin, afterPause, c.blockPattern, next);

        const auto windowLength = (int) std::lround (windowSeconds * c.rate);
        const auto prepared = windowLevels (afterPreparation, windowLength);
        const auto paused = windowLevels (afterPause, windowLength);
        ASSERT_EQ (prepared.size(), paused.size());

        double worst = 0.0;
        size_t worstWindow = 0;

        for (size_t w = 0; w < prepared.size(); ++w)
        {
            const auto difference = prepared[w] - paused[w];

            if (std::abs (difference) > std::abs (worst))
            {
                worst = difference;
                worstWindow = w;
            }

            EXPECT_LE (std::abs (difference), toleranceDb)
                << "the window at " << w * 10 << " ms plays " << difference << " dB from the start after a pause";
        }

        std::cout << "[ figure   ] " << describe << ": worst window " << juce::String (worst, 3) << " dB at "
                  << worstWindow * 10 << " ms" << std::endl;
    }
}
