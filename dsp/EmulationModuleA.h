#pragma once

#include <juce_dsp/juce_dsp.h>

// Placeholder of emulation module A: passes audio unchanged until the module
// itself is built.
class EmulationModuleA
{
public:
    EmulationModuleA() = default;

    void createOversamplers() {}
    void prepare (const juce::dsp::ProcessSpec&) {}
    void process (juce::AudioBuffer<double>&) noexcept {}
    void setParameter (int, float) noexcept {}
};
