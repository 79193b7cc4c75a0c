#pragma once

#include <cstdint>

// The emulation modules' character: per module one index array (the mode
// code, then the parameter indices in the order they are applied) shared by
// the ten models, and one value array per model. A set is applied entry by
// entry through the module's setParameter (index, value); the order matters,
// since each call recomputes what depends on the value.
//
// The data is generated (tools/generate_coefficient_sets.py) into
// CoefficientSetTables.cpp.
namespace coefficientSets
{
constexpr int numModels = 10;

constexpr std::int32_t moduleACode = 1001, moduleBCode = 1002, moduleCCode = 1003;
constexpr int moduleASize = 47, moduleBSize = 35, moduleCSize = 26;

extern const std::int32_t moduleAIndices[moduleASize + 1];
extern const std::int32_t moduleBIndices[moduleBSize + 1];
extern const std::int32_t moduleCIndices[moduleCSize + 1];

// Row m - 1 holds model m.
extern const float moduleAValues[numModels][moduleASize];
extern const float moduleBValues[numModels][moduleBSize];
extern const float moduleCValues[numModels][moduleCSize];

// Number of (index, value) pairs a set of this mode code carries; 0 for an
// unknown code.
constexpr int setSize (std::int32_t modeCode) noexcept
{
    return modeCode == moduleACode ? moduleASize
         : modeCode == moduleBCode ? moduleBSize
         : modeCode == moduleCCode ? moduleCSize
         : 0;
}

// Applies a set to anything with setParameter (int, float), in array order.
// Returns the number of pairs applied (0 for an unknown mode code).
template <typename Module>
int apply (Module& module, const std::int32_t* indices, const float* values)
{
    const auto size = setSize (indices[0]);

    for (int i = 0; i < size; ++i)
        module.setParameter ((int) indices[i + 1], values[i]);

    return size;
}
} // namespace coefficientSets
