#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

// Placeholder of the state-variable band filter: passes audio unchanged until
// the filter itself is built.
template <typename SampleType>
class API5500 : public juce::MultiTimer
{
public:
    explicit API5500 (const juce::String& nameIn) : name (nameIn) {}

    void prepare (const juce::dsp::ProcessSpec&) {}
    void reset() {}
    void process (juce::AudioBuffer<SampleType>&) noexcept {}
    SampleType processSample (int, SampleType x) noexcept { return x; }

    void setCutoffFrequency (double) noexcept {}
    void setResonance (double) noexcept {}
    void setDriftScale (double) noexcept {}
    void setGainDecibels (double) noexcept {}
    void timerCallback (int) override {}

    int timerId = 1;
    int mode = 5;
    double driftAmount = 0.0;
    double timerIntervalMs = 10000.0;
    bool smoothDrift = false;
    juce::String name;
};
