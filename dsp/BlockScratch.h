#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A work buffer sized once for the largest block, when no block runs, and
// then given each block's size within that memory. Its room is measured
// against what was prepared, never against the size the last block left it
// with, so a block longer than the one before neither allocates nor is cut
// short. The audio thread's calls neither allocate nor lock.
class BlockScratch
{
public:
    void prepare (int numChannels, int numSamples)
    {
        preparedChannels = numChannels;
        preparedSamples = numSamples;
        buffer.setSize (numChannels, numSamples, false, true, false);
    }

    bool isPrepared() const noexcept { return preparedSamples > 0; }
    int maximumSamples() const noexcept { return preparedSamples; }

    // Whether a block fits the prepared room.
    bool fits (const juce::AudioBuffer<double>& block) const noexcept
    {
        return block.getNumSamples() <= preparedSamples && block.getNumChannels() <= preparedChannels;
    }

    // The buffer as a copy of `input`, of as many channels and samples as
    // the room holds.
    juce::AudioBuffer<double>& copyOf (const juce::AudioBuffer<double>& input) noexcept
    {
        const auto numChannels = juce::jmin (input.getNumChannels(), preparedChannels);
        const auto numSamples = juce::jmin (input.getNumSamples(), preparedSamples);
        buffer.setSize (numChannels, numSamples, false, false, true);

        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, input, ch, 0, numSamples);

        return buffer;
    }

    juce::AudioBuffer<double>& get() noexcept { return buffer; }
    const juce::AudioBuffer<double>& get() const noexcept { return buffer; }

private:
    juce::AudioBuffer<double> buffer;
    int preparedChannels = 0, preparedSamples = 0;
};
