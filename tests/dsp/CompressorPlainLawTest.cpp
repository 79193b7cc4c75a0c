// The compressor's plain law (the limiter's stages) in block passes against
// the same law sample by sample with the library's power.

#include <gtest/gtest.h>

#include "support/EquivalenceSupport.h"
#include "dsp/Compressor.h"

#include <cmath>

TEST (ChannelCompressorPlainLaw, BlockPassesMatchTheLibrarysPower)
{
    struct Setting
    {
        double thresholdDb, ratio, attackMs, releaseMs;
    };

    const Setting settings[] = {
        { -1.0, 4.0, 2.0, 200.0 },      // the limiter's first stage
        { 0.0, 1000.0, 0.001, 10.0 },   // its brick-wall stage
        { -12.0, 1.0, 1.0, 50.0 },      // a ratio of 1: never any reduction
        { -20.0, 0.5, 1.0, 50.0 },      // below 1 the law boosts: library path
        { -300.0, 4.0, 1.0, 50.0 },     // no threshold at all: silence
    };

    for (const auto& setting : settings)
    {
        for (const auto channels : { 1, 2, 3 })
        {
            for (const auto& c : equivalence::allCases())
            {
                SCOPED_TRACE (c.describe() + ", threshold " + std::to_string (setting.thresholdDb) + ", ratio "
                              + std::to_string (setting.ratio) + ", " + std::to_string (channels) + " channels");

                ChannelCompressor fast, reference;
                reference.referenceMath = true;

                for (auto* comp : { &fast, &reference })
                {
                    comp->prepare ({ c.rate, (juce::uint32) c.blockSize, (juce::uint32) channels });
                    comp->thresholdDb = setting.thresholdDb;
                    comp->ratio = setting.ratio;
                    comp->attackSettingMs = setting.attackMs;
                    comp->releaseSettingMs = setting.releaseMs;
                    comp->update();
                }

                // Louder than full scale, so the law has work to do.
                const auto stereo = equivalence::makeSignal (c.signal, c.rate, 4096 + 50, 2.5);
                juce::AudioBuffer<double> input (channels, stereo.getNumSamples());
                for (int ch = 0; ch < channels; ++ch)
                    input.copyFrom (ch, 0, stereo, ch % 2, 0, stereo.getNumSamples());

                auto run = [&] (ChannelCompressor& comp)
                {
                    return equivalence::runInBlocks (input, c.blockSize, [&] (juce::AudioBuffer<double>& b)
                    {
                        juce::dsp::AudioBlock<double> block (b);
                        comp.process (juce::dsp::ProcessContextReplacing<double> (block));
                    });
                };

                const auto actual = run (fast);
                const auto expected = run (reference);

                // Gains within a few units in the last place of the library's.
                EXPECT_LE (equivalence::compare (expected, actual).worstRelative, 1.0e-13);
                EXPECT_NEAR (fast.lastGain, reference.lastGain, 1.0e-6f);

                for (int ch = 0; ch < channels; ++ch)
                    EXPECT_NEAR (fast.envelope[(size_t) ch], reference.envelope[(size_t) ch],
                                 1.0e-12 * std::max (1.0, reference.envelope[(size_t) ch]));
            }
        }
    }
}
