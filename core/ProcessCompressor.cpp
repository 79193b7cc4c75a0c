#include "core/PluginProcessor.h"

// Stand-in for the compressor block until the compressor itself is built: the
// signal passes at the "Comp Out" gain and no reduction is reported.
void PluginProcessor::processCompressor (juce::AudioBuffer<double>&, juce::AudioBuffer<double>& buffer)
{
    gainReductionDb = 0.0f;
    compOutRamp->apply (buffer);
}
