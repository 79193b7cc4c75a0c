#pragma once

// Loading the built VST3 bundle in the host-level tests, as a DAW does.

#include "HostSession.h"

#include <gtest/gtest.h>

namespace hosttest
{
// The bundle the build made (ctest passes its path), else the tool's default.
inline juce::File bundlePath()
{
    const auto fromEnv = juce::SystemStats::getEnvironmentVariable ("Q718_VST3_BUNDLE", {});
    return fromEnv.isNotEmpty() ? juce::File (fromEnv) : host::defaultBundle();
}

inline std::unique_ptr<juce::AudioPluginInstance> loadInstance (double rate = 48000.0, int block = 512)
{
    auto loaded = host::load (bundlePath(), rate, block);
    EXPECT_NE (loaded.instance, nullptr) << loaded.error;
    EXPECT_TRUE (loaded.error.isEmpty()) << loaded.error;
    return std::move (loaded.instance);
}

inline juce::AudioProcessorParameter* byName (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (128) == name)
            return p;
    return nullptr;
}
} // namespace hosttest
