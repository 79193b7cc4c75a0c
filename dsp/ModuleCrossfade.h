#pragma once

#include "dsp/BlockScratch.h"
#include "dsp/RaisedCosineFade.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

// A model switch of an emulation module without a thump. The models differ
// in the modules' levels, filters and mid/side handling, and the filters,
// which carry the signal shaped by the old settings, ring for some 50 ms once
// they run with the new ones. For that long a second instance plays on with
// the old settings and state, and the output moves from its sound to the
// switched module's along a raised-cosine curve; after that only the switched
// module runs, so a model's steady sound is the module's alone.
//
// The module provides copyStateFrom (every state that shapes its sound,
// without allocating), prepareAsCopy (an instance that only plays a copy out:
// no drift of its own) and process.
//
// prepare() runs when no block runs; begin() and process() belong to the
// audio thread and neither allocates nor locks.
template <typename Module>
class ModuleCrossfade
{
public:
    // Sizes the second instance and its buffer for `spec`, with crossfades
    // of `seconds`; a crossfade in progress ends.
    void prepare (const juce::dsp::ProcessSpec& spec, double seconds = crossfadeSeconds)
    {
        // The copy's drive stages are bound to its own context, so its
        // preparation leaves the heard module's settings alone.
        outgoing.prepareAsCopy (spec);

        outgoingBuffer.prepare ((int) juce::jmax (2u, spec.numChannels), (int) juce::jmax (1u, spec.maximumBlockSize));
        fade.setLength ((int) std::lround (seconds * spec.sampleRate));
    }

    // Called just before `module` takes a model's settings: the second
    // instance takes over the present settings and state, and the output
    // starts moving to the module's new sound. A switch during a crossfade
    // starts a new one from where the module is.
    void begin (const Module& module) noexcept
    {
        if (! outgoingBuffer.isPrepared())
            return;

        outgoing.copyStateFrom (module);
        fade.start();
    }

    // `module` over the buffer in place, as module.process(); while a
    // crossfade runs, mixed with the second instance's sound of the same
    // input.
    void process (Module& module, juce::AudioBuffer<double>& buffer) noexcept
    {
        const auto numSamples = buffer.getNumSamples();

        if (! fade.isRunning())
        {
            module.process (buffer);
            return;
        }

        const auto blockSize = outgoingBuffer.maximumSamples();

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto n = juce::jmin (blockSize, numSamples - start);
            juce::AudioBuffer<double> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);

            if (! fade.isRunning())
            {
                module.process (piece);
                continue;
            }

            auto& old = outgoingBuffer.copyOf (piece);
            module.process (piece);
            outgoing.process (old);
            fade.mix (piece, old, old.getNumChannels(), n);
        }
    }

    bool isRunning() const noexcept { return fade.isRunning(); }

    static constexpr double crossfadeSeconds = 0.05;

private:
    Module outgoing;
    BlockScratch outgoingBuffer;
    RaisedCosineFade fade;
};
