#pragma once

#include <juce_dsp/juce_dsp.h>
#include <vector>

// Placeholder of the channel compressor: passes audio unchanged until the
// compressor itself is built.
class ChannelCompressor
{
public:
    ChannelCompressor() = default;

    void prepare (const juce::dsp::ProcessSpec&) {}
    void update() noexcept {}
    void updateTimeConstants() noexcept {}

    bool autoAttack = false;
    bool autoRelease = false;
    float attackMultiplier = 0.9f;
    float releaseMultiplier = 0.9f;
    float timeFactor = 100.0f;
    std::vector<double> envelope;
    double thresholdDb = 0.0;
    double ratio = 1.0;
    double kneeDb = 0.0;
};
