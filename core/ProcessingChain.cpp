// The chain's construction and preparation: every object brought to the rate
// and block size and the model the switches select loaded.

#include "core/ProcessingChain.h"

ProcessingChain::ProcessingChain (int inputBusChannels)
{
    compressor = std::make_unique<ChannelCompressor>();
    saturationStage = std::make_unique<SaturationStage> (&dspContext);
    sideChainHighPass = std::make_unique<MultiModeFilter> (2);
    sideChainHighShelf = std::make_unique<MultiModeFilter> (8);
    sideChainLowShelf = std::make_unique<MultiModeFilter> (7);

    for (auto* ramp : { &inputRamp, &biasPreRamp, &biasPostRamp, &compOutRamp, &eqTrimRamp, &leftFaderRamp, &rightFaderRamp })
        *ramp = std::make_unique<GainRamp> (1.0f, 1.0, 1.0);

    createDelayLines (inputBusChannels);

    // A band's gain or frequency step moves there over 15 ms rather than
    // clicking.
    for (auto* band : eqBands)
        band->glideTimeMs = eqBandGlideMs;
}

void ProcessingChain::createDelayLines (int inputBusChannels)
{
    sideChainDelay = std::make_unique<StereoDelayLine> (500);
    dryDelay = std::make_unique<StereoDelayLine> (500);

    eqOversampler = std::make_unique<HalfBandOversampler> ((size_t) juce::jmax (0, inputBusChannels));
}

void ProcessingChain::prepare (double sampleRate, int samplesPerBlock, int inputBusChannels, int totalInputChannels,
                               int totalOutputChannels)
{
    preparing = true;
    dspContext.setSampleRate (sampleRate);

    lastSampleRate = sampleRate;
    lastInputChannels = inputBusChannels;

    // The working buffers, the oversampler and the chunking of long host
    // blocks all rely on at least one sample per block.
    preparedBlockSize = juce::jmax (1, samplesPerBlock);
    preparedChannels = juce::jmax (2, totalInputChannels, totalOutputChannels);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) preparedBlockSize,
                                        (juce::uint32) juce::jmax (0, lastInputChannels) };

    emulationModuleA.initialiseStages();
    emulationModuleB.initialiseStages();
    emulationModuleC.initialiseStateVariableFilters();

    emulationModuleA.prepare (spec);
    emulationModuleB.prepare (spec);
    emulationModuleC.prepare (spec);

    runModelSelection();
    moduleACrossfade.prepare (spec);
    // Module B's filters either keep their state at a switch or, retuned by
    // octaves, start from rest (see EmulationModuleB::jumpToSettings); what
    // steps at its switch are its gains and drive amounts, and a short
    // crossfade moves the level over soon after the switch.
    moduleBCrossfade.prepare (spec, moduleBCrossfadeSeconds);
    moduleCCrossfade.prepare (spec);

    prepareOversampling (spec);

    analogStageCrossfade.prepare (spec);
    analogStageOn = isOn (mirror::analog);

    // The switches' crossfades mix whole working buffers.
    auto bufferSpec = spec;
    bufferSpec.numChannels = (juce::uint32) preparedChannels;
    eqPathCrossfade.prepare (spec, preparedChannels);
    compressorCrossfade.prepare (bufferSpec);
    // The whole chain resumes after "Bypass": its slowest parts (the
    // emulation modules' filters and drift) take longer to settle.
    bypassCrossfade.prepare (bufferSpec, 0.05);
    dryAlignmentCrossfade.prepare (bufferSpec);

    sideChainHighPass->prepare (spec);

    compressor->prepare (spec);
    // Playback after a preparation starts as it does after a pause, whatever
    // the compressor heard before it.
    compressor->settleOnSilence();
    // The compressor's voicing. Automatic attack and release from the crest
    // factor; timeFactor 178.3 (1.12 times 1000 / 2 pi) makes each envelope's
    // time constant the set time divided by 1.12. A soft knee 1.8 dB wide. The
    // single-precision constants are held as such, bit for bit.
    compressor->autoAttack = true;
    compressor->autoRelease = true;
    compressor->timeFactor = 178.3f;
    compressor->updateTimeConstants();
    compressor->kneeDb = (double) 1.8f;
    compressor->update();

    // The side-chain shelves tilt the detector towards the treble, +0.48 dB
    // above 700 Hz and -0.41 dB below 440 Hz, so that the low end drives the
    // gain reduction a little less.
    sideChainHighShelf->prepare (spec);
    sideChainLowShelf->prepare (spec);
    sideChainHighShelf->setFrequency (700.0f, -1.0f);
    sideChainHighShelf->setGain (1.057f, -1.0f);
    sideChainLowShelf->setFrequency (440.0f, -1.0f);
    sideChainLowShelf->setGain (0.954f, -1.0f);

    // The drive stages share one tracker cutoff: the section writes the
    // saturation stage's 11 Hz last.
    prepareDriveSection (*saturationStage, drivePair, driveDifference, spec);

    doubleBuffer.setSize (preparedChannels, preparedBlockSize, false, true, false);
    sideChainBuffer.setSize (preparedChannels, preparedBlockSize, false, true, false);
}

void ProcessingChain::finishPreparation() noexcept
{
    // Ramp targets were re-sent at the same gains (single precision), so the
    // jump still holds.
    for (const auto& row : params::parameterTable)
        for (const auto& [ramp, sign] : rampsOf (row.ramps))
            if (ramp != nullptr)
                ramp->last.store (ramp->target.load());

    // The filters' and modules' ramps move block by block (a few steps a
    // block, however long it is): from where the preparation leaves them, the
    // first blocks would play the settings of the previous preparation, or
    // the objects' initial ones, on their way to these.
    for (auto* filter : { sideChainHighPass.get(), sideChainHighShelf.get(), sideChainLowShelf.get() })
        filter->jumpToTargets();

    emulationModuleA.jumpToSettings();
    emulationModuleB.jumpToSettings();
    emulationModuleC.jumpToSettings();
    transitionRamp.jumpTo (1.0f);
    transitionRampStarts = true;

    // The switches as the re-send left them hold from the first block on.
    eqPathCrossfade.end();
    compressorCrossfade.end();
    bypassCrossfade.end();
    dryAlignmentCrossfade.end();
    dryDelaySamples = previousDryDelaySamples = (int) dryDelay->getDelay (0);
    eqPath = wantedEqPath();
    eqPathWaits = false;
    compressorOn = isOn (mirror::compActive);
    bypassOn = isOn (mirror::bypass);
    preparing = false;

    prepared.store (true, std::memory_order_release);
}
