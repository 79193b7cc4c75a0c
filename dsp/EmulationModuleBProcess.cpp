#include "dsp/EmulationModuleB.h"
#include "dsp/Decibels.h"

#include <algorithm>

namespace
{
// A buffer that refers to the first channels and samples of preallocated
// storage; making one does not allocate (the framework keeps the channel list
// of up to 32 channels inside the buffer object).
juce::AudioBuffer<double> viewOf (juce::AudioBuffer<double>& storage, int numChannels, int numSamples) noexcept
{
    return { storage.getArrayOfWritePointers(), numChannels, numSamples };
}

void copyChannels (juce::AudioBuffer<double>& destination, const juce::AudioBuffer<double>& source) noexcept
{
    for (int ch = 0; ch < destination.getNumChannels(); ++ch)
        juce::FloatVectorOperations::copy (destination.getWritePointer (ch), source.getReadPointer (ch),
                                           destination.getNumSamples());
}

double decibelGain (float decibels) noexcept
{
    return (double) gainFromDecibels (decibels);
}

void applyGainDb (juce::AudioBuffer<double>& buffer, float decibels) noexcept
{
    buffer.applyGain (decibelGain (decibels));
}

// Samples as the buffer's applyGain leaves them: silence at a gain of 0 (even
// from samples that are not finite), each sample times the gain otherwise
// (unchanged at 1). The test stays outside the loops so they vectorise.
void copyWithGain (double* out, const double* in, int n, double gain) noexcept
{
    if (gain == 0.0)
    {
        std::fill (out, out + n, 0.0);
        return;
    }

    for (int i = 0; i < n; ++i)
        out[i] = in[i] * gain;
}

// The whole-number step of a stored setting; values that have no integer part
// select nothing.
int integerPart (float value) noexcept
{
    return value > -1.0e9f && value < 1.0e9f ? (int) value : 0;
}

// Shape setting 1 selects the sine stage, 2 the cubic one, anything else none.
SaturationStage* shaperFor (float shape, SaturationStage& sine, SaturationStage& cubic) noexcept
{
    switch (integerPart (shape))
    {
        case 1: return &sine;
        case 2: return &cubic;
        default: return nullptr;
    }
}
} // namespace

void EmulationModuleB::process (juce::AudioBuffer<double>& buffer) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    for (int start = 0; start < numSamples; start += capacity)
        processPiece (buffer, start, juce::jmin (capacity, numSamples - start));
}

void EmulationModuleB::processPiece (juce::AudioBuffer<double>& buffer, int start, int numSamples) noexcept
{
    const auto channels = juce::jmin ((int) spec.numChannels, buffer.getNumChannels(), workStorage.getNumChannels());

    if (channels <= 0 || numSamples <= 0)
        return;

    auto work = viewOf (workStorage, channels, numSamples);
    auto sideChain = viewOf (sideChainStorage, channels, numSamples);
    auto main = viewOf (mainStorage, channels, numSamples);

    const auto dry = (double) slot (8);

    // The trimmed input, its side-chain and main copies and the pre-drive
    // gain.
    {
        const auto trim = decibelGain (slot (153));
        const auto preDriveGain = decibelGain (slot (9));

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* in = buffer.getReadPointer (ch, start);
            auto* w = work.getWritePointer (ch);
            auto* s = sideChain.getWritePointer (ch);
            auto* m = main.getWritePointer (ch);

            copyWithGain (s, in, numSamples, trim);
            copyWithGain (m, s, numSamples, preDriveGain);

            // The input copy only returns in the dry share of the mix.
            if (dry != 0.0)
                std::copy (s, s + numSamples, w);
        }
    }

    if (auto* shaper = shaperFor (slot (122), *preDriveSine, *preDriveCubic))
        shaper->process (main);

    if (slot (100) >= 10.0f)
    {
        if (isOn (148))
            sideChainSvf.process (sideChain, channels);
        else
            sideChainHighPass->process (sideChain);
    }

    std::array<juce::AudioBuffer<double>, numBands> copies {
        viewOf (bandCopyStorage[0], channels, numSamples), viewOf (bandCopyStorage[1], channels, numSamples),
        viewOf (bandCopyStorage[2], channels, numSamples), viewOf (bandCopyStorage[3], channels, numSamples)
    };

    applyBands (main, sideChain, copies);

    if (channels == 2 && isOn (124))
        linkSideChainStereo (sideChain, (double) (slot (156) / 100.0f));

    compressor->autoAttack = isOn (119);
    compressor->autoRelease = isOn (120);
    gainReductionDb = compressor->compressBlock (sideChain, main);

    applyColourStage (main);
    if (driftRuns)
        applyDrift();
    clock.advance (numSamples, spec.sampleRate);

    {
        juce::dsp::AudioBlock<double> block (main);
        limiter->process (juce::dsp::ProcessContextReplacing<double> (block));
    }

    applyGainDb (main, slot (6));
    if (auto* shaper = shaperFor (slot (123), *postDriveSine, *postDriveCubic))
        shaper->process (main);

    // Without a dry share the output is the main path itself.
    auto& out = dry == 0.0 ? main : work;

    if (dry != 0.0)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* w = work.getWritePointer (ch);
            const auto* m = main.getReadPointer (ch);
            for (int i = 0; i < numSamples; ++i)
                w[i] = (1.0 - dry) * m[i] + dry * w[i];
        }
    }

    auto harmonicA = viewOf (harmonicStorageA, channels, numSamples);
    auto harmonicB = viewOf (harmonicStorageB, channels, numSamples);
    applyHarmonicStage (out, harmonicA, harmonicB);

    // Output gain and trim, one after the other, on the way back out.
    const auto outputGain = decibelGain (slot (121));
    const auto outputTrim = decibelGain (slot (154));

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* o = out.getReadPointer (ch);
        auto* y = buffer.getWritePointer (ch, start);

        if (outputGain == 0.0 || outputTrim == 0.0)
            std::fill (y, y + numSamples, 0.0);
        else
            for (int i = 0; i < numSamples; ++i)
                y[i] = o[i] * outputGain * outputTrim;
    }
}

void EmulationModuleB::applyBands (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& sideChain,
                                   std::array<juce::AudioBuffer<double>, numBands>& copies) noexcept
{
    // Bands 1 and 2 work on the main path, 3 and 4 on the side-chain. Every
    // copy is taken before any band changes its target, and every band-pass
    // runs each block so its state follows the signal while the band is off.
    for (int k = 0; k < numBands; ++k)
        copyChannels (copies[(size_t) k], k < 2 ? main : sideChain);

    // The filters of a target's bands, in order, until the first band that
    // adds its band-pass copy: the sum must see what the bands before it did.
    // Those filters run in one pass with the four band-passes; the bands from
    // the adding one on follow in order.
    constexpr int maxFilters = 4;
    MultiModeFilter* targetFilters[2][maxFilters] = {};
    int numTargetFilters[2] = { 0, 0 };
    int firstLeftOver[2] = { 2, 4 };

    for (int t = 0; t < 2; ++t)
    {
        for (int k = 2 * t; k < 2 * t + 2; ++k)
        {
            if (! isOn (138 + k))
                continue;

            const auto mode = integerPart (slot (125 + k));
            auto* filters = targetFilters[t];
            auto& n = numTargetFilters[t];

            if (mode == 0)
            {
                filters[n++] = shelves[(size_t) k].get();
            }
            else if (mode == 2)
            {
                filters[n++] = lowerPeaks[(size_t) k].get();
                filters[n++] = upperPeaks[(size_t) k].get();
            }
            else if (mode == 1)
            {
                firstLeftOver[t] = k;
                break;
            }
        }
    }

    MultiModeFilter* bandPassOf[numBands];
    MultiModeFilter::Lane lanes[numBands + 2];

    for (int k = 0; k < numBands; ++k)
    {
        bandPassOf[k] = bandPasses[(size_t) k].get();
        lanes[k] = { &bandPassOf[k], 1, &copies[(size_t) k] };
    }

    lanes[numBands] = { targetFilters[0], numTargetFilters[0], &main };
    lanes[numBands + 1] = { targetFilters[1], numTargetFilters[1], &sideChain };
    MultiModeFilter::processLanes (lanes, numBands + 2);

    for (int t = 0; t < 2; ++t)
    {
        for (int k = firstLeftOver[t]; k < 2 * t + 2; ++k)
        {
            const auto band = k + 1;

            if (! isOn (137 + band))
                continue;

            auto& target = t == 0 ? main : sideChain;

            switch (integerPart (slot (124 + band)))
            {
                case 0:
                    shelves[(size_t) k]->process (target);
                    break;

                case 1:
                {
                    // The band-pass copy only reaches the output in this form, so
                    // its gain is applied only here.
                    auto& copy = copies[(size_t) k];
                    copy.applyGain ((double) slot (109 + 2 * band));

                    for (int ch = 0; ch < target.getNumChannels(); ++ch)
                        target.addFrom (ch, 0, copy, ch, 0, target.getNumSamples());
                    break;
                }

                case 2:
                {
                    MultiModeFilter* peaks[] = { lowerPeaks[(size_t) k].get(), upperPeaks[(size_t) k].get() };
                    MultiModeFilter::processSeries (peaks, 2, target);
                    break;
                }

                default:
                    break;
            }
        }
    }
}

void EmulationModuleB::applyColourStage (juce::AudioBuffer<double>& main) noexcept
{
    colourStage->process (main);
    applyGainDb (main, -((slot (2) * 0.3f) / 100.0f - 0.1f));
}

void EmulationModuleB::applyHarmonicStage (juce::AudioBuffer<double>& work, juce::AudioBuffer<double>& a,
                                           juce::AudioBuffer<double>& b) noexcept
{
    // Stages that pass the signal through make both chains equal, and their
    // difference is exactly 0.
    const auto allBypassed = harmonicHardCubic->isBypassed() && harmonicHardSine->isBypassed()
                             && harmonicSoftCubic->isBypassed() && harmonicSoftSine->isBypassed();

    if (allBypassed || harmonicGain == 0.0f)
        return;

    copyChannels (a, work);
    copyChannels (b, work);

    const auto numSamples = work.getNumSamples();
    const auto channels = juce::jmin (2, work.getNumChannels());
    const auto g = (double) harmonicGain;

    // Each stage keeps state per channel only, so the chains may run a stage
    // at a time over the block instead of sample by sample: the two cubic
    // stages on both channels as one group, then the two sine stages, whose
    // four trackers overlap their recursions.
    SaturationStage* cubics[4];
    SaturationStage* sines[4];
    double* runs[4];
    int runChannels[4];
    int numRuns = 0;

    for (int ch = 0; ch < channels; ++ch)
    {
        cubics[numRuns] = harmonicHardCubic.get(); sines[numRuns] = harmonicHardSine.get();
        runs[numRuns] = a.getWritePointer (ch); runChannels[numRuns] = ch; ++numRuns;
        cubics[numRuns] = harmonicSoftCubic.get(); sines[numRuns] = harmonicSoftSine.get();
        runs[numRuns] = b.getWritePointer (ch); runChannels[numRuns] = ch; ++numRuns;
    }

    SaturationStage::processRuns (cubics, runs, runChannels, numRuns, numSamples);
    SaturationStage::processRuns (sines, runs, runChannels, numRuns, numSamples);

    // Channels beyond the first two have no tracker and go on their own.
    for (int ch = channels; ch < work.getNumChannels(); ++ch)
    {
        auto* x = a.getWritePointer (ch);
        auto* y = b.getWritePointer (ch);
        harmonicHardCubic->process (x, numSamples, ch);
        harmonicSoftCubic->process (y, numSamples, ch);
        SaturationStage::processTwo (*harmonicHardSine, x, ch, *harmonicSoftSine, y, ch, numSamples);
    }

    for (int ch = 0; ch < work.getNumChannels(); ++ch)
    {
        auto* w = work.getWritePointer (ch);
        const auto* x = a.getReadPointer (ch);
        const auto* y = b.getReadPointer (ch);

        for (int i = 0; i < numSamples; ++i)
            w[i] += (x[i] - y[i]) * g;
    }
}

//==============================================================================
float EmulationModuleB::drawDrift() noexcept
{
    return (float) (random.nextInt (200) - 100) / 100.0f / 100.0f;
}

void EmulationModuleB::applyDrift() noexcept
{
    // Elapsed times are unsigned 32-bit differences of the clock, so the drift
    // keeps its pace at any uptime and across the counter's wrap. Until the
    // first drift there is no earlier reading to measure from, and the first
    // block applies both.
    driftValue = drawDrift();

    if (driftValue != driftApplied)
    {
        const auto elapsed = (juce::uint32) (clock() - driftTimeMs);
        const auto interval = (1.0f + 20.0f * driftValue) * 1500.0f;

        if (! driftStarted || (double) elapsed >= (double) interval)
        {
            limiter->thresholdDb = (1.0 + 0.5 * (double) driftValue) * (double) slot (129);
            limiter->setup();

            const auto f = (float) ((double) driftValue * 0.15);
            applyColourAmounts ((1.0f + f) * slot (2));
            applyHarmonicAmounts ((1.0f + f) * slot (1));

            driftApplied = driftValue;
            driftTimeMs = clock();
            driftStarted = true;
        }
    }

    filterDriftValue = drawDrift();
    const auto m = (float) ((double) filterDriftValue * 0.15);

    if (filterDriftValue != filterDriftApplied)
    {
        const auto elapsed = (juce::uint32) (clock() - filterDriftTimeMs);

        if (! filterDriftStarted || (float) elapsed >= (m + 1.0f) * 30.0f)
        {
            for (int k = 0; k < numBands; ++k)
            {
                for (auto* filter : { shelves[(size_t) k].get(), bandPasses[(size_t) k].get(),
                                      lowerPeaks[(size_t) k].get(), upperPeaks[(size_t) k].get() })
                {
                    filter->setDrift (m, m, m);
                }
            }

            filterDriftApplied = filterDriftValue;
            filterDriftTimeMs = clock();
            filterDriftStarted = true;
        }
    }
}
