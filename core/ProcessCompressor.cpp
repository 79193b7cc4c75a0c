#include "core/PluginProcessor.h"

#include <algorithm>

void PluginProcessor::processCompressor (juce::AudioBuffer<double>& sideChain, juce::AudioBuffer<double>& buffer)
{
    auto& comp = *compressor;
    const auto sideChainChannels = sideChain.getNumChannels();
    const auto sideChainSamples = sideChain.getNumSamples();
    const auto sideChainSilent = sideChain.hasBeenCleared();

    // Automatic times follow the mono mean of the side-chain; the side-chain
    // buffer itself stays as it is.
    {
        constexpr int maxChannels = 8;
        const double* channels[maxChannels] = {};
        const auto meanChannels = std::min (sideChainChannels, maxChannels);

        if (! sideChainSilent)
            for (int ch = 0; ch < meanChannels; ++ch)
                channels[ch] = sideChain.getReadPointer (ch);

        if (meanChannels > 0)
            comp.updateAutoTimesFromMean (channels, meanChannels, sideChainSamples);
    }

    // Each channel is detected on its own side-chain channel, not on the mean.
    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = std::min ({ buffer.getNumChannels(), sideChainChannels, (int) comp.envelope.size() });
    double gainDbSum = 0.0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        const auto* detector = sideChainSilent ? nullptr : sideChain.getReadPointer (ch);
        const auto detectorSamples = detector != nullptr ? std::min (numSamples, sideChainSamples) : 0;

        for (int i = 0; i < numSamples; ++i)
        {
            samples[i] = comp.processSample (ch, i < detectorSamples ? detector[i] : 0.0, samples[i]);

            const auto g = comp.lastGain;
            if (g < 1.0f)
                gainDbSum += g > 0.0f ? std::max (20.0f * std::log10 (g), -100.0f) : -100.0f;
        }
    }

    if (sideChainChannels > 0)
        sideChain.getWritePointer (0);

    const auto count = numSamples * numChannels;
    gainReductionDb = count > 0 ? (float) (-gainDbSum / count) : 0.0f;

    compOutRamp->apply (buffer);
}
