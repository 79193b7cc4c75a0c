#include "core/ModelTransition.h"
#include "dsp/Decibels.h"

#include <juce_core/juce_core.h>

ModelTransition::Start ModelTransition::request (int wanted, bool fadeOn) noexcept
{
    if (wanted == 0 || requestedModelNumber.exchange (wanted) == wanted)
        return Start::nothing;

    if (fadeOn)
        return Start::withFade;

    switchAsked.store (true);
    return Start::atNextBlock;
}

ModelTransition::Fade ModelTransition::step (Fade running) noexcept
{
    if (running == Fade::down)
    {
        if (! stepDown())
            return Fade::down;

        // The switch itself is made between blocks.
        switchAsked.store (true);
        return Fade::up;
    }

    // Rise only once the audio thread has taken the new model: a starved
    // audio thread would otherwise play the first steps up under the old
    // model.
    if (switchAsked.load())
        return Fade::up;

    return stepUp() ? Fade::none : Fade::up;
}

bool ModelTransition::switchNow (int numSamples, bool fadeHeard, double sampleRate) noexcept
{
    if (wantedModelIsLoaded())
    {
        modelSwitchWaitSamples = 0;
        return false;
    }

    const auto bound = (int) (modelSwitchBoundSeconds * sampleRate);

    if (fadeHeard && modelSwitchWaitSamples < bound)
    {
        modelSwitchWaitSamples += numSamples;
        return false;
    }

    modelSwitchWaitSamples = 0;
    return true;
}

bool ModelTransition::stepDown() noexcept
{
    const auto gain = juce::jlimit (0.0f, 1.0f, transitionGain.load() - fadeStep);
    transitionGain = gain;
    return gain <= gainFromDecibels (transitionFloorDb);
}

bool ModelTransition::stepUp() noexcept
{
    const auto gain = juce::jlimit (0.0f, 1.0f, transitionGain.load() + fadeStep);
    transitionGain = gain;
    return gain == 1.0f;
}
