#include "core/ModelTransition.h"
#include "dsp/Decibels.h"

#include <juce_core/juce_core.h>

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
