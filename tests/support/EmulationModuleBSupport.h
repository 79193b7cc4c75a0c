#pragma once

// Shared set-up of the second emulation module's tests.

#include "dsp/CoefficientSets.h"
#include "dsp/EmulationModuleB.h"
#include "NoiseBuffer.h"

#include <memory>

namespace moduleBtest
{
// Loads a model's coefficient set into the module as a model switch of the
// processor does (the other modules' sets of the model go to the others);
// a number outside the models loads nothing.
template <typename Module>
void loadModel (Module& module, int model)
{
    if (model >= 1 && model <= coefficientSets::numModels)
        coefficientSets::apply (module, coefficientSets::moduleBIndices, coefficientSets::moduleBValues[model - 1]);
}

constexpr int numModels = coefficientSets::numModels;

// A module as the processor prepares it, with a clock that stands still and
// a fixed seed, so nothing depends on the machine's uptime.
inline std::unique_ptr<EmulationModuleB> preparedModule (double rate, int blockSize = 512, int channels = 2)
{
    auto module = std::make_unique<EmulationModuleB>();
    module->setClock ([] { return (juce::uint32) 100000; });
    module->setRandomSeed (42);
    module->initialiseStages();
    module->prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
    return module;
}

using testsignal::noise;
} // namespace moduleBtest
