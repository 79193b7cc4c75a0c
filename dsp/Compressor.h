#pragma once

#include <juce_dsp/juce_dsp.h>

// Placeholder of the channel compressor: passes audio unchanged until the
// compressor itself is built.
class ChannelCompressor
{
public:
    ChannelCompressor() = default;

    void prepare (const juce::dsp::ProcessSpec&) {}
};
