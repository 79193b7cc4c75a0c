#pragma once

#include "dsp/CoefficientSets.h"

// Which of the ten emulation models the switches "Analog", "Summing", "TLA"
// and "TLA Mode" select, and what a model sets besides the three modules'
// coefficient sets.
struct EmulationModel
{
    int number = 0;                 // 1 to 10; 0 when the switches select none
    float saturationCutoff = 0.0f;  // DC-tracker cutoff of the saturation stage, Hz
    float analogFilterType = 0.0f;  // internal Analog-stage filter type
};

// Switches are compared as floats; a value other than 0 and 1 (for "TLA
// Mode" only where it is examined) selects no model.
EmulationModel chooseEmulationModel (float analog, float summing, float tla, float tlaMode) noexcept;

// Internal Analog-stage step every model reports.
constexpr float emulationAnalogFilterStep = 2.0f;

// The three emulation modules, numbered as the model data numbers them.
struct EmulationModule
{
    enum Number : int { none = -1, a = 0, c = 1, b = 2 };
};

// Applies one coefficient set to the module its mode code names. Returns the
// module, or none for an unknown mode code, which changes nothing.
template <typename ModuleA, typename ModuleB, typename ModuleC>
EmulationModule::Number applyCoefficientSet (const std::int32_t* indices, const float* values, ModuleA& a,
                                             ModuleB& b, ModuleC& c)
{
    switch (indices[0])
    {
        case coefficientSets::moduleACode: coefficientSets::apply (a, indices, values); return EmulationModule::a;
        case coefficientSets::moduleBCode: coefficientSets::apply (b, indices, values); return EmulationModule::b;
        case coefficientSets::moduleCCode: coefficientSets::apply (c, indices, values); return EmulationModule::c;
        default: return EmulationModule::none;
    }
}

// Hands a model's three sets to `load` (indices, values): module A's, then
// B's, then C's, since later modules may depend on what earlier ones set up.
template <typename Loader>
void loadEmulationModelSets (int model, Loader&& load)
{
    if (model < 1 || model > coefficientSets::numModels)
        return;

    load (coefficientSets::moduleAIndices, coefficientSets::moduleAValues[model - 1]);
    load (coefficientSets::moduleBIndices, coefficientSets::moduleBValues[model - 1]);
    load (coefficientSets::moduleCIndices, coefficientSets::moduleCValues[model - 1]);
}
