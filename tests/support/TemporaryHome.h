#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// Points the user's home and documents folders at a temporary folder of this
// test process's own for as long as it lives, so no test ever touches the
// real ones, and parallel test processes never share one.
struct TemporaryHome
{
    TemporaryHome()
    {
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_DOCUMENTS_DIR");
    }

    ~TemporaryHome() { home.deleteRecursively(); }

    const juce::File home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("q718-test-home-" + juce::Uuid().toString(), {}, false);
};
