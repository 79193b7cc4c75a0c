// The processor's preparation: the chain, the meters, the meter timer, the
// gain ramps from the parameters' values, and the re-send of every parameter
// that rebuilds the settings derived from them.

#include "core/PluginProcessor.h"

void PluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    lastBlockSize = samplesPerBlock;
    totalInputChannels = getTotalNumInputChannels();

    chain.prepare (sampleRate, samplesPerBlock, getBusCount (true) > 0 ? getMainBusNumInputChannels() : 0,
                   getTotalNumInputChannels(), getTotalNumOutputChannels());
    reportLatency();

    prepareMeters();
    startTimer (meterTimer, 50);

    chain.reconfigureEqBands();

    auto rawValue = [this] (const juce::String& id)
    {
        auto* value = valueTreeState.getRawParameterValue (id);
        return value != nullptr ? value->load() : 0.0f;
    };

    chain.jumpRamps ([&rawValue] (const params::Row& row) { return rawValue (*row.id); });

    for (const auto& id : parameterIds)
        parameterChanged (id, rawValue (id));

    // The re-send above rebuilt every setting from the mirrors; no block runs
    // during a preparation, so they are applied here rather than at the start
    // of the next block.
    chain.applyPendingSettings();

    if (isMessageThread())
        runMessageTasks();

    chain.finishPreparation();
}

void PluginProcessor::replaceStateAndPrepare (const std::function<void()>& replaceState)
{
    {
        const juce::ScopedLock lockOutBlocks (getCallbackLock());
        const juce::ScopedValueSetter<bool> reloading (reloadInProgress, true);

        if (replaceState)
            replaceState();

        prepareToPlay (chain.getLastSampleRate(), lastBlockSize);
    }

    runMessageTasks();
}
