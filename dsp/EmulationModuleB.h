#pragma once

#include <juce_dsp/juce_dsp.h>

// Placeholder of emulation module B: passes audio unchanged until the module
// itself is built.
class EmulationModuleB
{
public:
    EmulationModuleB() = default;

    void initialiseStages() {}
    void prepare (const juce::dsp::ProcessSpec&) {}
    void process (juce::AudioBuffer<double>&) noexcept {}
    void setParameter (int, float) noexcept {}
};
