#include "core/PluginProcessor.h"

// Loads the coefficient sets of the model that "Analog", "Summing", "TLA" and
// "TLA Mode" select into the three emulation modules. No module takes a
// coefficient set yet, so there is nothing to load.
void PluginProcessor::selectEmulationModel() {}
