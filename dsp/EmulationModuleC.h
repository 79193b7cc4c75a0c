#pragma once

#include <juce_dsp/juce_dsp.h>

// Placeholder of the third emulation module: passes audio unchanged until the
// module itself is built.
class Q37
{
public:
    Q37() = default;

    void createOversamplers() {}
    void prepare (const juce::dsp::ProcessSpec&) {}
    void process (juce::AudioBuffer<double>&) noexcept {}
    void setParameter (int, float) noexcept {}
};
