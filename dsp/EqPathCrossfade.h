#pragma once

#include "dsp/HalfBandOversampler.h"
#include "dsp/StateVariableFilter.h"
#include "dsp/SwitchCrossfade.h"

#include <array>

// The equaliser switched in or out, or between its base-rate and its
// oversampled form, without a click. The oversampled form delays its output
// by the oversampler's latency and the others do not, so a hard switch plays
// that many samples twice, or drops them, and the bands prepared for the new
// rate start from nothing. Here the old form plays on with copies of the
// bands (settings and state as they were) and, when it was oversampled, the
// oversampler, which the new form then does not use; the new form runs on the
// equaliser's own bands (and oversampler) and is crossfaded in, each form
// with its own alignment (see SwitchCrossfade).
//
// prepare() runs when no block runs; the rest belongs to the audio thread and
// neither allocates nor locks.
class EqPathCrossfade
{
public:
    enum class Path { off, baseRate, oversampled };
    using Bands = std::array<StateVariableFilter<double>*, 4>;

    EqPathCrossfade();

    // Sizes the copies like the bands (`spec`) and the buffer for blocks of
    // `bufferChannels`; a crossfade in progress ends.
    void prepare (const juce::dsp::ProcessSpec& spec, int bufferChannels);

    // Called before the bands change for the new path: the path that ran,
    // the one that follows and the bands with the old path's settings and
    // state.
    void begin (Path from, Path to, const Bands& bands) noexcept;

    bool isRunning() const noexcept { return fade.isRunning(); }
    void end() noexcept { fade.end(); }
    bool fits (const juce::AudioBuffer<double>& buffer) noexcept { return fade.fits (buffer); }
    Path outgoingPath() const noexcept { return outgoing; }

    // Before the new path runs over the block: the old path's sound of it,
    // kept in the crossfade's buffer (returned). `oversampler` is the
    // equaliser's; the old path uses it only when it was oversampled.
    juce::AudioBuffer<double>& keepOldSound (const juce::AudioBuffer<double>& input,
                                             HalfBandOversampler* oversampler) noexcept;

    // After: the buffer moves from the old path's sound to its own.
    void mix (juce::AudioBuffer<double>& buffer) noexcept { fade.mixNewInBuffer (buffer); }

private:
    StateVariableFilter<double> outgoingLow { "LBand" }, outgoingLowMid { "LMBand" }, outgoingMidHigh { "MHBand" },
                    outgoingHigh { "HBand" };
    const Bands outgoingBands { &outgoingLow, &outgoingLowMid, &outgoingMidHigh, &outgoingHigh };
    Path outgoing = Path::off;
    SwitchCrossfade fade;

    JUCE_DECLARE_NON_COPYABLE (EqPathCrossfade)
};
