// Test entry point: starts the framework's message manager and points the
// user's home and documents folders at a temporary folder, so no test ever
// touches the real ones.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include "support/TemporaryHome.h"

#include <cstdlib>

int main (int argc, char** argv)
{
    const TemporaryHome home;

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
