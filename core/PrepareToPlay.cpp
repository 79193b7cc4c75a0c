#include "core/PluginProcessor.h"

void PluginProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    lastSampleRate = sampleRate;
    lastBlockSize = samplesPerBlock;
    lastInputChannels = getTotalNumInputChannels();
}

void PluginProcessor::createDelayLines()
{
    sideChainDelay = std::make_unique<StereoDelayLine> (500);
    dryDelay = std::make_unique<StereoDelayLine> (500);
}
