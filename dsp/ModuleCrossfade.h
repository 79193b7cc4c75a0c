#pragma once

#include "dsp/BlockScratch.h"
#include "dsp/FadeStack.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

// A model switch of an emulation module without a thump. The models differ
// in the modules' levels, filters and mid/side handling, and the filters,
// which carry the signal shaped by the old settings, ring for some 50 ms once
// they run with the new ones. For that long a second instance plays on with
// the old settings and state, and the output moves from its sound to the
// switched module's along a raised-cosine curve; after that only the switched
// module runs, so a model's steady sound is the module's alone.
//
// A switch while a crossfade runs moves on from what is heard: another
// instance takes over the module's present sound, and the output moves from
// the mix heard so far (whose own crossfade runs on) to the module's newest
// settings (see FadeStack). `levels` instances play out, so three switches
// within one crossfade (a host's automation of the four switches one block
// after another) each land with their block; one that finds them all in use
// waits (hasRoom), at most until the oldest crossfade ends.
//
// The module provides copyStateFrom (every state that shapes its sound,
// without allocating), prepareAsCopy (an instance that only plays a copy out:
// no drift of its own) and process.
//
// prepare() runs when no block runs; begin() and process() belong to the
// audio thread and neither allocates nor locks.
template <typename Module, int levels = 3>
class ModuleCrossfade
{
public:
    // Sizes the second instances and their buffers for `spec`, with
    // crossfades of `seconds`; crossfades in progress end.
    void prepare (const juce::dsp::ProcessSpec& spec, double seconds = crossfadeSeconds)
    {
        for (int s = 0; s < levels; ++s)
        {
            // The copies' drive stages are bound to their own contexts, so
            // their preparation leaves the heard module's settings alone.
            outgoing[(size_t) s].prepareAsCopy (spec);
            outgoingBuffers[(size_t) s].prepare ((int) juce::jmax (2u, spec.numChannels),
                                                 (int) juce::jmax (1u, spec.maximumBlockSize));
        }

        fades.setLength ((int) std::lround (seconds * spec.sampleRate));
    }

    // Whether a switch now can be played out from what is heard; when not,
    // the owner holds it back until a crossfade ends.
    bool hasRoom() const noexcept { return fades.hasRoom(); }

    // Called just before `module` takes a model's settings: a second
    // instance takes over the present settings and state, and the output
    // starts moving from what is heard to the module's new sound. A second
    // switch before any of the first was heard leaves the sound before the
    // first as the old one.
    void begin (const Module& module) noexcept
    {
        if (! outgoingBuffers[0].isPrepared() || fades.newestAtStart())
            return;

        outgoing[(size_t) fades.push()].copyStateFrom (module);
    }

    // `module` over the buffer in place, as module.process(); while
    // crossfades run, mixed with the second instances' sound of the same
    // input.
    void process (Module& module, juce::AudioBuffer<double>& buffer) noexcept
    {
        const auto numSamples = buffer.getNumSamples();

        if (! fades.isRunning())
        {
            module.process (buffer);
            return;
        }

        const auto blockSize = outgoingBuffers[0].maximumSamples();

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto n = juce::jmin (blockSize, numSamples - start);
            juce::AudioBuffer<double> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);

            if (! fades.isRunning())
            {
                module.process (piece);
                continue;
            }

            for (int level = 0; level < fades.size(); ++level)
                outgoingBuffers[(size_t) fades.slot (level)].copyOf (piece);

            module.process (piece);

            for (int level = 0; level < fades.size(); ++level)
            {
                const auto s = (size_t) fades.slot (level);
                outgoing[s].process (outgoingBuffers[s].get());
            }

            const auto numChannels = outgoingBuffers[(size_t) fades.slot (0)].get().getNumChannels();
            fades.mix (piece, [this] (int s) -> juce::AudioBuffer<double>& { return outgoingBuffers[(size_t) s].get(); },
                       numChannels, n);
        }
    }

    bool isRunning() const noexcept { return fades.isRunning(); }

    static constexpr double crossfadeSeconds = 0.05;
    // Switches that can play out at once.
    static constexpr int capacity = levels;

private:
    std::array<Module, (size_t) levels> outgoing;
    std::array<BlockScratch, (size_t) levels> outgoingBuffers;
    FadeStack<levels> fades;
};
