// The equaliser's side of the chain's preparation: its oversampling and the
// latency that gives, the delays that follow the latency, and the bands and
// filters prepared at the rate the equaliser runs at, with their drift clocks.

#include "core/ProcessingChain.h"
#include "core/FilterSettings.h"

#include <iterator>

void ProcessingChain::prepareOversampling (const juce::dsp::ProcessSpec& spec)
{
    sideChainDelay->prepare (spec);
    dryDelay->prepare (spec);

    eqOversampler->numChannels = (size_t) juce::jmax (0, lastInputChannels);
    eqOversampler->initProcessing ((size_t) preparedBlockSize);

    eqOversamplerLatency.store ((int) eqOversampler->getLatencyInSamples());

    applyLatencyDelays();
}

int ProcessingChain::latencyForCurrentSettings() const noexcept
{
    if (isOn (mirror::eqActive) && eqRunsOversampled())
        return eqOversamplerLatency.load();

    return 0;
}

void ProcessingChain::applyLatencyDelays()
{
    const auto latency = (double) latencyForCurrentSettings();
    sideChainDelay->setDelay (latency, -1);
    dryDelay->setDelay (latency, -1);
}

EqPathCrossfade::Path ProcessingChain::wantedEqPath() const noexcept
{
    using Path = EqPathCrossfade::Path;

    if (! isOn (mirror::eqActive))
        return Path::off;

    return eqRunsOversampled() ? Path::oversampled : Path::baseRate;
}

void ProcessingChain::applyEqPath()
{
    const auto to = wantedEqPath();
    const auto streaming = isPrepared() && ! preparing;

    // A third path while a crossfade plays two others waits for its end, and
    // so does a change of the equaliser's rate while the Analog stage's
    // crossfades leave no room to play its filters out (processChain tries
    // again at each block).
    const auto rateChanges = eqRunsOversampled() != eqBandsOversampled;
    eqPathWaits = streaming
                  && (! eqPathCrossfade.canBegin (eqPath, to)
                      || (rateChanges && analogStageOn && ! analogStageCrossfade.hasRoom()));

    if (eqPathWaits)
        return;

    // Within a running stream the old path plays on beside the new one.
    if (streaming && to != eqPath)
        eqPathCrossfade.begin (eqPath, to, eqBands);

    // The bands and the Analog stage's filters are prepared for the rate the
    // equaliser runs at; switching the equaliser in or out does not change
    // it, and leaves them (and the output filters) running as they are.
    if (! streaming || rateChanges)
    {
        if (streaming && analogStageOn)
            analogStageCrossfade.begin (true, txTrFilter, txHpFilter);

        // The output filters run at the base rate, which stays.
        prepareEqFilters (! streaming);
    }

    // Back to the path going out: the bands go on from where it is, and
    // glide from the settings it kept to the ones set since it went out.
    if (streaming && eqPathCrossfade.handBack (eqBands))
        for (int band = 0; band < (int) eqBands.size(); ++band)
            applyBandSettings (band);

    eqPath = to;
}

void ProcessingChain::reconfigureEqBands()
{
    restartBandDriftClocks();
    prepareEqFilters();
}

void ProcessingChain::restartBandDriftClocks() noexcept
{
    // Low to high, as eqBands lists them.
    constexpr double driftIntervalsMs[] = { 120.0, 120.0, 60.0, 60.0 };
    static_assert (std::size (driftIntervalsMs) == std::tuple_size_v<EqPathCrossfade::Bands>);

    for (size_t i = 0; i < eqBands.size(); ++i)
    {
        auto* band = eqBands[i];
        band->timerIntervalMs = driftIntervalsMs[i];
        band->drawClockDrift();
        band->restartDriftClock();
    }
}

void ProcessingChain::prepareEqFilters (bool outputFiltersToo)
{
    const juce::dsp::ProcessSpec baseSpec { lastSampleRate.load(), (juce::uint32) preparedBlockSize,
                                            (juce::uint32) juce::jmax (0, lastInputChannels) };
    auto eqSpec = baseSpec;
    eqBandsOversampled = eqRunsOversampled();

    if (eqBandsOversampled)
    {
        eqSpec.sampleRate *= 2.0;
        eqSpec.maximumBlockSize *= 2;
    }

    for (auto* band : eqBands)
        band->prepare (eqSpec);

    txTrFilter.mode = StateVariableFilter<double>::bell;
    txHpFilter.mode = StateVariableFilter<double>::highPass;
    txTrFilter.prepare (eqSpec);
    txHpFilter.prepare (eqSpec);

    if (outputFiltersToo)
        prepareOutputFilters (lpFilter, hpFilter, ultrasonicLpfFilter, baseSpec);
}
