#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// The share of a new sound rising from 0 to 1 along a raised cosine over a
// set number of samples, mixed against an old sound of the same input. The
// owner keeps both sounds; this only counts the samples and mixes. A start
// may hold the share at 0 for a number of samples first, while a path that
// starts running settles unheard. Audio thread: neither mixing nor starting
// allocates.
class RaisedCosineFade
{
public:
    // Ends a fade in progress.
    void setLength (int samples) noexcept
    {
        length = juce::jmax (1, samples);
        remaining = 0;
        held = 0;
        holdTotal = 0;
    }

    void start (int holdSamples = 0) noexcept
    {
        remaining = length;
        held = holdTotal = juce::jmax (0, holdSamples);
    }

    bool isRunning() const noexcept { return remaining > 0; }
    // Started, and no sample mixed yet.
    bool isAtStart() const noexcept { return remaining > 0 && remaining == length && held == holdTotal; }
    int getLength() const noexcept { return length; }

    // buffer := old + share * (buffer - old), sample by sample, over the first
    // `numChannels` channels and `numSamples` samples; past the fade's end the
    // buffer keeps the new sound. The fade moves on by the samples mixed.
    void mix (juce::AudioBuffer<double>& buffer, const juce::AudioBuffer<double>& old, int numChannels,
              int numSamples) noexcept
    {
        if (held > 0 && remaining > 0)
        {
            const auto holding = juce::jmin (numSamples, held);

            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::copy (buffer.getWritePointer (ch), old.getReadPointer (ch), holding);

            held -= holding;

            if (holding == numSamples)
                return;

            juce::AudioBuffer<double> restOfBuffer (buffer.getArrayOfWritePointers(), numChannels, holding,
                                                    numSamples - holding);
            const juce::AudioBuffer<double> restOfOld (const_cast<double* const*> (old.getArrayOfReadPointers()),
                                                       numChannels, holding, numSamples - holding);
            mix (restOfBuffer, restOfOld, numChannels, numSamples - holding);
            return;
        }

        const auto done = length - remaining;
        const auto mixed = juce::jmin (numSamples, remaining);
        const auto scale = juce::MathConstants<double>::pi / (double) (length + 1);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* x = buffer.getWritePointer (ch);
            const auto* o = old.getReadPointer (ch);

            for (int i = 0; i < mixed; ++i)
            {
                const auto share = 0.5 - 0.5 * std::cos (scale * (double) (done + i + 1));
                x[i] = o[i] + share * (x[i] - o[i]);
            }
        }

        remaining -= juce::jmax (0, mixed);
    }

private:
    int length = 1;
    int remaining = 0;
    int held = 0, holdTotal = 0;
};
