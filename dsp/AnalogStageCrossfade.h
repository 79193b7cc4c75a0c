#pragma once

#include "dsp/BlockScratch.h"
#include "dsp/RaisedCosineFade.h"
#include "dsp/StateVariableFilter.h"

// The Analog stage's two filters (a resonant pair near 20 Hz) as they go on
// or off, or take another model's type, without a step: a 50 Hz tone changes
// by about 1.5 dB at once, and filters that start running again ring from the
// state they stopped with, decaying in some 25 ms. For 100 ms the stage's old
// sound (the input as it comes, or the input through copies of the filters
// with their old settings and state) plays on, and the output moves from it
// to the new sound along a raised-cosine curve, so that the ringing has
// mostly died away before its share grows. The stage's own filters run
// exactly as they would without this.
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

    bool isRunning() const noexcept { return fade.isRunning(); }

    // The rate the stage's filters run at changes (they are prepared again):
    // beginRateChange before, with the filters as they ran, and
    // finishRateChange after. A change back to the rate a crossfade in
    // progress plays out goes on from what is heard: the filters take back
    // the old rate's settings and state from the copies, which take the
    // filters' in turn, and the crossfade turns round (or ends, when nothing
    // of the new sound was heard yet). Any other change begins a crossfade as
    // begin does.
    void beginRateChange (const StateVariableFilter<double>& first, const StateVariableFilter<double>& second) noexcept;
    void finishRateChange (StateVariableFilter<double>& first, StateVariableFilter<double>& second) noexcept;

    // Before the stage runs over the block: the block's old sound.
    void keepOldSound (const juce::AudioBuffer<double>& input) noexcept;

    // After: the stage's output moves from the old sound to its own.
    void mix (juce::AudioBuffer<double>& buffer) noexcept;

    static constexpr double crossfadeSeconds = 0.1;

private:
    StateVariableFilter<double> outgoingFirst { "TXTR" }, outgoingSecond { "TXHP" };
    // The filters as they ran before a rate change that may turn round.
    StateVariableFilter<double> spareFirst { "TXTR" }, spareSecond { "TXHP" };
    bool outgoingOn = false, rateChangeMayTurn = false;

    bool fitsCopies (const StateVariableFilter<double>& first, const StateVariableFilter<double>& second) const noexcept;
    BlockScratch oldSound;
    RaisedCosineFade fade;

    JUCE_DECLARE_NON_COPYABLE (AnalogStageCrossfade)
};
