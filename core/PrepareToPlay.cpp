#include "core/PluginProcessor.h"
#include "core/FilterSettings.h"
#include "dsp/Decibels.h"

#include <cmath>

namespace
{
// The gain in double precision rounded to single.
float preparedGain (float decibels) noexcept
{
    return (float) gainFromDecibels ((double) decibels);
}
} // namespace

void PluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    dspContext.setSampleRate (sampleRate);

    lastSampleRate = sampleRate;
    lastBlockSize = samplesPerBlock;
    lastInputChannels = getBusCount (true) > 0 ? getMainBusNumInputChannels() : 0;
    totalInputChannels = getTotalNumInputChannels();

    // The working buffers, the oversampler and the chunking of long host
    // blocks all rely on at least one sample per block.
    preparedBlockSize = juce::jmax (1, samplesPerBlock);
    preparedChannels = juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels());

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) preparedBlockSize,
                                        (juce::uint32) juce::jmax (0, lastInputChannels) };

    emulationModuleA.initialiseStages();
    emulationModuleB.initialiseStages();
    emulationModuleC.createOversamplers();
    emulationModuleC.initialiseStateVariableFilters();

    emulationModuleA.prepare (spec);
    emulationModuleB.prepare (spec);
    emulationModuleC.prepare (spec);

    runModelSelection();
    moduleACrossfade.prepare (spec);

    prepareOversampling (spec);

    sideChainHighPass->prepare (spec);

    compressor->prepare (spec);
    std::fill (compressor->envelope.begin(), compressor->envelope.end(), 0.0);
    compressor->autoAttack = true;
    compressor->autoRelease = true;
    compressor->timeFactor = 178.3f;
    compressor->updateTimeConstants();
    compressor->kneeDb = (double) 1.8f;
    compressor->update();

    sideChainHighShelf->prepare (spec);
    sideChainLowShelf->prepare (spec);
    sideChainHighShelf->setFrequency (700.0f, -1.0f);
    sideChainHighShelf->setGain (1.057f, -1.0f);
    sideChainLowShelf->setFrequency (440.0f, -1.0f);
    sideChainLowShelf->setGain (0.954f, -1.0f);

    // The drive stages share one tracker cutoff: the section writes the
    // saturation stage's 11 Hz last.
    prepareDriveSection (*saturationStage, drivePair, driveDifference, spec);
    driveGain = 1.0f;

    doubleBuffer.setSize (preparedChannels, preparedBlockSize, false, true, false);
    sideChainBuffer.setSize (preparedChannels, preparedBlockSize, false, true, false);

    prepareMeters();
    startTimer (meterTimer, 50);

    reconfigureEqBands();

    auto rawValue = [this] (const juce::String& id)
    {
        auto* value = valueTreeState.getRawParameterValue (id);
        return value != nullptr ? value->load() : 0.0f;
    };

    inputRamp->jumpTo (preparedGain (rawValue (ids::input)));
    biasPreRamp->jumpTo (preparedGain (rawValue (ids::bias)));
    biasPostRamp->jumpTo (preparedGain (-rawValue (ids::bias)));
    compOutRamp->jumpTo (preparedGain (rawValue (ids::compOutput)));
    eqTrimRamp->jumpTo (preparedGain (rawValue (ids::eqTrim)));
    leftFaderRamp->jumpTo (preparedGain (rawValue (ids::faderL)));
    rightFaderRamp->jumpTo (preparedGain (rawValue (ids::faderR)));

    for (const auto& id : parameterIds)
        parameterChanged (id, rawValue (id));

    // The re-send above rebuilt every setting from the mirrors; no block runs
    // during a preparation, so they are applied here rather than at the start
    // of the next block. Ramp targets were re-sent at the same gains (single
    // precision here), so the jump above still holds.
    applyPendingSettings();

    for (auto* ramp : { inputRamp.get(), biasPreRamp.get(), biasPostRamp.get(), compOutRamp.get(),
                        eqTrimRamp.get(), leftFaderRamp.get(), rightFaderRamp.get() })
        ramp->last.store (ramp->target.load());

    prepared.store (true, std::memory_order_release);
}

void PluginProcessor::createDelayLines()
{
    sideChainDelay = std::make_unique<StereoDelayLine> (500);
    dryDelay = std::make_unique<StereoDelayLine> (500);

    const auto channels = (size_t) juce::jmax (0, getMainBusNumInputChannels());

    eqOversampler = std::make_unique<HalfBandOversampler> (channels);
}

void PluginProcessor::prepareOversampling (const juce::dsp::ProcessSpec& spec)
{
    sideChainDelay->prepare (spec);
    dryDelay->prepare (spec);

    eqOversampler->numChannels = (size_t) juce::jmax (0, lastInputChannels);
    eqOversampler->initProcessing ((size_t) preparedBlockSize);

    eqOversamplerLatency.store ((int) eqOversampler->getLatencyInSamples());

    updateLatency();
}

int PluginProcessor::latencyForCurrentSettings() const noexcept
{
    if (isOn (mirror::eqActive) && eqRunsOversampled())
        return eqOversamplerLatency.load();

    return 0;
}

void PluginProcessor::updateLatency()
{
    applyLatencyDelays();
    reportLatency();
}

void PluginProcessor::applyLatencyDelays()
{
    const auto latency = (double) latencyForCurrentSettings();
    sideChainDelay->setDelay (latency, -1);
    dryDelay->setDelay (latency, -1);
}

void PluginProcessor::reportLatency()
{
    // Inside a reload the host hears of the latency after the callback lock is
    // released: it may answer with a re-activation of its own.
    if (reloadInProgress)
    {
        pendingMessageTasks.fetch_or (taskReportLatency);
        return;
    }

    // The message thread reports a change the dispatch left for it while a
    // host may be preparing on a thread of its own; the framework's latency
    // is a plain number, so one report at a time. Neither thread is the
    // audio thread.
    const juce::ScopedLock oneReportAtATime (latencyReportLock);
    const auto latency = latencyForCurrentSettings();

    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void PluginProcessor::reconfigureEqBands()
{
    // The bands' drift timers and their generators belong to the message
    // thread; a host may prepare from another one while they run.
    if (isMessageThread())
        restartBandDriftTimers();
    else
        pendingMessageTasks.fetch_or (taskBandDriftTimers, std::memory_order_acq_rel);

    prepareEqFilters();
}

void PluginProcessor::restartBandDriftTimers()
{
    const std::pair<API5500<double>*, double> bands[] = { { &lBand, 120.0 }, { &lmBand, 120.0 },
                                                          { &mhBand, 60.0 }, { &hBand, 60.0 } };

    for (const auto& [band, interval] : bands)
    {
        band->timerIntervalMs = interval;
        band->timerCallback (band->timerId);
        band->startTimer (band->timerId, (int) interval);
    }
}

void PluginProcessor::prepareEqFilters()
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

void PluginProcessor::replaceStateAndPrepare (const std::function<void()>& replaceState)
{
    {
        const juce::ScopedLock lockOutBlocks (getCallbackLock());
        const juce::ScopedValueSetter<bool> reloading (reloadInProgress, true);

        if (replaceState)
            replaceState();

        prepareToPlay (lastSampleRate, lastBlockSize);
    }

    runMessageTasks();
}
