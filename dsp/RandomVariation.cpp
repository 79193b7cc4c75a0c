#include "dsp/RandomVariation.h"

#include <juce_core/juce_core.h>

double randomVariation (double x)
{
    const auto n = juce::Random::getSystemRandom().nextInt (10000);
    return x * (double) n / 10000.0 / 100.0;
}
