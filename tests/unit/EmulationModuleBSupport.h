#pragma once

// Shared set-up of the second emulation module's tests.

#include "dsp/EmulationModuleB.h"

#include <array>
#include <memory>

namespace moduleBtest
{
// A few of the module's coefficient sets, written out by hand from the model
// table (the index order is the order of application).
struct HandWrittenSet
{
    int model;
    std::array<float, 35> values;
};

constexpr std::array<int, 35> setIndices { 100, 9, 6, 104, 108, 112, 113, 114, 115, 116, 117, 118, 121, 122,
                                           123, 134, 125, 126, 127, 128, 1, 135, 138, 139, 140, 141, 2, 1,
                                           148, 151, 152, 153, 154, 3, 156 };

inline const HandWrittenSet handWrittenSets[] = {
    { 1, { 23, 0.58f, 0.359999f, 3.59f, 1.82f, 144, 0.014f, 1403, 0.025f, 37, 0.256f, 18, -0.4f, 0, 1, 0, 2, 1,
           2, 0, 0.0175f, 3.1f, 0, 1, 1, 1, 17, 0.0175f, 0, -2.1f, -4.2f, -0.0999994f, -0.0999994f, 2, 16 } },
    { 2, { 13, 0.37f, 0.0499992f, 1, 1.14f, 144, 0, 247, 0.025f, 15, 0, 425, -0.199999f, 1, 1, 0, 2, 2, 2, 0,
           0.0276f, 1.7f, 0, 0, 0, 1, 8, 0.0276f, 0, -2.3f, -4, 0.1f, 0.1f, 3, 16 } },
    { 4, { 13, 0.37f, 0.0499992f, 1, 1.14f, 144, 0, 247, 0.025f, 15, 0, 392, -0.199999f, 1, 1, 1, 2, 2, 2, 0,
           0.0276f, 1.7f, 0, 1, 1, 1, 8, 0.0276f, 0, -2.3f, -4, 0.1f, 0.1f, 1, 16 } },
    { 5, { 19, 0.46f, 0.0499992f, 8.33f, 1.82f, 45, 0.016f, 327, 0, 566, 0, 704, -0.351999f, 1, 2, 1, 0, 1, 1,
           0, 0.2634f, 0, 0, 1, 1, 1, 19, 0.2634f, 0, -1.2f, 1.7f, 0, 0, 3, 18 } },
    { 7, { 15, 0.26f, 0.529999f, 2.19f, 0.25f, 15, 0, 475, 0.003f, 19, 0.001f, 808, -0.365999f, 1, 2, 1, 1, 1,
           2, 0, 0.0243f, 0.3f, 1, 1, 1, 1, 56, 0.0243f, 0, -2.1f, 2.8f, -0.0999994f, -0.2f, 3, 13 } },
    { 10, { 14, 0.22f, 0.519999f, 1.26f, 1.29f, 15, 0.013f, 475, 0, 15, 0, 3158, -0.599998f, 1, 2, 0, 2, 0, 1,
            0, 0.0079f, 0.1f, 1, 0, 0, 1, 1, 0.0079f, 1, -0.8f, 3.6f, 0.1f, 0, 0, 97 } },
};

template <typename Module>
void applySet (Module& module, const HandWrittenSet& set)
{
    for (size_t i = 0; i < setIndices.size(); ++i)
        module.setParameter (setIndices[i], set.values[i]);
}

inline const HandWrittenSet& setOfModel (int model)
{
    for (const auto& set : handWrittenSets)
        if (set.model == model)
            return set;

    return handWrittenSets[0];
}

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
