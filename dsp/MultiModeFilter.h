#pragma once

#include <juce_dsp/juce_dsp.h>

// Placeholder of the multi-mode filter: passes audio unchanged until the
// filter itself is built.
class MultiModeFilter
{
public:
    explicit MultiModeFilter (int typeIn) : type (typeIn) {}

    void prepare (const juce::dsp::ProcessSpec&) {}
    void process (juce::AudioBuffer<double>&) noexcept {}
    void setFrequency (float, float) noexcept {}
    void setGain (float, float) noexcept {}

    int type;
    bool smoothDrift = false;
};
