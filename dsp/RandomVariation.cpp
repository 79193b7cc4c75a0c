/*
 * Draws random amounts from a generator the caller owns, and keeps the drift clock. The clock
 * reads its source in real time; while it follows audio it instead counts processed samples as
 * milliseconds, starting from the source's reading at the switch.
 */
#include "dsp/RandomVariation.h"

#include <cmath>

double randomVariation (juce::Random& generator, double x)
{
    const auto n = generator.nextInt (10000);
    // With x = 5 and n = 2500, the result is 5 * 0.25 / 100 = 0.0125; it always stays below 0.05.
    return x * (double) n / 10000.0 / 100.0;
}

MillisecondClock systemMillisecondClock()
{
    return [] { return juce::Time::getMillisecondCounter(); };
}

DriftClock::DriftClock (MillisecondClock sourceIn) : source (std::move (sourceIn)) {}

juce::uint32 DriftClock::operator()() const noexcept
{
    return audioTime ? audioMs : source();
}

void DriftClock::followAudio (bool shouldFollowAudio) noexcept
{
    if (shouldFollowAudio == audioTime)
        return;

    // Audio time starts from the clock's present reading, so the drift's
    // stamps stay meaningful across the change.
    if (shouldFollowAudio)
    {
        audioMs = source();
        audioFraction = 0.0;
    }

    audioTime = shouldFollowAudio;
}

void DriftClock::advance (int numSamples, double sampleRate) noexcept
{
    if (! audioTime || numSamples <= 0 || ! (sampleRate > 0.0))
        return;

    // At 48 kHz a 512-sample block adds 10.666… ms. Ten of them go to audioMs and 0.666… carries
    // into the next block, so rounding loses no time.
    audioFraction += 1000.0 * (double) numSamples / sampleRate;
    const auto whole = std::floor (audioFraction);
    audioFraction -= whole;
    audioMs += (juce::uint32) (juce::int64) whole; // wraps like the system counter
}
