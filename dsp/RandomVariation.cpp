#include "dsp/RandomVariation.h"

double randomVariation (juce::Random& generator, double x)
{
    const auto n = generator.nextInt (10000);
    return x * (double) n / 10000.0 / 100.0;
}

MillisecondClock systemMillisecondClock()
{
    return [] { return juce::Time::getMillisecondCounter(); };
}
