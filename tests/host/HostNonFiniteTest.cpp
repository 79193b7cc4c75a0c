// Non-finite input through the built VST3 bundle: an upstream plug-in's NaN
// or infinity must not stay in the plug-in. The output is finite again from
// the block after the bad samples, and a re-preparation leaves the instance
// sounding like a fresh one.

#include <gtest/gtest.h>

#include "host/ModelSwitching.h"

#include <iostream>
#include <limits>

using namespace hosttest;

namespace
{
// The optional stages switched in, as a host's text entry sets them ("Analog"
// is one of the model switches and stays with the model).
struct Setting
{
    const char* name;
    const char* text;
};

const Setting everyStage[] = {
    { "EQ ACTV", "ON" },   { "OS SW", "ON" },     { "Comp Actv", "ON" },  { "Threshold", "20" },
    { "HPF", "70" },       { "LPF", "10K" },      { "EQ L Gain", "3" },   { "EQ LM Gain", "-2" },
    { "EQ MH Gain", "2" }, { "EQ H Gain", "4" },
};

// The model and settings reach the plug-in with a block, and a preparation
// then selects the model at once.
void configure (juce::AudioPluginInstance& plugin, int model, bool stagesOn, double rate, int blockSize)
{
    setModelSwitches (plugin, model);

    if (stagesOn)
    {
        for (const auto& s : everyStage)
        {
            auto* p = byName (plugin, s.name);
            ASSERT_NE (p, nullptr) << s.name;
            p->setValueNotifyingHost (p->getValueForText (s.text));
        }
    }

    juce::AudioBuffer<float> block (2, blockSize);
    block.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);

    plugin.releaseResources();
    plugin.prepareToPlay (rate, blockSize);
}

juce::AudioBuffer<float> sine (double rate, double seconds)
{
    juce::AudioBuffer<float> audio (2, (int) (rate * seconds));
    TestSine source;
    source.rate = rate;
    source.fill (audio);
    return audio;
}

double rmsDb (const juce::AudioBuffer<float>& audio, int channel, int start, int length)
{
    return juce::Decibels::gainToDecibels ((double) audio.getRMSLevel (channel, start, length), -200.0);
}
} // namespace

// NaN, +inf and -inf bursts of 64 samples on the left channel only, at three
// rates and three block sizes, with the default settings and with every
// stage switched in, under three models (plain, module B's, and module C's
// with the Analog stage). Each 0.1 s render carries one burst of each kind.
TEST (HostNonFinite, BurstsLeaveNothingBehind)
{
    constexpr int burstLength = 64;
    const float kinds[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() };
    constexpr double burstAt[] = { 0.02, 0.05, 0.08 };

    // Two instances never sound exactly alike: the emulation modules drift
    // at random. Measured between a re-prepared and a fresh instance over
    // all 54 cases of this table, on several runs, the largest difference
    // was -35.2 dB of the signal; a stuck or wrongly restarted state would
    // show up far above that (and in the level).
    constexpr double driftNoiseDb = -30.0;
    double worstDifferenceDb = -400.0;

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto blockSize : { 1, 17, 512 })
        {
            for (const auto stagesOn : { false, true })
            {
                for (const auto model : { 1, 5, 8 })
                {
                    SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (blockSize) + ", model "
                                  + juce::String (model) + (stagesOn ? ", every stage" : ", defaults"));

                    auto plugin = loadInstance (rate, blockSize);
                    ASSERT_NE (plugin, nullptr);
                    configure (*plugin, model, stagesOn, rate, blockSize);

                    auto input = sine (rate, 0.1);
                    std::vector<int> burstEnds;

                    for (size_t k = 0; k < std::size (kinds); ++k)
                    {
                        const auto start = (int) (burstAt[k] * rate);
                        for (int i = 0; i < burstLength; ++i)
                            input.setSample (0, start + i, kinds[k]);
                        burstEnds.push_back (start + burstLength);
                    }

                    const auto output = renderInBlocks (*plugin, input, blockSize);

                    // Non-finite samples are allowed only in the blocks that
                    // took the burst.
                    int lateNonFinite = 0;

                    for (int ch = 0; ch < 2; ++ch)
                    {
                        for (int i = 0; i < output.getNumSamples(); ++i)
                        {
                            if (std::isfinite (output.getSample (ch, i)))
                                continue;

                            const auto block = i / blockSize;
                            const auto inBurstBlock = std::any_of (burstEnds.begin(), burstEnds.end(), [&] (int end)
                                                                   { return block >= (end - burstLength) / blockSize
                                                                            && block <= (end - 1) / blockSize; });
                            lateNonFinite += inBurstBlock ? 0 : 1;
                        }
                    }

                    EXPECT_EQ (lateNonFinite, 0);

                    // A re-preparation sounds like a fresh instance; only
                    // the emulation modules' random drift tells them apart.
                    plugin->releaseResources();
                    plugin->prepareToPlay (rate, blockSize);

                    auto fresh = loadInstance (rate, blockSize);
                    ASSERT_NE (fresh, nullptr);
                    configure (*fresh, model, stagesOn, rate, blockSize);

                    const auto clean = sine (rate, 0.05);
                    const auto again = renderInBlocks (*plugin, clean, blockSize);
                    const auto expected = renderInBlocks (*fresh, clean, blockSize);

                    juce::AudioBuffer<float> difference (again);
                    for (int ch = 0; ch < 2; ++ch)
                        difference.addFrom (ch, 0, expected, ch, 0, expected.getNumSamples(), -1.0f);

                    const auto n = clean.getNumSamples();

                    for (int ch = 0; ch < 2; ++ch)
                    {
                        const auto level = rmsDb (expected, ch, 0, n);
                        EXPECT_TRUE (std::isfinite (level));
                        EXPECT_NEAR (rmsDb (again, ch, 0, n), level, 0.1) << "channel " << ch;
                        const auto differenceDb = rmsDb (difference, ch, 0, n) - level;
                        EXPECT_LT (differenceDb, driftNoiseDb) << "channel " << ch;
                        worstDifferenceDb = juce::jmax (worstDifferenceDb, differenceDb);
                    }
                }
            }
        }
    }

    std::cout << "[ figure   ] largest difference from a fresh instance after re-preparing: "
              << juce::String (worstDifferenceDb, 1) << " dB of the signal" << std::endl;
}
