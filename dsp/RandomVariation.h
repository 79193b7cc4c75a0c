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
