#include "core/PluginProcessor.h"
#include "core/BandCalibration.h"

// The dispatch runs on any thread: it marks the state as modified, hands the
// value to the chain's setters and leaves the message thread's part as
// pending tasks. See ProcessingChainBlock.cpp for how the settings reach the
// processing objects.

void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    const auto* row = params::findRow (parameterID);

    if (row == nullptr || row->marks == params::Marks::modified)
    {
        if (modifiedMarkActive.load (std::memory_order_acquire))
            stateModified.store (true, std::memory_order_relaxed);
    }

    if (row == nullptr || row->action == params::Action::ignored)
        return;

    const auto tasks = chain.setParameter (*row, newValue);

    // The band gain texts read the factor: it follows "EQ Mult." at once,
    // not only when the audio thread recomputes the bands.
    if (row->band.role == params::BandRole::multiplier)
        eqMultiplierFactor.store (eqMultiplierStepToFactor (truncatedStep (newValue, 0, 2)), std::memory_order_relaxed);

    requestMessageTasks (tasks);
}

//==============================================================================
namespace
{
// The entry of eqBandActive for a band's frequency (0..3) or gain (4..7)
// control, compared ignoring case; -1 for any other identifier.
int bandSwitchIndex (const juce::String& parameterID)
{
    for (const auto& row : params::parameterTable)
    {
        if (! parameterID.equalsIgnoreCase (*row.id))
            continue;

        if (row.band.role == params::BandRole::frequency)
            return row.band.band;

        if (row.band.role == params::BandRole::gain)
            return 4 + row.band.band;
    }

    return -1;
}
} // namespace

void PluginProcessor::setEqBandActive (const juce::String& parameterID, int active)
{
    const auto index = bandSwitchIndex (parameterID);

    if (index < 0)
        return;

    eqBandActive[(size_t) index] = active;
    const auto band = index % 4;

    if (active != 0)
    {
        const auto gainEntry = (mirror::Index) params::bandEntry (band, params::BandRole::gain);
        parameterChanged (*params::rowOf (gainEntry).id, mirrorValue (gainEntry));
    }
    else
    {
        chain.requestBandUpdate (band, PendingSettings::bandFlatten);
    }
}

bool PluginProcessor::isEqBandActive (const juce::String& parameterID) const
{
    const auto index = bandSwitchIndex (parameterID);
    return index < 0 || eqBandActive[(size_t) index] != 0;
}
