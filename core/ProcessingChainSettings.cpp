// How the chain's settings change: the cheap setters store values and raise
// pending bits on any thread; applyPendingSettings applies them between
// blocks (see ProcessingChainBlock.cpp). A change of model is handed to the model
// transition (see ModelTransition.h).

#include "core/ProcessingChain.h"
#include "core/BandCalibration.h"
#include "core/FilterSettings.h"

namespace
{
using params::Action;
using Pending = PendingSettings;

float timeMultiplier (float value) noexcept
{
    return ((value + 10.0f) * 1.95f / 20.0f + 0.05f) * 0.9f;
}
} // namespace

std::uint32_t ProcessingChain::setParameter (const params::Row& row, float newValue)
{
    if (row.action == Action::ignored)
        return 0;

    parameterMirror[(size_t) row.entry].exchange (newValue);

    std::uint32_t tasks = 0;

    switch (row.action)
    {
        case Action::ignored:
        case Action::storeOnly:
            break;

        case Action::bypass:
            requestSettings (Pending::pendingLatencyDelays);
            tasks |= Pending::taskReportLatency;

            if (newValue == 0.0f)
            {
                gainReductionDb = 0.0f;
                requestSettings (Pending::pendingClearReduction);
            }
            break;

        case Action::oversampling:
        case Action::eqActive:
            requestSettings (Pending::pendingEqPrepare | Pending::pendingLatencyDelays);
            tasks |= Pending::taskReportLatency;
            break;

        case Action::compAttack:    requestSettings (Pending::pendingCompAttack); break;
        case Action::compRelease:   requestSettings (Pending::pendingCompRelease); break;
        case Action::compThreshold:
        case Action::compRatio:     requestSettings (Pending::pendingCompLaw); break;
        case Action::compScHp:      requestSettings (Pending::pendingScHighPass); break;

        case Action::compActive:
            if (newValue == 0.0f)
            {
                gainReductionDb = 0.0f;
                requestSettings (Pending::pendingClearReduction);
            }
            break;

        case Action::highPass:      requestSettings (Pending::pendingHighPass); break;
        case Action::lowPass:       requestSettings (Pending::pendingLowPass); break;
        case Action::model:         tasks |= requestModelSwitch(); break;
        case Action::smooth:        requestSettings (Pending::pendingSmooth); break;
        case Action::analogStage:   requestSettings (Pending::pendingAnalogStage); break;

        case Action::gainRamp:
            for (const auto& [ramp, sign] : rampsOf (row.ramps))
                if (ramp != nullptr)
                    ramp->setTarget (gainFromDecibels (sign * newValue));
            break;
    }

    if (row.band.role == params::BandRole::multiplier)
    {
        for (int band = 0; band < (int) eqBands.size(); ++band)
            requestBandUpdate (band, Pending::bandRecompute);
    }
    else if (row.band.band >= 0)
    {
        requestBandUpdate (row.band.band, Pending::bandRecompute);
    }

    return tasks;
}

ProcessingChain::DrivenRamps ProcessingChain::rampsOf (params::GainRamps ramps) const noexcept
{
    using G = params::GainRamps;

    switch (ramps)
    {
        case G::input:      return { { { inputRamp.get(), 1.0f }, {} } };
        case G::bias:       return { { { biasPreRamp.get(), 1.0f }, { biasPostRamp.get(), -1.0f } } };
        case G::compOutput: return { { { compOutRamp.get(), 1.0f }, {} } };
        case G::eqTrim:     return { { { eqTrimRamp.get(), 1.0f }, {} } };
        case G::faderL:     return { { { leftFaderRamp.get(), 1.0f }, {} } };
        case G::faderR:     return { { { rightFaderRamp.get(), 1.0f }, {} } };
        case G::none:       break;
    }

    return {};
}

bool ProcessingChain::appliesAtOnce() const noexcept
{
    // Before the first preparation no block can run, so the message thread
    // may set the objects itself.
    return ! isPrepared() && isMessageThread();
}

void ProcessingChain::requestSettings (std::uint32_t settings)
{
    pending.raiseSettings (settings);

    if (appliesAtOnce())
        applyPendingSettings();
}

void ProcessingChain::requestBandUpdate (int band, PendingSettings::BandRequest request)
{
    pending.requestBand (band, request);
    requestSettings (0);
}

//==============================================================================
void ProcessingChain::applyPendingSettings()
{
    applySettings (transition.takeAskedSwitch());
}

void ProcessingChain::beginBlock (int numSamples)
{
    // Where the fade is heard, its timers ask for the switch at its floor,
    // 150 ms after the change; a message thread that is late or absent must
    // not hold the switch back longer than the transition's bound of audio.
    const auto asked = transition.takeAskedSwitch();
    auto switching = asked
                     || transition.switchNow (numSamples, modelFadeHeard(), lastSampleRate.load (std::memory_order_relaxed));

    // A switch while earlier ones still play out moves on from what is
    // heard; where their crossfades have no room for another, it waits for
    // the oldest to end (at most a crossfade's length, counted in samples).
    if (switching && ! modelCrossfadesHaveRoom())
    {
        transition.holdSwitch();
        switching = false;
    }

    applySettings (switching);
}

bool ProcessingChain::modelCrossfadesHaveRoom() const noexcept
{
    return moduleACrossfade.hasRoom() && moduleBCrossfade.hasRoom() && moduleCCrossfade.hasRoom()
           && analogStageCrossfade.hasRoom();
}

void ProcessingChain::applySettings (bool switching)
{
    // A switch comes first. The Analog-stage values it sets follow the
    // block's other settings, in a second pass.
    for (int pass = 0; pass < (switching ? 2 : 1); ++pass)
    {
        const auto settings = pending.takeSettings();

        if (switching && pass == 0)
            runModelSelection();

        if ((settings & Pending::pendingCompAttack) != 0)
            compressor->attackMultiplier = timeMultiplier (mirrorValue (mirror::compAttack));

        if ((settings & Pending::pendingCompRelease) != 0)
            compressor->releaseMultiplier = timeMultiplier (mirrorValue (mirror::compRelease));

        if ((settings & Pending::pendingCompLaw) != 0)
        {
            compressor->thresholdDb = (double) mirrorValue (mirror::compThreshold);
            compressor->ratio = (double) compRatioValues[stepIndex (mirrorValue (mirror::compRatio), compRatioValues.size())];
            compressor->update();
        }

        if ((settings & Pending::pendingScHighPass) != 0)
            sideChainHighPass->setFrequency (mirrorValue (mirror::compScHp) == 1.0f ? 80.6f : 19.0f, -1.0f);

        if ((settings & Pending::pendingHighPass) != 0)
            applyHighPassStep (hpFilter, mirrorValue (mirror::hpf));

        if ((settings & Pending::pendingLowPass) != 0)
            applyLowPassStep (lpFilter, mirrorValue (mirror::lpf));

        if ((settings & Pending::pendingSmooth) != 0)
        {
            const auto value = mirrorValue (mirror::smooth);
            const auto smooth = value != 0.0f;

            forEachFilter ([smooth] (StateVariableFilter<double>& filter) { filter.smoothDrift = smooth; });

            sideChainHighPass->smoothDrift = smooth;
            sideChainHighShelf->smoothDrift = smooth;
            sideChainLowShelf->smoothDrift = smooth;

            emulationModuleA.setParameter (EmulationModuleA::smoothingIndex, value);
            emulationModuleB.setParameter (EmulationModuleB::smoothingIndex, value);
            emulationModuleC.setParameter (EmulationModuleC::smoothing, value);
        }

        if ((settings & Pending::pendingAnalogStage) != 0)
            applyAnalogStage();

        if ((settings & Pending::pendingEqPrepare) != 0)
        {
            // Within a running stream the bands keep their drift: a new draw
            // would step their level at the switch.
            if (! isPrepared() || preparing)
                restartBandDriftClocks();

            applyEqPath();
        }

        if ((settings & Pending::pendingLatencyDelays) != 0)
            applyLatencyDelays();

        if ((settings & Pending::pendingClearReduction) != 0
            && (! isOn (mirror::compActive) || ! isOn (mirror::bypass)))
            gainReductionDb = 0.0f;

        for (int band = 0; band < (int) eqBands.size(); ++band)
        {
            const auto request = pending.takeBandRequest (band);

            if (request != Pending::bandNoRequest)
            {
                eqBandFlattened[(size_t) band] = request == Pending::bandFlatten;
                applyBandSettings (band);
            }
        }

        if (! pending.anySettings())
            break;
    }
}

void ProcessingChain::applyAnalogStage()
{
    // Within a running stream the stage's old settings play on for a moment;
    // while the crossfades of earlier changes leave no room for another, the
    // settings wait for the next block.
    if (isPrepared() && analogStageOn)
    {
        if (! analogStageCrossfade.hasRoom())
        {
            pending.raiseSettings (Pending::pendingAnalogStage);
            return;
        }

        analogStageCrossfade.begin (true, txTrFilter, txHpFilter);
    }

    const auto matched = applyAnalogStageSettings (txHpFilter, txTrFilter, mirrorValue (mirror::analogFilterType),
                                                   mirrorValue (mirror::analogFilterStep));

    // New drift intervals take effect from now.
    if (matched > 0)
        for (auto* filter : { &txHpFilter, &txTrFilter })
            filter->restartDriftClock();
}

void ProcessingChain::applyBandSettings (int band)
{
    if (eqBandFlattened[(size_t) band])
        setEqBandFlat (*eqBands[(size_t) band]);
    else
        recomputeEqBand (band);
}

void ProcessingChain::recomputeEqBand (int band)
{
    using params::BandRole;

    // The calibration numbers its bands as eqBands orders them.
    const auto shapeEntry = params::bandEntry (band, BandRole::shape);
    const auto shape = shapeEntry < 0 ? 1.0f : mirrorValue ((mirror::Index) shapeEntry);
    computeEqBand (*eqBands[(size_t) band], (EqBand) band,
                   mirrorValue ((mirror::Index) params::bandEntry (band, BandRole::frequency)),
                   mirrorValue ((mirror::Index) params::bandEntry (band, BandRole::gain)),
                   mirrorValue (mirror::eqMultiplier), shape);
}
