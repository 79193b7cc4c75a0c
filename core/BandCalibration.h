#pragma once

#include "dsp/StateVariableFilter.h"

#include <array>

// Calibration tables of the four equaliser bands and the band computation
// that applies them. Every combination of a band's frequency step, gain step
// and "EQ Mult." step has one measured row; rows are found by exact float
// comparison of their keys.
namespace eqcal
{
// Shelf rows: keyed by gain G (dB), frequency F and 100 * M.
struct ShelfRow
{
    float gainDb, frequency, multiplierPercent, cutoff, q, driftScale, driftAmount;
};

// Bell rows of the low, low-mid and mid-high bands: keyed by F, M and E = M * G.
struct BellRow
{
    float frequency, multiplier, effectiveGainDb, cutoff;
};

// Dry gain of the high shelf, keyed like the shelf rows.
struct ShelfGainRow
{
    float gainDb, frequency, multiplierPercent, dryGainDb, unused;
};

// High bell rows: keyed by F, M and E.
struct HighBellRow
{
    float frequency, multiplier, effectiveGainDb, driftScale, q, cutoff;
};

constexpr size_t rowsPerTable = 210;

extern const std::array<ShelfRow, rowsPerTable> lowShelfRows;
extern const std::array<BellRow, rowsPerTable> lowBellRows;
extern const std::array<BellRow, rowsPerTable> lowMidRows;
extern const std::array<BellRow, rowsPerTable> midHighRows;
extern const std::array<ShelfRow, rowsPerTable> highShelfRows;
extern const std::array<HighBellRow, rowsPerTable> highBellRows;
extern const std::array<ShelfGainRow, 116> highShelfGainRows;

// Bell settings by gain step, indexed by (|gain step| - 1) + 5 * "EQ Mult." step.
struct GainStepTable
{
    std::array<float, 15> driftAmount, scale, q;
};

extern const GainStepTable boostSteps;
extern const GainStepTable cutSteps;

int gainStepIndex (int gainStep, int multiplierStep) noexcept;
} // namespace eqcal

enum class EqBand { low, lowMid, midHigh, high };

// Recomputes one band from its parameter values (as stored in the parameter
// mirror: frequency step, gain step, "EQ Mult." step, and for the low and
// high bands the shape switch, 0 = shelf, anything else = bell). Steps are
// truncated and held inside their tables. Returns the "EQ Mult." factor,
// which the processor keeps as `eqMultiplierFactor`.
//
// Runs on the thread that delivers the parameter change; it allocates
// nothing, and the band's drift draws reach the audio thread through atomics.
float computeEqBand (StateVariableFilter<double>& band, EqBand which, float frequencyValue, float gainValue,
                     float multiplierValue, float shapeValue = 1.0f);

// A band that passes the signal unchanged: no filtered part, dry gain 0 dB.
void setEqBandFlat (StateVariableFilter<double>& band);
