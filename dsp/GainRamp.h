#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

// A gain whose changes are spread linearly over the next block. The target is
// the hand-over: written from any thread, read once by each apply(). The ramp
// itself (`last`, and apply()) belongs to the audio thread; jumpTo() is for
// preparation, when no block runs.
struct GainRamp
{
    GainRamp (float scaleIn = 1.0f, double targetIn = 1.0, double lastIn = 1.0)
        : scale (scaleIn), target (targetIn), last (lastIn) {}

    void setTarget (float gain) noexcept { target.store ((double) gain); }

    void jumpTo (float gain) noexcept
    {
        last.store ((double) gain);
        target.store ((double) gain);
    }

    // Ramps from the previous block's end to the target over the whole buffer;
    // channel -1 means every channel. A host block processed in pieces ramps
    // across the whole host block: each piece passes its offset in the host
    // block and the host block's length, and the ramp ends with the last piece.
    void apply (juce::AudioBuffer<double>& buffer, int channel = -1, int offset = 0, int total = -1) noexcept
    {
        const auto numSamples = buffer.getNumSamples();

        if (total < 0)
            total = numSamples;

        // The ends are taken once per host block, so a target that arrives
        // while the block is in progress waits for the next one.
        if (offset == 0 || ! inHostBlock)
        {
            blockTarget = target.load();
            blockStart = last.load();
            inHostBlock = true;
        }

        auto startGain = (double) ((float) blockStart * scale);
        auto endGain = (double) ((float) blockTarget * scale);

        if (offset != 0 || numSamples != total)
        {
            const auto step = total > 0 ? (endGain - startGain) / (double) total : 0.0;
            const auto from = startGain + step * (double) offset;
            endGain = startGain + step * (double) (offset + numSamples);
            startGain = from;
        }

        if (channel < 0)
            buffer.applyGainRamp (0, numSamples, startGain, endGain);
        else if (channel < buffer.getNumChannels())
            buffer.applyGainRamp (channel, 0, numSamples, startGain, endGain);

        if (offset + numSamples >= total)
        {
            last.store (blockTarget);
            inHostBlock = false;
        }
    }

    float scale;
    std::atomic<double> target;
    std::atomic<double> last;

private:
    // Audio thread only: the ends of the ramp of the host block in progress.
    double blockStart = 1.0, blockTarget = 1.0;
    bool inHostBlock = false;
};
