#pragma once

#include "dsp/HalfBandOversampler.h"
#include "dsp/StateVariableFilter.h"
#include "dsp/SwitchCrossfade.h"

#include <array>
#include <utility>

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

    // Whether a switch from `from` (the path the bands run) to `to` can be
    // made now. It can unless a crossfade in progress has let the new path
    // be heard and `to` is a third path: the owner makes that switch once
    // the crossfade is over.
    bool canBegin (Path from, Path to) const noexcept;

    // Called before the bands change for the new path: the path that ran,
    // the one that follows and the bands with the old path's settings and
    // state. A switch back to the path going out, while the crossfade runs,
    // turns it round from what is heard (or ends it, when nothing of the
    // new path was heard yet); a switch to a third path before the new one
    // was heard crossfades from the path going out to it.
    void begin (Path from, Path to, const Bands& bands) noexcept;

    // Called after the bands were prepared for the new path: when the
    // switch went back to the path going out, which kept running in the
    // copies, the bands take over its settings and state. Returns whether
    // they did: the copies hold the settings of the moment the crossfade
    // began, so the owner then sets the bands' current ones again.
    bool handBack (const Bands& bands) noexcept;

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
    // Two sets of copies: the path going out plays on one; the other takes
    // the path coming in when a crossfade turns round.
    StateVariableFilter<double> outgoingLow { "LBand" }, outgoingLowMid { "LMBand" }, outgoingMidHigh { "MHBand" },
                    outgoingHigh { "HBand" };
    StateVariableFilter<double> spareLow { "LBand" }, spareLowMid { "LMBand" }, spareMidHigh { "MHBand" },
                    spareHigh { "HBand" };
    Bands outgoingBands { &outgoingLow, &outgoingLowMid, &outgoingMidHigh, &outgoingHigh };
    Bands spareBands { &spareLow, &spareLowMid, &spareMidHigh, &spareHigh };
    // The copies the bands take over in handBack, if any.
    const Bands* handBackFrom = nullptr;
    Path outgoing = Path::off;
    SwitchCrossfade fade;

    // Whether the copies can take `bands`' state.
    bool matches (const Bands& bands) const noexcept;
    static void copyBands (const Bands& to, const Bands& from) noexcept;

    JUCE_DECLARE_NON_COPYABLE (EqPathCrossfade)
};
