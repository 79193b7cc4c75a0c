/*
 * Runs a chain of filters, gains and saturation stages over double-precision audio, with optional
 * mid/side handling on the first two channels. Settings live in atomic slots addressed by
 * parameter number through slotOf; setParameter stores a value and recomputes the filters and
 * stages that depend on it, and prepare resends every stored value once the rate is known. process
 * must follow prepare: it cuts the block into prepared-size pieces, and each piece passes through
 * the low bump, input gain, the drive pair, the core, output gain and the dry mix. The core's
 * drift redraws filter cutoffs and the drift stage's amount at intervals paced by the module's
 * clock.
 */
#include "dsp/EmulationModuleC.h"
#include "dsp/Decibels.h"

#include <cmath>

namespace
{
// Pairs a parameter index with the value the constructor stores in its slot.
struct SlotDefault
{
    int index;
    float value;
};

// The assertion below checks only the count, so each handled index must still appear exactly once
// by hand.
constexpr SlotDefault slotDefaults[] = {
    { EmulationModuleC::lpfFreq, 20000.0f }, { EmulationModuleC::hpfFreq, 15.0f }, { EmulationModuleC::outputGain, 1.0f }, { EmulationModuleC::latencyOff, 0.0f },
    { EmulationModuleC::dryAmount, 0.0f }, { EmulationModuleC::inputGain, 1.0f }, { EmulationModuleC::spare10, 0.0f }, { EmulationModuleC::differenceOut, 0.0f },
    { EmulationModuleC::driveAmount, 0.009f }, { EmulationModuleC::bandAGain, 0.375893f }, { EmulationModuleC::bandAFreq, 133.0f },
    { EmulationModuleC::bandBGain, 0.2158925f }, { EmulationModuleC::bandBFreq, 750.0f }, { EmulationModuleC::msMode, 0.0f }, { EmulationModuleC::bandAOn, 1.0f },
    { EmulationModuleC::bandBOn, 1.0f }, { EmulationModuleC::bandCOn, 1.0f }, { EmulationModuleC::bandCFreq, 5000.0f }, { EmulationModuleC::bandCGainDb, -19.0f },
    { EmulationModuleC::spare211, 0.0f }, { EmulationModuleC::msSolo, 0.0f }, { EmulationModuleC::svfFilters, 0.0f }, { EmulationModuleC::oversamplingOn, 0.0f },
    { EmulationModuleC::driveBeforeCore, 0.0f }, { EmulationModuleC::oversamplingMode, 1.0f }, { EmulationModuleC::lpfOn, 1.0f }, { EmulationModuleC::hpfOn, 1.0f },
    { EmulationModuleC::processedGain, 1.0f }, { EmulationModuleC::postCoreGain, 1.0f }, { EmulationModuleC::spare221, 1.0f }, { EmulationModuleC::spare222, 1.0f },
    { EmulationModuleC::drySolo, 0.0f }, { EmulationModuleC::bandAPeakForm, 0.0f }, { EmulationModuleC::bandBPeakForm, 0.0f }, { EmulationModuleC::dcCutoffSelect, 1.0f },
};

// 35 slots: indices 4 to 11 give 8 and 200 to 226 give 27.
static_assert (sizeof (slotDefaults) / sizeof (slotDefaults[0]) == (size_t) EmulationModuleC::numSlots, "one default per slot");

// Order in which prepare sends the stored settings again: the DC-tracker
// choice last, so it sees the drive stages set up.
constexpr int resendOrder[] = { 4, 5, 200, 6, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 8, 211, 212, 9,
                                213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 10, 11, 226 };

// Mid into the first channel of `mid` (the sum rounded to single precision),
// side into the first channel of `side`, from the first two channels of
// `source`. Decoding reads nothing else, so the mid and side signals are kept
// in one channel each.
void encodeMidSide (const juce::AudioBuffer<double>& source, juce::AudioBuffer<double>& mid,
                    juce::AudioBuffer<double>& side, int numSamples) noexcept
{
    // Needs two channels in `source` and at least `numSamples` samples in every buffer; these are
    // not checked.
    const auto* l = source.getReadPointer (0);
    const auto* r = source.getReadPointer (1);
    auto* m = mid.getWritePointer (0);
    auto* s = side.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
    {
        m[i] = (double) (float) ((l[i] + r[i]) * 0.5);
        s[i] = (l[i] - r[i]) * 0.5;
    }
}

// Left and right of `target` from the first channels of `mid` and `side`.
void decodeMidSide (const juce::AudioBuffer<double>& mid, const juce::AudioBuffer<double>& side,
                    juce::AudioBuffer<double>& target, int numSamples) noexcept
{
    const auto* m = mid.getReadPointer (0);
    const auto* s = side.getReadPointer (0);
    auto* l = target.getWritePointer (0);
    auto* r = target.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        // Inverts encodeMidSide: l = 0.6 and r = 0.2 give m = 0.4 and s = 0.2, which decode back
        // to 0.6 and 0.2, apart from the float rounding of m.
        l[i] = m[i] + s[i];
        r[i] = m[i] - s[i];
    }
}

// A buffer referring to the first channels and samples of another; no copy,
// no allocation (the framework keeps up to 32 channel pointers inline).
juce::AudioBuffer<double> viewOf (juce::AudioBuffer<double>& buffer, int numChannels, int start, int numSamples) noexcept
{
    // Writes through the view land directly in `buffer`; the view is valid only while `buffer`
    // keeps its storage.
    return juce::AudioBuffer<double> (buffer.getArrayOfWritePointers(), numChannels, start, numSamples);
}
} // namespace

//==============================================================================
EmulationModuleC::EmulationModuleC()
    : lowPass (std::make_unique<MultiModeFilter> (1)),
      highPass (std::make_unique<MultiModeFilter> (3)),
      driftDrive (std::make_unique<SaturationStage> (&context)),
      lowBump (std::make_unique<MultiModeFilter> (4)),
      driveFirst (std::make_unique<SaturationStage> (&context)),
      driveSecond (std::make_unique<SaturationStage> (&context)),
      bandAPeak (std::make_unique<MultiModeFilter> (4)),
      bandBPeak (std::make_unique<MultiModeFilter> (4))
{
    // Every table index lies in a handled range, so slotOf never returns -1 here.
    for (const auto& d : slotDefaults)
        slots[(size_t) slotOf (d.index)].store (d.value);

    initialiseStateVariableFilters();
}

// Packs the two index ranges into consecutive slots: lpfFreq (4) gives 0, differenceOut (11) gives
// 7, driveAmount (200) gives 8 and dcCutoffSelect (226) gives 34; smoothing (12) and anything else
// give -1.
int EmulationModuleC::slotOf (int index) noexcept
{
    if (index >= lpfFreq && index <= differenceOut)
        return index - lpfFreq;

    if (index >= driveAmount && index <= dcCutoffSelect)
        return (differenceOut - lpfFreq + 1) + (index - driveAmount);

    return -1;
}

float EmulationModuleC::getParameter (int index) const noexcept
{
    const auto position = slotOf (index);
    return position < 0 ? 0.0f : slots[(size_t) position].load();
}

void EmulationModuleC::initialiseStateVariableFilters()
{
    using Type = juce::dsp::StateVariableTPTFilterType;
    const std::pair<TptFilter*, Type> filters[] = {
        { &bandASvf, Type::lowpass }, { &bandBSvf, Type::highpass }, { &bandCSvf, Type::highpass },
        { &lowPassSvf, Type::lowpass }, { &highPassSvf, Type::highpass }
    };

    for (const auto& [filter, type] : filters)
    {
        filter->reset();
        filter->setType (type);
    }
}

void EmulationModuleC::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    if (context.rateDivisor != 1)
        context.rateDivisor = 1;

    context.setSampleRate (spec.sampleRate);

    const auto rate = (juce::int64) spec.sampleRate;
    // The rate is truncated to an integer first: 44100 and 47999.5 give 20000, 48000 gives 22000,
    // and 96000 gives 40000.
    lowPassLimit = rate <= 47999 ? 20000.0f : (rate == 48000 ? 22000.0f : 40000.0f);

    auto& lowPassSlot = slots[(size_t) slotOf (lpfFreq)];
    // Clamped before the resend below, so the filters receive the limited frequency.
    if (lowPassSlot.load() > lowPassLimit)
        lowPassSlot.store (lowPassLimit);

    for (auto* filter : { lowPass.get(), highPass.get(), lowBump.get(), bandAPeak.get(), bandBPeak.get() })
        filter->prepare (spec, 0);

    // The core may run on the two-channel mid or side buffer whatever the
    // host's channel count, so every filter keeps state for two at least.
    auto filterSpec = spec;
    // Example: a mono spec still prepares these filters for two channels.
    filterSpec.numChannels = (juce::uint32) juce::jmax (2, channelCount());

    for (auto* filter : { &bandASvf, &bandBSvf, &bandCSvf, &lowPassSvf, &highPassSvf })
    {
        filter->reset();
        filter->prepare (filterSpec);
    }

    driveFirst->setMode (0);
    driveSecond->setMode (0);
    driftDrive->setAmount (0.04f);
    // 0.04 is the amount driveDrift sets when its draw is zero (a20 * 0.04 + 0.04).
    driftDrive->setMode (1);

    // Work buffers for the largest block; longer ones are processed in pieces.
    allocatedSamples = juce::jmax (1, (int) spec.maximumBlockSize);
    const auto workChannels = juce::jmax (2, channelCount());

    // Allocation happens only here; processPiece then shrinks these buffers without reallocating.
    for (auto* buffer : { &dryBuffer, &midBuffer, &sideBuffer })
        buffer->setSize (workChannels, allocatedSamples, false, true, false);

    // Each stored value goes back through setParameter so every filter is computed at the new
    // rate; smoothing has no slot and is not resent.
    for (auto index : resendOrder)
        setParameter (index, slot (index));

    // Until this is set, process returns without touching the buffer.
    isPrepared = true;
}

//==============================================================================
void EmulationModuleC::setStateVariableCutoff (TptFilter& filter, double hz) noexcept
{
    // At 48 kHz the ceiling is 22848 Hz; any value not above 1 Hz, including 0 or a negative
    // value, becomes 1 Hz.
    const auto highest = maxStateVariableRatio * spec.sampleRate;
    filter.setCutoffFrequency (hz > 1.0 ? juce::jmin (hz, highest) : 1.0);
}

void EmulationModuleC::updateBandPeak (MultiModeFilter& filter, float level, float frequency) noexcept
{
    const auto lo = std::pow (10.0f, -0.95f);
    const auto hi = std::pow (10.0f, 0.3f);
    // Maps the level linearly so that lo (about 0.112) gives gain 1 and hi (about 1.995) gives
    // 2.8; the gain is not clamped, so level 0 gives about 0.89.
    const auto gain = (level - lo) * 1.8f / (hi - lo) + 1.0f;
    const auto t = juce::jlimit (0.0f, 1.0f, (level - lo) / (hi - lo));
    // Q rises from 0.85 to 3.095 across the clamped range; the default band A level 0.375893 gives
    // t of about 0.14 and Q very close to 0.85.
    const auto q = std::pow (t, 5.6f) * 2.245f + 0.85f;

    filter.setFrequency (frequency, -1.0f);
    filter.setGain (gain, -1.0f);
    filter.setQ (q, -1.0f);
    filter.updateCoefficients();
}

void EmulationModuleC::setParameter (int index, float value) noexcept
{
    // Smoothing has no slot, so it is handled before the slot lookup and only toggles smoothDrift
    // on the five multi-mode filters.
    if (index == smoothing)
    {
        const auto smooth = value != 0.0f;

        for (auto* filter : { lowPass.get(), highPass.get(), lowBump.get(), bandAPeak.get(), bandBPeak.get() })
            filter->smoothDrift = smooth;

        return;
    }

    const auto position = slotOf (index);

    if (position < 0)
        return;

    // Stored before the switch so that the slot reads below see the new value.
    slots[(size_t) position].exchange (value);

    switch (index)
    {
        case lpfFreq:
        {
            // Example: 30000 at 48 kHz is stored as 22000.
            if (slot (lpfFreq) > lowPassLimit)
                slots[(size_t) position].store (lowPassLimit);

            lowPass->setFrequency (value, -1.0f);
            setStateVariableCutoff (lowPassSvf, (double) slot (lpfFreq));
            break;
        }

        case hpfFreq:
            highPass->setFrequency (value, -1.0f);
            setStateVariableCutoff (highPassSvf, (double) slot (hpfFreq));
            break;

        case driveAmount:
            // The amount is split across the pair: 1.5 gives 1.0 and 0.5, and the default 0.009
            // gives 0.009 and 0.
            driveFirst->setAmount (juce::jmin (1.0f, value));
            driveSecond->setAmount (value > 1.0f ? value - 1.0f : 0.0f);
            break;

        case bandAGain:
            updateBandPeak (*bandAPeak, slot (bandAGain), slot (bandAFreq));
            break;

        case bandAFreq:
        // The on flags take effect in processCore; here they only trigger a recompute from the
        // stored frequency and level.
        case bandAOn:
            setStateVariableCutoff (bandASvf, (double) slot (bandAFreq));
            updateBandPeak (*bandAPeak, slot (bandAGain), slot (bandAFreq));
            break;

        case bandBGain:
            updateBandPeak (*bandBPeak, slot (bandBGain), slot (bandBFreq));
            break;

        case bandBFreq:
        case bandBOn:
            setStateVariableCutoff (bandBSvf, (double) slot (bandBFreq));
            updateBandPeak (*bandBPeak, slot (bandBGain), slot (bandBFreq));
            break;

        case bandCOn:
        case bandCFreq:
            setStateVariableCutoff (bandCSvf, (double) slot (bandCFreq));
            break;

        case lpfOn:
            lowPass->bypassed = (value == 0.0f);
            break;

        case hpfOn:
            highPass->bypassed = (value == 0.0f);
            break;

        case dcCutoffSelect:
        {
            const auto choice = slot (dcCutoffSelect);
            // Choices 1 to 4 give 5, 10, 15 and 20 Hz; any other value, including 0, gives 3 Hz.
            // The default choice of 1 gives 5 Hz.
            const auto cutoff = choice == 1.0f ? 5.0f
                              : choice == 2.0f ? 10.0f
                              : choice == 3.0f ? 15.0f
                              : choice == 4.0f ? 20.0f
                              : 3.0f;

            for (auto* stage : { driveFirst.get(), driveSecond.get(), driftDrive.get() })
                stage->setCutoff (cutoff);
            break;
        }

        // Other indices are only stored and are read while processing.
        default:
            break;
    }
}

//==============================================================================
int EmulationModuleC::msModeValue() const noexcept
{
    // Values outside 0..2 are not used by any set; the nearest mode stands in.
    return juce::jlimit (0, 2, (int) slot (msMode));
}

void EmulationModuleC::process (juce::AudioBuffer<double>& buffer) noexcept
{
    // Host channels beyond the prepared count are left untouched.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), channelCount());
    const auto numSamples = buffer.getNumSamples();

    if (! isPrepared || numChannels < 1 || numSamples < 1)
        return;

    juce::ScopedNoDenormals noDenormals;

    // With 512 prepared samples, a 1200-sample block runs as pieces of 512, 512 and 176.
    for (int start = 0; start < numSamples; start += allocatedSamples)
    {
        auto piece = viewOf (buffer, numChannels, start, juce::jmin (allocatedSamples, numSamples - start));
        processPiece (piece);
    }
}

void EmulationModuleC::processPiece (juce::AudioBuffer<double>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    const auto n = buffer.getNumSamples();
    const auto stereo = numChannels >= 2;
    const auto mode = msModeValue();
    const auto workChannels = juce::jmax (2, numChannels);

    // n never exceeds allocatedSamples, so with avoidReallocating these calls only shrink the
    // buffers.
    for (auto* work : { &dryBuffer, &midBuffer, &sideBuffer })
        work->setSize (workChannels, n, false, false, true);

    // The input is kept only when some of it goes into the mix.
    const auto d = slot (dryAmount);

    // The dry copy is taken before the low bump and the input gain, so the mix uses the untouched
    // input.
    if (d != 0.0f)
        for (int ch = 0; ch < numChannels; ++ch)
            dryBuffer.copyFrom (ch, 0, buffer, ch, 0, n);

    lowBump->process (buffer);

    // Input stage.
    buffer.applyGain ((double) slot (inputGain));

    // A mono buffer ignores the mid/side mode. Mode 1 scales the mid signal, mode 2 the side
    // signal.
    if (stereo && mode >= 1)
    {
        encodeMidSide (buffer, midBuffer, sideBuffer, n);
        (mode == 1 ? midBuffer : sideBuffer).applyGain (0, 0, n, (double) slot (processedGain));
        decodeMidSide (midBuffer, sideBuffer, buffer, n);
    }

    // Decides whether the drive pair runs before or after the core.
    const auto driveFirstInLine = slot (driveBeforeCore) != 0.0f;

    if (driveFirstInLine)
        processDrivePair (buffer, numChannels);

    if (stereo && mode >= 1)
    {
        encodeMidSide (buffer, midBuffer, sideBuffer, n);
        // The core sees one channel of the chosen component; the other component passes through
        // unchanged.
        auto component = viewOf (mode == 1 ? midBuffer : sideBuffer, 1, 0, n);
        processCore (component);
        decodeMidSide (midBuffer, sideBuffer, buffer, n);
    }
    else
    {
        // Mode 0, or a single channel: the core runs on all channels.
        processCore (buffer);
    }

    if (! driveFirstInLine)
        processDrivePair (buffer, numChannels);

    // Only mode 2 applies the post-core gain, and only to the side signal.
    if (stereo && mode == 2)
    {
        encodeMidSide (buffer, midBuffer, sideBuffer, n);
        sideBuffer.applyGain (0, 0, n, (double) slot (postCoreGain));
        decodeMidSide (midBuffer, sideBuffer, buffer, n);
    }

    buffer.applyGain ((double) slot (outputGain));

    if (d != 0.0f)
    {
        // Example: dryAmount 0.25 gives x = 0.75 * x + 0.25 * dry.
        const auto wet = (double) (1.0f - d);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            const auto* dry = dryBuffer.getReadPointer (ch);

            for (int i = 0; i < n; ++i)
                x[i] = wet * x[i] + (double) d * dry[i];
        }
    }

    // Advances the drift clock by this piece's duration.
    clock.advance (n, spec.sampleRate);
}

void EmulationModuleC::processDrivePair (juce::AudioBuffer<double>& buffer, int numChannels) noexcept
{
    // In stereo with mode 2 the pair shapes only the side signal; otherwise it shapes every
    // channel.
    if (numChannels >= 2 && msModeValue() == 2)
    {
        const auto n = buffer.getNumSamples();
        encodeMidSide (buffer, midBuffer, sideBuffer, n);
        runDrivePair (sideBuffer, 1);
        decodeMidSide (midBuffer, sideBuffer, buffer, n);
        return;
    }

    runDrivePair (buffer, numChannels);
}

// Runs driveFirst over all channels and then driveSecond, so the second stage sees the output of
// the first.
void EmulationModuleC::runDrivePair (juce::AudioBuffer<double>& buffer, int numChannels) noexcept
{
    // Each stage keeps per-channel state only, so running a whole channel at a
    // time gives what running sample by sample across channels would.
    for (auto* stage : { driveFirst.get(), driveSecond.get() })
        for (int ch = 0; ch < numChannels; ++ch)
            stage->process (buffer.getWritePointer (ch), buffer.getNumSamples(), ch);
}

//==============================================================================
void EmulationModuleC::driveDrift() noexcept
{
    // All four values are drawn on every call, even when the interval below has not yet passed, so
    // the generator advances with each core call.
    const auto a3 = randomVariation (random, 3.0);
    const auto a20 = randomVariation (random, 20.0);
    const auto e = randomVariation (random, 0.1);
    const auto g = randomVariation (random, 0.5);

    // Unsigned subtraction keeps the elapsed time correct when the clock wraps.
    const juce::uint32 elapsed = clock() - driveDriftTimeMs;

    // The interval is (a3 + 1) × 1010 ms, which is 1010 ms for a draw of 0.
    if ((double) elapsed < (a3 + 1.0) * 1010.0)
        return;

    driftDrive->setAmount ((float) (a20 * 0.04 + 0.04));

    // e detunes the low-pass and band B, and g detunes the high-pass and band A. For example, a
    // 20000 Hz low-pass with e = 0.05 is asked for 21000 Hz, which is then capped by
    // setStateVariableCutoff.
    lowPass->setFrequencyDrift ((float) e, 0.0f);
    setStateVariableCutoff (lowPassSvf, (double) (float) ((double) slot (lpfFreq) * (1.0 + e)));
    setStateVariableCutoff (bandBSvf, (double) slot (bandBFreq) * (1.0 + e));

    highPass->setFrequencyDrift ((float) g, 0.0f);
    setStateVariableCutoff (highPassSvf, (double) (float) ((double) slot (hpfFreq) * (1.0 + g)));
    setStateVariableCutoff (bandASvf, (double) slot (bandAFreq) * (1.0 + g));

    // The stamp is updated only when the drift was applied.
    driveDriftTimeMs = clock();
}

void EmulationModuleC::bumpDrift() noexcept
{
    const auto t = randomVariation (random, 0.15);
    const juce::uint32 elapsed = clock() - bumpDriftTimeMs;

    // The bump redraws at intervals of (t + 1) × 30 ms.
    if ((double) elapsed < (t + 1.0) * 30.0)
        return;

    // A single factor scales the bump's frequency, gain and Q together.
    const auto r = 1.0f + (float) randomVariation (random, 0.03);
    lowBump->setFrequency (r * bumpFrequency, -1.0f);
    lowBump->setGain (r * std::pow (10.0f, 0.010000001f), -1.0f);
    lowBump->setQ (r * 0.931236f, -1.0f);
    bumpDriftTimeMs = clock();
}

void EmulationModuleC::applyDrift() noexcept
{
    driveDrift();
    bumpDrift();
}

void EmulationModuleC::processCore (juce::AudioBuffer<double>& x) noexcept
{
    if (driftRuns)
        applyDrift();

    const auto numChannels = x.getNumChannels();
    const auto numSamples = x.getNumSamples();
    auto* const* channels = x.getArrayOfWritePointers();

    // The state-variable path follows the lpfOn and hpfOn slots directly; the multi-mode path
    // follows the bypassed flags set in setParameter.
    if (slot (svfFilters) != 0.0f)
    {
        if (slot (lpfOn) != 0.0f)
            lowPassSvf.process (x, numChannels);
        if (slot (hpfOn) != 0.0f)
            highPassSvf.process (x, numChannels);
    }
    else
    {
        MultiModeFilter* filters[] = { lowPass.get(), highPass.get() };
        MultiModeFilter::processSeries (filters, 2, x);
    }

    // Parallel bands (x := x + gain * band (x)) run in one pass; a band in
    // its peak form ends the run before it.
    TptFilter::ParallelPath paths[3];
    int numPaths = 0;

    // Runs the queued parallel bands over the current signal, then empties the queue.
    auto runPaths = [&]
    {
        TptFilter::processParallel (paths, numPaths, channels, numChannels, numSamples);
        numPaths = 0;
    };

    struct Band
    {
        bool on;
        float form;
        MultiModeFilter& peak;
        TptFilter& filter;
        float gain;
    };

    // Band A counts as on for any non-zero value, band B only above 0.5.
    const Band bands[] = {
        { slot (bandAOn) != 0.0f, slot (bandAPeakForm), *bandAPeak, bandASvf, slot (bandAGain) },
        { slot (bandBOn) > 0.5f, slot (bandBPeakForm), *bandBPeak, bandBSvf, slot (bandBGain) },
    };

    for (const auto& band : bands)
    {
        if (! band.on)
            continue;

        // Form 1 runs the peak filter in series; form 0 queues a parallel path; any other form
        // skips the band.
        if (band.form == 1.0f)
        {
            runPaths();
            band.peak.process (x);
        }
        else if (band.form == 0.0f)
        {
            paths[numPaths++] = { &band.filter, 1.0, (double) band.gain, 0.0 };
        }
    }

    // Band C is queued on every call, whatever bandCOn holds; its gain is converted from decibels.
    paths[numPaths++] = { &bandCSvf, 1.0, (double) gainFromDecibels (slot (bandCGainDb)), 0.0 };
    runPaths();

    // Per-channel state only: both channels' trackers may run side by side.
    int ch = 0;

    if (numChannels >= 2)
    {
        // The first two channels share one call; any further channels run one at a time.
        SaturationStage::processTwo (*driftDrive, channels[0], 0, *driftDrive, channels[1], 1, numSamples);
        ch = 2;
    }

    for (; ch < numChannels; ++ch)
        driftDrive->process (channels[ch], numSamples, ch);
}

void EmulationModuleC::jumpToSettings() noexcept
{
    // Only the five multi-mode filters have targets to jump to.
    for (auto* filter : { lowPass.get(), highPass.get(), lowBump.get(), bandAPeak.get(), bandBPeak.get() })
        filter->jumpToTargets();
}
