// The chain's side of a model switch: it asks the model transition (see
// ModelTransition.h) what to do at the dispatch and between blocks, and loads
// the model the switches select into the three emulation modules.

#include "core/ProcessingChain.h"

EmulationModel ProcessingChain::wantedModel() const noexcept
{
    return chooseEmulationModel (mirrorValue (mirror::analog), mirrorValue (mirror::summing),
                                 mirrorValue (mirror::tla), mirrorValue (mirror::tlaMode));
}

std::uint32_t ProcessingChain::requestModelSwitch()
{
    switch (transition.request (wantedModel().number, isOn (mirror::fxSwitch)))
    {
        case ModelTransition::Start::nothing:
            break;

        case ModelTransition::Start::atNextBlock:
            // Where no block can run yet, the switch is made now.
            requestSettings (0);
            break;

        case ModelTransition::Start::withFade:
            return PendingSettings::taskModelFade;
    }

    return 0;
}

bool ProcessingChain::modelFadeHeard() const noexcept
{
    return isOn (mirror::fxSwitch) && ! offline && editorShowing.load (std::memory_order_relaxed);
}

void ProcessingChain::runModelSelection()
{
    transition.noteSelection (wantedModel().number);
    selectEmulationModel();
}

void ProcessingChain::loadCoefficientSet (const std::int32_t* indices, const float* values)
{
    const auto module = applyCoefficientSet (indices, values, emulationModuleA, emulationModuleB, emulationModuleC);

    if (module != EmulationModule::none)
        selectedEmulationModule = module;
}

void ProcessingChain::selectEmulationModel()
{
    const auto model = wantedModel();

    if (model.number != 0)
    {
        const auto previousTrimDb = emulationModuleA.getSetting (EmulationModuleA::inputTrimIndex);

        // A switch within a running stream: the old settings of the three
        // modules play on beside the new ones for a moment. A preparation
        // prepares the crossfades afterwards, which ends them.
        const auto crossfading = model.number != transition.currentEmulationModel.load() && isPrepared();

        if (crossfading)
        {
            moduleACrossfade.begin (emulationModuleA);
            moduleBCrossfade.begin (emulationModuleB);
            moduleCCrossfade.begin (emulationModuleC);
        }

        loadEmulationModelSets (model.number, [this] (const std::int32_t* indices, const float* values)
                                { loadCoefficientSet (indices, values); });

        // Models differ in module A's input trim by up to 21 dB.
        emulationModuleA.followInputTrim (previousTrimDb);

        // Under the crossfades, the modules play the new settings from the
        // switch on: their ramps move a few steps a block, however long it
        // is, so gliding there would take a number of blocks instead of a
        // time, each block edge a step.
        if (crossfading)
        {
            emulationModuleA.jumpToSettings();
            emulationModuleB.jumpToSettings();
            emulationModuleC.jumpToSettings();
        }

        saturationStage->setCutoff (model.saturationCutoff);
        parameterMirror[mirror::analogFilterType].exchange (model.analogFilterType);
        parameterMirror[mirror::analogFilterStep].exchange (emulationAnalogFilterStep);
        transition.noteLoaded (model.number);
    }

    // Reported in any case: the Analog-stage filters follow the two values,
    // asked for once each, as the dispatch asks for a setting (where no block
    // can run yet, each applies the stage, and draws its filters' drift, at
    // once).
    for (int value = 0; value < 2; ++value)
        requestSettings (PendingSettings::pendingAnalogStage);
}
