// Sample-rate context, one-pole low-pass, gain ramps and the stereo delay line.

#include <gtest/gtest.h>

#include "dsp/DspContext.h"
#include "dsp/GainRamp.h"
#include "dsp/StereoDelayLine.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Records each (new rate, old rate) pair that the context reports.
struct RecordingClient : stk::DSPClient
{
    void sampleRateChanged (double newRate, double oldRate) override { calls.push_back ({ newRate, oldRate }); }
    std::vector<std::pair<double, double>> calls;
};

// Channel ch, sample i holds offset + 1000·ch + i + 1. Channel 1, sample 0 is 1001, for example.
// Because no sample is zero, delayed silence can always be told apart from the input.
juce::AudioBuffer<double> ramp (int channels, int samples, double offset = 0.0)
{
    juce::AudioBuffer<double> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, offset + 1000.0 * ch + i + 1);
    return buffer;
}
} // namespace

TEST (SampleRateContext, IgnoresInvalidAndUnchangedRatesAndTellsClientsOfChanges)
{
    DspContext context;
    EXPECT_EQ (context.sampleRate, 44100.0);
    EXPECT_EQ (context.rateDivisor, 1u);

    RecordingClient first, second;
    context.clients = { &first, &second };

    // Zero, negative and NaN rates, and the current rate again, are all ignored, and no client is
    // called.
    for (auto rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), 44100.0 })
        context.setSampleRate (rate);

    EXPECT_EQ (context.sampleRate, 44100.0);
    EXPECT_TRUE (first.calls.empty());

    context.setSampleRate (96000.0);
    EXPECT_EQ (context.sampleRate, 96000.0);
    // A real change calls every registered client exactly once.
    ASSERT_EQ (first.calls.size(), 1u);
    ASSERT_EQ (second.calls.size(), 1u);
    EXPECT_EQ (first.calls[0], std::make_pair (96000.0, 44100.0));
}

TEST (OnePoleLowPass, UsesTheContextRateAndConvergesToTheInput)
{
    DspContext context;
    OnePoleLP frozen (&context, 0.25f);
    EXPECT_EQ (frozen.step (1.0f), 0.25f); // coefficient 1 keeps the state

    OnePoleLP filter (&context, 0.0f);
    filter.setCutoff (11.0);
    // The coefficient is exp(-2π·fc/rate), taken from the context's current rate.
    EXPECT_FLOAT_EQ (filter.coefficient, (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 11.0 / 44100.0));

    context.setSampleRate (48000.0);
    filter.setCutoff (11.0);
    const auto c = filter.coefficient;
    EXPECT_FLOAT_EQ (c, (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 11.0 / 48000.0));

    // A step input reaches 1 - c^n after n samples.
    float y = 0.0f;
    // 4800 samples at 48 kHz gives c^4800 = exp(-2π·11·0.1) ≈ 0.001, so y is close to 0.999.
    for (int i = 0; i < 4800; ++i)
        y = filter.step (1.0f);
    EXPECT_NEAR (y, 1.0 - std::pow ((double) c, 4800.0), 1e-4);
}

TEST (GainRampTest, RampsLinearlyOnceAndThenHolds)
{
    GainRamp gain (1.0f, 1.0, 1.0);
    juce::AudioBuffer<double> buffer (2, 4);

    auto fill = [&] { for (int ch = 0; ch < 2; ++ch) for (int i = 0; i < 4; ++i) buffer.setSample (ch, i, 1.0); };

    fill();
    gain.apply (buffer);
    EXPECT_EQ (buffer.getSample (1, 3), 1.0); // unchanged target: constant gain

    gain.setTarget (0.5f);
    fill();
    gain.apply (buffer);
    // The ramp runs from 1 to 0.5 in steps of 0.125 across the 4 samples: 1 - 0.5·i/4. It lands on
    // the target only as the block ends.
    const double expected[] = { 1.0, 0.875, 0.75, 0.625 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_DOUBLE_EQ (buffer.getSample (0, i), expected[i]);
        EXPECT_DOUBLE_EQ (buffer.getSample (1, i), expected[i]);
    }
    // After a full ramp, last holds the target.
    EXPECT_EQ (gain.last.load(), 0.5);

    fill();
    // With channel argument 1, only channel 1 is scaled (by the held 0.5). Channel 0 stays at 1.
    gain.apply (buffer, 1); // one channel only
    EXPECT_EQ (buffer.getSample (0, 2), 1.0);
    EXPECT_EQ (buffer.getSample (1, 2), 0.5);

    // jumpTo moves both ends together, so the whole block gets 0.25 with no ramp.
    gain.jumpTo (0.25f);
    fill();
    gain.apply (buffer);
    EXPECT_EQ (buffer.getSample (0, 0), 0.25);
    EXPECT_EQ (buffer.getSample (0, 3), 0.25);
}

TEST (GainRampTest, ScaleAppliesToBothEndsInSinglePrecision)
{
    GainRamp gain (0.5f, 1.0, 1.0);
    gain.setTarget (0.1f);
    juce::AudioBuffer<double> buffer (1, 2);
    buffer.setSample (0, 0, 1.0);
    buffer.setSample (0, 1, 1.0);
    gain.apply (buffer);
    EXPECT_EQ (buffer.getSample (0, 0), 0.5);
    // The scaled target 0.1f × 0.5f is formed in float before it is widened. The second of the two
    // samples sits halfway from 0.5 to it.
    EXPECT_DOUBLE_EQ (buffer.getSample (0, 1), 0.5 + ((double) (0.1f * 0.5f) - 0.5) / 2.0);
}

TEST (StereoDelayLineTest, ClampsRequestedDelays)
{
    StereoDelayLine line (500);
    // The length is the maximum delay plus one, 501 here. A maximum of 0 still gets 4.
    EXPECT_EQ (line.getLength(), 501);

    struct Case { double request; double stored; };
    // Negative and NaN requests become 0, requests above 500 become 500, and fractional values are
    // kept.
    for (const auto& c : { Case { -5.0, 0.0 }, Case { 2.9, 2.9 }, Case { 501.0, 500.0 }, Case { 1e9, 500.0 },
                           Case { std::numeric_limits<double>::quiet_NaN(), 0.0 } })
    {
        SCOPED_TRACE (c.request);
        // Channel -1 sets both channels at once.
        line.setDelay (c.request, -1);
        EXPECT_EQ (line.getDelay (0), c.stored);
        EXPECT_EQ (line.getDelay (1), c.stored);
    }

    line.setDelay (7.0, 1);
    line.setDelay (3.0, 0);
    EXPECT_EQ (line.getDelay (0), 3.0);
    EXPECT_EQ (line.getDelay (1), 7.0);

    StereoDelayLine tiny (0);
    EXPECT_EQ (tiny.getLength(), 4);
}

TEST (StereoDelayLineTest, PrepareTakesOneSecondAndSilencesButKeepsTheDelays)
{
    StereoDelayLine line (500);
    line.setDelay (2.9, -1);
    line.prepare ({ 48000.0, 512, 2 });
    // prepare sizes the line to one second of the new rate, 48000 samples, and keeps the 2.9
    // delay.
    EXPECT_EQ (line.getLength(), 48000);
    EXPECT_EQ (line.getDelay (0), 2.9);

    auto first = ramp (2, 10);
    line.process (first);
    line.prepare ({ 48000.0, 512, 2 });
    auto second = ramp (2, 10, 100.0);
    line.process (second);
    // Integer delay 2, and nothing of the first block survives the prepare.
    EXPECT_EQ (second.getSample (0, 0), 0.0);
    EXPECT_EQ (second.getSample (0, 1), 0.0);
    // 101 is the second block's first sample, and it appears two samples late. 1108 = 100 + 1000 +
    // 7 + 1 is channel 1's sample 7, also two samples late.
    EXPECT_EQ (second.getSample (0, 2), 101.0);
    EXPECT_EQ (second.getSample (1, 9), 1108.0);
}

TEST (StereoDelayLineTest, DelaysEachChannelByItsOwnAmountAcrossBlocks)
{
    StereoDelayLine line (500);
    line.prepare ({ 1000.0, 64, 2 });
    line.setDelay (0.0, 0);
    line.setDelay (37.0, 1);

    std::vector<double> out0, out1;
    for (int block = 0; block < 5; ++block)
    {
        // 17-sample blocks make channel 1's 37-sample delay span several block boundaries. Channel
        // 0 has delay 0 and passes straight through.
        auto buffer = ramp (2, 17, block * 17.0);
        line.process (buffer);
        for (int i = 0; i < 17; ++i)
        {
            out0.push_back (buffer.getSample (0, i));
            out1.push_back (buffer.getSample (1, i));
        }
    }

    for (size_t n = 0; n < out0.size(); ++n)
    {
        EXPECT_EQ (out0[n], (double) n + 1) << n;
        EXPECT_EQ (out1[n], n < 37 ? 0.0 : 1000.0 + (double) (n - 37) + 1) << n;
    }
}

TEST (StereoDelayLineTest, ProcessesOnlyTheFirstTwoChannels)
{
    StereoDelayLine line (500);
    line.prepare ({ 1000.0, 64, 3 });
    line.setDelay (1.0, -1);

    auto mono = ramp (1, 4);
    line.process (mono);
    // The mono block feeds only channel 0, delayed by 1: 0, 1, 2, 3.
    EXPECT_EQ (mono.getSample (0, 0), 0.0);
    EXPECT_EQ (mono.getSample (0, 3), 3.0);

    auto wide = ramp (3, 4);
    wide.setSample (2, 0, 42.0);
    line.process (wide);
    // Channel 2 passes unchanged. Channel 1's line was still empty after the mono block, so its
    // first output is 0.
    EXPECT_EQ (wide.getSample (2, 0), 42.0);
    EXPECT_EQ (wide.getSample (2, 3), 2004.0);
    EXPECT_EQ (wide.getSample (1, 0), 0.0);
}
