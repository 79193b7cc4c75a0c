/*
 * Switches an EmulationModuleA between two sounds without a step. When a change begins, a second
 * module takes over a copy of the playing module's state and keeps producing the old sound, while
 * the playing module moves on. During the fade both modules process the same input, and the output
 * glides from the old result to the new one along a raised-cosine curve over `length` samples.
 * prepare() must run before begin(). process() splits buffers into pieces of the prepared size so
 * that each piece fits the outgoing module's buffer.
 */
#include "dsp/EmulationModuleACrossfade.h"

#include <cmath>

namespace
{
// The trackers keep reading the rate of their own module's context.
void copyStage (Q_204& to, const Q_204& from) noexcept
{
    // Remembers the destination's tracker contexts, since the whole-object assignment below
    // replaces them with the source's.
    std::array<DspContext*, 2> contexts {};

    for (size_t i = 0; i < contexts.size(); ++i)
        contexts[i] = to.dcTrackers[i].context;

    to = from;

    // Restores them, so the copied trackers keep reading this module's rate.
    for (size_t i = 0; i < contexts.size(); ++i)
        to.dcTrackers[i].context = contexts[i];
}

// Filters prepared for the same channel count overwrite their state
// vectors in place.
void copyFilter (TptFilter& to, const TptFilter& from) noexcept
{
    to = from;
}
} // namespace

// Copies the settings, filters, saturation stages and scalar state; the stages go through
// copyStage so their trackers stay bound to this module's context.
void EmulationModuleA::copyStateFrom (const EmulationModuleA& other) noexcept
{
    for (size_t i = 0; i < settings.size(); ++i)
        settings[i].store (other.settings[i].load (std::memory_order_relaxed), std::memory_order_relaxed);

    lowPassLimit = other.lowPassLimit;
    context.rateDivisor = other.context.rateDivisor;

    for (auto [to, from] : { std::pair { lfFilter.get(), other.lfFilter.get() },
                             std::pair { hfFilter1.get(), other.hfFilter1.get() },
                             std::pair { hfFilter2.get(), other.hfFilter2.get() },
                             std::pair { highPassFilter.get(), other.highPassFilter.get() },
                             std::pair { crosstalkSvf.get(), other.crosstalkSvf.get() },
                             std::pair { widthFilter1.get(), other.widthFilter1.get() },
                             std::pair { widthFilter2.get(), other.widthFilter2.get() },
                             std::pair { widthFilter3.get(), other.widthFilter3.get() } })
        copyFilter (*to, *from);

    for (auto [to, from] : { std::pair { peakFilter.get(), other.peakFilter.get() },
                             std::pair { band1Main.get(), other.band1Main.get() },
                             std::pair { band1Companion.get(), other.band1Companion.get() },
                             std::pair { band1Fixed.get(), other.band1Fixed.get() },
                             std::pair { band2Main.get(), other.band2Main.get() },
                             std::pair { band2Companion.get(), other.band2Companion.get() },
                             std::pair { band2Fixed.get(), other.band2Fixed.get() },
                             std::pair { band3Main.get(), other.band3Main.get() },
                             std::pair { band3Companion.get(), other.band3Companion.get() },
                             std::pair { band3Fixed.get(), other.band3Fixed.get() },
                             std::pair { lowPassFilter.get(), other.lowPassFilter.get() },
                             std::pair { crosstalkFilter.get(), other.crosstalkFilter.get() } })
        to->copyStateFrom (*from);

    for (auto [to, from] : { std::pair { diffStageA.get(), other.diffStageA.get() },
                             std::pair { diffStageB.get(), other.diffStageB.get() },
                             std::pair { diffStageC.get(), other.diffStageC.get() },
                             std::pair { diffStageD.get(), other.diffStageD.get() },
                             std::pair { saturationStage2.get(), other.saturationStage2.get() },
                             std::pair { saturationStage1.get(), other.saturationStage1.get() },
                             std::pair { crosstalkDrive.get(), other.crosstalkDrive.get() },
                             std::pair { preDrive.get(), other.preDrive.get() } })
        copyStage (*to, *from);

    lfPathGain = other.lfPathGain;
    hf1TargetGain = other.hf1TargetGain;
    hf1Gain = other.hf1Gain;
    hf2TargetGain = other.hf2TargetGain;
    hf2Gain = other.hf2Gain;
    differenceGain = other.differenceGain;
    driftTimes = other.driftTimes;
    crosstalkCutoff = other.crosstalkCutoff;
    crosstalkDriveAmount = other.crosstalkDriveAmount;
    crosstalkLevelDb = other.crosstalkLevelDb;
    oversamplingIndex = other.oversamplingIndex;
    outputLevelRamp = other.outputLevelRamp;
    levelSkipSeconds = other.levelSkipSeconds;
    levelRampSeconds = other.levelRampSeconds;
    eqIntensityScale = other.eqIntensityScale;
    latencySamples = other.latencySamples;
    random = other.random;
    lowPassRan = other.lowPassRan;
    levelSkipSteps = other.levelSkipSteps;
}

//==============================================================================
EmulationModuleACrossfade::EmulationModuleACrossfade()
{
    // The outgoing module only plays the old sound out, so its drift stays where each copy puts
    // it.
    outgoing.driftRuns = false;
}

void EmulationModuleACrossfade::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Preparing the stages writes the tracker cutoff that every drive stage
    // shares; the instance that is heard set it, and keeps it.
    const auto sharedCutoff = sharedDcCutoff.load();
    // Resets and prepares the outgoing module like the playing one, which lets copyStateFrom later
    // overwrite its stages without allocating.
    outgoing.initialiseStages();
    outgoing.prepare (spec);
    sharedDcCutoff.store (sharedCutoff);

    // At least one sample, so the piece loop in process() always advances.
    blockSize = (int) juce::jmax (1u, spec.maximumBlockSize);
    // At least two channels, so a later stereo buffer still fits; any allocation happens here and
    // not in process().
    outgoingBuffer.setSize ((int) juce::jmax (2u, spec.numChannels), blockSize, false, true, false);
    // Fade length in samples, at least 1; for example 0.01 s at 48 kHz gives 480.
    length = juce::jmax (1, (int) std::lround (crossfadeSeconds * spec.sampleRate));
    // Drops any fade in progress, since the outgoing state was built for the old spec.
    remaining = 0;
}

void EmulationModuleACrossfade::begin (const EmulationModuleA& module) noexcept
{
    // prepare() gives the buffer at least one sample, so an empty buffer means no preparation yet
    // and no fade starts.
    if (outgoingBuffer.getNumSamples() < 1)
        return; // not prepared

    // From here the outgoing module gives the samples the playing module would have given without
    // later changes.
    outgoing.copyStateFrom (module);
    remaining = length;
}

void EmulationModuleACrossfade::process (EmulationModuleA& module, juce::AudioBuffer<double>& buffer) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    if (remaining <= 0)
    {
        module.process (buffer);
        return;
    }

    // Only channels that both buffers have are faded; any further channel of `buffer` carries the
    // new sound alone.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), outgoingBuffer.getNumChannels());

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, numSamples - start);
        // A view into `buffer` from `start`, with no copy, so processing it writes the caller's
        // samples in place.
        juce::AudioBuffer<double> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);

        // The fade can end in an earlier piece; the remaining pieces then play the new sound
        // alone.
        if (remaining <= 0)
        {
            module.process (piece);
            continue;
        }

        // Shrinks the view to this piece without reallocating, since n never exceeds blockSize.
        outgoingBuffer.setSize (numChannels, n, false, false, true);

        // The input is copied first, because module.process writes its result over the piece.
        for (int ch = 0; ch < numChannels; ++ch)
            outgoingBuffer.copyFrom (ch, 0, piece, ch, 0, n);

        module.process (piece);
        outgoing.process (outgoingBuffer);

        // The new sound's share rises from 0 to 1 over `length` samples.
        const auto done = length - remaining;
        // The fade may end inside this piece; samples after `mixed` keep the new sound alone.
        const auto mixed = juce::jmin (n, remaining);
        // Dividing by length + 1 puts the `length` steps strictly between 0 and pi, so no faded
        // sample is wholly old or wholly new.
        const auto scale = juce::MathConstants<double>::pi / (double) (length + 1);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = piece.getWritePointer (ch);
            const auto* old = outgoingBuffer.getReadPointer (ch);

            for (int i = 0; i < mixed; ++i)
            {
                // For length 3, steps 1, 2 and 3 give shares of about 0.146, 0.5 and 0.854; the
                // next sample is entirely new.
                const auto share = 0.5 - 0.5 * std::cos (scale * (double) (done + i + 1));
                // The same as old * (1 - share) + new * share, with one multiply.
                x[i] = old[i] + share * (x[i] - old[i]);
            }
        }

        // Once this reaches 0, later pieces and buffers skip the outgoing module.
        remaining -= mixed;
    }
}
