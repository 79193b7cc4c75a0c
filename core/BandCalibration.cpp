/*
 * Turns one equaliser band's frequency, gain, multiplier and shape values into state-variable
 * filter settings. computeEqBand maps the values to steps, derives the frequency F, gain G, factor
 * M and effective gain E = M * G, sets the low or high band's mode, and then either flattens the
 * band when E is zero or looks up calibration rows that match F, M and E exactly. Shelves take
 * cutoff, Q and drift from their rows, while bells take drift and Q mostly from the boost or cut
 * step tables, indexed by gain and multiplier step. The high shelf also takes a dry gain from
 * highShelfGainRows.
 */
#include "core/BandCalibration.h"

#include "core/ChoiceTables.h"

#include <cstdlib>

namespace eqcal
{
namespace
{
// Rows of the high-shelf dry-gain table for one gain and factor, over the
// high band's frequencies in order.
constexpr float hf[] = { 2500.0f, 5000.0f, 7000.0f, 10000.0f, 12500.0f, 15000.0f, 20000.0f };

// Expands to seven rows for one gain G and factor P, one per high-band frequency in hf order, with
// dry gains d0 to d6 and a last field of 0.
#define Q718_SHELF_GAIN_ROWS(G, P, d0, d1, d2, d3, d4, d5, d6) \
    ShelfGainRow { G, hf[0], P, d0, 0 }, ShelfGainRow { G, hf[1], P, d1, 0 }, ShelfGainRow { G, hf[2], P, d2, 0 }, \
    ShelfGainRow { G, hf[3], P, d3, 0 }, ShelfGainRow { G, hf[4], P, d4, 0 }, ShelfGainRow { G, hf[5], P, d5, 0 }, \
    ShelfGainRow { G, hf[6], P, d6, 0 }

// Gives the same dry gain d at all seven frequencies.
#define Q718_SHELF_GAIN_FLAT(G, P, d) Q718_SHELF_GAIN_ROWS (G, P, d, d, d, d, d, d, d)
} // namespace

// Holds 7 rows for +12 dB, 4 for +9 dB and 15 flat or per-frequency groups of 7, so 7 + 4 + 105 =
// 116. The +9 dB rows stop at 10 kHz, so a +9 dB high shelf at 12.5, 15 or 20 kHz matches no row
// and keeps a 0 dB dry gain.
const std::array<ShelfGainRow, 116> highShelfGainRows { {
    Q718_SHELF_GAIN_ROWS (12.0f, 100.0f, -5.65f, -4.76f, -1.99f, -0.64f, -0.36f, -0.34f, -0.2f),
    ShelfGainRow { 9.0f, hf[0], 100.0f, -2.49f, 0 }, ShelfGainRow { 9.0f, hf[1], 100.0f, -2.69f, 0 },
    ShelfGainRow { 9.0f, hf[2], 100.0f, -1.53f, 0 }, ShelfGainRow { 9.0f, hf[3], 100.0f, -0.5f, 0 },
    Q718_SHELF_GAIN_FLAT (-12.0f, 100.0f, -0.37f),
    Q718_SHELF_GAIN_FLAT (-12.0f, 50.0f, -1.0f),
    Q718_SHELF_GAIN_FLAT (-12.0f, 25.0f, -1.0f),
    Q718_SHELF_GAIN_FLAT (-9.0f, 100.0f, -0.37f),
    Q718_SHELF_GAIN_FLAT (-9.0f, 50.0f, -0.6f),
    Q718_SHELF_GAIN_FLAT (-9.0f, 25.0f, -0.6f),
    Q718_SHELF_GAIN_FLAT (-6.0f, 100.0f, -0.37f),
    Q718_SHELF_GAIN_ROWS (-6.0f, 50.0f, -0.42f, -0.42f, -0.42f, -0.41f, -0.4f, -0.4f, -0.4f),
    Q718_SHELF_GAIN_FLAT (-6.0f, 25.0f, -0.46f),
    Q718_SHELF_GAIN_FLAT (-4.0f, 100.0f, -0.37f),
    Q718_SHELF_GAIN_FLAT (-4.0f, 50.0f, -0.37f),
    Q718_SHELF_GAIN_FLAT (-4.0f, 25.0f, -0.37f),
    Q718_SHELF_GAIN_FLAT (-2.0f, 100.0f, -0.37f),
    Q718_SHELF_GAIN_FLAT (-2.0f, 50.0f, -0.37f),
    Q718_SHELF_GAIN_FLAT (-2.0f, 25.0f, -0.37f),
} };

#undef Q718_SHELF_GAIN_FLAT
#undef Q718_SHELF_GAIN_ROWS

// Each array has 15 entries, one per gainStepIndex. These are used only when E is positive.
const GainStepTable boostSteps {
    { 0.03f, 0.1f, 0.85f, 1.8f, 1.82f, 0.35f, 0.6f, 0.85f, 1.05f, 1.08f, 0.1f, 0.35f, 0.75f, 2.0f, 2.4f },
    { 0.091f, 0.142f, 0.193f, 0.278f, 0.41f, 0.146f, 0.276f, 0.417f, 0.67f, 1.06f, 0.276f, 0.6f, 1.021f, 1.758f, 2.895f },
    { 0.176f, 0.2495f, 0.2875f, 0.3445f, 0.4f, 0.2319f, 0.375f, 0.4335f, 0.55f, 0.7006f, 0.3444f, 0.528f, 0.71f, 0.9237f, 1.24f },
};

// These are picked when E is negative. A zero E returns before any table is read.
const GainStepTable cutSteps {
    { 0.05f, 0.07f, 0.09f, 1.0f, 1.54f, 0.44f, 0.6f, 0.85f, 1.05f, 0.9f, 0.02f, 0.05f, 0.12f, 0.19f, 0.9f },
    { -0.1275f, -0.2539f, -0.3659f, -0.5512f, -0.765f, -0.289f, -0.551f, -0.796f, -1.114f, -1.482f, -0.598f, -1.083f, -1.471f, -1.899f, -2.219f },
    { 0.3365f, 0.2982f, 0.3196f, 0.337f, 0.3125f, 0.2423f, 0.33f, 0.3655f, 0.3605f, 0.3663f, 0.3365f, 0.3525f, 0.354f, 0.3574f, 0.3173f },
};

// Index = (|gain step| - 1) + 5 * multiplier step. For example, a gain step of -3 with multiplier
// step 2 gives 2 + 10 = 12. The clamp keeps out-of-range steps inside the 15-entry tables: a gain
// step of 6 with multiplier step 2 would give 15 and becomes 14.
int gainStepIndex (int gainStep, int multiplierStep) noexcept
{
    const auto index = (std::abs (gainStep) - 1) + 5 * multiplierStep;
    return juce::jlimit (0, 14, index);
}
} // namespace eqcal

namespace
{
using namespace eqcal;

// Compares floats exactly. E is computed in computeEqBand as M * G, so a row with gainDb equal to
// G gives the same product here bit for bit.
bool matches (const ShelfRow& row, float F, float M, float E) noexcept
{
    return row.frequency == F && row.multiplierPercent / 100.0f == M && M * row.gainDb == E;
}

bool matches (const ShelfGainRow& row, float F, float M, float E) noexcept
{
    return row.frequency == F && row.multiplierPercent / 100.0f == M && M * row.gainDb == E;
}

// Bell rows store the multiplier and the effective gain directly instead of a percentage and a raw
// gain.
template <typename Row>
bool matchesBell (const Row& row, float F, float M, float E) noexcept
{
    return row.frequency == F && row.multiplier == M && row.effectiveGainDb == E;
}

// Every drift amount change in this file passes through here, so redrawDrift always follows the
// new amount.
void setDriftAmount (StateVariableFilter<double>& band, double amount)
{
    band.driftAmount = amount;
    band.redrawDrift();
}

// Writes the atomic mode only when it differs, so an unchanged mode is not stored again.
void setMode (StateVariableFilter<double>& band, int mode)
{
    if (band.mode.load() != mode)
        band.mode = mode;
}

// Applies every matching row in table order, so the last match wins. With no match, the band keeps
// its previous cutoff, Q and drift.
void applyShelf (StateVariableFilter<double>& band, const std::array<ShelfRow, rowsPerTable>& rows, float F, float M, float E)
{
    for (const auto& row : rows)
    {
        if (! matches (row, F, M, E))
            continue;

        band.setCutoffFrequency ((double) row.cutoff);
        band.setResonance ((double) row.q);
        band.setDriftScale ((double) row.driftScale);
        setDriftAmount (band, (double) row.driftAmount);
    }
}

// Only the cutoff depends on a matching row. The drift amount, drift scale and Q always come from
// the step tables, even when no row matches.
void applyBell (StateVariableFilter<double>& band, const std::array<BellRow, rowsPerTable>& rows,
                float F, float M, float E, int gainStep, int multiplierStep)
{
    for (const auto& row : rows)
        if (matchesBell (row, F, M, E))
            band.setCutoffFrequency ((double) row.cutoff);

    const auto& steps = E > 0.0f ? boostSteps : cutSteps;
    const auto i = (size_t) gainStepIndex (gainStep, multiplierStep);
    setDriftAmount (band, (double) steps.driftAmount[i]);
    band.setDriftScale ((double) steps.scale[i]);
    band.setResonance ((double) steps.q[i]);
}

// EqBand::high, and any value outside the four cases, falls through to the high-band frequencies.
const juce::Array<float>& frequencyTable (EqBand which)
{
    switch (which)
    {
        case EqBand::low: return eqLowFrequencies;
        case EqBand::lowMid: return eqLowMidFrequencies;
        case EqBand::midHigh: return eqMidHighFrequencies;
        case EqBand::high: break;
    }

    return eqHighFrequencies;
}
} // namespace

// Leaves cutoff, Q and mode as they were; only the drift scale and the gain are zeroed.
void setEqBandFlat (StateVariableFilter<double>& band)
{
    band.setDriftScale (0.0);
    band.setGainDecibels (0.0);
}

float computeEqBand (StateVariableFilter<double>& band, EqBand which, float frequencyValue, float gainValue,
                     float multiplierValue, float shapeValue)
{
    const auto& frequencies = frequencyTable (which);
    const auto F = frequencies[stepIndex (frequencyValue, frequencies.size())];
    const auto gs = truncatedStep (gainValue, -5, 5);
    const auto ms = truncatedStep (multiplierValue, 0, 2);
    const auto shelf = truncatedStep (shapeValue, -1000, 1000) == 0;
    const auto G = (float) eqGainStepToDb (gs);
    const auto M = eqMultiplierStepToFactor (ms);
    const auto E = M * G;

    // Only the low and high bands switch between shelf (2 or 3) and bell (5). The mode is set
    // before the E == 0 return, so a flat band still takes the chosen shape.
    if (which == EqBand::low)
        setMode (band, shelf ? 2 : 5);
    else if (which == EqBand::high)
        setMode (band, shelf ? 3 : 5);

    // E is zero when either the gain or the factor is zero. The band is then flattened and no
    // table is read.
    if (E == 0.0f)
    {
        setEqBandFlat (band);
        return M;
    }

    switch (which)
    {
        case EqBand::low:
            if (shelf)
                applyShelf (band, lowShelfRows, F, M, E);
            else
                applyBell (band, lowBellRows, F, M, E, gs, ms);
            break;

        case EqBand::lowMid:
            applyBell (band, lowMidRows, F, M, E, gs, ms);
            break;

        case EqBand::midHigh:
            applyBell (band, midHighRows, F, M, E, gs, ms);
            break;

        case EqBand::high:
            if (shelf)
            {
                applyShelf (band, highShelfRows, F, M, E);
                // Stays 0 dB when no dry-gain row matches F, M and E.
                double dryGain = 0.0;

                for (const auto& row : highShelfGainRows)
                    if (matches (row, F, M, E))
                        dryGain = (double) row.dryGainDb;

                band.setGainDecibels (dryGain);
            }
            else
            {
                // Unlike the other bells, the high bell takes its drift scale, Q and cutoff from
                // the matching row, and only the drift amount from the step table.
                for (const auto& row : highBellRows)
                {
                    if (! matchesBell (row, F, M, E))
                        continue;

                    band.setDriftScale ((double) row.driftScale);
                    band.setResonance ((double) row.q);
                    band.setCutoffFrequency ((double) row.cutoff);
                }

                const auto& steps = E > 0.0f ? boostSteps : cutSteps;
                setDriftAmount (band, (double) steps.driftAmount[(size_t) gainStepIndex (gs, ms)]);
            }
            break;
    }

    // Returns the multiplier factor on every path, including the flat one.
    return M;
}
