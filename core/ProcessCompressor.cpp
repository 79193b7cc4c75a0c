#include "core/PluginProcessor.h"

// The compressor block of the chain: each channel is compressed on its own
// side-chain channel, the automatic times follow the side-chain's mono mean,
// and the block's mean reduction becomes the reading of the meters.
void PluginProcessor::processCompressor (juce::AudioBuffer<double>& sideChain, juce::AudioBuffer<double>& buffer)
{
    gainReductionDb.store (compressor->compressBlock (sideChain, buffer), std::memory_order_relaxed);
    compOutRamp->apply (buffer);
}
