// Test entry point: starts the framework's message manager and points the
// user's home and documents folders at a temporary folder, so no test ever
// touches the real ones.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("q718-test-home-" + juce::Uuid().toString(), {}, false);
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_DOCUMENTS_DIR");

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    const auto result = RUN_ALL_TESTS();
    juce::DeletedAtShutdown::deleteAll();
    home.deleteRecursively();
    return result;
}
