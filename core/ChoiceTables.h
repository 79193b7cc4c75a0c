#pragma once

#include <juce_core/juce_core.h>

// Constant step tables of the stepped parameters, indexed by the integer part
// (truncation toward zero) of the parameter's value.
extern const juce::Array<float> compRatioValues;
extern const juce::Array<float> hpfFrequencies;
extern const juce::Array<float> hpfQValues;
extern const juce::StringArray hpfTexts;
extern const juce::Array<float> lpfFrequencies;
extern const juce::Array<float> lpfQValues;
extern const juce::StringArray lpfTexts;
extern const juce::Array<float> eqGainSteps;
extern const juce::Array<float> eqLowFrequencies;
extern const juce::Array<float> eqLowMidFrequencies;
extern const juce::Array<float> eqMidHighFrequencies;
extern const juce::Array<float> eqHighFrequencies;

// Band gain in dB for a gain step -5..5: 0, 2, 4, 6, 9, 12 for steps 0..5,
// mirrored for negative steps.
int eqGainStepToDb (int step);

// "EQ Mult." factor for a step 0..2: 0.25, 0.5, 1.0.
float eqMultiplierStepToFactor (int step);

// Index into a table of size n from a stepped value: truncated toward zero,
// non-finite values give 0, and the result is clamped to the table.
int stepIndex (float value, int tableSize) noexcept;

// The step of a stepped value: truncated toward zero and clamped to
// [lowest, highest]; non-finite values give the step nearest 0.
int truncatedStep (float value, int lowest, int highest) noexcept;
