/*
 * Defines the constant step tables and the conversions that turn a stepped parameter value into a
 * table index, a band gain in dB or an "EQ Mult." factor. truncatedStep does the truncating and
 * clamping, and stepIndex is a thin wrapper over it.
 */
#include "core/ChoiceTables.h"

#include <cmath>

const juce::Array<float> compRatioValues { 1.2f, 1.8f };
const juce::Array<float> hpfFrequencies { 20.0f, 20.005f, 41.0f, 70.0f, 90.0f };
const juce::Array<float> hpfQValues { 0.707f, 0.707f, 0.71f, 0.82f, 0.6f };
const juce::StringArray hpfTexts { "OFF", "20.0", "40.0", "70", "90" };
const juce::Array<float> lpfFrequencies { 5040.357f, 9849.112f, 15100.415f, 19850.21f, 20000.0f };
const juce::Array<float> lpfQValues { 0.71f, 0.7613f, 0.51f, 0.6955f, 0.51f };
const juce::StringArray lpfTexts { "5K", "10K", "15K", "20K", "OFF" };
const juce::Array<float> eqGainSteps { -5.0f, -4.0f, -3.0f, -2.0f, -1.0f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f };
const juce::Array<float> eqLowFrequencies { 30.0f, 40.0f, 50.0f, 100.0f, 200.0f, 300.0f, 400.0f };
const juce::Array<float> eqLowMidFrequencies { 75.0f, 150.0f, 180.0f, 240.0f, 500.0f, 700.0f, 1000.0f };
const juce::Array<float> eqMidHighFrequencies { 800.0f, 1500.0f, 3000.0f, 5000.0f, 8000.0f, 10000.0f, 12500.0f };
const juce::Array<float> eqHighFrequencies { 2500.0f, 5000.0f, 7000.0f, 10000.0f, 12500.0f, 15000.0f, 20000.0f };

// Worked values: step 3 gives 3^1.25272 ≈ 3.96, times 1.56076 plus 0.159 ≈ 6.34, rounded to 6;
// step 5 gives ≈ 11.88, rounded to 12; step 0 gives 0.159, rounded to 0.
int eqGainStepToDb (int step)
{
    // std::round rounds halves away from zero.
    const auto magnitude = std::round (std::pow ((double) std::abs (step), 1.25272) * 1.56076 + 0.159416);
    return step > 0 ? (int) magnitude : -(int) magnitude;
}

float eqMultiplierStepToFactor (int step)
{
    // Step 0 gives 25 / 100 = 0.25; step 1 gives 50 / 100 = 0.5; step 2 gives 2^1.58496 ≈ 3, so 75
    // + 25 = 100 and a factor of 1.0.
    return (float) (std::round (std::pow ((double) step, 1.58496) * 25.0 + 25.0) / 100.0);
}

int truncatedStep (float value, int lowest, int highest) noexcept
{
    // NaN and infinities become 0 before anything else, so the truncation, the clamp and the int
    // conversion only ever see finite numbers.
    if (! std::isfinite (value))
        value = 0.0f;

    const auto truncated = std::trunc (value);
    // The clamp is done in float before the cast, so a huge value such as 1e20 becomes `highest`
    // rather than overflowing the conversion; 2.9 truncates to 2 and -0.7 to 0.
    return (int) juce::jlimit ((float) lowest, (float) highest, truncated);
}

int stepIndex (float value, int tableSize) noexcept
{
    // For an empty table the upper bound stays 0, so the index is 0 rather than -1.
    return truncatedStep (value, 0, juce::jmax (0, tableSize - 1));
}
