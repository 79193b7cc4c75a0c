#pragma once

#include "dsp/BlockScratch.h"
#include "dsp/RaisedCosineFade.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

// A switch between two paths of the same input without a click: for a few
// milliseconds both paths run and the output moves from the old one's sound
// to the new one's along a raised cosine. A path that starts running again
// (its filters, oversampler and detectors hold what they had when it
// stopped) first runs unheard for a while, so that what it stopped with has
// died away before its share grows; a path that keeps running is faded to at
// once. Each path keeps its own alignment: a path with latency is heard with
// it, the other without.
//
// The owner runs the new path in the buffer and the old one in the scratch
// buffer (or the other way round) and mixes. prepare() runs when no block
// runs and sizes the scratch buffer; the rest belongs to the audio thread and
// neither allocates nor locks.
class SwitchCrossfade
{
public:
    // `warmUp`: how long a path that starts running again runs unheard.
    void prepare (const juce::dsp::ProcessSpec& spec, double warmUp = warmUpSeconds)
    {
        scratch.prepare ((int) juce::jmax (2u, spec.numChannels), (int) juce::jmax (1u, spec.maximumBlockSize));
        fade.setLength ((int) std::lround (crossfadeSeconds * spec.sampleRate));
        warmUpSamples = (int) std::lround (warmUp * spec.sampleRate);
    }

    // The switch: the new path is heard after its warm-up, or at once.
    void begin (bool newPathWarmsUp) noexcept
    {
        if (scratch.isPrepared())
            fade.start (newPathWarmsUp ? warmUpSamples : 0);
    }

    // A switch of a two-way switch: with no crossfade in progress it begins
    // one; during one it goes back to the path going out, which is still
    // running: the crossfade turns round from what is heard, or ends when
    // nothing of the new path has been heard yet (its warm-up). Either way
    // the owner's buffer and scratch buffer swap their roles from here on.
    void toggle (bool newPathWarmsUp) noexcept
    {
        if (fade.isRunning())
            fade.turnRound();
        else
            begin (newPathWarmsUp);
    }

    // A crossfade in progress goes back to the path going out (see toggle).
    void turnRound() noexcept { fade.turnRound(); }

    // Whether anything of the new path has been heard in the crossfade in
    // progress.
    bool newPathHeard() const noexcept { return fade.newSoundHeard(); }

    // Ends a crossfade in progress: the new path is heard alone.
    void end() noexcept { fade.setLength (fade.getLength()); }

    bool isRunning() const noexcept { return fade.isRunning(); }

    // Whether a block fits the scratch buffer's prepared room, whatever the
    // blocks before it held; a longer one (only a caller that bypasses the
    // block driver's chunking passes one) ends the fade.
    bool fits (const juce::AudioBuffer<double>& buffer) noexcept
    {
        if (scratch.fits (buffer))
            return true;

        end();
        return false;
    }

    // The scratch buffer as a copy of `input` (at most the prepared size).
    juce::AudioBuffer<double>& copyToScratch (const juce::AudioBuffer<double>& input) noexcept
    {
        return scratch.copyOf (input);
    }

    juce::AudioBuffer<double>& getScratch() noexcept { return scratch.get(); }

    // The buffer holds the new path's sound, the scratch buffer the old one's.
    void mixNewInBuffer (juce::AudioBuffer<double>& buffer) noexcept
    {
        const auto& old = scratch.get();
        fade.mix (buffer, old, juce::jmin (buffer.getNumChannels(), old.getNumChannels()),
                  juce::jmin (buffer.getNumSamples(), old.getNumSamples()));
    }

    // The buffer holds the old path's sound, the scratch buffer the new one's;
    // the mix ends up in the buffer.
    void mixNewInScratch (juce::AudioBuffer<double>& buffer) noexcept
    {
        auto& newSound = scratch.get();
        const auto numChannels = juce::jmin (buffer.getNumChannels(), newSound.getNumChannels());
        const auto numSamples = juce::jmin (buffer.getNumSamples(), newSound.getNumSamples());
        fade.mix (newSound, buffer, numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, newSound, ch, 0, numSamples);
    }

    // A few milliseconds: short enough to sound like the switch itself, long
    // enough that the raised cosine's bend leaves nothing above a few kHz.
    static constexpr double crossfadeSeconds = 0.005;
    // Filters and detectors that resume on a signal they did not see ring out
    // of what they held within this.
    static constexpr double warmUpSeconds = 0.02;

private:
    BlockScratch scratch;
    RaisedCosineFade fade;
    int warmUpSamples = 0;
};
