#include "core/PluginProcessor.h"

void PluginProcessor::parameterChanged (const juce::String&, float) {}
