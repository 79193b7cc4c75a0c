#include "core/PluginProcessor.h"
#include "core/BandCalibration.h"
#include "core/FilterSettings.h"
#include "core/ModelSelection.h"
#include "dsp/Decibels.h"

#include <cmath>

// The dispatch runs on any thread; see ProcessBlock.cpp for how its settings
// reach the processing objects.

namespace
{
using params::Action;

float timeMultiplier (float value) noexcept
{
    return ((value + 10.0f) * 1.95f / 20.0f + 0.05f) * 0.9f;
}
} // namespace

void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // The "GR" meter feed is the processor talking to itself, not an edit.
    if (parameterID != ids::analogFilterType && parameterID != ids::analogFilterStep
        && parameterID != ids::gainReduction)
    {
        if (modifiedMarkActive.load (std::memory_order_acquire))
            stateModified.store (true, std::memory_order_relaxed);
    }

    const auto* row = params::findRow (parameterID);

    if (row == nullptr || row->action == Action::ignored)
        return;

    parameterMirror[(size_t) row->entry].exchange (newValue);

    switch (row->action)
    {
        case Action::ignored:
        case Action::storeOnly:
            break;

        case Action::bypass:
            requestSettings (pendingLatencyDelays);
            requestMessageTasks (taskReportLatency);

            if (newValue == 0.0f)
            {
                gainReductionDb = 0.0f;
                requestSettings (pendingClearReduction);
            }
            break;

        case Action::oversampling:
        case Action::eqActive:
            requestSettings (pendingEqPrepare | pendingLatencyDelays);
            requestMessageTasks (taskBandDriftTimers | taskReportLatency);
            break;

        case Action::compAttack:    requestSettings (pendingCompAttack); break;
        case Action::compRelease:   requestSettings (pendingCompRelease); break;
        case Action::compThreshold:
        case Action::compRatio:     requestSettings (pendingCompLaw); break;
        case Action::compScHp:      requestSettings (pendingScHighPass); break;

        case Action::compActive:
            if (newValue == 0.0f)
            {
                gainReductionDb = 0.0f;
                requestSettings (pendingClearReduction);
            }
            break;

        case Action::compOutput:    compOutRamp->setTarget (gainFromDecibels (newValue)); break;
        case Action::highPass:      requestSettings (pendingHighPass); break;
        case Action::lowPass:       requestSettings (pendingLowPass); break;
        case Action::model:         requestModelSwitch(); break;
        case Action::faderL:        leftFaderRamp->setTarget (gainFromDecibels (newValue)); break;
        case Action::faderR:        rightFaderRamp->setTarget (gainFromDecibels (newValue)); break;
        case Action::input:         inputRamp->setTarget (gainFromDecibels (newValue)); break;

        case Action::bias:
            biasPreRamp->setTarget (gainFromDecibels (newValue));
            biasPostRamp->setTarget (gainFromDecibels (-newValue));
            break;

        case Action::smooth:        requestSettings (pendingSmooth); break;
        case Action::analogStage:   requestSettings (pendingAnalogStage); break;
        case Action::eqTrim:        eqTrimRamp->setTarget (gainFromDecibels (newValue)); break;
    }

    // The band gain texts read the factor: it follows "EQ Mult." at once,
    // not only when the audio thread recomputes the bands.
    if (row->band.role == params::BandRole::multiplier)
        eqMultiplierFactor.store (eqMultiplierStepToFactor (truncatedStep (newValue, 0, 2)), std::memory_order_relaxed);

    if (row->band.role == params::BandRole::multiplier)
    {
        for (int band = 0; band < 4; ++band)
            requestBandUpdate (band, bandRecompute);
    }
    else if (row->band.band >= 0)
    {
        requestBandUpdate (row->band.band, bandRecompute);
    }
}

//==============================================================================
void PluginProcessor::requestSettings (std::uint32_t settings)
{
    pendingSettings.fetch_or (settings, std::memory_order_acq_rel);

    // Before the first preparation no block can run, so the message thread
    // may set the objects itself.
    if (! prepared.load (std::memory_order_acquire) && isMessageThread())
        applyPendingSettings();
}

void PluginProcessor::requestBandUpdate (int band, BandRequest request)
{
    pendingBandRequests[(size_t) band].store ((int) request, std::memory_order_release);
    requestSettings (0);
}

void PluginProcessor::requestMessageTasks (std::uint32_t tasks)
{
    pendingMessageTasks.fetch_or (tasks, std::memory_order_acq_rel);

    if (isMessageThread())
        runMessageTasks();
}

void PluginProcessor::requestModelSwitch()
{
    const auto wanted = chooseEmulationModel (mirrorValue (mirror::analog), mirrorValue (mirror::summing),
                                              mirrorValue (mirror::tla), mirrorValue (mirror::tlaMode)).number;

    // Only a different model is worth reloading the three modules, or dipping
    // the output through the transition: every preparation re-sends the four
    // switches, and "TLA Mode" does not count while "TLA" is off. Switches
    // that select no model would load nothing.
    if (wanted == 0 || requestedModelNumber.exchange (wanted) == wanted)
        return;

    if (mirrorValue (mirror::fxSwitch) == 0.0f)
        requestSettings (pendingModelSelection);
    else
        requestMessageTasks (taskModelFade);
}

bool PluginProcessor::wantedModelIsLoaded() const noexcept
{
    // The model the dispatch last asked for.
    const auto wanted = requestedModelNumber.load();
    return wanted == 0 || wanted == currentEmulationModel.load();
}

bool PluginProcessor::modelFadeHeard() const noexcept
{
    return mirrorValue (mirror::fxSwitch) != 0.0f && ! isNonRealtime()
           && editorShowing.load (std::memory_order_relaxed);
}

void PluginProcessor::landModelSwitch (int numSamples) noexcept
{
    if (wantedModelIsLoaded())
    {
        modelSwitchWaitSamples = 0;
        return;
    }

    // Where the fade is heard, its timers make the switch at its bottom,
    // 150 ms after the change; a message thread that is late or absent must
    // not hold the switch back longer than this much audio.
    const auto bound = (int) (modelSwitchBoundSeconds * lastSampleRate.load (std::memory_order_relaxed));

    if (modelFadeHeard() && modelSwitchWaitSamples < bound)
    {
        modelSwitchWaitSamples += numSamples;
        return;
    }

    modelSwitchWaitSamples = 0;
    runModelSelection();
}

void PluginProcessor::runModelSelection()
{
    const auto chosen = chooseEmulationModel (mirrorValue (mirror::analog), mirrorValue (mirror::summing),
                                              mirrorValue (mirror::tla), mirrorValue (mirror::tlaMode)).number;

    if (chosen != 0)
        requestedModelNumber.store (chosen);

    modelSelectionCount.fetch_add (1);
    selectEmulationModel();
}

//==============================================================================
void PluginProcessor::applyPendingSettings()
{
    // A model selection re-dispatches the Analog-stage values, which raises
    // further bits; a second pass picks them up.
    for (int pass = 0; pass < 3; ++pass)
    {
        const auto settings = pendingSettings.exchange (0, std::memory_order_acq_rel);

        // The fade's bottom asks for the model even when the audio thread
        // has switched to it already; loading it again would be a change at
        // a time set by the message thread.
        if ((settings & pendingModelSelection) != 0 && ! wantedModelIsLoaded())
            runModelSelection();

        if ((settings & pendingCompAttack) != 0)
            compressor->attackMultiplier = timeMultiplier (mirrorValue (mirror::compAttack));

        if ((settings & pendingCompRelease) != 0)
            compressor->releaseMultiplier = timeMultiplier (mirrorValue (mirror::compRelease));

        if ((settings & pendingCompLaw) != 0)
        {
            compressor->thresholdDb = (double) mirrorValue (mirror::compThreshold);
            compressor->ratio = (double) compRatioValues[stepIndex (mirrorValue (mirror::compRatio), compRatioValues.size())];
            compressor->update();
        }

        if ((settings & pendingScHighPass) != 0)
            sideChainHighPass->setFrequency (mirrorValue (mirror::compScHp) == 1.0f ? 80.6f : 19.0f, -1.0f);

        if ((settings & pendingHighPass) != 0)
            applyHighPassStep (hpFilter, mirrorValue (mirror::hpf));

        if ((settings & pendingLowPass) != 0)
            applyLowPassStep (lpFilter, mirrorValue (mirror::lpf));

        if ((settings & pendingSmooth) != 0)
        {
            const auto value = mirrorValue (mirror::smooth);
            const auto smooth = value != 0.0f;

            for (auto* filter : { &lBand, &lmBand, &mhBand, &hBand, &txTrFilter, &txHpFilter,
                                  &lpFilter, &hpFilter, &ultrasonicLpfFilter })
                filter->smoothDrift = smooth;

            sideChainHighPass->smoothDrift = smooth;
            sideChainHighShelf->smoothDrift = smooth;
            sideChainLowShelf->smoothDrift = smooth;

            emulationModuleA.setParameter (12, value);
            emulationModuleB.setParameter (12, value);
            emulationModuleC.setParameter (12, value);
        }

        if ((settings & pendingAnalogStage) != 0)
            applyAnalogStage();

        if ((settings & pendingEqPrepare) != 0)
            prepareEqFilters();

        if ((settings & pendingLatencyDelays) != 0)
            applyLatencyDelays();

        if ((settings & pendingClearReduction) != 0
            && (! isOn (mirror::compActive) || ! isOn (mirror::bypass)))
            gainReductionDb = 0.0f;

        API5500<double>* const bands[] = { &lBand, &lmBand, &mhBand, &hBand };

        for (size_t band = 0; band < 4; ++band)
        {
            const auto request = pendingBandRequests[band].exchange (bandNoRequest, std::memory_order_acq_rel);

            if (request == bandRecompute)
            {
                recomputeEqBand ((int) band);
            }
            else if (request == bandFlatten)
            {
                setEqBandFlat (*bands[band]);
            }
        }

        if (pendingSettings.load (std::memory_order_acquire) == 0)
            break;
    }
}

void PluginProcessor::applyAnalogStage()
{
    const auto matched = applyAnalogStageSettings (txHpFilter, txTrFilter, mirrorValue (mirror::analogFilterType),
                                                   mirrorValue (mirror::analogFilterStep));

    // Drift timers belong to the message thread.
    if (matched > 0)
        requestMessageTasks (taskAnalogDriftTimers);
}

void PluginProcessor::restartAnalogDriftTimers()
{
    for (auto* filter : { &txHpFilter, &txTrFilter })
        filter->startTimer (filter->timerId, juce::jmax (1, (int) filter->timerIntervalMs.load()));
}

void PluginProcessor::recomputeEqBand (int band)
{
    API5500<double>* const filters[] = { &lBand, &lmBand, &mhBand, &hBand };
    constexpr EqBand bands[] = { EqBand::low, EqBand::lowMid, EqBand::midHigh, EqBand::high };
    using params::BandRole;

    const auto shapeEntry = params::bandEntry (band, BandRole::shape);
    const auto shape = shapeEntry < 0 ? 1.0f : mirrorValue ((mirror::Index) shapeEntry);
    computeEqBand (*filters[band], bands[band],
                   mirrorValue ((mirror::Index) params::bandEntry (band, BandRole::frequency)),
                   mirrorValue ((mirror::Index) params::bandEntry (band, BandRole::gain)),
                   mirrorValue (mirror::eqMultiplier), shape);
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
        requestBandUpdate (band, bandFlatten);
    }
}

bool PluginProcessor::isEqBandActive (const juce::String& parameterID) const
{
    const auto index = bandSwitchIndex (parameterID);
    return index < 0 || eqBandActive[(size_t) index] != 0;
}
