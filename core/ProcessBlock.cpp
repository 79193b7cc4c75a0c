/*
 * The host's single-precision block entry, run with denormals flushed to zero.
 */
#include "core/PluginProcessor.h"

void PluginProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&)
{
    // The previous floating-point mode returns when this object leaves scope.
    juce::ScopedNoDenormals noDenormals;
}
