#include "core/PluginProcessor.h"

void PluginProcessor::prepareMeters() {}
