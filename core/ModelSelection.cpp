#include "core/ModelSelection.h"
#include "core/PluginProcessor.h"

EmulationModel chooseEmulationModel (float a, float s, float t, float m) noexcept
{
    struct Row { int number; float cutoff; float type; };

    static constexpr Row models[] = {
        { 0, 0.0f, 0.0f },
        { 1, 21.0f, 2.0f }, { 2, 11.2f, 2.0f }, { 3, 11.2f, 2.0f }, { 4, 21.0f, 2.0f }, { 5, 16.1f, 0.0f },
        { 6, 23.7f, 0.0f }, { 7, 23.7f, 0.0f }, { 8, 23.7f, 1.0f }, { 9, 9.9f, 2.0f }, { 10, 10.3f, 2.0f },
    };

    // Without "Summing", "TLA" on picks its mode's model; an unknown mode none.
    auto withTla = [t, m] (int mode0, int mode1, int off)
    {
        if (t == 0.0f)
            return off;

        return m == 0.0f ? mode0 : (m == 1.0f ? mode1 : 0);
    };

    int number = 0;

    if (a == 0.0f && s == 1.0f)
        number = t != 0.0f ? 5 : 4;
    else if (a == 0.0f && s == 0.0f)
        number = withTla (2, 3, 1);
    else if (a == 1.0f && s == 1.0f)
        number = t != 0.0f ? 10 : 9;
    else if (a == 1.0f && s == 0.0f)
        number = withTla (7, 8, 6);

    const auto& row = models[number];
    return { row.number, row.cutoff, row.type };
}

//==============================================================================
void PluginProcessor::loadCoefficientSet (const std::int32_t* indices, const float* values)
{
    const auto module = applyCoefficientSet (indices, values, emulationModuleA, emulationModuleB, emulationModuleC);

    if (module >= 0)
        selectedEmulationModule = module;
}

void PluginProcessor::selectEmulationModel()
{
    const auto model = chooseEmulationModel (mirrorValue (mirror::analog), mirrorValue (mirror::summing),
                                             mirrorValue (mirror::tla), mirrorValue (mirror::tlaMode));

    if (model.number != 0)
    {
        const auto previousTrimDb = emulationModuleA.getSetting (EmulationModuleA::inputTrimIndex);

        // A switch within a running stream: the old settings play on beside
        // the new ones for a moment. A preparation prepares the crossfade
        // afterwards, which ends it.
        if (model.number != currentEmulationModel.load() && prepared.load (std::memory_order_acquire))
            moduleACrossfade.begin (emulationModuleA);

        loadEmulationModelSets (model.number, [this] (const std::int32_t* indices, const float* values)
                                { loadCoefficientSet (indices, values); });

        // Models differ in module A's input trim by up to 21 dB.
        emulationModuleA.followInputTrim (previousTrimDb);

        saturationStage->setCutoff (model.saturationCutoff);
        parameterMirror[mirror::analogFilterType].exchange (model.analogFilterType);
        parameterMirror[mirror::analogFilterStep].exchange (emulationAnalogFilterStep);
        currentEmulationModel.store (model.number);
    }

    // Reported in any case: the Analog-stage filters follow the two values.
    parameterChanged (ids::analogFilterType, mirrorValue (mirror::analogFilterType));
    parameterChanged (ids::analogFilterStep, mirrorValue (mirror::analogFilterStep));
}
