#include "core/ProcessingChain.h"

// The compressor block of the chain: each channel is compressed on its own
// side-chain channel, the automatic times follow the side-chain's mono mean,
// and the block's mean reduction becomes the reading of the meters.
void ProcessingChain::processCompressor (juce::AudioBuffer<double>& sideChain, juce::AudioBuffer<double>& buffer)
{
    const auto reduction = compressor->compressBlock (sideChain, buffer);

    // The reading is the mean over the whole host block, whose chunks each
    // add their share; a call outside a host block reads its own buffer.
    if (hostBlockLength == 0)
        reductionSum = reductionSamples = 0.0;

    reductionSum += (double) reduction * buffer.getNumSamples();
    reductionSamples += buffer.getNumSamples();
    if (chainMetered)
        gainReductionDb.store (reductionSamples > 0.0 ? (float) (reductionSum / reductionSamples) : reduction,
                               std::memory_order_relaxed);

    applyRamp (*compOutRamp, buffer);
}
