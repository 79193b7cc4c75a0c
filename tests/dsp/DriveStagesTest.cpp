#include <gtest/gtest.h>

#include "dsp/DriveStages.h"
#include "support/EquivalenceSupport.h"

#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double twoPi = 6.283185307179586;
using Complex = std::complex<double>;

//==============================================================================
// Truncated power series in y up to y^5, to expand the shapers around 0
// independently of how the stage evaluates them.
struct Series
{
    std::array<double, 6> c {};

    static Series variable() { Series s; s.c[1] = 1.0; return s; }
    static Series constant (double v) { Series s; s.c[0] = v; return s; }

    Series operator+ (const Series& o) const { Series r; for (size_t i = 0; i < 6; ++i) r.c[i] = c[i] + o.c[i]; return r; }
    Series operator- (const Series& o) const { Series r; for (size_t i = 0; i < 6; ++i) r.c[i] = c[i] - o.c[i]; return r; }
    Series operator* (double k) const { Series r; for (size_t i = 0; i < 6; ++i) r.c[i] = c[i] * k; return r; }

    Series operator* (const Series& o) const
    {
        Series r;
        for (size_t i = 0; i < 6; ++i)
            for (size_t j = 0; i + j < 6; ++j)
                r.c[i + j] += c[i] * o.c[j];
        return r;
    }
};

Series power (const Series& s, int n)
{
    auto r = Series::constant (1.0);
    for (int i = 0; i < n; ++i)
        r = r * s;
    return r;
}

Series sin (const Series& s)
{
    auto d = s;
    d.c[0] = 0.0;
    const auto d2 = d * d, d3 = d2 * d, d4 = d3 * d, d5 = d4 * d;
    const auto cosD = Series::constant (1.0) - d2 * 0.5 + d4 * (1.0 / 24.0);
    const auto sinD = d - d3 * (1.0 / 6.0) + d5 * (1.0 / 120.0);
    return cosD * std::sin (s.c[0]) + sinD * std::cos (s.c[0]);
}

// Every power inside the absolute values below is even, so |.| changes nothing.
Series sineShapeSeries()
{
    const auto tenth = (double) 0.1f;
    auto s = sin (Series::variable());
    s = sin (power (s, 8) + s - Series::constant (tenth));
    s = sin (power (s, 4) + s - Series::constant (tenth));
    return power (s, 2) + s - Series::constant (tenth);
}

Series cubicShapeSeries()
{
    auto u = Series::variable();
    for (int i = 0; i < 3; ++i)
        u = u * 1.5 - power (u, 3) * 0.5;
    return u;
}

// Residual of the DC tracker at a frequency: v - lowpass(v).
Complex trackerResponse (double cutoffHz, double frequency)
{
    const auto c = (double) (float) std::exp (-twoPi * cutoffHz / rate);
    const auto z1 = std::polar (1.0, -twoPi * frequency / rate);
    return c * (1.0 - z1) / (1.0 - c * z1);
}

struct Harmonics
{
    Complex h1, h2, h3;
};

// Harmonics of a stage (amount a, shaper series v, make-up m, tracker cutoff
// or none) for x = X sin(w n), from the series: sin^2, sin^3, sin^4, sin^5
// folded onto the first three harmonics.
Harmonics expectedHarmonics (const Series& v, double makeup, double a, double X, double frequency, double trackerHz)
{
    const auto A = a * X;
    const auto hp = [&] (int k) { return trackerHz > 0 ? trackerResponse (trackerHz, k * frequency) : Complex (1.0); };
    const auto& c = v.c;

    Harmonics h;
    h.h1 = makeup * (c[1] * A + 0.75 * c[3] * std::pow (A, 3) + 0.625 * c[5] * std::pow (A, 5)) * hp (1) + (double) (1.0f - (float) a) * X;
    h.h2 = makeup * (0.5 * c[2] * A * A + 0.5 * c[4] * std::pow (A, 4)) * hp (2);
    h.h3 = makeup * (0.25 * c[3] * std::pow (A, 3) + 0.3125 * c[5] * std::pow (A, 5)) * hp (3);
    return h;
}

// Amplitude of harmonic k of a 1 kHz-based run of 4800 samples (whole cycles).
double harmonicAmplitude (const std::vector<double>& x, double frequency, int k)
{
    Complex sum;
    for (size_t n = 0; n < x.size(); ++n)
        sum += x[n] * std::polar (1.0, -twoPi * k * frequency * (double) n / rate);
    return 2.0 * std::abs (sum) / (double) x.size();
}

double db (double v) { return 20.0 * std::log10 (v); }

// Runs a sine through `process` for half a second and returns the next 4800 samples.
template <typename Process>
std::vector<double> settledSine (double amplitude, double frequency, Process&& process)
{
    const int settle = 24000, measure = 4800;
    std::vector<double> out;
    for (int n = 0; n < settle + measure; ++n)
    {
        const auto y = process (amplitude * std::sin (twoPi * frequency * n / rate), n);
        if (n >= settle)
            out.push_back (y);
    }
    return out;
}

class DriveStageTest : public ::testing::Test
{
protected:
    void SetUp() override { context.setSampleRate (rate); }

    DspContext context;
    juce::dsp::ProcessSpec spec { rate, 512, 2 };
};

// Cutoff a stage's channel-0 tracker acts at, measured from how fast a
// constant input's shaped output decays (time constant 1 / (2 pi fc)).
double measuredTrackerCutoff (const SaturationStage& stage)
{
    auto probe = stage;
    probe.setMode (1);
    probe.setAmount (1.0f);

    double first = 0.0;
    for (int n = 1; n < 10 * (int) rate; ++n)
    {
        double x = 0.5;
        probe.process (x, 0);
        if (n == 1)
            first = x;
        else if (std::abs (x) < std::abs (first) * std::exp (-1.0))
            return rate / (twoPi * (n - 1));
    }
    return 0.0;
}
} // namespace

//==============================================================================
TEST (DriveStageShapes, MakeUpFactorsAndSilentTrackerStart)
{
    EXPECT_FLOAT_EQ (cubicMakeup, 0.63095737f);
    EXPECT_FLOAT_EQ (sineMakeup, 1.5848932f);
    EXPECT_NEAR (SaturationStage::rawSineShape (0.0f), -0.2590427f, 1.0e-7f);
    static_assert (std::atomic<float>::is_always_lock_free, "a context's tracker cutoff is written on the audio thread");
}

// The shaper's sine against the exact value, in units of the last place of
// the float result, over the whole range its arguments take and beyond.
TEST (DriveStageShapes, SineIsWithinTwoUlpOfTheExactValue)
{
    double worstUlp = 0.0;
    for (int i = -400000; i <= 400000; ++i)
    {
        const auto x = (float) (i * 1.0e-5 * 3.2);
        const auto exact = std::sin ((double) x);
        const auto ulp = (double) std::nextafter ((float) std::abs (exact), 2.0f) - (double) (float) std::abs (exact);
        worstUlp = std::max (worstUlp, std::abs ((double) SaturationStage::fastSine (x) - exact) / ulp);
    }
    EXPECT_LT (worstUlp, 2.0);

    for (const auto x : { 4.0f, -7.5f, 100.0f, 1.0e6f })
        EXPECT_EQ (SaturationStage::fastSine (x), std::sin (x));
}

// The cubic shaper, fully wet, against its formula written out with the
// division by 3: every float of [0.5, 1) and [-1, -0.5), inputs beyond the
// clamp, through the per-sample call and the runs of both vector copies.
TEST (DriveStageShapes, CubicShaperIsTheClampedCubicRoundedToFloat)
{
    auto formula = [] (float y)
    {
        auto u = std::max (-1.0f, std::min (1.0f, y));
        for (int step = 0; step < 3; ++step)
            u = (float) ((1.0 - (double) (u * u) / 3.0) * ((double) u * 3.0 * 0.5));
        return (double) (u * cubicMakeup);
    };

    DspContext context;
    SaturationStage stage (&context);
    stage.setMode (0);
    stage.setAmount (1.0f);

    // In pieces, so the sweep needs little memory.
    auto check = [&] (const std::vector<double>& inputs)
    {
        std::int64_t mismatches = 0;
        for (const auto x : inputs)
            mismatches += stage.cubicShaper ((float) x, 0) == formula ((float) x) ? 0 : 1;

        for (const auto& path : equivalence::vectorPaths())
        {
            const equivalence::ScopedVectorPath usePath (path);
            auto runs = inputs;
            stage.process (runs.data(), (int) runs.size(), 0);

            for (size_t i = 0; i < inputs.size(); ++i)
                mismatches += runs[i] == formula ((float) inputs[i]) + 0.0 * inputs[i] ? 0 : 1;
        }

        return mismatches;
    };

    std::int64_t mismatches = 0;
    std::vector<double> inputs;

    for (std::uint32_t mantissa = 0; mantissa < (1u << 23); ++mantissa)
    {
        for (const std::uint32_t exponentAndSign : { 0x3f000000u, 0xbf000000u })
        {
            const auto bits = exponentAndSign | mantissa;
            float f;
            std::memcpy (&f, &bits, sizeof (f));
            inputs.push_back ((double) f);
        }

        if (inputs.size() >= 65536)
        {
            mismatches += check (inputs);
            inputs.clear();
        }
    }

    for (int i = -3000; i <= 3000; ++i)
        inputs.push_back ((double) (float) (i * 1.0e-3));

    mismatches += check (inputs);
    EXPECT_EQ (mismatches, 0);
}

TEST_F (DriveStageTest, AmountSelectsPassThroughOrClampsToFullyWet)
{
    struct Row
    {
        float amount;
        double input, expected;
    };

    // Cubic shaper fully wet: u -> 1.5 u - 0.5 u^3 three times, times 10^-0.2.
    const auto f = [] (double u) { return 1.5 * u - 0.5 * u * u * u; };
    const auto cubicOfHalf = f (f (f (0.5))) * 0.63095737;

    const Row rows[] = {
        { 1.0e-4f, 0.5, 0.5 },     // at the threshold: pass-through
        { 0.0f, -0.7, -0.7 },
        { -3.0f, 0.7, 0.7 },
        { 1.5f, 0.5, cubicOfHalf }, // clamped to 1: x := shaper(x)
        { 1.0f, 0.5, cubicOfHalf },
        { 1.0f, 1.0, 0.63095737 },  // the shaper saturates at |y| >= 1
        { 1.0f, 2.0, 0.63095737 },
        { 1.0f, -2.0, -0.63095737 },
        { 0.5f, 1.0, 0.5 * 1.0 + f (f (f (0.5))) * 0.63095737 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("amount " + std::to_string (row.amount) + " input " + std::to_string (row.input));
        SaturationStage stage (&context);
        stage.setAmount (row.amount);
        auto x = row.input;
        stage.process (x, 0);
        EXPECT_NEAR (x, row.expected, 1.0e-6);
        EXPECT_LE (stage.amount, 1.0f);
    }
}

TEST_F (DriveStageTest, UnknownModeKeepsTheShaper)
{
    SaturationStage stage (&context);
    stage.setAmount (1.0f);
    stage.setMode (1);
    stage.setMode (2);
    EXPECT_EQ (stage.shaperMode, 2);

    // Still the sine shaper on channel 2 (no tracker): its value for 0.
    double x = 0.0;
    stage.process (x, 2);
    EXPECT_NEAR (x, (double) sineMakeup * SaturationStage::rawSineShape (0.0f), 1.0e-6);
}

// Small-signal gain and the first three harmonics of one stage against the
// shapers' power series, with the DC tracker's residual response on channels
// 0 and 1 and none on channel 2.
TEST_F (DriveStageTest, HarmonicsFollowTheShapersSeries)
{
    struct Row
    {
        int mode;
        float amount;
        double amplitude;
        int channel;
        float cutoff;
    };

    const Row rows[] = {
        { 0, 1.0f, 0.001, 0, 20 },  // small signal
        { 0, 1.0f, 0.05, 0, 20 },
        { 0, 0.5f, 0.08, 1, 20 },
        { 1, 1.0f, 0.001, 0, 20 },
        { 1, 1.0f, 0.05, 0, 20 },
        { 1, 0.3f, 0.15, 1, 11 },
        { 1, 1.0f, 0.05, 2, 20 },
        { 1, 0.025f, 0.2, 0, 11 },  // the processor's saturation stage
    };

    const auto cubic = cubicShapeSeries();
    const auto sine = sineShapeSeries();
    const double frequency = 1000.0;

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("mode " + std::to_string (row.mode) + " amount " + std::to_string (row.amount) + " amplitude "
                      + std::to_string (row.amplitude) + " channel " + std::to_string (row.channel));
        SaturationStage stage (&context);
        stage.setMode (row.mode);
        stage.setCutoff (row.cutoff);
        stage.setAmount (row.amount);

        const auto out = settledSine (row.amplitude, frequency, [&] (double x, int)
        {
            stage.process (x, row.channel);
            return x;
        });

        const auto isSine = row.mode == 1;
        const auto expected = expectedHarmonics (isSine ? sine : cubic, isSine ? sineMakeup : cubicMakeup, row.amount,
                                                 row.amplitude, frequency, isSine && row.channel < 2 ? row.cutoff : 0.0);

        EXPECT_NEAR (db (harmonicAmplitude (out, frequency, 1)), db (std::abs (expected.h1)), 0.001);

        // Harmonics are compared where they stand clear of the single-precision
        // rounding of the shapers (about -130 dBFS); below that only their
        // absence is checked.
        const auto checkHarmonic = [&] (int k, double expectedAmplitude)
        {
            SCOPED_TRACE ("harmonic " + std::to_string (k));
            const auto measured = harmonicAmplitude (out, frequency, k);
            if (expectedAmplitude > 1.0e-6)
                EXPECT_NEAR (db (measured), db (expectedAmplitude), 0.05);
            else
                EXPECT_LT (measured, 1.0e-6);
        };

        checkHarmonic (2, std::abs (expected.h2)); // 0 for the odd cubic shaper
        checkHarmonic (3, std::abs (expected.h3));
    }
}

TEST_F (DriveStageTest, ConstantInputLosesItsDcOnTrackedChannelsOnly)
{
    for (const auto channel : { 0, 1, 2 })
    {
        SCOPED_TRACE (channel);
        SaturationStage stage (&context);
        stage.setMode (1);
        stage.setCutoff (20.0f);
        stage.setAmount (1.0f);

        double x = 0.0;
        for (int n = 0; n < (int) rate; ++n)
        {
            x = 0.3;
            stage.process (x, channel);
        }

        if (channel < 2)
            EXPECT_NEAR (x, 0.0, 1.0e-6);
        else
            EXPECT_NEAR (x, (double) sineMakeup * SaturationStage::rawSineShape (0.3f), 1.0e-6);
    }
}

// The per-sample call, the run of samples and the buffer form give the same result.
TEST_F (DriveStageTest, PerSampleAndBlockFormsAgree)
{
    for (const auto mode : { 0, 1 })
    {
        SaturationStage single (&context), block (&context);
        for (auto* s : { &single, &block })
        {
            s->setMode (mode);
            s->setCutoff (20.0f);
            s->setAmount (0.4f);
        }

        juce::AudioBuffer<double> buffer (3, 1000);
        juce::Random random (7);
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < 1000; ++i)
                buffer.setSample (ch, i, random.nextDouble() * 2.0 - 1.0);

        auto expected = buffer;
        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < 1000; ++i)
                single.process (*expected.getWritePointer (ch, i), ch);

        block.process (buffer);

        for (int ch = 0; ch < 3; ++ch)
            for (int i = 0; i < 1000; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), expected.getSample (ch, i)) << "mode " << mode << " ch " << ch;
    }
}

//==============================================================================
TEST_F (DriveStageTest, PairAndDifferenceStageWithoutDrive)
{
    juce::AudioBuffer<double> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
    {
        buffer.setSample (0, i, std::sin (0.1 * i));
        buffer.setSample (1, i, 0.5 * std::cos (0.07 * i));
    }
    const auto input = buffer;

    // Both amounts 0: only the -0.1 dB trim.
    DrivePair pair (&context);
    pair.setup (spec);
    pair.setAmounts (0.0f, 0.0f);
    auto out = input;
    pair.process (out);
    EXPECT_NEAR (out.getSample (0, 17) / input.getSample (0, 17), 0.98855, 1.0e-5);

    // All four amounts 0: x * gain.
    DriveDifferenceStage difference (&context);
    difference.prepare (spec);
    difference.gain = 0.8f;
    out = input;
    difference.process (out);
    EXPECT_NEAR (out.getSample (1, 40), input.getSample (1, 40) * 0.8, 1.0e-7);

    // No extra drive: both chains are alike and cancel, leaving the dry signal.
    difference.setParameters (0.0f, 0.3f, 0.4f);
    out = input;
    difference.process (out);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (out.getSample (0, i), input.getSample (0, i));

    // 40 units of drive take the output gain to -100 dB, which is silence.
    difference.setParameters (40.0f, 0.3f, 0.4f);
    out = input;
    difference.process (out);
    EXPECT_EQ (out.getMagnitude (0, 256), 0.0);
}

// setAmounts (a, b): a drives the cubic stage, b the sine stage; only the
// sine shaper makes a second harmonic.
TEST_F (DriveStageTest, PairAmountsReachTheirShapers)
{
    for (const auto cubicDriven : { true, false })
    {
        SCOPED_TRACE (cubicDriven ? "cubic stage driven" : "sine stage driven");
        DrivePair pair (&context);
        pair.setup (spec);
        pair.setAmounts (cubicDriven ? 0.5f : 0.0f, cubicDriven ? 0.0f : 0.5f);

        juce::AudioBuffer<double> buffer (2, 480);
        std::vector<double> out;
        for (int b = 0; b < 60; ++b)
        {
            for (int i = 0; i < 480; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.3 * std::sin (twoPi * 1000.0 * (b * 480 + i) / rate));
            pair.process (buffer);
            if (b >= 50)
                out.insert (out.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + 480);
        }

        const auto h2 = harmonicAmplitude (out, 1000.0, 2) / harmonicAmplitude (out, 1000.0, 1);
        if (cubicDriven)
            EXPECT_LT (h2, 1.0e-9);
        else
            EXPECT_GT (h2, 1.0e-3);
    }
}

//==============================================================================
// The processor's drive section as prepared (saturation stage, pair,
// difference stage): its small-signal gain is the product of the stages'
// linear gains (1 - a) + a * makeup * v'(0) * tracker residual.
TEST_F (DriveStageTest, DriveSectionSmallSignalGain)
{
    SaturationStage saturation (&context);
    DrivePair pair (&context);
    DriveDifferenceStage difference (&context);

    prepareDriveSection (saturation, pair, difference, spec);

    const auto cubicSlope = cubicShapeSeries().c[1] * cubicMakeup;
    const auto sineSlope = sineShapeSeries().c[1] * sineMakeup;

    for (const auto frequency : { 100.0, 1000.0, 10000.0 })
    {
        SCOPED_TRACE (frequency);
        const auto cubicStage = [&] (double a) { return Complex ((1.0 - a) + a * cubicSlope); };
        const auto sineStage = [&] (double a, double fc) { return (1.0 - a) + a * sineSlope * trackerResponse (fc, frequency); };

        const auto expected = sineStage (0.025f, 11.0)
                              * cubicStage (0.023f) * sineStage (0.023f, 20.0) * (double) std::pow (10.0f, -0.1f / 20.0f)
                              * (cubicStage (0.02718f) * sineStage (0.02718f, 20.0) - cubicStage (0.023f) * sineStage (0.023f, 20.0) + 1.0)
                              * (double) difference.gain;

        juce::AudioBuffer<double> buffer (2, 480);
        std::vector<double> out;
        const double amplitude = 1.0e-3;
        for (int b = 0; b < 60; ++b)
        {
            for (int i = 0; i < 480; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, amplitude * std::sin (twoPi * frequency * (b * 480 + i) / rate));

            saturation.process (buffer);
            pair.process (buffer);
            difference.process (buffer);

            if (b >= 50)
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 480);
        }

        EXPECT_NEAR (db (harmonicAmplitude (out, frequency, 1) / amplitude), db (std::abs (expected)), 0.001);
    }
}

//==============================================================================
// One cutoff is shared by the stages of one context (one processor or one
// emulation module): prepare reads whatever a stage on that context wrote
// last, so the order of configuration decides each stage's tracker cutoff.
// Stages on another context (another instance, or a module's crossfade copy)
// neither see it nor change it.
TEST_F (DriveStageTest, TrackerCutoffFollowsTheOrderOfConfigurationWithinOneContext)
{
    SaturationStage saturation (&context), moduleStage (&context), lateStage (&context);
    DrivePair pair (&context);
    DriveDifferenceStage difference (&context);

    const auto prepareLikeProcessor = [&]
    {
        saturation.prepare (spec);             // reads whatever the context holds
        pair.setup (spec);                     // sets the pair's 20 Hz on the context
        difference.prepare (spec);             // D takes the context's 20 Hz too
        saturation.setCutoff (11.0f);          // the last write of the prepare
    };

    struct Expect
    {
        const char* what;
        const SaturationStage* stage;
        double cutoff;
    };

    prepareLikeProcessor();
    moduleStage.prepare (spec);

    const Expect afterFirstPrepare[] = {
        { "saturation", &saturation, 11.0 },
        { "pair first", pair.first.get(), 20.0 },
        { "pair second", pair.second.get(), 20.0 },
        { "difference A", difference.stageA.get(), 20.0 },
        { "difference D", difference.stageD.get(), 20.0 },
        { "stage prepared afterwards", &moduleStage, 11.0 },
    };

    for (const auto& e : afterFirstPrepare)
    {
        SCOPED_TRACE (e.what);
        EXPECT_NEAR (measuredTrackerCutoff (*e.stage), e.cutoff, 0.03 * e.cutoff);
    }

    // A stage that writes its context's cutoff changes what later prepares
    // on that context get, but not stages already prepared.
    moduleStage.setCutoff (5.0f);
    lateStage.prepare (spec);
    EXPECT_NEAR (measuredTrackerCutoff (lateStage), 5.0, 0.15);
    EXPECT_NEAR (measuredTrackerCutoff (saturation), 11.0, 0.33);

    // A context nobody wrote gives the initial 3 Hz, whatever the other one
    // holds; writes on it stay there, in either order.
    DspContext otherContext;
    otherContext.setSampleRate (rate);
    SaturationStage fresh (&otherContext), otherWriter (&otherContext);
    fresh.prepare (spec);
    EXPECT_NEAR (measuredTrackerCutoff (fresh), 3.0, 0.1);

    otherWriter.setCutoff (23.7f);
    EXPECT_EQ (otherContext.driveTrackerCutoff.load(), 23.7f);
    EXPECT_EQ (context.driveTrackerCutoff.load(), 5.0f);

    prepareLikeProcessor();
    EXPECT_NEAR (measuredTrackerCutoff (saturation), 11.0, 0.33);
    EXPECT_EQ (context.driveTrackerCutoff.load(), 11.0f);
    EXPECT_EQ (otherContext.driveTrackerCutoff.load(), 23.7f);
    fresh.prepare (spec);
    EXPECT_NEAR (measuredTrackerCutoff (fresh), 23.7, 0.7);
}

// A stage keeps its tracker state across prepares, so re-preparing in the
// middle of a signal makes no step.
TEST_F (DriveStageTest, PrepareKeepsTrackerState)
{
    SaturationStage stage (&context);
    stage.setMode (1);
    stage.setCutoff (20.0f);
    stage.setAmount (1.0f);

    double x = 0.0;
    for (int n = 0; n < (int) rate; ++n)
    {
        x = 0.3;
        stage.process (x, 0);
    }
    stage.prepare (spec);
    x = 0.3;
    stage.process (x, 0);
    EXPECT_NEAR (x, 0.0, 1.0e-6);
}

//==============================================================================
// The block forms of the whole drive section (runs of samples, trackers
// stepped side by side) against each stage's per-sample form, bit for bit.
TEST_F (DriveStageTest, DriveSectionBlocksMatchThePerSampleForm)
{
    struct Section
    {
        explicit Section (DspContext* c, const juce::dsp::ProcessSpec& s)
            : saturation (c), pair (c), difference (c)
        {
            prepareDriveSection (saturation, pair, difference, s);
        }

        SaturationStage saturation;
        DrivePair pair;
        DriveDifferenceStage difference;
    };

    // Blocks of 150 samples end in a piece shorter than the ones before it,
    // so the stages' pieces in one step differ in length.
    auto cases = equivalence::allCases();
    for (const auto signal : { equivalence::Signal::noise, equivalence::Signal::impulse })
        cases.push_back ({ signal, 48000.0, 150 });

    // Louder signals than any mix carries, too, so the shapers' clamping and
    // the wide-range sine are reached.
    for (const auto& path : equivalence::vectorPaths())
    for (const auto amplitude : { 0.7, 40.0 })
    {
        const equivalence::ScopedVectorPath usePath (path);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.describe() + ", amplitude " + std::to_string (amplitude) + ", " + path.describe());
            DspContext sectionContext;
            sectionContext.setSampleRate (c.rate);
            const juce::dsp::ProcessSpec sectionSpec { c.rate, (juce::uint32) c.blockSize, 2 };
            const auto input = equivalence::makeSignal (c.signal, c.rate, 2 * 4096 + 50, amplitude);

            // The three stages' own block forms, and the interleaved section.
            Section block (&sectionContext, sectionSpec);
            const auto actual = equivalence::runInBlocks (input, c.blockSize, [&] (juce::AudioBuffer<double>& b)
            {
                block.saturation.process (b);
                block.pair.process (b);
                block.difference.process (b);
            });

            Section interleaved (&sectionContext, sectionSpec);
            const auto together = equivalence::runInBlocks (input, c.blockSize, [&] (juce::AudioBuffer<double>& b)
            {
                processDriveSection (interleaved.saturation, interleaved.pair, interleaved.difference, b);
            });

            Section single (&sectionContext, sectionSpec);
            const auto trim = (double) std::pow (10.0f, single.pair.gainDb / 20.0f);
            const auto expected = equivalence::runInBlocks (input, c.blockSize, [&] (juce::AudioBuffer<double>& b)
            {
                for (int ch = 0; ch < 2; ++ch)
                {
                    for (int i = 0; i < b.getNumSamples(); ++i)
                    {
                        auto& x = *b.getWritePointer (ch, i);
                        single.saturation.processSample (x, ch);
                        single.pair.second->processSample (x, ch);
                        single.pair.first->processSample (x, ch);
                        x *= trim;
                        single.difference.processSample (x, ch);
                    }
                }
            });

            EXPECT_TRUE (equivalence::compare (expected, actual).identical);
            EXPECT_TRUE (equivalence::compare (expected, together).identical);
        }
    }
}

// Runs of several stages at once give what each stage gives sample by
// sample, whatever mix of shapers, bypassed stages and tracked or untracked
// channels they hold.
TEST_F (DriveStageTest, RunsOfMixedStagesMatchOneAfterTheOther)
{
    struct StageSetting
    {
        int mode;
        float amount;
        int channel;
    };

    const std::vector<std::vector<StageSetting>> groups {
        { { 1, 0.3f, 0 }, { 1, 0.5f, 1 }, { 0, 0.4f, 0 }, { 1, 1.0f, 2 } },
        { { 0, 0.0f, 0 }, { 1, 0.2f, 1 }, { 1, 0.9f, 0 } },
        { { 1, 0.05f, 1 } },
    };

    for (const auto& path : equivalence::vectorPaths())
    for (const auto& group : groups)
    {
        SCOPED_TRACE (path.describe());
        const equivalence::ScopedVectorPath usePath (path);
        const auto count = (int) group.size();
        std::vector<std::unique_ptr<SaturationStage>> together, apart;
        juce::AudioBuffer<double> runs (count, 700);
        juce::Random random (11);

        for (int r = 0; r < count; ++r)
        {
            for (auto* list : { &together, &apart })
            {
                list->push_back (std::make_unique<SaturationStage> (&context));
                list->back()->setMode (group[(size_t) r].mode);
                list->back()->setCutoff (30.0f);
                list->back()->setAmount (group[(size_t) r].amount);
            }

            for (int i = 0; i < 700; ++i)
                runs.setSample (r, i, 3.0 * (2.0 * random.nextDouble() - 1.0));
        }

        auto expected = runs;
        for (int r = 0; r < count; ++r)
            for (int i = 0; i < 700; ++i)
                apart[(size_t) r]->processSample (*expected.getWritePointer (r, i), group[(size_t) r].channel);

        std::vector<SaturationStage*> stages;
        std::vector<int> channels;
        for (int r = 0; r < count; ++r)
        {
            stages.push_back (together[(size_t) r].get());
            channels.push_back (group[(size_t) r].channel);
        }

        SaturationStage::processRuns (stages.data(), runs.getArrayOfWritePointers(), channels.data(), count, 700);
        EXPECT_TRUE (equivalence::compare (expected, runs).identical) << count << " runs";
    }
}

// Tracked sine runs take a combined shaping-and-tracking path: it must give
// what each stage gives sample by sample for every number of runs, for runs
// that end inside a group of eight samples or span several pieces, and when
// an input leaves the fast sine's range (where the library's sine takes
// over).
TEST_F (DriveStageTest, TrackedSineRunsMatchTheSampleBySampleForm)
{
    struct Case
    {
        int runs;
        int length;
        double peak;       // input peak before the stage's amount
        int burstAt;       // sample where a burst of 5 starts, or -1
    };

    const Case cases[] = {
        { 1, 1, 0.8, -1 },   { 2, 9, 0.8, -1 },    { 3, 256, 2.0, -1 },  { 4, 600, 1.2, -1 },
        { 2, 600, 0.5, 300 }, { 4, 517, 0.9, 511 }, { 1, 263, 0.7, 0 },
    };
    const float amounts[] = { 0.9f, 0.35f, 1.0f, 0.05f };
    const int channels[] = { 0, 1, 1, 0 };

    for (const auto& path : equivalence::vectorPaths())
    for (const auto& c : cases)
    {
        SCOPED_TRACE (path.describe() + ", " + std::to_string (c.runs) + " runs of " + std::to_string (c.length));
        const equivalence::ScopedVectorPath usePath (path);
        std::vector<std::unique_ptr<SaturationStage>> together, apart;
        juce::AudioBuffer<double> runs (c.runs, c.length);
        juce::Random random (23);

        for (int r = 0; r < c.runs; ++r)
        {
            for (auto* list : { &together, &apart })
            {
                list->push_back (std::make_unique<SaturationStage> (&context));
                list->back()->setMode (1);
                list->back()->setCutoff (15.0f);
                list->back()->setAmount (amounts[r]);
            }

            for (int i = 0; i < c.length; ++i)
            {
                const auto burst = c.burstAt >= 0 && i >= c.burstAt && i < c.burstAt + 4;
                runs.setSample (r, i, burst ? (r % 2 == 0 ? 5.0 : -5.0) : c.peak * (2.0 * random.nextDouble() - 1.0));
            }
        }

        auto expected = runs;
        for (int r = 0; r < c.runs; ++r)
            for (int i = 0; i < c.length; ++i)
                apart[(size_t) r]->processSample (*expected.getWritePointer (r, i), channels[r]);

        std::vector<SaturationStage*> stages;
        for (auto& stage : together)
            stages.push_back (stage.get());

        SaturationStage::processRuns (stages.data(), runs.getArrayOfWritePointers(), channels, c.runs, c.length);
        EXPECT_TRUE (equivalence::compare (expected, runs).identical);

        for (int r = 0; r < c.runs; ++r)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (together[(size_t) r]->dcTrackers[(size_t) ch].state, apart[(size_t) r]->dcTrackers[(size_t) ch].state);
    }
}
