#include <gtest/gtest.h>

#include "core/BandCalibration.h"
#include "core/ChoiceTables.h"
#include "support/ResponseMeasurement.h"

#include <memory>

namespace
{
constexpr double bandRate = 96000.0; // the bands' rate behind the 2x oversampler at 48 kHz

struct Combination
{
    EqBand band;
    bool shelf;
    int freqStep, gainStep, multStep;
};

const char* bandName (EqBand b)
{
    switch (b)
    {
        case EqBand::low: return "low";
        case EqBand::lowMid: return "low-mid";
        case EqBand::midHigh: return "mid-high";
        case EqBand::high: return "high";
    }

    return "?";
}

const juce::Array<float>& frequencies (EqBand b)
{
    switch (b)
    {
        case EqBand::low: return eqLowFrequencies;
        case EqBand::lowMid: return eqLowMidFrequencies;
        case EqBand::midHigh: return eqMidHighFrequencies;
        case EqBand::high: break;
    }

    return eqHighFrequencies;
}

juce::String describe (const Combination& c)
{
    return juce::String (bandName (c.band)) + (c.shelf ? " shelf" : " bell") + ", " + juce::String (frequencies (c.band)[c.freqStep])
           + " Hz, gain step " + juce::String (c.gainStep) + ", mult step " + juce::String (c.multStep);
}

// Every table row: each band and shape, every frequency, "EQ Mult." and
// non-zero gain step.
std::vector<Combination> everyRow()
{
    std::vector<Combination> rows;
    const std::pair<EqBand, bool> shapes[] = { { EqBand::low, true }, { EqBand::low, false }, { EqBand::lowMid, false },
                                               { EqBand::midHigh, false }, { EqBand::high, true }, { EqBand::high, false } };

    for (auto [band, shelf] : shapes)
        for (int f = 0; f < 7; ++f)
            for (int m = 0; m < 3; ++m)
                for (int g = -5; g <= 5; ++g)
                    if (g != 0)
                        rows.push_back ({ band, shelf, f, g, m });

    return rows;
}

// A band as the processor holds it: prepared, drift fixed (no random part).
class Band
{
public:
    explicit Band (double sampleRate = bandRate) : rate (sampleRate)
    {
        band.prepare ({ rate, 512, 1 });
    }

    float set (const Combination& c)
    {
        const auto m = computeEqBand (band, c.band, (float) c.freqStep, (float) c.gainStep, (float) c.multStep, c.shelf ? 0.0f : 1.0f);
        band.driftAmount = 0.0;
        band.drawClockDrift();
        return m;
    }

    std::vector<double> impulse (int length)
    {
        band.prepare ({ rate, 512, 1 });
        return response::impulseResponses (1, length, 512, [&] (auto& b) { band.process (b); })[0];
    }

    double gainDbAt (double f, int length = 1 << 17)
    {
        return response::toDb (std::abs (response::dft (impulse (length), f, rate)));
    }

    StateVariableFilter<double> band { "band" };
    double rate;
};

struct QuotedRow
{
    Combination c;
    std::vector<float> values; // the row as measured, in column order
};

// The measured rows, which the tables keep exactly.
const QuotedRow quotedRows[] = {
    { { EqBand::low, true, 0, 1, 2 }, { 2, 30, 100, 1115.05f, 0.159f, 0.042f, 0.02f } },
    { { EqBand::low, true, 0, -1, 2 }, { -2, 30, 100, 2355.302f, 0.0652f, -0.0142f, 0.003f } },
    { { EqBand::low, true, 6, -5, 0 }, { -12, 400, 25, 34044.047f, 0.0667f, -0.0246f, 0.002f } },
    { { EqBand::low, false, 0, 1, 2 }, { 30, 1, 2, 29 } },
    { { EqBand::low, false, 6, -5, 0 }, { 400, 0.25f, -3, 385 } },
    { { EqBand::lowMid, false, 0, 1, 2 }, { 75, 1, 2, 75 } },
    { { EqBand::lowMid, false, 6, -5, 0 }, { 1000, 0.25f, -3, 999.56f } },
    { { EqBand::midHigh, false, 0, 1, 2 }, { 800, 1, 2, 783.2f } },
    { { EqBand::midHigh, false, 6, -5, 0 }, { 12500, 0.25f, -3, 13061.95f } },
    { { EqBand::high, true, 0, 1, 2 }, { 2, 2500, 100, 115.02f, 0.21f, 0.057f, 0.001f } },
    { { EqBand::high, true, 6, -5, 0 }, { -12, 20000, 25, 898.41f, 0.1898f, -0.06f, 0.004f } },
    { { EqBand::high, false, 0, 1, 2 }, { 2500, 1, 2, 0.2578f, 0.36f, 2380 } },
    { { EqBand::high, false, 3, -1, 2 }, { 10000, 1, -2, -0.653f, 0.2413f, 12704.97f } },
};

bool isQuoted (const Combination& c)
{
    for (const auto& q : quotedRows)
        if (q.c.band == c.band && q.c.shelf == c.shelf && q.c.freqStep == c.freqStep && q.c.gainStep == c.gainStep
            && q.c.multStep == c.multStep)
            return true;

    return false;
}

float effectiveGain (const Combination& c)
{
    return eqMultiplierStepToFactor (c.multStep) * (float) eqGainStepToDb (c.gainStep);
}

template <typename Row>
std::vector<float> asVector (const Row& row)
{
    const auto* p = reinterpret_cast<const float*> (&row);
    return { p, p + sizeof (Row) / sizeof (float) };
}

// The row values the band computation would use for a combination, and how
// many rows match it.
std::pair<std::vector<float>, int> lookUp (const Combination& c)
{
    const auto F = frequencies (c.band)[c.freqStep];
    const auto M = eqMultiplierStepToFactor (c.multStep);
    const auto E = effectiveGain (c);
    std::vector<float> found;
    int count = 0;

    auto scanShelf = [&] (const auto& rows)
    {
        for (const auto& r : rows)
            if (r.frequency == F && r.multiplierPercent / 100.0f == M && M * r.gainDb == E)
                found = asVector (r), ++count;
    };
    auto scanBell = [&] (const auto& rows)
    {
        for (const auto& r : rows)
            if (r.frequency == F && r.multiplier == M && r.effectiveGainDb == E)
                found = asVector (r), ++count;
    };

    switch (c.band)
    {
        case EqBand::low: if (c.shelf) scanShelf (eqcal::lowShelfRows); else scanBell (eqcal::lowBellRows); break;
        case EqBand::lowMid: scanBell (eqcal::lowMidRows); break;
        case EqBand::midHigh: scanBell (eqcal::midHighRows); break;
        case EqBand::high: if (c.shelf) scanShelf (eqcal::highShelfRows); else scanBell (eqcal::highBellRows); break;
    }

    return { found, count };
}
} // namespace

TEST (BandCalibration, EveryCombinationHasExactlyOneRowAndMeasuredRowsAreKept)
{
    for (const auto& c : everyRow())
    {
        SCOPED_TRACE (describe (c));
        EXPECT_EQ (lookUp (c).second, 1);
    }

    for (const auto& q : quotedRows)
    {
        SCOPED_TRACE (describe (q.c));
        EXPECT_EQ (lookUp (q.c).first, q.values);
    }
}

TEST (BandCalibration, ShelvesAndHighBellReachTheEffectiveGainAtTheirFrequency)
{
    // The fitted rows give E = M * G dB at F at the bands' usual rate, and stay
    // close at the other rates the bands run at.
    struct RateTolerance { double rate, tolerance; };
    const RateTolerance rates[] = { { bandRate, 0.01 }, { 88200.0, 0.25 }, { 192000.0, 1.0 } };

    for (const auto& c : everyRow())
    {
        if (isQuoted (c) || ! (c.shelf || c.band == EqBand::high))
            continue;

        for (const auto& r : rates)
        {
            SCOPED_TRACE (describe (c) + " at " + juce::String (r.rate));
            Band band (r.rate);
            band.set (c);
            const auto f = frequencies (c.band)[c.freqStep];
            EXPECT_NEAR (band.gainDbAt (f), effectiveGain (c), r.tolerance);
        }
    }
}

TEST (BandCalibration, BellsPeakAtTheirFrequencyWithTheGainStepAmount)
{
    // Low, low-mid and mid-high bells take their amount and Q from the gain-step
    // tables: a boost of G + D and a cut of G + D / 3 at the centre, which the
    // rows place at F.
    for (const auto& c : everyRow())
    {
        if (c.shelf || c.band == EqBand::high || isQuoted (c))
            continue;

        SCOPED_TRACE (describe (c));
        Band band;
        band.set (c);
        const auto f = (double) frequencies (c.band)[c.freqStep];
        const auto h = band.impulse (f < 100.0 ? 1 << 18 : 1 << 16);
        auto at = [&] (double freq) { return response::toDb (std::abs (response::dft (h, freq, bandRate))); };
        const auto i = (size_t) eqcal::gainStepIndex (c.gainStep, c.multStep);
        const auto expected = c.gainStep > 0 ? 1.0 + (double) eqcal::boostSteps.scale[i]
                                             : 1.0 + (double) eqcal::cutSteps.scale[i] / 3.0;

        EXPECT_NEAR (at (f), response::toDb (expected), 0.01);
        EXPECT_NEAR (at (f), effectiveGain (c), 0.8); // the gain-step amounts approximate E

        if (c.gainStep > 0)
            EXPECT_GT (at (f), std::max (at (f * 1.02), at (f / 1.02)));
        else
            EXPECT_LT (at (f), std::min (at (f * 1.02), at (f / 1.02)));
    }
}

TEST (BandCalibration, KnownSettings)
{
    // Low-mid 75 Hz, gain step +1 at "EQ Mult." step 2: the bell's +2.12 dB at 75 Hz.
    {
        Band band;
        EXPECT_EQ (band.set ({ EqBand::lowMid, false, 0, 1, 2 }), 1.0f);
        EXPECT_NEAR (band.gainDbAt (75.0), 20.0 * std::log10 (1.276), 0.01);
    }

    // High shelf +12 dB at 2500 Hz, factor 1: dry gain -5.65 dB below the shelf,
    // +12 dB at 2500 Hz.
    {
        Band band;
        band.set ({ EqBand::high, true, 0, 5, 2 });
        EXPECT_NEAR (band.gainDbAt (1.0), -5.65, 0.01);
        EXPECT_NEAR (band.gainDbAt (2500.0), 12.0, 0.01);

        // Switching to a bell keeps that dry gain until the band goes flat.
        band.set ({ EqBand::high, false, 0, 5, 2 });
        EXPECT_NEAR (band.gainDbAt (1.0), -5.65, 0.01);
        band.set ({ EqBand::high, false, 0, 0, 2 });
        EXPECT_NEAR (band.gainDbAt (1.0), 0.0, 1.0e-6);
    }

    // +6 dB, and +12 dB at factor 0.5, have no dry-gain row: 0 dB.
    for (auto c : { Combination { EqBand::high, true, 0, 3, 2 }, Combination { EqBand::high, true, 0, 5, 1 } })
    {
        SCOPED_TRACE (describe (c));
        Band band;
        band.set ({ EqBand::high, true, 0, 5, 2 });
        band.set (c);
        EXPECT_NEAR (band.gainDbAt (1.0), 0.0, 0.01);
    }

    // Gain step 5 gives 12, 6 and 3 dB at "EQ Mult." steps 2, 1 and 0.
    for (int m = 0; m < 3; ++m)
    {
        Band band;
        EXPECT_EQ (band.set ({ EqBand::low, true, 3, 5, m }), eqMultiplierStepToFactor (m));
        EXPECT_NEAR (band.gainDbAt (100.0), 3.0 * std::pow (2.0, m), 0.01);
    }
}

TEST (BandCalibration, ZeroEffectiveGainIsFlat)
{
    juce::Random random (11);
    juce::AudioBuffer<double> noise (1, 1024);

    for (int i = 0; i < 1024; ++i)
        noise.setSample (0, i, random.nextDouble() - 0.5);

    for (auto [band, shelf] : { std::pair { EqBand::low, true }, { EqBand::low, false }, { EqBand::lowMid, false },
                                { EqBand::midHigh, false }, { EqBand::high, true }, { EqBand::high, false } })
    {
        for (int f = 0; f < 7; f += 3)
        {
            const Combination c { band, shelf, f, 0, 2 };
            SCOPED_TRACE (describe (c));
            Band b;
            b.set ({ band, shelf, f, 5, 2 }); // something audible first
            b.set (c);
            b.band.prepare ({ bandRate, 1024, 1 });
            juce::AudioBuffer<double> buffer;
            buffer.makeCopyOf (noise);
            b.band.process (buffer);

            for (int i = 0; i < 1024; ++i)
                ASSERT_EQ (buffer.getSample (0, i), noise.getSample (0, i));
        }
    }
}

TEST (BandCalibration, EveryRowIsStableAtEveryRate)
{
    // Each rate as the bands meet it: at the rate itself (no oversampling) and
    // at twice the rate (behind the oversampler).
    const double rates[] = { 8000.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 50000.0, 64000.0, 88200.0, 96000.0, 192000.0, 384000.0 };
    const auto rows = everyRow();

    for (double base : rates)
    {
        for (double rate : { base, 2.0 * base })
        {
            Band band (rate);

            for (const auto& c : rows)
            {
                band.set (c);
                const auto h = band.impulse (2048);
                const auto peak = response::peakMagnitude (h);

                if (! (peak < 20.0))
                {
                    ADD_FAILURE() << describe (c) << " at " << rate << " Hz: peak " << peak;
                    continue;
                }

                const auto tail = response::peakMagnitude ({ h.end() - 256, h.end() });
                EXPECT_LE (tail, peak) << describe (c) << " at " << rate << " Hz";
                EXPECT_LT (band.band.getEffectiveCutoff(), 0.5 * rate);
            }
        }
    }
}
