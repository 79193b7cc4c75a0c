#pragma once

// Shared set-up of the second emulation module's tests.

#include "core/ModelSelection.h"
#include "dsp/EmulationModuleB.h"

#include <memory>

namespace moduleBtest
{
// Stands in for the first and third modules when a model's sets are loaded:
// their sets arrive and are dropped.
struct IgnoredModule
{
    void setParameter (int, float) noexcept {}
};

// Loads a model's coefficient set into the module the way a model switch of
// the processor does; the other modules' sets of the model are passed over.
template <typename Module>
void loadModel (Module& module, int model)
{
    IgnoredModule a, c;
    loadEmulationModelSets (model, [&] (const std::int32_t* indices, const float* values)
                            { applyCoefficientSet (indices, values, a, module, c); });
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
} // namespace moduleBtest
