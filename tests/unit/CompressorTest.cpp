// The processor's compressor block: its gain-reduction reading, the
// automatic times of the mono mean, the output ramp and the settled
// reduction of each "Ratio" step.
#include <gtest/gtest.h>

#include "core/ChoiceTables.h"
#include "core/PluginProcessor.h"
#include "support/ProcessingChainTestView.h"
#include "support/CompressorSupport.h"

#include <cmath>
#include <vector>

using namespace compressortest;

// The processor's compressor block.
class ProcessCompressorTest : public ::testing::Test
{
protected:
    // SetUp is also called by hand at the start of each row of the gain-reduction table, so every
    // row starts from these settings rather than from the row before it.
    void SetUp() override
    {
        setUpLikeProcessor (*testView (processor).compressor());
        // The ramp sits at unity so the expected gains below are the compressor's alone;
        // OutputRampScalesTheResultButNotTheReading shows a ramp of 0.5 halving the audio.
        testView (processor).compOutRamp()->jumpTo (1.0f);
    }

    // Fixed, instant times: the envelope is the side-chain magnitude itself.
    void useInstantTimes (double thresholdDb, double ratio, double kneeDb = 0.0, double rangeDb = 50.0)
    {
        auto& comp = *testView (processor).compressor();
        comp.autoAttack = comp.autoRelease = false;
        comp.attackSettingMs = comp.releaseSettingMs = 0.0;
        comp.thresholdDb = thresholdDb;
        comp.ratio = ratio;
        comp.kneeDb = kneeDb;
        comp.rangeDb = rangeDb;
        // update() comes after every field is written, as in each test here, before any
        // processing.
        comp.update();
    }

    // Constant channels with instant times give the same gain at every sample, so any one index,
    // such as 100, stands for the whole block.
    static juce::AudioBuffer<double> constantPair (double left, double right, int numSamples = 256)
    {
        juce::AudioBuffer<double> b (2, numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            b.setSample (0, i, left);
            b.setSample (1, i, right);
        }
        return b;
    }

    PluginProcessor processor;
};

// gainReductionDb is minus the mean, over samples and channels, of the gain in
// dB, each sample floored at -100 dB.
TEST_F (ProcessCompressorTest, GainReductionIsTheNegatedMeanOfTheGainInDb)
{
    struct Row
    {
        const char* what;
        double sideLeft, sideRight, thresholdDb, ratio, rangeDb;
        double leftGain, rightGain, expectedReductionDb;
    };

    // Worked first row: 0.4 is -7.96 dB, 12.04 dB over a -20 dB threshold; ratio 2 takes half of
    // that, 6.02 dB, so the gain is 0.5. In the second row the right side 0.05 (-26 dB) stays
    // under threshold, and the mean of 6.02 and 0 is 3.01. In the range row 0 dB against -60 at
    // ratio 1000 would cut about 59.9 dB, but the range caps it at 50, a gain of 10^-2.5.
    const Row rows[] = {
        { "gain 0.5 everywhere", 0.4, 0.4, -20, 2, 50, 0.5, 0.5, 6.0206 },
        { "each channel on its own side-chain", 0.4, 0.05, -20, 2, 50, 0.5, 1.0, 3.0103 },
        { "range floor", 1.0, 1.0, -60, 1000, 50, 0.0031623, 0.0031623, 50.0 },
        { "each sample floored at -100 dB", 10.0, 10.0, -100, 1000, 200, 0.0, 0.0, 100.0 },
        { "no reduction", 0.05, 0.05, -20, 2, 50, 1.0, 1.0, 0.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        SetUp();
        useInstantTimes (row.thresholdDb, row.ratio, 0.0, row.rangeDb);

        auto sideChain = constantPair (row.sideLeft, row.sideRight);
        // Kept to prove after processing that the side-chain buffer is read and never written.
        const auto sideCopy = sideChain;
        // Audio values differ from the side-chain's so the gain shows as output over these known
        // inputs.
        auto audio = constantPair (0.25, -0.5);

        testView (processor).processCompressor (sideChain, audio);

        EXPECT_NEAR (testView (processor).gainReductionDb(), row.expectedReductionDb, 1.0e-4);
        EXPECT_NEAR (audio.getSample (0, 100), 0.25 * row.leftGain, 1.0e-7);
        EXPECT_NEAR (audio.getSample (1, 100), -0.5 * row.rightGain, 1.0e-7);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < sideChain.getNumSamples(); ++i)
                ASSERT_EQ (sideChain.getSample (ch, i), sideCopy.getSample (ch, i));
    }
}

// The automatic times come from the mono mean of the side-chain: opposite
// channels cancel to silence (instant times), equal ones keep their crest.
TEST_F (ProcessCompressorTest, AutomaticTimesFollowTheMonoMean)
{
    const auto x = sine (512, 0.3, 1000.0, 1.0);

    for (const auto opposite : { false, true })
    {
        SCOPED_TRACE (opposite ? "opposite channels" : "equal channels");
        // A fresh processor per case, so the automatic times found for one case cannot carry into
        // the other.
        PluginProcessor fresh;
        setUpLikeProcessor (*testView (fresh).compressor());
        testView (fresh).compOutRamp()->jumpTo (1.0f);

        juce::AudioBuffer<double> sideChain (2, 512), audio (2, 512);
        sideChain.copyFrom (0, 0, x.data(), 512);
        sideChain.copyFrom (1, 0, x.data(), 512);
        if (opposite)
            sideChain.applyGain (1, 0, 512, -1.0);
        audio.makeCopyOf (sideChain);

        testView (fresh).processCompressor (sideChain, audio);

        if (opposite)
            EXPECT_EQ (testView (fresh).compressor()->attackMs, 0.0);
        else
            EXPECT_GT (testView (fresh).compressor()->attackMs, 100.0);
    }
}

TEST_F (ProcessCompressorTest, OutputRampScalesTheResultButNotTheReading)
{
    useInstantTimes (-20, 2);
    testView (processor).compOutRamp()->jumpTo (0.5f);

    auto sideChain = constantPair (0.4, 0.4);
    auto audio = constantPair (0.25, 0.25);
    testView (processor).processCompressor (sideChain, audio);

    // 0.25 times the compressor's 0.5 (as in the first table row) times the ramp's 0.5 gives
    // 0.0625, while the reading stays 6.0206 dB.
    EXPECT_NEAR (audio.getSample (0, 10), 0.25 * 0.5 * 0.5, 1.0e-7);
    EXPECT_NEAR (testView (processor).gainReductionDb(), 6.0206, 1.0e-4);
}

TEST_F (ProcessCompressorTest, SilentSideChainLeavesTheAudioAlone)
{
    // No instant times are set here, so the times are those left by SetUp; the cleared side chain
    // must still leave the last sample exactly at 0.8.
    juce::AudioBuffer<double> sideChain (2, 256);
    sideChain.clear();
    auto audio = constantPair (0.8, -0.8);
    testView (processor).compressor()->thresholdDb = -40.0;
    testView (processor).compressor()->ratio = 4.0;
    testView (processor).compressor()->update();

    testView (processor).processCompressor (sideChain, audio);
    EXPECT_EQ (audio.getSample (0, 255), 0.8);
    EXPECT_EQ (testView (processor).gainReductionDb(), 0.0f);
}

// A 1 kHz sine at -10 dBFS against a -30 dB threshold. The detector settles
// where attack and release balance over a cycle:
//   (1 - attackCoef) * mean((|x| - e)+) = (1 - releaseCoef) * mean((e - |x|)+),
// and the times come from the sine's crest factor of 2. The reduction is then
// (1 - 1 / ratio) * (level(e) - threshold).
TEST_F (ProcessCompressorTest, SineSettlesToTheReductionOfEachRatio)
{
    const auto amplitude = std::pow (10.0, -0.5);
    // With "Attack" at 0 this is (0.975 + 0.05) * 0.9 = 0.9225, so attackMs below is 0.9225 * 2 *
    // 0.08 * 1000 = 147.6 ms and releaseMs is 0.9225 * 0.92 * 1000 = 848.7 ms.
    const auto attackMultiplier = ((0.0f + 10.0f) * 1.95f / 20.0f + 0.05f) * 0.9f; // "Attack" at 0
    const auto expFactor = (double) 178.3f * -twoPi / rate;
    const auto crest = 2.0;
    const auto attackMs = attackMultiplier * 2.0 * (0.16 / crest) * 1000.0;
    const auto releaseMs = attackMultiplier * (1.84 / crest) * 1000.0;
    // Each rate is 1 - exp(expFactor / ms), so the longer release gives the smaller per-sample
    // step.
    const auto attackRate = 1.0 - std::exp (expFactor / attackMs);
    const auto releaseRate = 1.0 - std::exp (expFactor / releaseMs);

    // Sums the attack-weighted rises and release-weighted falls of |sin| over one period of 4800
    // points; a positive result means the envelope e is still below where it settles.
    const auto balance = [&] (double e)
    {
        double up = 0.0, down = 0.0;
        for (int i = 0; i < 4800; ++i)
        {
            const auto d = amplitude * std::abs (std::sin (twoPi * i / 4800.0));
            if (d > e)
                up += (d - e) * attackRate;
            else
                down += (e - d) * releaseRate;
        }
        return up - down;
    };

    // Bisection: a positive balance moves lo up, otherwise hi comes down, and 100 halvings of [0,
    // amplitude] pin the zero crossing.
    double lo = 0.0, hi = amplitude;
    for (int i = 0; i < 100; ++i)
        (balance (0.5 * (lo + hi)) > 0.0 ? lo : hi) = 0.5 * (lo + hi);
    const auto settledLevelDb = dbOf (0.5 * (lo + hi));

    std::vector<double> ratios;
    for (const auto r : compRatioValues)
        ratios.push_back ((double) r);
    // Ratio 4 is tested besides every value of the "Ratio" table.
    ratios.push_back (4.0);

    for (const auto ratio : ratios)
    {
        SCOPED_TRACE ("ratio " + std::to_string (ratio));
        PluginProcessor fresh;
        auto& comp = *testView (fresh).compressor();
        setUpLikeProcessor (comp);
        comp.attackMultiplier = comp.releaseMultiplier = attackMultiplier;
        comp.thresholdDb = -30.0;
        comp.ratio = ratio;
        comp.update();
        testView (fresh).compOutRamp()->jumpTo (1.0f);

        const auto x = sine (6 * (int) rate, amplitude, 1000.0);
        juce::AudioBuffer<double> sideChain (2, 512), audio (2, 512);

        // Six seconds of sine in 512-sample blocks; a trailing part shorter than a block is left
        // out.
        for (size_t start = 0; start + 512 <= x.size(); start += 512)
        {
            for (int ch = 0; ch < 2; ++ch)
                sideChain.copyFrom (ch, 0, x.data() + start, 512);
            // The audio is refilled each block because processCompressor writes its result into
            // it.
            audio.makeCopyOf (sideChain);
            testView (fresh).processCompressor (sideChain, audio);
        }

        EXPECT_NEAR (comp.attackMs, attackMs, 0.01 * attackMs);
        EXPECT_NEAR (comp.releaseMs, releaseMs, 0.01 * releaseMs);

        // For ratio 4 the expected reduction is 0.75 times the settled level's excess over -30 dB.
        const auto expectedReduction = (1.0 - 1.0 / ratio) * (settledLevelDb + 30.0);
        EXPECT_NEAR (testView (fresh).gainReductionDb(), expectedReduction, 0.01);
    }
}
