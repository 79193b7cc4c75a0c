#pragma once

#include "dsp/EmulationModuleA.h"
#include "dsp/ModuleCrossfade.h"

// Module A's model switches differ in its input trim by up to 21 dB and in
// its equaliser by as much: the old settings play on for a moment beside the
// new ones.
using EmulationModuleACrossfade = ModuleCrossfade<EmulationModuleA>;
