/*
 * Applies the stepped filter parameters to the state-variable filters. The HPF and LPF steps pick
 * a frequency and Q pair from the choice tables. The Analog-stage settings come from a local table
 * matched on type and "EQ Mult." factor. Drift amounts go through setDriftAmount, so every amount
 * change is followed by a redraw.
 */
#include "core/FilterSettings.h"

#include "core/ChoiceTables.h"

namespace
{
struct AnalogStageRow
{
    // Both keys are compared with float equality: only a type value of exactly 0, 1 or 2 matches,
    // so 1.5 matches no row.
    float type, stepFactor;
    float hpCutoff, hpQ, hpDriftAmount, hpTimerMs;
    float trCutoff, trQ, trDriftScale, trDriftAmount, trTimerMs;
};

// Scanned in this order.
const AnalogStageRow analogStageRows[] = {
    { 0, 1.0f, 13.59f, 0.44f, 0.5f, 60, 23.5f, 2.2f, 0.984f, 0.9f, 30 },
    { 0, 0.5f, 17.5f, 0.4472f, 0.5f, 60, 23.0f, 1.461f, 1.082f, 1.16f, 30 },
    { 0, 0.25f, 22.99f, 0.575f, 0.1f, 60, 18.0f, 1.41f, 1.377f, 1.6f, 30 },
    { 1, 1.0f, 16.75f, 0.43f, 0.5f, 60, 19.58f, 1.0953f, 0.971f, 3.0f, 30 },
    { 1, 0.5f, 16.3f, 0.43f, 0.5f, 60, 19.58f, 1.1f, 0.971f, 3.0f, 30 },
    { 1, 0.25f, 17.3f, 0.501f, 0.5f, 60, 15.3f, 1.052f, 0.85f, 3.0f, 30 },
    { 2, 1.0f, 22.99f, 0.43f, 0.1f, 60, 18.0f, 1.41f, 1.377f, 3.0f, 30 },
    { 2, 0.5f, 18.0f, 0.43f, 0.5f, 60, 19.58f, 1.1f, 0.971f, 3.0f, 30 },
    { 2, 0.25f, 14.0f, 0.43f, 0.5f, 60, 15.3f, 1.052f, 0.85f, 3.0f, 30 },
};

void applyStep (StateVariableFilter<double>& filter, const juce::Array<float>& frequencies,
                const juce::Array<float>& qValues, float value)
{
    // The smaller of the two table sizes bounds the index, so a step never reads past the shorter
    // table; with five entries, a value of 7.3 gives index 4.
    const auto n = stepIndex (value, juce::jmin (frequencies.size(), qValues.size()));
    filter.setCutoffFrequency ((double) frequencies[n]);
    filter.setResonance ((double) qValues[n]);
}

void setDriftAmount (StateVariableFilter<double>& filter, double amount)
{
    filter.driftAmount = amount;
    filter.redrawDrift();
}
} // namespace

void applyHighPassStep (StateVariableFilter<double>& hpFilter, float hpfValue)
{
    applyStep (hpFilter, hpfFrequencies, hpfQValues, hpfValue);
}

void applyLowPassStep (StateVariableFilter<double>& lpFilter, float lpfValue)
{
    applyStep (lpFilter, lpfFrequencies, lpfQValues, lpfValue);
}

int applyAnalogStageSettings (StateVariableFilter<double>& txHpFilter, StateVariableFilter<double>& txTrFilter,
                              float typeValue, float stepValue) noexcept
{
    // The factor is rounded to hundredths, so steps 0, 1 and 2 give exactly 0.25, 0.5 and 1.0, the
    // factors the rows hold; any other step gives a factor that no row holds, and nothing is
    // applied.
    const auto factor = eqMultiplierStepToFactor (truncatedStep (stepValue, -1000, 1000));
    int applied = 0;

    // Every row is scanned, but each (type, factor) pair appears once in the table, so at most one
    // row is applied.
    for (const auto& row : analogStageRows)
    {
        if (row.type != typeValue || row.stepFactor != factor)
            continue;

        txHpFilter.setCutoffFrequency ((double) row.hpCutoff);
        txHpFilter.setResonance ((double) row.hpQ);
        setDriftAmount (txHpFilter, (double) row.hpDriftAmount);
        txHpFilter.timerIntervalMs = (double) row.hpTimerMs;
        // The drift is drawn again once the interval is stored, so the last draw is made with all
        // of the row's settings in place.
        txHpFilter.redrawDrift();

        txTrFilter.setCutoffFrequency ((double) row.trCutoff);
        txTrFilter.setResonance ((double) row.trQ);
        // Only this filter gets a drift scale from the table; the high-pass keeps whatever scale
        // it had.
        txTrFilter.setDriftScale ((double) row.trDriftScale);
        setDriftAmount (txTrFilter, (double) row.trDriftAmount);
        txTrFilter.timerIntervalMs = (double) row.trTimerMs;
        txTrFilter.redrawDrift();

        ++applied;
    }

    return applied;
}

void prepareOutputFilters (StateVariableFilter<double>& lpFilter, StateVariableFilter<double>& hpFilter,
                           StateVariableFilter<double>& ultrasonicLpfFilter, const juce::dsp::ProcessSpec& baseSpec)
{
    lpFilter.prepare (baseSpec);
    hpFilter.prepare (baseSpec);
    // The two step filters get only preparation and a mode here; their cutoff and Q are left to
    // applyHighPassStep and applyLowPassStep.
    hpFilter.mode = StateVariableFilter<double>::highPass;
    lpFilter.mode = StateVariableFilter<double>::lowPass;
    ultrasonicLpfFilter.mode = StateVariableFilter<double>::lowPass;
    ultrasonicLpfFilter.prepare (baseSpec);
    ultrasonicLpfFilter.setResonance (0.707);
    ultrasonicLpfFilter.setCutoffFrequency (40000.0);
}
