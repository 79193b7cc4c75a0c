/*
 * Checks that TptFilter gives exactly the same samples as
 * juce::dsp::StateVariableTPTFilter<double>. The first test feeds both filters the same seeded
 * noise and then silence, over every type, channel count and rate, while it changes cutoff and
 * resonance between blocks. The second test checks TptFilter::processParallel on several filters
 * against running each path on its own, one after the other. noiseBlock supplies the input for
 * both tests.
 */
#include <gtest/gtest.h>

#include "dsp/TptFilter.h"

namespace
{
// Fills every channel with uniform noise in [-amplitude, amplitude). With an amplitude of 0 the
// block is silent, but each sample still draws from `random`, so the noise that follows is the
// same as if the block had carried noise.
juce::AudioBuffer<double> noiseBlock (int channels, int numSamples, juce::Random& random, double amplitude)
{
    juce::AudioBuffer<double> buffer (channels, numSamples);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (2.0 * random.nextDouble() - 1.0));

    return buffer;
}
} // namespace

// The filter must give the framework's samples exactly, block after block,
// through setting changes and the clearing of tiny states in silence.
TEST (TptFilter, GivesTheFrameworkFiltersSamples)
{
    using Type = juce::dsp::StateVariableTPTFilterType;

    for (const auto type : { Type::lowpass, Type::bandpass, Type::highpass })
    {
        for (const auto channels : { 1, 2, 3 })
        {
            for (const auto rate : { 22050.0, 48000.0, 192000.0 })
            {
                SCOPED_TRACE (juce::String ((int) type) + ", " + juce::String (channels) + " ch, " + juce::String (rate));
                const juce::dsp::ProcessSpec spec { rate, 512, (juce::uint32) channels };

                juce::dsp::StateVariableTPTFilter<double> reference;
                TptFilter filter;

                filter.setType (type);
                filter.prepare (spec);
                reference.setType (type);
                reference.prepare (spec);

                // The seed is channels * 7 plus the type's integer value, so each combination gets
                // its own noise that repeats from run to run.
                juce::Random random (channels * 7 + (int) type);
                // At 22050 Hz the cutoffs are 60, 4410, 1000, 9922.5 and 7.83 Hz, so the last two
                // sit near Nyquist and near DC.
                const double cutoffs[] = { 60.0, 0.2 * rate, 1000.0, 0.45 * rate, 7.83 };
                const double resonances[] = { 0.707, 0.55, 2.0, 0.5, 1.0 / std::sqrt (2.0) };

                for (int b = 0; b < 5; ++b)
                {
                    reference.setCutoffFrequency (cutoffs[b]);
                    filter.setCutoffFrequency (cutoffs[b]);

                    // Block 0 leaves both filters at their default resonance, so those defaults
                    // must also agree.
                    if (b > 0)
                    {
                        reference.setResonance (resonances[b]);
                        filter.setResonance (resonances[b]);
                    }

                    // Noise, then a long silence in which the states die away
                    // to the clearing threshold.
                    for (int part = 0; part < 2; ++part)
                    {
                        // Block lengths run from 300 to 368, all under the prepared 512.
                        auto expected = noiseBlock (channels, 300 + 17 * b, random, part == 0 ? 0.5 : 0.0);
                        // The copy is taken before the reference filters `expected` in place, so
                        // both filters get the same input.
                        auto actual = expected;

                        // The silent block runs 40 times in a row, so the states decay far enough
                        // to be cleared while the samples are still compared.
                        for (int repeat = 0; repeat < (part == 0 ? 1 : 40); ++repeat)
                        {
                            juce::dsp::AudioBlock<double> block (expected);
                            reference.process (juce::dsp::ProcessContextReplacing<double> (block));
                            filter.process (actual, channels);

                            for (int ch = 0; ch < channels; ++ch)
                                for (int i = 0; i < expected.getNumSamples(); ++i)
                                    ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "block " << b << ", channel " << ch << ", sample " << i;
                        }
                    }
                }

                // After the last block both getters must report cutoff 7.83 and resonance
                // 1/sqrt(2).
                EXPECT_EQ (filter.getCutoffFrequency(), reference.getCutoffFrequency());
                EXPECT_EQ (filter.getResonance(), reference.getResonance());
            }
        }
    }
}

// Paths run in one pass must give what running them one after the other on
// whole blocks gives: copy, input gain, filter, the framework's gain ramp
// (or constant gain), add. Mixed types, subtracted and ramped paths, an
// input gain of 0, odd channel counts and block lengths, silence at the end.
TEST (TptFilter, ParallelPathsGiveTheOneAfterTheOtherSamples)
{
    using Type = juce::dsp::StateVariableTPTFilterType;

    // A negative startGain marks a subtracted path, and endGain is used only on odd blocks.
    struct PathSetting { Type type; double cutoff, inputGain, startGain, endGain; };
    const PathSetting settings[] = {
        { Type::lowpass, 150.0, 0.24, -1.0, -1.0 },
        { Type::highpass, 8270.0, 1.0, 0.0375837, 0.041 },
        { Type::bandpass, 1929.0, 0.0, 1.0, 1.0 },
        { Type::highpass, 18000.0, 1.0, -0.0431519, -0.02 },
    };

    for (const auto numPaths : { 1, 2, 3, 4 })
    {
        for (const auto channels : { 1, 2, 3 })
        {
            SCOPED_TRACE (juce::String (numPaths) + " paths, " + juce::String (channels) + " ch");
            const juce::dsp::ProcessSpec spec { 48000.0, 1024, (juce::uint32) channels };
            // Each path has one filter in each vector with the same settings, so their states move
            // together.
            std::vector<TptFilter> fused ((size_t) numPaths), separate ((size_t) numPaths);

            for (int p = 0; p < numPaths; ++p)
            {
                for (auto* f : { &fused[(size_t) p], &separate[(size_t) p] })
                {
                    f->setType (settings[p].type);
                    f->prepare (spec);
                    f->setCutoffFrequency (settings[p].cutoff);
                }
            }

            juce::Random random (numPaths * 10 + channels);

            for (int b = 0; b < 12; ++b)
            {
                // The lengths are 97, 228, 359, 1 (block 3), 621, then 97 again and so on, all
                // within the prepared 1024.
                const auto numSamples = b == 3 ? 1 : 97 + 131 * (b % 5);
                auto expected = noiseBlock (channels, numSamples, random, b < 8 ? 0.5 : 0.0);
                auto actual = expected;
                std::vector<TptFilter::ParallelPath> paths;

                for (int p = 0; p < numPaths; ++p)
                {
                    const auto& s = settings[p];
                    // Ramps only on odd blocks; constant gains otherwise.
                    const auto end = b % 2 == 1 ? s.endGain : s.startGain;

                    // `expected` already holds the outputs of the earlier paths, so each path
                    // filters the running sum and the order of the paths matters.
                    juce::AudioBuffer<double> copy (expected);
                    copy.applyGain (s.inputGain);
                    separate[(size_t) p].process (copy, channels);

                    if (s.startGain < 0.0)
                    {
                        // The ramp runs on the gain's magnitude and the sign is flipped after it.
                        copy.applyGainRamp (0, numSamples, -s.startGain, -end);
                        copy.applyGain (-1.0);
                    }
                    else
                    {
                        copy.applyGainRamp (0, numSamples, s.startGain, end);
                    }

                    for (int ch = 0; ch < channels; ++ch)
                        expected.addFrom (ch, 0, copy, ch, 0, numSamples);

                    // A ramped path's step per sample is (end - start) / numSamples. For the
                    // second path on a 97-sample odd block this is (0.041 - 0.0375837) / 97, about
                    // 3.52e-5. A constant gain gives a step of 0.
                    const auto step = end == s.startGain ? 0.0 : (end - s.startGain) / (float) numSamples;
                    paths.push_back ({ &fused[(size_t) p], s.inputGain, s.startGain, step });
                }

                // Every path in `paths` works in place on `actual`'s channels.
                TptFilter::processParallel (paths.data(), numPaths, actual.getArrayOfWritePointers(), channels, numSamples);

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < numSamples; ++i)
                        ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "block " << b << ", channel " << ch << ", sample " << i;
            }
        }
    }
}
