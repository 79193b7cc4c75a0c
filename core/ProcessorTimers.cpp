#include "core/PluginProcessor.h"

void PluginProcessor::timerCallback (int) {}
