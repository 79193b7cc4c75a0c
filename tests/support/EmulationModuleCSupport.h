#pragma once

// Set-up shared by the third emulation module's tests.

#include "dsp/CoefficientSets.h"
#include "dsp/EmulationModuleC.h"

namespace moduleCtest
{
// A prepared module whose drifts are paced by a clock the test moves.
struct ModuleFixture
{
    explicit ModuleFixture (double rate = 48000.0, int channels = 2, int blockSize = 512)
    {
        module.setRandomSeed (1234);
        module.setClock ([this] { return now; });
        module.initialiseStateVariableFilters();
        module.prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
    }

    void loadModel (int model)
    {
        coefficientSets::apply (module, coefficientSets::moduleCIndices, coefficientSets::moduleCValues[model - 1]);
    }

    juce::uint32 now = 0;
    EmulationModuleC module;
};
} // namespace moduleCtest
