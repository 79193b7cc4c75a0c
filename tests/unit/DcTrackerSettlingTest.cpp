// The sine shapers' DC trackers settle on their input: after the audio stops
// no offset stays at the output, and on signal the trackers round as the
// plain single-precision recursion does.

#include "EngineTestSupport.h"
#include "support/ModelSwitches.h"
#include "dsp/DriveStages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace enginetest;

namespace
{
constexpr double twoPi = 6.283185307179586;

// Half a second of noise, then half a second of a 1 kHz sine, at amplitude a.
float testSignal (int n, int channel, double rate, float a, juce::Random& random)
{
    if (n < (int) (0.5 * rate))
        return a * (2.0f * random.nextFloat() - 1.0f);

    return a * (float) std::sin (twoPi * (channel == 0 ? 1000.0 : 1330.0) * n / rate);
}
} // namespace

// With a low cutoff at a high rate, the single-precision step stalls short of
// a constant input by up to half an ulp / (1 - c), a lasting offset at the
// stage's output, unless the stall is stepped through.
TEST (DcTrackerSettling, TrackerReachesAConstantInputExactly)
{
    struct Case { double rate; double cutoff; float before, after; };
    const Case cases[] = { { 44100.0, 20.0, 0.3f, -0.2590f }, { 192000.0, 3.0, -0.7f, -0.2590f },
                           { 384000.0, 11.0, 0.9f, 0.1234567f }, { 96000.0, 1.0, 0.0f, -0.4999f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, cutoff " + juce::String (c.cutoff));
        DspContext context;
        context.setSampleRate (c.rate);
        OnePoleLP tracker (&context, c.before);
        tracker.setCutoff (c.cutoff);

        // Ten time constants and more: the exact recursion is within 1e-9 of
        // the input, so rounded to single precision it is the input.
        const auto steps = (int) (40.0 * c.rate / (twoPi * c.cutoff));
        float y = 0.0f;
        for (int i = 0; i < steps; ++i)
            y = tracker.step (c.after);

        EXPECT_EQ (y, c.after);
    }
}

// A stereo sine stage on noise and sines, block by block through the vector
// kernels, against the same stage worked out sample by sample with the plain
// single-precision recursion: quiet and loud signals stall the step now and
// then, and the stage still sounds as that recursion does (within -120 dB).
TEST (DcTrackerSettling, OnSignalTheStageRoundsAsThePlainRecursion)
{
    struct Case { double rate; float cutoff; float amount; float level; };
    const Case cases[] = { { 44100.0, 20.0f, 0.5f, 0.5f }, { 96000.0, 11.0f, 0.025f, 0.9f },
                           { 192000.0, 3.0f, 1.0f, 0.25f }, { 192000.0, 20.0f, 0.3f, 1.5f },
                           { 192000.0, 3.0f, 0.05f, 0.01f }, { 44100.0, 3.0f, 0.05f, 0.01f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, amount " + juce::String (c.amount));
        DspContext context;
        context.setSampleRate (c.rate);
        SaturationStage stage (&context);
        stage.setMode (1);
        stage.setAmount (c.amount);
        stage.setTrackerCutoff (c.cutoff);

        const auto coefficient = stage.dcTrackers[0].coefficient;
        float singleState[2] = { SaturationStage::rawSineShape (0.0f), SaturationStage::rawSineShape (0.0f) };

        const auto numSamples = (int) c.rate;
        const int blockSize = 480;
        juce::AudioBuffer<double> block (2, blockSize);
        juce::Random random (7);
        double peak = 0.0, maxDifference = 0.0;
        std::vector<double> expected ((size_t) blockSize * 2);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto x = (double) testSignal (start + i, ch, c.rate, c.level, random);
                    block.setSample (ch, i, x);

                    const auto v = SaturationStage::rawSineShape ((float) ((double) c.amount * x));
                    const float decayed = coefficient * singleState[ch];
                    singleState[ch] = (float) ((1.0 - (double) coefficient) * (double) v + (double) decayed);
                    expected[(size_t) (ch * blockSize + i)] = (double) (sineMakeup * (v - singleState[ch]))
                                                              + (double) (1.0f - c.amount) * x;
                }
            }

            stage.process (block);

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto e = expected[(size_t) (ch * blockSize + i)];
                    ASSERT_TRUE (std::isfinite (block.getSample (ch, i)));
                    peak = std::max (peak, std::abs (e));
                    maxDifference = std::max (maxDifference, std::abs (block.getSample (ch, i) - e));
                }
            }
        }

        EXPECT_GT (peak, 0.0001);
        EXPECT_LT (maxDifference, 1.0e-6) << juce::Decibels::gainToDecibels (maxDifference, -400.0) << " dB";
    }
}

// Every model at 44.1, 48, 96 and 192 kHz: a second of noise and a sine, then two
// seconds of digital silence. The chain's output is then below -120 dBFS on
// both channels.
TEST (DcTrackerSettling, NoOffsetStaysTwoSecondsAfterTheAudioStops)
{
    const juce::String* switches[] = { &ids::analog, &ids::summing, &ids::tla, &ids::tlaMode };

    for (auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int model = 1; model <= 10; ++model)
        {
            SCOPED_TRACE ("model " + juce::String (model) + " at " + juce::String (rate) + " Hz");

            PluginProcessor processor;
            processor.parameterChanged (ids::fxSwitch, 0.0f);
            for (int i = 0; i < 4; ++i)
                setParameter (processor, *switches[i], modelSwitches[model - 1][i]);

            constexpr int blockSize = 512;
            processor.prepareToPlay (rate, blockSize);
            ASSERT_EQ (testView (processor).getEmulationModel(), model);

            juce::Random random (model);
            juce::AudioBuffer<float> block (2, blockSize);
            const auto signalSamples = (int) rate;
            const auto totalSamples = signalSamples + (int) (2.0 * rate);
            double signalPeak = 0.0, silencePeak = 0.0;
            int n = 0;

            for (; n + blockSize <= totalSamples; n += blockSize)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        block.setSample (ch, i, n + i < signalSamples ? testSignal (n + i, ch, rate, 0.5f, random) : 0.0f);

                processBlock (processor, block);

                // The last 10 ms.
                for (int ch = 0; ch < 2; ++ch)
                {
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const auto y = (double) std::abs (block.getSample (ch, i));
                        ASSERT_TRUE (std::isfinite (y));
                        if (n + i < signalSamples)
                            signalPeak = std::max (signalPeak, y);
                        else if (n + i >= totalSamples - (int) (0.01 * rate))
                            silencePeak = std::max (silencePeak, y);
                    }
                }
            }

            EXPECT_GT (signalPeak, 0.05); // the model was heard
            EXPECT_LT (silencePeak, 1.0e-6) << juce::Decibels::gainToDecibels (silencePeak, -400.0) << " dBFS";
        }
    }
}
