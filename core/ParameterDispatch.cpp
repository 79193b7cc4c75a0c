#include "core/PluginProcessor.h"
#include "core/BandCalibration.h"
#include "core/FilterSettings.h"
#include "dsp/Decibels.h"

#include <cmath>

// The dispatch runs on any thread; see ProcessBlock.cpp for how its settings
// reach the processing objects.

namespace
{
enum class Action
{
    storeOnly, bypass, oversampling, compAttack, compThreshold, compRatio, compScHp, compRelease,
    compActive, compOutput, highPass, lowPass, model, faderL, faderR, input, bias, smooth,
    analogStage, eqActive, eqTrim
};

constexpr int lowBand = 1, lowMidBand = 2, midHighBand = 4, highBand = 8, allBands = 15;

struct DispatchRow
{
    const juce::String* id;
    mirror::Index entry;
    Action action;
    int bands;
};

// Scanned in this order; the first identifier that matches decides.
const DispatchRow dispatchTable[] = {
    { &ids::fxSwitch, mirror::fxSwitch, Action::storeOnly, 0 },
    { &ids::bypass, mirror::bypass, Action::bypass, 0 },
    { &ids::phaseFlip, mirror::phaseFlip, Action::storeOnly, 0 },
    { &ids::oversampling, mirror::oversampling, Action::oversampling, 0 },
    { &ids::compAttack, mirror::compAttack, Action::compAttack, 0 },
    { &ids::compThreshold, mirror::compThreshold, Action::compThreshold, 0 },
    { &ids::compRatio, mirror::compRatio, Action::compRatio, 0 },
    { &ids::compScHp, mirror::compScHp, Action::compScHp, 0 },
    { &ids::compRelease, mirror::compRelease, Action::compRelease, 0 },
    { &ids::compActive, mirror::compActive, Action::compActive, 0 },
    { &ids::compOutput, mirror::compOutput, Action::compOutput, 0 },
    { &ids::hpf, mirror::hpf, Action::highPass, 0 },
    { &ids::lpf, mirror::lpf, Action::lowPass, 0 },
    { &ids::analog, mirror::analog, Action::model, 0 },
    { &ids::summing, mirror::summing, Action::model, 0 },
    { &ids::tla, mirror::tla, Action::model, 0 },
    { &ids::tlaMode, mirror::tlaMode, Action::model, 0 },
    { &ids::linkFaders, mirror::linkFaders, Action::storeOnly, 0 },
    { &ids::faderL, mirror::faderL, Action::faderL, 0 },
    { &ids::faderR, mirror::faderR, Action::faderR, 0 },
    { &ids::input, mirror::input, Action::input, 0 },
    { &ids::bias, mirror::bias, Action::bias, 0 },
    { &ids::punch, mirror::punch, Action::storeOnly, 0 },
    { &ids::widener, mirror::widener, Action::storeOnly, 0 },
    { &ids::smooth, mirror::smooth, Action::smooth, 0 },
    { &ids::analogFilterType, mirror::analogFilterType, Action::analogStage, 0 },
    { &ids::analogFilterStep, mirror::analogFilterStep, Action::analogStage, 0 },
    { &ids::eqActive, mirror::eqActive, Action::eqActive, 0 },
    { &ids::eqTrim, mirror::eqTrim, Action::eqTrim, 0 },
    // Band controls: stored here, the bands are recomputed afterwards.
    { &ids::eqLowFreq, mirror::eqLowFreq, Action::storeOnly, lowBand },
    { &ids::eqLowGain, mirror::eqLowGain, Action::storeOnly, lowBand },
    { &ids::eqLowBandShape, mirror::eqLowBandShape, Action::storeOnly, lowBand },
    { &ids::eqLowMidFreq, mirror::eqLowMidFreq, Action::storeOnly, lowMidBand },
    { &ids::eqLowMidGain, mirror::eqLowMidGain, Action::storeOnly, lowMidBand },
    { &ids::eqMidHighFreq, mirror::eqMidHighFreq, Action::storeOnly, midHighBand },
    { &ids::eqMidHighGain, mirror::eqMidHighGain, Action::storeOnly, midHighBand },
    { &ids::eqHighFreq, mirror::eqHighFreq, Action::storeOnly, highBand },
    { &ids::eqHighGain, mirror::eqHighGain, Action::storeOnly, highBand },
    { &ids::eqHighBandShape, mirror::eqHighBandShape, Action::storeOnly, highBand },
    { &ids::eqMultiplier, mirror::eqMultiplier, Action::storeOnly, allBands },
};

float timeMultiplier (float value) noexcept
{
    return ((value + 10.0f) * 1.95f / 20.0f + 0.05f) * 0.9f;
}

const juce::String* const bandControlIds[8] = { &ids::eqLowFreq, &ids::eqLowMidFreq, &ids::eqMidHighFreq,
                                                &ids::eqHighFreq, &ids::eqLowGain, &ids::eqLowMidGain,
                                                &ids::eqMidHighGain, &ids::eqHighGain };
} // namespace

void PluginProcessor::parameterChanged (const juce::String& parameterID, float newValue)
{
    // The "GR" meter feed is the processor talking to itself, not an edit.
    if (parameterID != ids::analogFilterType && parameterID != ids::analogFilterStep
        && parameterID != ids::gainReduction)
    {
        const auto markRunning = isMessageThread() ? isTimerRunning (0) : modifiedMarkActive.load();

        if (markRunning)
            stateModified = true;
    }

    const DispatchRow* row = nullptr;

    for (const auto& candidate : dispatchTable)
    {
        if (*candidate.id == parameterID)
        {
            row = &candidate;
            break;
        }
    }

    if (row == nullptr)
        return;

    parameterMirror[(size_t) row->entry].exchange (newValue);

    switch (row->action)
    {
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

    for (int band = 0; band < 4; ++band)
        if ((row->bands & (1 << band)) != 0)
            requestBandUpdate (band, bandRecompute);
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
    const float wanted[4] = { mirrorValue (mirror::analog), mirrorValue (mirror::summing),
                              mirrorValue (mirror::tla), mirrorValue (mirror::tlaMode) };
    bool changed = false;

    for (size_t i = 0; i < 4; ++i)
        if (requestedModel[i].exchange (wanted[i]) != wanted[i])
            changed = true;

    // Re-sending the same selection (every preparation does) must not switch
    // the model again, nor dip the output through the transition.
    if (! changed)
        return;

    if (mirrorValue (mirror::fxSwitch) == 0.0f)
        requestSettings (pendingModelSelection);
    else
        requestMessageTasks (taskModelFade);
}

void PluginProcessor::runModelSelection()
{
    requestedModel[0].store (mirrorValue (mirror::analog));
    requestedModel[1].store (mirrorValue (mirror::summing));
    requestedModel[2].store (mirrorValue (mirror::tla));
    requestedModel[3].store (mirrorValue (mirror::tlaMode));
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

        if ((settings & pendingModelSelection) != 0)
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
        filter->startTimer (filter->timerId, (int) filter->timerIntervalMs);
}

void PluginProcessor::recomputeEqBand (int band)
{
    struct BandControls
    {
        API5500<double>* filter;
        EqBand which;
        mirror::Index frequency, gain;
        int shape; // mirror entry of the shape switch, or -1 for a bell-only band
    };

    const BandControls bands[] = {
        { &lBand, EqBand::low, mirror::eqLowFreq, mirror::eqLowGain, mirror::eqLowBandShape },
        { &lmBand, EqBand::lowMid, mirror::eqLowMidFreq, mirror::eqLowMidGain, -1 },
        { &mhBand, EqBand::midHigh, mirror::eqMidHighFreq, mirror::eqMidHighGain, -1 },
        { &hBand, EqBand::high, mirror::eqHighFreq, mirror::eqHighGain, mirror::eqHighBandShape },
    };

    const auto& c = bands[band];
    const auto shape = c.shape < 0 ? 1.0f : mirrorValue ((mirror::Index) c.shape);
    eqMultiplierFactor = computeEqBand (*c.filter, c.which, mirrorValue (c.frequency), mirrorValue (c.gain),
                                        mirrorValue (mirror::eqMultiplier), shape);
}

//==============================================================================
void PluginProcessor::setEqBandActive (const juce::String& parameterID, int active)
{
    static const juce::String* const gainIds[4] = { &ids::eqLowGain, &ids::eqLowMidGain, &ids::eqMidHighGain, &ids::eqHighGain };
    static const mirror::Index gainEntries[4] = { mirror::eqLowGain, mirror::eqLowMidGain, mirror::eqMidHighGain, mirror::eqHighGain };

    for (size_t i = 0; i < 8; ++i)
    {
        if (! parameterID.equalsIgnoreCase (*bandControlIds[i]))
            continue;

        eqBandActive[i] = active;
        const auto band = i % 4;

        if (active != 0)
            parameterChanged (*gainIds[band], mirrorValue (gainEntries[band]));
        else
            requestBandUpdate ((int) band, bandFlatten);

        return;
    }
}

bool PluginProcessor::isEqBandActive (const juce::String& parameterID) const
{
    for (size_t i = 0; i < 8; ++i)
        if (parameterID.equalsIgnoreCase (*bandControlIds[i]))
            return eqBandActive[i] != 0;

    return true;
}
