// The channel compressor, the two-stage limiter and the side-chain link on
// their own: the gain law, ballistics, automatic and random times, and the
// block kernels against the per-sample law.
#include <gtest/gtest.h>

#include "dsp/Compressor.h"
#include "dsp/FastMath.h"
#include "support/CompressorSupport.h"
#include "support/EquivalenceSupport.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace compressortest;

//==============================================================================
// Static curve: gain in dB against a steady detector level.
TEST (ChannelCompressorCurve, GainFollowsThresholdKneeRatioAndRange)
{
    struct Row
    {
        const char* what;
        int expand;
        double thresholdDb, kneeDb, ratio, rangeDb, levelDb, expectedDb;
    };

    const Row rows[] = {
        { "well above threshold", 0, -20, 1.8, 2, 50, -10, -5.0 },
        { "inside knee", 0, -20, 1.8, 2, 50, -19.5, -0.35 },
        { "lower knee half", 0, -20, 1.8, 2, 50, -20.5, -0.10 },
        { "upper knee edge meets hard law", 0, -20, 1.8, 2, 50, -19.1, -0.45 },
        { "just under knee", 0, -20, 1.8, 2, 50, -21, 0.0 },
        { "far under threshold", 0, -20, 1.8, 2, 50, -25, 0.0 },
        { "hard knee", 0, -20, 0, 4, 50, -8, -9.0 },
        { "ratio 1 has no knee and no gain", 0, -20, 1.8, 1, 50, -10, 0.0 },
        { "range floor holds 50 dB", 0, -60, 0, 1000, 50, 0, -50.0 },
        { "wider range lets it through", 0, -60, 0, 1000, 80, 0, -59.94 },
        { "expander below threshold", 1, -20, 1.8, 2, 50, -30, -5.0 },
        { "expander inside knee", 1, -20, 1.8, 2, 50, -20.5, -0.35 },
        { "expander above threshold", 1, -20, 1.8, 2, 50, -10, 0.0 },
        { "expander floored by range", 1, -20, 0, 4, 50, -95, -50.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ChannelCompressor comp;
        comp.prepare (stereoSpec());
        comp.expand = row.expand;
        comp.thresholdDb = row.thresholdDb;
        comp.kneeDb = row.kneeDb;
        comp.ratio = row.ratio;
        comp.rangeDb = row.rangeDb;
        comp.update();

        EXPECT_NEAR (settledGainDb (comp, row.levelDb), row.expectedDb, 0.005);
    }
}

TEST (ChannelCompressorCurve, RangeFloorIsTheExactFactor)
{
    ChannelCompressor comp;
    comp.prepare (stereoSpec());
    comp.thresholdDb = -60.0;
    comp.ratio = 1000.0;
    comp.update();
    settledGainDb (comp, 0.0);
    EXPECT_NEAR (comp.lastGain, 0.0031623, 1.0e-7);
}

// A threshold of exactly half the knee closes the knee's interpolation range
// at 0 dB (a division by zero); levels there take the hard-knee law.
TEST (ChannelCompressorCurve, ThresholdAtHalfTheKneeFallsBackToHardKnee)
{
    for (const auto knee : { 1.8, 6.0 })
    {
        for (const auto levelDb : { 0.2, 0.5, knee * 0.5, knee * 0.75, knee - 0.1 })
        {
            SCOPED_TRACE ("knee " + std::to_string (knee) + " level " + std::to_string (levelDb));

            for (const auto expand : { 0, 1 })
            {
                ChannelCompressor comp;
                comp.prepare (stereoSpec());
                comp.expand = expand;
                comp.thresholdDb = knee * 0.5;
                comp.kneeDb = knee;
                comp.ratio = 2.0;
                comp.update();

                const auto gainDb = settledGainDb (comp, levelDb);
                ASSERT_TRUE (std::isfinite (gainDb));

                const auto over = levelDb - knee * 0.5;
                const auto hardDb = expand == 0 ? (over > 0 ? -0.5 * over : 0.0)
                                                : (over < 0 ? 0.5 * over : 0.0);
                EXPECT_NEAR (gainDb, hardDb, 0.005);
            }
        }
    }
}

// No setting, rate or side-chain value may turn the gain into NaN or infinity,
// nor make it boost.
TEST (ChannelCompressorCurve, GainStaysFiniteForAnySettingAndInput)
{
    const auto inf = std::numeric_limits<double>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    const double thresholds[] = { -1000, -200, -100, -20, 0, 0.9, 40, nan };
    const double ratios[] = { 0, 0.5, 1, 2, 1000, inf, nan };
    const double knees[] = { 0, 1.8, 1.0e-30, 1000, nan };
    const double ranges[] = { 50, 0, -10, 200, nan };
    const double rates[] = { rate, 0.0 };
    const double inputs[] = { 0, 1.0e-30, 0.5, 1, 1.0e10, inf, -inf, nan, 0.25 };

    int checked = 0;
    for (const auto sampleRate : rates)
        for (const auto threshold : thresholds)
            for (const auto ratio : ratios)
                for (const auto knee : knees)
                    for (const auto range : ranges)
                        for (const auto expand : { 0, 1 })
                        {
                            ChannelCompressor comp;
                            comp.prepare (stereoSpec (sampleRate));
                            comp.thresholdDb = threshold;
                            comp.ratio = ratio;
                            comp.kneeDb = knee;
                            comp.rangeDb = range;
                            comp.expand = expand;
                            comp.update();

                            for (const auto input : inputs)
                            {
                                const auto out = comp.processSample (1, input, 0.5);
                                const auto g = comp.lastGain;
                                if (! (std::isfinite (out) && g >= 0.0f && g <= 1.0f))
                                    ADD_FAILURE() << "threshold " << threshold << " ratio " << ratio << " knee " << knee
                                                  << " range " << range << " expand " << expand << " rate " << sampleRate
                                                  << " input " << input << ": gain " << g << " output " << out;
                                ++checked;
                            }

                            // The limiter's plain law on the same settings.
                            juce::AudioBuffer<double> buffer (2, std::size (inputs));
                            for (int i = 0; i < buffer.getNumSamples(); ++i)
                                buffer.setSample (0, i, std::isfinite (inputs[i]) ? inputs[i] : 0.0);
                            juce::dsp::AudioBlock<double> block (buffer);
                            comp.process (juce::dsp::ProcessContextReplacing<double> (block));
                            for (int i = 0; i < buffer.getNumSamples(); ++i)
                                if (! std::isfinite (buffer.getSample (0, i)))
                                    ADD_FAILURE() << "plain law, threshold " << threshold << " ratio " << ratio;
                        }

    EXPECT_GT (checked, 10000);
}

// A NaN or infinite side-chain sample must not stay in the detector.
TEST (ChannelCompressorCurve, NonFiniteSideChainDoesNotStickInTheEnvelope)
{
    ChannelCompressor comp;
    comp.prepare (stereoSpec());
    comp.thresholdDb = -20.0;
    comp.ratio = 4.0;
    comp.update();

    comp.processSample (0, std::numeric_limits<double>::quiet_NaN(), 1.0);
    comp.processSample (0, std::numeric_limits<double>::infinity(), 1.0);
    EXPECT_TRUE (std::isfinite (comp.envelope[0]));
    EXPECT_NEAR (settledGainDb (comp, -30.0), 0.0, 1.0e-9);
}

//==============================================================================
// Detector ballistics with fixed times: the coefficient exp(-2 pi k / (fs ms))
// gives a time constant of ms * 1000 / (2 pi k) milliseconds.
TEST (ChannelCompressorBallistics, StepResponseMatchesTheTimeConstant)
{
    struct Row
    {
        float timeFactor;
        double attackMs, releaseMs;
    };

    const Row rows[] = { { 178.3f, 10.0, 100.0 }, { 100.0f, 1.0, 1000.0 }, { 178.3f, 50.0, 5.0 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("attack " + std::to_string (row.attackMs) + " release " + std::to_string (row.releaseMs));
        ChannelCompressor comp;
        comp.prepare (stereoSpec());
        comp.timeFactor = row.timeFactor;
        comp.updateTimeConstants();
        comp.attackSettingMs = row.attackMs;
        comp.releaseSettingMs = row.releaseMs;
        comp.update();

        const auto samplesToFraction = [&] (double input, double fraction, double from)
        {
            for (int i = 1; i < 10 * (int) rate; ++i)
            {
                comp.processSample (0, input, 1.0);
                if (std::abs (comp.envelope[0] - from) >= fraction * std::abs (input - from))
                    return i;
            }
            return -1;
        };

        const auto oneMinusInvE = 1.0 - std::exp (-1.0);
        const auto expectedSamples = [&] (double ms) { return ms * rate / (twoPi * row.timeFactor); };

        EXPECT_NEAR (samplesToFraction (0.5, oneMinusInvE, 0.0), expectedSamples (row.attackMs), 1.0);

        for (int i = 0; i < 20 * (int) rate && comp.envelope[0] < 0.5 * (1.0 - 1.0e-12); ++i)
            comp.processSample (0, 0.5, 1.0);

        EXPECT_NEAR (samplesToFraction (0.0, oneMinusInvE, 0.5), expectedSamples (row.releaseMs), 1.0);
    }
}

//==============================================================================
// Automatic times: attack = multiplier * 2 * (2 * 0.08 s / crest), release =
// multiplier * (2 * 1 s / crest - 2 * 0.08 s / crest), crest = peak / mean of x^2.
TEST (ChannelCompressorAutoTimes, TimesFollowTheCrestFactor)
{
    struct Signal
    {
        const char* name;
        double crest;
        double (*sample) (int);
    };

    const Signal signals[] = {
        { "square", 1.0, [] (int i) { return (i / 24) % 2 == 0 ? 0.3 : -0.3; } },
        { "1 kHz sine", 2.0, [] (int i) { return 0.3 * std::sin (twoPi * 1000.0 * i / rate); } },
        { "pulse every 4th sample", 4.0, [] (int i) { return i % 4 == 0 ? 0.3 : 0.0; } },
    };

    for (const auto& signal : signals)
    {
        for (const auto multiplier : { 0.045f, 0.9225f, 1.8f })
        {
            SCOPED_TRACE (std::string (signal.name) + " multiplier " + std::to_string (multiplier));
            ChannelCompressor comp;
            setUpLikeProcessor (comp);
            comp.attackMultiplier = multiplier;
            comp.releaseMultiplier = multiplier;

            std::vector<double> block (512);
            int n = 0;
            for (int b = 0; b < 4 * (int) rate / 512; ++b)
            {
                for (auto& x : block)
                    x = signal.sample (n++);
                comp.updateAutoTimes (block.data(), (int) block.size());
            }

            const auto expectedAttackMs = multiplier * 2.0 * (0.16 / signal.crest) * 1000.0;
            const auto expectedReleaseMs = multiplier * (2.0 / signal.crest - 0.16 / signal.crest) * 1000.0;
            EXPECT_NEAR (comp.attackMs / expectedAttackMs, 1.0, 0.005);
            EXPECT_NEAR (comp.releaseMs / expectedReleaseMs, 1.0, 0.005);
            EXPECT_DOUBLE_EQ (comp.attackCoef, comp.timeCoefficient (comp.attackMs));
            EXPECT_DOUBLE_EQ (comp.releaseCoef, comp.timeCoefficient (comp.releaseMs));
        }
    }
}

// The first block of a fresh compressor must not depend on the sign of its
// first sample: the same sine with either polarity gets the same times, and
// never the instant (0 ms) times of a silent side-chain.
TEST (ChannelCompressorAutoTimes, StartUpDoesNotDependOnTheFirstSampleSign)
{
    ChannelCompressor positive, negative;
    setUpLikeProcessor (positive);
    setUpLikeProcessor (negative);

    const auto x = sine ((int) rate, std::pow (10.0, -0.5), 1000.0, 2.0);
    std::vector<double> inverted (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        inverted[i] = -x[i];
    ASSERT_GT (x[0], 0.2);

    for (size_t start = 0; start + 512 <= x.size(); start += 512)
    {
        SCOPED_TRACE ("block at " + std::to_string (start));
        positive.updateAutoTimes (x.data() + start, 512);
        negative.updateAutoTimes (inverted.data() + start, 512);

        EXPECT_DOUBLE_EQ (negative.attackMs, positive.attackMs);
        EXPECT_DOUBLE_EQ (negative.releaseMs, positive.releaseMs);
        EXPECT_GT (negative.attackMs, 100.0);
        EXPECT_GT (negative.releaseMs, 600.0);
    }
}

TEST (ChannelCompressorAutoTimes, SilenceOnAFreshDetectorGivesInstantTimes)
{
    ChannelCompressor comp;
    setUpLikeProcessor (comp);
    std::vector<double> silence (512, 0.0);
    comp.updateAutoTimes (silence.data(), 512);

    EXPECT_EQ (comp.crest.crestFactor, 0.0);
    EXPECT_EQ (comp.attackMs, 0.0);
    EXPECT_EQ (comp.releaseMs, 0.0);
    EXPECT_EQ (comp.attackCoef, 0.0);
    EXPECT_EQ (comp.releaseCoef, 0.0);
}

// A settled detector (what a preparation leaves the processor's compressor)
// takes an onset as one takes it after a long pause: the mean of x^2 rises
// from nothing under the peak, so the times start short. A detector whose
// envelopes were only zeroed would start both from the first sample's power
// and hold long times while the mean rises. Whatever the detector heard
// before it settled, and whatever silence follows, makes no difference.
TEST (ChannelCompressorAutoTimes, SettledDetectorStartsAsAfterALongPause)
{
    constexpr int blockSize = 512, onsetBlocks = 8;
    const auto second = (int) rate;
    const auto noise = equivalence::makeSignal (equivalence::Signal::noise, rate, second + onsetBlocks * blockSize, 0.17);
    const auto* earlier = noise.getReadPointer (0);
    const auto* onset = earlier + second;
    const auto loud = sine (second, 0.9, 1000.0);
    const std::vector<double> silence ((size_t) (5 * second), 0.0);

    auto feed = [&] (ChannelCompressor& comp, const double* x, int numSamples)
    {
        for (int start = 0; start < numSamples; start += blockSize)
            comp.updateAutoTimes (x + start, std::min (blockSize, numSamples - start));
    };

    // A second of noise, then five of silence: the envelopes are down by e^-25.
    ChannelCompressor paused;
    setUpLikeProcessor (paused);
    feed (paused, earlier, second);
    feed (paused, silence.data(), (int) silence.size());

    struct Case
    {
        const char* heardBefore;
        const double* before;
        int silentAfter;
    };

    const Case cases[] = {
        { "nothing", nullptr, 0 },
        { "noise", earlier, 0 },
        { "a loud sine", loud.data(), 0 },
        { "a loud sine, then a second of silence", loud.data(), second },
    };

    std::vector<ChannelCompressor> settled (std::size (cases));

    for (size_t c = 0; c < std::size (cases); ++c)
    {
        setUpLikeProcessor (settled[c]);
        if (cases[c].before != nullptr)
            feed (settled[c], cases[c].before, second);
        settled[c].settleOnSilence();
        feed (settled[c], silence.data(), cases[c].silentAfter);
    }

    for (int b = 0; b < onsetBlocks; ++b)
    {
        feed (paused, onset + b * blockSize, blockSize);

        for (size_t c = 0; c < std::size (cases); ++c)
        {
            SCOPED_TRACE (std::string ("heard ") + cases[c].heardBefore + ", onset block " + std::to_string (b));
            feed (settled[c], onset + b * blockSize, blockSize);

            EXPECT_NEAR (settled[c].attackMs / paused.attackMs, 1.0, 1.0e-6);
            EXPECT_NEAR (settled[c].releaseMs / paused.releaseMs, 1.0, 1.0e-6);
        }
    }
}

//==============================================================================
// Random timing: only with fixed times, only on level turns, and by less than
// 10 % (release) or 1 % (attack).
TEST (ChannelCompressorRandomTiming, TurnsShortenFixedTimesOnly)
{
    for (const auto automatic : { false, true })
    {
        SCOPED_TRACE (automatic ? "automatic times" : "fixed times");
        ChannelCompressor comp;
        comp.prepare (stereoSpec());
        comp.thresholdDb = -30.0;
        comp.ratio = 2.0;
        comp.attackSettingMs = 5.0;
        comp.releaseSettingMs = 200.0;
        comp.update();
        comp.randomiseAttack = comp.randomiseRelease = true;
        comp.autoAttack = comp.autoRelease = automatic;

        const auto autoAttackMs = comp.attackMs;
        const auto autoReleaseMs = comp.releaseMs;
        int releaseChanges = 0, attackChanges = 0;
        double lastRelease = comp.releaseMs, lastAttack = comp.attackMs;

        // Bursts that swell and fade: the level turns up and down again and again.
        for (int i = 0; i < 4 * (int) rate; ++i)
        {
            const auto envelope = 0.5 + 0.45 * std::sin (twoPi * 3.0 * i / rate);
            comp.processSample (0, envelope * std::sin (twoPi * 500.0 * i / rate), 1.0);

            releaseChanges += comp.releaseMs != lastRelease;
            attackChanges += comp.attackMs != lastAttack;
            lastRelease = comp.releaseMs;
            lastAttack = comp.attackMs;

            if (automatic)
            {
                ASSERT_EQ (comp.attackMs, autoAttackMs);
                ASSERT_EQ (comp.releaseMs, autoReleaseMs);
            }
            else
            {
                ASSERT_GT (comp.releaseMs, 0.9 * 200.0);
                ASSERT_LE (comp.releaseMs, 200.0);
                ASSERT_GT (comp.attackMs, 0.99 * 5.0);
                ASSERT_LE (comp.attackMs, 5.0);
            }
        }

        if (! automatic)
        {
            EXPECT_GT (releaseChanges, 3);
            EXPECT_GT (attackChanges, 3);
        }
    }
}

// The random timing draws from the compressor's own generator: the same seed
// gives the same times, another seed other times.
TEST (ChannelCompressorRandomTiming, OwnGeneratorRepeatsWithItsSeed)
{
    auto releaseTimes = [] (juce::int64 seed)
    {
        ChannelCompressor comp;
        comp.prepare (stereoSpec());
        comp.thresholdDb = -30.0;
        comp.ratio = 2.0;
        comp.releaseSettingMs = 200.0;
        comp.update();
        comp.randomiseRelease = true;
        comp.random.setSeed (seed);
        std::vector<double> times;

        for (int i = 0; i < (int) rate; ++i)
        {
            const auto envelope = 0.5 + 0.45 * std::sin (twoPi * 3.0 * i / rate);
            comp.processSample (0, envelope * std::sin (twoPi * 500.0 * i / rate), 1.0);

            if (times.empty() || comp.releaseMs != times.back())
                times.push_back (comp.releaseMs);
        }

        return times;
    };

    const auto first = releaseTimes (7);
    EXPECT_GT (first.size(), 2u);
    EXPECT_EQ (releaseTimes (7), first);
    EXPECT_NE (releaseTimes (8), first);
}

//==============================================================================
TEST (TwoStageLimiter, HoldsPeaksAtItsThresholdAndLeavesQuietSignalsAlone)
{
    struct Row
    {
        double thresholdDb, releaseMs, amplitudeDb;
        double expectedPeakLowDb, expectedPeakHighDb;
    };

    const Row rows[] = {
        { -6.0, 50.0, 0.0, -6.2, -5.9 },
        { -3.0, 200.0, 6.0, -3.2, -2.9 },
        { -6.0, 50.0, -20.0, -20.0 - 1.0e-9, -20.0 + 1.0e-9 }, // under both thresholds: untouched
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("threshold " + std::to_string (row.thresholdDb) + " level " + std::to_string (row.amplitudeDb));
        TwoStageLimiter limiter;
        limiter.thresholdDb = row.thresholdDb;
        limiter.releaseMs = row.releaseMs;
        limiter.prepare (stereoSpec());

        EXPECT_EQ (limiter.stage2.ratio, 1000.0);
        EXPECT_EQ (limiter.stage1.thresholdDb, -1.0);

        const auto x = sine ((int) rate, gainOf (row.amplitudeDb), 1000.0);
        juce::AudioBuffer<double> buffer (2, 512);
        double peak = 0.0;

        for (size_t start = 0; start + 512 <= x.size(); start += 512)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, x.data() + start, 512);

            juce::dsp::AudioBlock<double> block (buffer);
            limiter.process (juce::dsp::ProcessContextReplacing<double> (block));

            if (start > x.size() / 2)
                peak = std::max (peak, buffer.getMagnitude (0, 512));
        }

        EXPECT_GE (dbOf (peak), row.expectedPeakLowDb);
        EXPECT_LE (dbOf (peak), row.expectedPeakHighDb);
    }
}

TEST (TwoStageLimiter, BypassedContextPassesAudio)
{
    TwoStageLimiter limiter;
    limiter.thresholdDb = -20.0;
    limiter.prepare (stereoSpec());

    juce::AudioBuffer<double> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, 0.9);

    juce::dsp::AudioBlock<double> block (buffer);
    juce::dsp::ProcessContextReplacing<double> context (block);
    context.isBypassed = true;
    limiter.process (context);
    EXPECT_EQ (buffer.getSample (0, 63), 0.9);
}

//==============================================================================
TEST (SideChainStereoLink, PullsBothChannels97PercentTowardsTheirMean)
{
    struct Row
    {
        double left, right;
    };

    const Row rows[] = { { 1.0, 0.0 }, { 0.5, -0.5 }, { -0.25, 0.75 }, { 0.3, 0.3 }, { 1.0e-6, -2.0 } };

    juce::AudioBuffer<double> buffer (2, (int) std::size (rows));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        buffer.setSample (0, i, rows[i].left);
        buffer.setSample (1, i, rows[i].right);
    }

    linkSideChainStereo (buffer);

    const auto amount = (double) 0.97f;
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        SCOPED_TRACE (i);
        const auto mid = (rows[i].left + rows[i].right) / 2.0;
        EXPECT_NEAR (buffer.getSample (0, i), rows[i].left + amount * (mid - rows[i].left), 1.0e-14);
        EXPECT_NEAR (buffer.getSample (1, i), rows[i].right + amount * (mid - rows[i].right), 1.0e-14);
        // The pair keeps its mean.
        EXPECT_NEAR (buffer.getSample (0, i) + buffer.getSample (1, i), rows[i].left + rows[i].right, 1.0e-14);
    }

    juce::AudioBuffer<double> mono (1, 4);
    mono.setSample (0, 0, 0.7);
    linkSideChainStereo (mono);
    EXPECT_EQ (mono.getSample (0, 0), 0.7);
}

//==============================================================================
// The block path (envelope, logarithms, law and powers of two in passes)
// against the per-sample law it replaced, and the crest-factor detector's
// passes against its per-sample recursion.
namespace
{
struct CrestReference
{
    double peak = 0.0, rms = 0.0, crest = 0.0, attack = 0.0, release = 0.14, attackSum = 0.0, releaseSum = 0.0;

    void add (const CrestFactorDetector& d, const double* x, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto s = x[i] * x[i];
            peak = std::max (d.smoothCoef * peak + d.smoothCoefComplement * s, s);
            rms = d.smoothCoef * rms + d.smoothCoefComplement * s;
            const auto q = peak / rms;
            crest = q > 0.0 ? q : 0.0;

            if (crest > 0.0)
            {
                attack = 2.0 * d.maxAttackS / crest;
                release = 2.0 * d.maxReleaseS / crest - attack;
                attackSum += attack;
                releaseSum += release;
            }
        }
    }
};

// The block loop sample by sample: each channel through processSample. The
// crest detector takes the mono mean sample by sample; at every
// autoTimesGrid-th sample since the prepare (counted in samplesSincePrepare)
// the automatic times are those of a block of that one sample, held to the
// next such sample.
float referenceCompressBlock (ChannelCompressor& comp, juce::AudioBuffer<double>& sideChain, juce::AudioBuffer<double>& buffer,
                              juce::int64& samplesSincePrepare)
{
    // The side-chain may be the audio itself: the times come first.
    const auto n = buffer.getNumSamples();
    std::vector<double> attack ((size_t) n), release ((size_t) n);

    for (int i = 0; i < n; ++i, ++samplesSincePrepare)
    {
        if (samplesSincePrepare % ChannelCompressor::autoTimesGrid == 0)
        {
            const double* channels[] = { sideChain.getReadPointer (0) + i, sideChain.getReadPointer (1) + i };
            comp.updateAutoTimesFromMean (channels, 2, 1);
        }
        else if (comp.autoAttack || comp.autoRelease)
        {
            const auto mean = (sideChain.getSample (0, i) + sideChain.getSample (1, i)) * 0.5;
            comp.crest.addSamples (&mean, 1);
        }

        attack[(size_t) i] = comp.attackCoef;
        release[(size_t) i] = comp.releaseCoef;
    }

    double sum = 0.0;

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < n; ++i)
        {
            comp.attackCoef = attack[(size_t) i];
            comp.releaseCoef = release[(size_t) i];
            buffer.setSample (ch, i, comp.processSample (ch, sideChain.getSample (ch, i), buffer.getSample (ch, i)));
            sum += comp.lastGainDb;
        }
    }

    return (float) (-sum / (2 * buffer.getNumSamples()));
}
} // namespace

TEST (ChannelCompressorBlocks, CrestDetectorPassesMatchTheRecursion)
{
    const auto input = equivalence::makeSignal (equivalence::Signal::noise, rate, 5000);

    for (const auto& path : equivalence::vectorPaths())
    {
        SCOPED_TRACE (path.describe());
        const equivalence::ScopedVectorPath usePath (path);
        CrestFactorDetector detector;
        detector.prepare (rate);
        CrestReference reference;
        const auto* x = input.getReadPointer (0);

        for (const auto& [start, n] : { std::pair { 0, 1 }, { 1, 17 }, { 18, 700 }, { 718, 4000 } })
        {
            detector.beginBlock (x[start]);
            if (start == 0)
                reference.peak = reference.rms = x[0] * x[0];
            reference.attackSum = reference.releaseSum = 0.0;

            detector.addSamples (x + start, n);
            detector.endBlock (n);
            reference.add (detector, x + start, n);

            EXPECT_EQ (detector.peakEnv, reference.peak);
            EXPECT_EQ (detector.rmsEnv, reference.rms);
            EXPECT_EQ (detector.crestFactor, reference.crest);
            EXPECT_EQ (detector.autoAttackS, reference.attack);
            EXPECT_EQ (detector.autoReleaseS, reference.release);
            EXPECT_EQ (detector.meanAttackS, reference.attackSum / n);
            EXPECT_EQ (detector.meanReleaseS, reference.releaseSum / n);
        }
    }
}

TEST (ChannelCompressorBlocks, BlockLawMatchesThePerSampleLaw)
{
    struct Setting
    {
        double thresholdDb, ratio, kneeDb;
        int expand;
        double rangeDb;
        bool autoTimes;
    };

    const Setting settings[] = {
        { -20.0, 4.0, 1.8, 0, 50.0, true },   // the processor's compressor with a soft knee
        { -35.0, 10.0, 0.0, 0, 12.0, false }, // hard knee, down to the range floor
        { -30.0, 2.0, 6.0, 1, 40.0, false },  // soft-knee expander
        { -200.0, 1000.0, 0.0, 0, 50.0, true }, // no threshold at all: silence
    };

    // Every copy of the kernels gives the first one's results bit for bit:
    // a digest of the output, reading, envelope and last gain of each
    // setting and case.
    std::vector<std::uint64_t> firstPathDigests;
    size_t digestIndex = 0;
    const auto paths = equivalence::vectorPaths();

    for (const auto& path : paths)
    for (const auto& setting : settings)
    {
        const equivalence::ScopedVectorPath usePath (path);

        if (&setting == settings)
            digestIndex = 0;

        for (const auto& c : equivalence::allCases())
        {
            SCOPED_TRACE (c.describe() + ", threshold " + std::to_string (setting.thresholdDb) + ", " + path.describe());
            const auto input = equivalence::makeSignal (c.signal, c.rate, 2 * 4096 + 50);
            // perChannel is prepared for blocks of one sample, so its longer
            // blocks take the law channel by channel instead of both
            // channels in one pass.
            ChannelCompressor block, reference, perChannel;
            float blockReduction = 0.0f, referenceReduction = 0.0f, perChannelReduction = 0.0f;
            juce::int64 referenceSamples = 0;

            for (auto* comp : { &block, &reference, &perChannel })
            {
                comp->prepare ({ c.rate, (juce::uint32) (comp == &perChannel ? 1 : c.blockSize), 2 });
                comp->autoAttack = comp->autoRelease = setting.autoTimes;
                comp->thresholdDb = setting.thresholdDb;
                comp->ratio = setting.ratio;
                comp->kneeDb = setting.kneeDb;
                comp->expand = setting.expand;
                comp->rangeDb = setting.rangeDb;
                comp->attackSettingMs = 3.0;
                comp->releaseSettingMs = 80.0;
                comp->update();
            }

            // The side-chain is the input a little louder and delayed, so
            // detector and audio differ.
            auto run = [&] (ChannelCompressor& comp, float& reduction, bool useBlock)
            {
                return equivalence::runInBlocks (input, c.blockSize, [&] (juce::AudioBuffer<double>& b)
                {
                    juce::AudioBuffer<double> sideChain (b);
                    sideChain.applyGain (1.5);
                    auto r = useBlock ? comp.compressBlock (sideChain, b)
                                      : referenceCompressBlock (comp, sideChain, b, referenceSamples);
                    reduction += r;
                });
            };

            const auto actual = run (block, blockReduction, true);
            const auto expected = run (reference, referenceReduction, false);
            const auto d = equivalence::compare (expected, actual);

            EXPECT_LE (d.worstRelative, 1.0e-6);
            EXPECT_NEAR (blockReduction, referenceReduction, 1.0e-6 * std::max (1.0f, std::abs (referenceReduction)));
            // The envelopes, automatic times included, take the same
            // arithmetic in both: bit for bit.
            EXPECT_EQ (block.envelope, reference.envelope);
            EXPECT_EQ (block.direction, reference.direction);
            EXPECT_EQ (block.lastLevelDb, reference.lastLevelDb);

            EXPECT_NEAR (block.lastGain, reference.lastGain, 1.0e-6f);

            // Both block forms use the same arithmetic: bit for bit. With
            // automatic times perChannel takes its longer blocks in pieces of
            // one sample, whose mean reductions add up in another order.
            const auto channelByChannel = run (perChannel, perChannelReduction, true);
            EXPECT_TRUE (equivalence::compare (channelByChannel, actual).identical);
            if (setting.autoTimes && c.blockSize > 1)
                EXPECT_NEAR (blockReduction, perChannelReduction, 1.0e-6 * std::max (1.0f, std::abs (blockReduction)));
            else
                EXPECT_EQ (blockReduction, perChannelReduction);
            EXPECT_EQ (block.envelope, perChannel.envelope);
            EXPECT_EQ (block.lastGain, perChannel.lastGain);

            std::uint64_t digest = 14695981039346656037ull;
            auto addBytes = [&digest] (const void* data, size_t size)
            {
                for (size_t k = 0; k < size; ++k)
                    digest = (digest ^ static_cast<const unsigned char*> (data)[k]) * 1099511628211ull;
            };

            for (int ch = 0; ch < actual.getNumChannels(); ++ch)
                addBytes (actual.getReadPointer (ch), sizeof (double) * (size_t) actual.getNumSamples());
            addBytes (&blockReduction, sizeof (blockReduction));
            addBytes (block.envelope.data(), sizeof (double) * block.envelope.size());
            addBytes (&block.lastGain, sizeof (block.lastGain));

            if (&path == &paths.front())
                firstPathDigests.push_back (digest);
            else
                EXPECT_EQ (digest, firstPathDigests[digestIndex]) << "differs from the " << paths.front().describe();

            ++digestIndex;
        }
    }
}

// The level-turn tracking of the two-channel block form sees the first
// channel's whole block before the second channel's, as the per-sample law
// does, also for blocks longer than one of the passes' runs. The detectors
// here hold exact levels (instant times): the first channel at -30 dB, the
// second at -20 dB for half the block and -21 dB after, so the last turn is
// the second channel's step down and leaves the direction at 0. Taking the
// channels run by run, the second channel's step would be seen against the
// first channel's -30 dB, as a turn up.
TEST (ChannelCompressorBlocks, LevelTurnsFollowTheFirstChannelsWholeBlockFirst)
{
    constexpr int blockSize = 1024;

    for (const auto& path : equivalence::vectorPaths())
    {
        SCOPED_TRACE (path.describe());
        const equivalence::ScopedVectorPath usePath (path);
        ChannelCompressor block, reference;

        for (auto* comp : { &block, &reference })
        {
            comp->prepare ({ rate, (juce::uint32) blockSize, 2 });
            comp->attackSettingMs = 0.0;
            comp->releaseSettingMs = 0.0;
            comp->thresholdDb = -25.0;
            comp->ratio = 2.0;
            comp->update();
        }

        juce::AudioBuffer<double> sideChain (2, blockSize);
        for (int i = 0; i < blockSize; ++i)
        {
            sideChain.setSample (0, i, gainOf (-30.0));
            sideChain.setSample (1, i, gainOf (i < blockSize / 2 ? -20.0 : -21.0));
        }

        juce::AudioBuffer<double> audio (2, blockSize), referenceAudio (2, blockSize);
        audio.clear();
        referenceAudio.clear();
        juce::AudioBuffer<double> referenceSideChain (sideChain);
        block.compressBlock (sideChain, audio);
        juce::int64 referenceSamples = 0;
        referenceCompressBlock (reference, referenceSideChain, referenceAudio, referenceSamples);

        EXPECT_EQ (reference.direction, 0);
        EXPECT_EQ (block.direction, reference.direction);
        EXPECT_EQ (block.lastLevelDb, -21.0);
        EXPECT_EQ (block.lastLevelDb, reference.lastLevelDb);
    }
}
