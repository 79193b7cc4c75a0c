// The equaliser's side of the chain's preparation: its oversampling and the
// latency that gives, the delays that follow the latency, and the bands and
// filters prepared at the rate the equaliser runs at, with their drift clocks.

#include "core/ProcessingChain.h"
#include "core/FilterSettings.h"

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

void ProcessingChain::reconfigureEqBands()
{
    restartBandDriftClocks();
    prepareEqFilters();
}

void ProcessingChain::restartBandDriftClocks() noexcept
{
    const std::pair<API5500<double>*, double> bands[] = { { &lBand, 120.0 }, { &lmBand, 120.0 },
                                                          { &mhBand, 60.0 }, { &hBand, 60.0 } };

    for (const auto& [band, interval] : bands)
    {
        band->timerIntervalMs = interval;
        band->drawClockDrift();
        band->restartDriftClock();
    }
}

void ProcessingChain::prepareEqFilters()
{
    const juce::dsp::ProcessSpec baseSpec { lastSampleRate.load(), (juce::uint32) preparedBlockSize,
                                            (juce::uint32) juce::jmax (0, lastInputChannels) };
    auto eqSpec = baseSpec;

    if (eqRunsOversampled())
    {
        eqSpec.sampleRate *= 2.0;
        eqSpec.maximumBlockSize *= 2;
    }

    for (auto* band : { &lBand, &lmBand, &mhBand, &hBand })
        band->prepare (eqSpec);

    txTrFilter.mode = 5;
    txHpFilter.mode = 1;
    txTrFilter.prepare (eqSpec);
    txHpFilter.prepare (eqSpec);

    prepareOutputFilters (lpFilter, hpFilter, ultrasonicLpfFilter, baseSpec);
}
