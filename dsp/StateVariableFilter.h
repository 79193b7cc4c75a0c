#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

// Placeholder of the state-variable band filter: passes audio unchanged until
// the filter itself is built.
template <typename SampleType>
class API5500
{
public:
    explicit API5500 (const juce::String& nameIn) : name (nameIn) {}

    void prepare (const juce::dsp::ProcessSpec&) {}
    void reset() {}
    void process (juce::AudioBuffer<SampleType>&) noexcept {}

    juce::String name;
};
