#pragma once

// Set-up shared by the first emulation module's tests: a module prepared on a
// clock the test controls, settings applied by index, noise, and two sets of
// settings (model 2's equaliser, every stage at its strongest).

#include "dsp/EmulationModuleA.h"
#include "NoiseBuffer.h"

#include <memory>
#include <utility>
#include <vector>

namespace moduleAtest
{
struct FakeClock
{
    juce::uint32 now = 0;
    MillisecondClock function() { return [this] { return now; }; }
};

// A clock that stays at 0 never lets a drift step fall due (every stamp
// starts at 0), so processing is deterministic.
inline std::unique_ptr<EmulationModuleA> makeModule (double rate, int blockSize, int channels,
                                              MillisecondClock clock = [] { return juce::uint32 (0); })
{
    auto module = std::make_unique<EmulationModuleA> (std::move (clock));
    module->random.setSeed (7);
    module->initialiseStages();
    module->prepare ({ rate, (juce::uint32) blockSize, (juce::uint32) channels });
    return module;
}

inline void applySettings (EmulationModuleA& module, const std::vector<std::pair<int, float>>& settings)
{
    for (const auto& [index, value] : settings)
        module.setParameter (index, value);
}

using testsignal::noise;

// The settings of the default emulation model that the module's updaters read
// (module A's set, model 2).
inline const std::vector<std::pair<int, float>> modelTwoEqualiser {
    { 24, 1.0f }, { 25, 0.0f }, { 26, 10.0f }, { 27, -20.0f }, { 28, -4.54f }, { 31, 1.0f }, { 32, 0.1f },
    { 33, 4.0f }, { 34, 0.0f }, { 35, -4.0f }, { 36, -0.0799999f }, { 52, 1.0f }, { 53, 0.0f },
    { 54, -1000.0f }, { 55, -4.15f },
};

// Settings that switch on every stage the emulation models use, at their
// strongest: every band boosting or cutting hard, both paths, saturation,
// output low-pass, crosstalk and the side high-pass of the width stage.
inline const std::vector<std::pair<int, float>> everyStageHard {
    { 24, 1.0f }, { 26, 11.0f }, { 28, 3.73f }, { 35, 12.0f }, { 33, 23.0f }, { 42, -12.0f }, { 40, 23.0f },
    { 49, 12.0f }, { 47, 23.0f }, { 23, 100.0f }, { 22, 90.0f }, { 52, 0.0f }, { 53, 11.0f }, { 55, 0.3f },
    { 2, 100.0f }, { 1, 100.0f }, { 63, 1.0f }, { 4, 30000.0f }, { 64, 0.789f }, { 66, 5.0f }, { 74, 100.0f },
    { 76, 1.0f }, { 71, 0.0f }, { 73, 100.0f },
};
} // namespace moduleAtest
