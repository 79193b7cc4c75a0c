#pragma once

#include "dsp/BlockScratch.h"
#include "dsp/FadeStack.h"
#include "dsp/StateVariableFilter.h"

#include <array>

// The Analog stage's two filters (a resonant pair near 20 Hz) as they go on
// or off, or take another model's type, without a step: a 50 Hz tone changes
// by about 1.5 dB at once, and filters that start running again ring from the
// state they stopped with, decaying in some 25 ms. For 100 ms the stage's old
// sound (the input as it comes, or the input through copies of the filters
// with their old settings and state) plays on, and the output moves from it
// to the new sound along a raised-cosine curve, so that the ringing has
// mostly died away before its share grows. The stage's own filters run
// exactly as they would without this. A change while a crossfade runs moves
// on from what is heard (see FadeStack): up to `levels` old sounds play out
// at once, each through copies of its own.
//
// prepare() runs when no block runs; the rest belongs to the audio thread and
// neither allocates nor locks. Blocks are at most the prepared size.
class AnalogStageCrossfade
{
public:
    AnalogStageCrossfade();

    // Sizes the copies and the buffer for `spec`; a crossfade in progress ends.
    void prepare (const juce::dsp::ProcessSpec& spec);

    // Called just before the stage changes: whether it was on, and its two
    // filters with the settings and state it had. A second change before the
    // next block keeps the sound from before the first.
    void begin (bool wasOn, const StateVariableFilter<double>& first, const StateVariableFilter<double>& second) noexcept;

    bool isRunning() const noexcept { return fades.isRunning(); }
    // Whether a change now can be played out from what is heard; when not,
    // a change the owner can hold back waits until a crossfade ends.
    bool hasRoom() const noexcept { return fades.hasRoom(); }

    // Before the stage runs over the block: the block's old sound.
    void keepOldSound (const juce::AudioBuffer<double>& input) noexcept;

    // After: the stage's output moves from the old sound to its own.
    void mix (juce::AudioBuffer<double>& buffer) noexcept;

    static constexpr double crossfadeSeconds = 0.1;
    static constexpr int levels = 4;

private:
    // One old sound: the stage as it was, on (through copies of its
    // filters) or off (the input as it comes).
    struct OldStage
    {
        StateVariableFilter<double> first { "TXTR" }, second { "TXHP" };
        bool on = false;
        BlockScratch sound;
    };

    std::array<OldStage, (size_t) levels> oldStages;
    FadeStack<levels> fades;

    JUCE_DECLARE_NON_COPYABLE (AnalogStageCrossfade)
};
