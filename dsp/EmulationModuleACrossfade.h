#pragma once

#include "dsp/EmulationModuleA.h"

// A model switch of emulation module A without a thump. The models differ in
// the module's input trim by up to 21 dB and in its equaliser by as much, and
// the filters, which carry the signal shaped by the old settings, ring for
// some 50 ms once they run with the new ones. For that long a second instance
// plays on with the old settings and state, and the output moves from its
// sound to the switched module's along a raised-cosine curve; after that only
// the switched module runs, so a model's steady sound is the module's alone.
//
// prepare() runs when no block runs; begin() and process() belong to the
// audio thread and neither allocates nor locks.
class EmulationModuleACrossfade
{
public:
    EmulationModuleACrossfade();

    // Sizes the second instance and its buffer for `spec`; a crossfade in
    // progress ends.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Called just before `module` takes a model's settings: the second
    // instance takes over the present settings and state, and the output
    // starts moving to the module's new sound. A switch during a crossfade
    // starts a new one from where the module is.
    void begin (const EmulationModuleA& module) noexcept;

    // `module` over the buffer in place, as module.process(); while a
    // crossfade runs, mixed with the second instance's sound of the same
    // input.
    void process (EmulationModuleA& module, juce::AudioBuffer<double>& buffer) noexcept;

    bool isRunning() const noexcept { return remaining > 0; }

    static constexpr double crossfadeSeconds = 0.05;

private:
    EmulationModuleA outgoing;
    juce::AudioBuffer<double> outgoingBuffer;
    int blockSize = 0;
    int length = 0;
    int remaining = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmulationModuleACrossfade)
};
