// How settings cross from the message thread to the audio thread
// ----------------------------------------------------------------
// - parameterChanged runs on whatever thread delivers a change (host automation
//   on the audio thread, the editor and prepareToPlay on the message thread, a
//   host's own threads). It only does lock-free, allocation-free work: the
//   chain's setters (ProcessingChain::setParameter) store the mirror, store
//   ramp targets, and raise bits in the chain's PendingSettings (and a
//   per-band request) for every setting that touches a processing object.
//   They never write a processing object themselves once the chain has been
//   prepared.
// - processBlock takes the pending bits with one atomic exchange at the start
//   of every block and the chain applies them from the mirrors
//   (applyPendingSettings), so filters, compressor, bands, delays and the
//   model selection only ever change between blocks, on the audio thread.
// - Work that needs the message thread (the host's latency report, the
//   model fade) becomes a pending message task; the processor's
//   50 ms meter timer (or the dispatch itself, when it runs on the message
//   thread) carries it out. The chain never calls back into the processor.
// - A model switch never waits for the message thread where the audio stream
//   sets the pace: beginBlock makes it at the start of the block the change
//   arrives with when the fade is not heard (offline, no editor, the setting
//   off), and where it is heard once the fade's bottom is later than a bound
//   counted in samples; the block's settings, the Analog stage's among them,
//   follow it. A switch that finds the crossfades of earlier ones without
//   room for another waits for the oldest to end, a time the audio sets.
// - prepareToPlay runs when no block can run (host activation); the preset
//   bar's reload goes through replaceStateAndPrepare, which holds the
//   framework's callback lock around the whole state replacement and
//   re-preparation and reports the latency after releasing it.
// - Working buffers are sized in the chain's prepare; a host block longer than the
//   prepared size is processed in chunks of that size, which is what the
//   equaliser's oversampler was prepared for. The gain ramps still span the
//   whole host block, and the meters and the gain reduction measure the whole
//   host block: the chunks add to the chain's block levels, which the
//   processor hands to the LevelMeters once the block is done. Denormals are
//   flushed for the whole block.
//
// Who owns what
// -------------
// Every value that two threads touch has one owner or is a std::atomic.
// - Audio thread (and prepareToPlay / replaceStateAndPrepare, which run when
//   no block can): the processing objects (filters and their drift ramps,
//   bands and the filters' drift clocks with their generators, compressor
//   with its random generator, drive stages, emulation
//   modules and the crossfades that play their model switches out, delay
//   lines, oversamplers), the gain ramps' running gain
//   (`GainRamp::last`), the working buffers and `sideChainBuffer`.
// - Message thread: the meters' smoothers (`meterValues`) and the hold state
//   behind them (LevelMeters), every timer, the value tree and its extra properties, the preset list and
//   the A/B slots (StateSlots).
// - Atomics handed from any thread to the audio thread: the parameter mirrors,
//   the gain-ramp targets, the pending settings and the band requests, the drift
//   draws of the filters, `meterLPos` / `meterRPos`, `editorShowing`,
//   `transitionGain`.
// - Atomics handed from the audio thread to the message thread: the measured
//   levels (LevelMeters), the pending message tasks, `gainReductionDb`.
// - Single numbers shared both ways, relaxed order: `stateModified`,
//   `eqMultiplierFactor`, `peakHoldReleased`, `guiRefreshPending`,
//   `gainReductionDb` (cleared by the dispatch on whatever thread it runs).
// The chain below is the audio thread's side of all this.
// Values shared on purpose without ordering are listed, with the reason, in
// tests/sanitizers/tsan.supp; the ThreadSanitizer build of the concurrency
// tests shows that nothing else is.

#include "core/ProcessingChain.h"
#include "core/InputGuard.h"

#include <cmath>

namespace
{
// A NaN, an infinity or a huge finite sample from upstream is silenced
// before the meters, the dry delay, the side-chain or the chain can keep it
// (see InputGuard.h).
template <typename Sample>
void silenceGarbage (juce::AudioBuffer<Sample>& buffer, int numChannels) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
        if (inputguard::anyGarbage (buffer.getReadPointer (ch), buffer.getNumSamples()))
            inputguard::silence (buffer.getWritePointer (ch), buffer.getNumSamples());
}
} // namespace

void ProcessingChain::clearBlockLevels() noexcept
{
    inputLevelsLeft.clear();
    inputLevelsRight.clear();
    outputLevels.clear();
}

void ProcessingChain::process (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), preparedChannels);

    silenceGarbage (buffer, numChannels);

    clearBlockLevels();
    reductionSum = reductionSamples = 0.0;
    hostBlockLength = numSamples;

    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const auto chunk = juce::jmin (preparedBlockSize, numSamples - start);
        hostBlockOffset = start;

        doubleBuffer.setSize (numChannels, chunk, false, false, true);

        // A stereo chunk whose input meters both tap the input as it comes
        // is measured while it is converted, and its output while it is
        // converted back: the same levels as measuring the double block,
        // without passes of their own.
        const auto bypassed = isOn (mirror::bypass);
        const auto stereo = numChannels == 2;
        const auto measureInputHere = stereo && ! bypassed && meterLPos.load() == 0.0f && meterRPos.load() == 0.0f;
        const auto measureOutputHere = stereo && ! bypassed;

        if (measureInputHere)
        {
            const auto same = inputLevelsLeft.holdsSameAs (inputLevelsRight);

            inputLevelsLeft.addConverting (buffer.getReadPointer (0, start), buffer.getReadPointer (1, start),
                                           doubleBuffer.getWritePointer (0), doubleBuffer.getWritePointer (1), chunk);

            if (same)
                inputLevelsRight = inputLevelsLeft;
            else
                inputLevelsRight.add (doubleBuffer);
        }
        else
        {
            for (int ch = 0; ch < numChannels; ++ch)
            {
                const auto* in = buffer.getReadPointer (ch, start);
                auto* out = doubleBuffer.getWritePointer (ch);

                for (int i = 0; i < chunk; ++i)
                    out[i] = (double) in[i];
            }
        }

        processDoubleBlock (doubleBuffer, bypassed, measureInputHere, measureOutputHere);

        if (measureOutputHere)
            outputLevels.addConverting (doubleBuffer.getReadPointer (0), doubleBuffer.getReadPointer (1),
                                        buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), chunk);

        for (int ch = measureOutputHere ? 2 : 0; ch < buffer.getNumChannels(); ++ch)
        {
            auto* out = buffer.getWritePointer (ch, start);

            if (ch >= numChannels)
            {
                juce::FloatVectorOperations::clear (out, chunk);
                continue;
            }

            const auto* in = doubleBuffer.getReadPointer (ch);

            for (int i = 0; i < chunk; ++i)
                out[i] = (float) in[i];
        }
    }

    hostBlockOffset = 0;
    hostBlockLength = 0;
}

void ProcessingChain::processDoubleBlock (juce::AudioBuffer<double>& buffer)
{
    silenceGarbage (buffer, buffer.getNumChannels());

    processDoubleBlock (buffer, isOn (mirror::bypass), false, false);
}

void ProcessingChain::processDoubleBlock (juce::AudioBuffer<double>& buffer, bool bypassed, bool inputMeasured,
                                          bool outputMeasuredLater)
{
    // The filters drift in audio time, whether they are heard or not, and
    // never faster than the audio runs.
    advanceFilterDriftClocks (buffer.getNumSamples());

    // The dry path always takes the block in, so that switching "Bypass" on
    // plays the latency's worth of samples before the switch; its delayed
    // output is only read out when it is heard.
    if (bypassed != bypassOn)
    {
        // The chain stopped while bypassed: it resumes unheard before it is
        // faded in. Going into bypass it is warm, and fades out at once. A
        // switch during the crossfade turns it round: both paths still run.
        bypassCrossfade.toggle (! bypassed);
        bypassOn = bypassed;
    }

    followDryLatency (bypassed || bypassCrossfade.isRunning());

    if (bypassCrossfade.isRunning() && bypassCrossfade.fits (buffer))
    {
        // Both paths, each aligned as when it is heard alone: the dry path
        // delayed by the latency, the chain with its own.
        processDryPath (bypassCrossfade.copyToScratch (buffer));

        if (! bypassed && ! inputMeasured)
            measureInputLevels (buffer, false);

        {
            const juce::ScopedValueSetter<bool> metered (chainMetered, ! bypassed);
            processChain (buffer);
        }

        if (bypassed)
        {
            bypassCrossfade.mixNewInScratch (buffer);
            return;
        }

        bypassCrossfade.mixNewInBuffer (buffer);

        if (! outputMeasuredLater)
            outputLevels.add (buffer);

        return;
    }

    if (bypassed)
    {
        processDryPath (buffer);
        return;
    }

    dryDelay->write (buffer);

    if (! inputMeasured)
        measureInputLevels (buffer, false);

    processChain (buffer);

    if (! outputMeasuredLater)
        outputLevels.add (buffer);
}

void ProcessingChain::followDryLatency (bool dryHeard) noexcept
{
    const auto latency = (int) dryDelay->getDelay (0);

    // Unheard, the dry path simply takes the latency: nothing of it is heard
    // to move from.
    if (! dryHeard)
    {
        dryAlignmentCrossfade.end();
        dryDelaySamples = previousDryDelaySamples = latency;
        return;
    }

    if (latency == dryDelaySamples)
        return;

    // Heard, it crossfades from the delay it had to the new one. Back to the
    // delay going out while that runs, the crossfade turns round from what is
    // heard; the latency only takes two values, so there is no third delay
    // to move on to (were there one, the crossfade would start again from
    // the delay it was moving to).
    if (dryAlignmentCrossfade.isRunning() && latency == previousDryDelaySamples)
        dryAlignmentCrossfade.turnRound();
    else
        dryAlignmentCrossfade.begin (false);

    previousDryDelaySamples = dryDelaySamples;
    dryDelaySamples = latency;
}

void ProcessingChain::processDryPath (juce::AudioBuffer<double>& dry) noexcept
{
    dryDelay->process (dry);

    if (dryAlignmentCrossfade.isRunning() && dryAlignmentCrossfade.fits (dry))
    {
        auto& before = dryAlignmentCrossfade.copyToScratch (dry);
        dryDelay->readBack (before, dry.getNumSamples(), previousDryDelaySamples);
        dryAlignmentCrossfade.mixNewInBuffer (dry);
    }
}

void ProcessingChain::advanceFilterDriftClocks (int numSamples) noexcept
{
    const auto rate = lastSampleRate.load (std::memory_order_relaxed);

    if (numSamples <= 0 || ! (rate > 0.0))
        return;

    const auto elapsedMs = 1000.0 * (double) numSamples / rate;

    forEachFilter ([elapsedMs] (StateVariableFilter<double>& filter) { filter.advanceDriftClock (elapsedMs); });
}

void ProcessingChain::measureInputLevels (const juce::AudioBuffer<double>& buffer, bool afterInputGain) noexcept
{
    if (! chainMetered)
        return;

    // A tap position of 0 measures before the input gain, any other after it.
    const auto left = (meterLPos.load() != 0.0f) == afterInputGain;
    const auto right = (meterRPos.load() != 0.0f) == afterInputGain;

    if (left && right)
        BlockLevels::addToBoth (inputLevelsLeft, inputLevelsRight, buffer);
    else if (left)
        inputLevelsLeft.add (buffer);
    else if (right)
        inputLevelsRight.add (buffer);
}

void ProcessingChain::processFilterSeries (juce::AudioBuffer<double>& buffer,
                                           std::initializer_list<StateVariableFilter<double>*> filters) noexcept
{
    // A stereo series runs in one pass over the samples; each filter gives
    // what its own process() gives.
    bool stereo = buffer.getNumChannels() == 2;

    for (auto* f : filters)
        stereo = stereo && (f == nullptr || f->bandState.size() == 2);

    if (stereo)
    {
        buffer.setNotClear();
        StateVariableFilter<double>::processStereoCascade (filters.begin(), (int) filters.size(), buffer.getWritePointer (0),
                                               buffer.getWritePointer (1), buffer.getNumSamples(),
                                               StateVariableFilter<double>::RampOrder::channelByChannel);
        return;
    }

    for (auto* f : filters)
        if (f != nullptr)
            f->process (buffer);
}

bool ProcessingChain::eqRunsOversampled() const noexcept
{
    return isOn (mirror::oversampling) || lastSampleRate < 88200.0;
}

void ProcessingChain::processEqPath (juce::AudioBuffer<double>& buffer)
{
    using Path = EqPathCrossfade::Path;
    const auto fading = eqPathCrossfade.isRunning() && eqPathCrossfade.fits (buffer);

    if (! fading)
    {
        if (eqPath == Path::off)
            return;

        processEqualiserBands (buffer, eqPath == Path::oversampled ? eqOversampler.get() : nullptr, eqBands);
        applyRamp (*eqTrimRamp, buffer);
        return;
    }

    // The trim belongs to the equaliser: it follows whichever path runs it.
    const auto outgoing = eqPathCrossfade.outgoingPath();
    auto& old = eqPathCrossfade.keepOldSound (buffer, eqOversampler.get());

    if (eqPath != Path::off)
        processEqualiserBands (buffer, eqPath == Path::oversampled ? eqOversampler.get() : nullptr, eqBands);

    if (eqPath != Path::off && outgoing != Path::off)
    {
        eqPathCrossfade.mix (buffer);
        applyRamp (*eqTrimRamp, buffer);
        return;
    }

    if (eqPath != Path::off)
        applyRamp (*eqTrimRamp, buffer);
    else
        applyRamp (*eqTrimRamp, old);

    eqPathCrossfade.mix (buffer);
}

void ProcessingChain::processChain (juce::AudioBuffer<double>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    if (eqPathWaits)
        applyEqPath();

    // The compressor's side-chain is the block as it enters the chain; it is
    // only needed when the compressor runs.
    const auto compActive = isOn (mirror::compActive);

    if (compActive != compressorOn)
    {
        // A compressor that comes in resumes on its detector's old state. A
        // switch during the crossfade turns it round: the compressor still
        // runs.
        compressorCrossfade.toggle (compActive);
        compressorOn = compActive;
    }

    const auto compRuns = compActive || compressorCrossfade.isRunning();

    // The side-chain's delay line always takes the block in, so that the
    // compressor or a latency that comes in finds the recent input there.
    if (compRuns)
        sideChainBuffer.makeCopyOf (buffer, true);
    else
        sideChainDelay->write (buffer);

    applyRamp (*inputRamp, buffer);

    measureInputLevels (buffer, true);

    // The Analog stage going on or off is played out like a change of its
    // type (see applyAnalogStage); while the crossfades of earlier changes
    // leave no room for another, the stage stays as it is until one ends.
    if (isOn (mirror::analog) != analogStageOn && analogStageCrossfade.hasRoom())
    {
        analogStageCrossfade.begin (analogStageOn, txTrFilter, txHpFilter);
        analogStageOn = ! analogStageOn;
    }

    const auto analogFading = analogStageCrossfade.isRunning();

    if (analogFading)
        analogStageCrossfade.keepOldSound (buffer);

    if (analogStageOn)
        processFilterSeries (buffer, { &txTrFilter, &txHpFilter });

    if (analogFading)
        analogStageCrossfade.mix (buffer);

    processEqPath (buffer);

    // Offline renders pace the modules' drift by the audio, not the wall clock.
    emulationModuleA.setDriftFollowsAudio (offline);
    emulationModuleB.setDriftFollowsAudio (offline);
    emulationModuleC.setDriftFollowsAudio (offline);

    moduleACrossfade.process (emulationModuleA, buffer);
    moduleBCrossfade.process (emulationModuleB, buffer);

    applyRamp (*biasPreRamp, buffer);

    // Saturation stage, drive pair and difference stage, each with the
    // result of its own per-sample operation.
    processDriveSection (*saturationStage, drivePair, driveDifference, buffer);

    if (compRuns)
        processCompressorSection (buffer, compActive);

    processFilterSeries (buffer, { mirrorValue (mirror::hpf) > 0.0f ? &hpFilter : nullptr,
                                   mirrorValue (mirror::lpf) < 4.0f ? &lpFilter : nullptr,
                                   lastSampleRate > 48000.0 ? &ultrasonicLpfFilter : nullptr });

    if (numSamples > 0)
        moduleCCrossfade.process (emulationModuleC, buffer);

    applyRamp (*biasPostRamp, buffer);

    applyRamp (*leftFaderRamp, buffer, 0);
    applyRamp (*rightFaderRamp, buffer, 1);

    // The audio-dimming dip, heard only while the editor shows and the host
    // renders in real time. Its timers move it in steps of a tenth; each
    // host block ramps from where the last one ended, so no step lands on a
    // block edge (at a constant gain this is a plain gain). The first block
    // after a preparation, like every gain ramp's, starts at the gain.
    if (! offline && editorShowing.load (std::memory_order_relaxed))
    {
        const auto gain = transition.transitionGain.load (std::memory_order_relaxed);

        if (transitionRampStarts)
            transitionRamp.jumpTo (gain);
        else
            transitionRamp.setTarget (gain);

        transitionRampStarts = false;
        applyRamp (transitionRamp, buffer);
    }
    else
    {
        transitionRamp.jumpTo (1.0f);
    }

    if (isOn (mirror::phaseFlip))
        buffer.applyGain (-1.0);
}

void ProcessingChain::processCompressorSection (juce::AudioBuffer<double>& buffer, bool compActive)
{
    // The side-chain lags like the signal: by the latency while the
    // equaliser runs oversampled, not at all otherwise.
    sideChainDelay->process (sideChainBuffer);

    MultiModeFilter* const sideChainFilters[] = { sideChainHighPass.get(), sideChainHighShelf.get(),
                                                   sideChainLowShelf.get() };
    MultiModeFilter::processSeries (sideChainFilters, 3, sideChainBuffer);

    if (lastInputChannels == 2)
        linkSideChainStereo (sideChainBuffer);

    const auto fading = compressorCrossfade.isRunning() && compressorCrossfade.fits (buffer);

    if (! compActive && ! fading)
        return;

    if (fading)
        compressorCrossfade.copyToScratch (buffer);

    {
        // Going out, the compressor is not heard in the reading: it was
        // cleared when the switch went off.
        const juce::ScopedValueSetter<bool> metered (chainMetered, chainMetered && compActive);
        // The compressor works 0.1 dB down, which sets its threshold and knee
        // 0.1 dB higher against the input, and the level comes back up after
        // it. The cut is rounded to single precision and the lift is not, so
        // the two leave a gain 1 part in 10^8 off unity: part of the sound
        // the tests hold bit for bit.
        buffer.applyGain ((double) std::pow (10.0f, -0.005f));
        processCompressor (sideChainBuffer, buffer);
        buffer.applyGain (std::pow (10.0, 0.005));
    }

    if (! fading)
        return;

    if (compActive)
        compressorCrossfade.mixNewInBuffer (buffer);
    else
        compressorCrossfade.mixNewInScratch (buffer);
}
