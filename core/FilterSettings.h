#pragma once

#include "dsp/StateVariableFilter.h"

#include <array>

// Settings of the processor's output filters and the two Analog-stage filters,
// as the parameter dispatch and the equaliser's preparation give them.

// "HPF" and "LPF": the step (value truncated, clamped to the table) selects
// the frequency and Q tables' entries.
void applyHighPassStep (StateVariableFilter<double>& hpFilter, float hpfValue);
void applyLowPassStep (StateVariableFilter<double>& lpFilter, float lpfValue);

// The Analog-stage lookup: every row of the Analog-stage filter table whose
// type equals `typeValue` and whose step factor equals the "EQ Mult." factor
// of the truncated `stepValue` configures the two filters. Returns the number
// of rows applied; with none, both filters keep their settings. The new drift
// intervals are stored and a draw is made; restarting the drift clocks with
// them is left to the caller.
int applyAnalogStageSettings (StateVariableFilter<double>& txHpFilter, StateVariableFilter<double>& txTrFilter,
                              float typeValue, float stepValue) noexcept;

// The output filters at the base rate: high-pass, low-pass, and the
// ultrasonic low-pass at 40 kHz, Q 0.707 (held below half the rate like every
// cutoff of these filters).
void prepareOutputFilters (StateVariableFilter<double>& lpFilter, StateVariableFilter<double>& hpFilter,
                           StateVariableFilter<double>& ultrasonicLpfFilter, const juce::dsp::ProcessSpec& baseSpec);
