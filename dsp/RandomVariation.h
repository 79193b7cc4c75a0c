#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// A random amount in [0, x / 100): x times a whole number from 0 to 9999,
// divided by 10000 and by 100.
//
// Every object that draws owns its generator and draws from it on one thread
// only: a juce::Random (the framework's process-wide one included) is not
// safe to use from several threads, and a generator of its own lets a test
// seed the object.
double randomVariation (juce::Random& generator, double x);

// The millisecond clock that paces random drift. It wraps after 2^32 ms, so
// elapsed times are taken as unsigned 32-bit differences. Tests inject a fake.
using MillisecondClock = std::function<juce::uint32()>;

// The system's millisecond counter.
MillisecondClock systemMillisecondClock();

// The clock a module's drift reads. In real time it is the system's (or an
// injected) millisecond clock. When the host renders offline the audio runs
// faster or slower than the wall clock, so the drift would pace itself by
// how fast the machine renders; then the clock counts the audio instead: it
// carries on from the reading it had and moves on by the length of each
// processed block (samples over the rate).
//
// Owned and read by the audio thread; neither call allocates.
class DriftClock
{
public:
    explicit DriftClock (MillisecondClock source = systemMillisecondClock());

    // Another source (tests); the audio-time setting is kept.
    DriftClock& operator= (MillisecondClock newSource)
    {
        source = std::move (newSource);
        return *this;
    }

    juce::uint32 operator()() const noexcept;

    // true while the host renders offline.
    void followAudio (bool shouldFollowAudio) noexcept;
    bool followsAudio() const noexcept { return audioTime; }

    // Called once per processed block; counts only while following audio.
    void advance (int numSamples, double sampleRate) noexcept;

private:
    MillisecondClock source;
    bool audioTime = false;
    juce::uint32 audioMs = 0;
    double audioFraction = 0.0; // milliseconds not yet counted, below 1
};
