#include "dsp/AnalogStageCrossfade.h"

#include <utility>

// The copies take their drift from the filters they copy: nothing moves
// their own drift clocks.
AnalogStageCrossfade::AnalogStageCrossfade() = default;

void AnalogStageCrossfade::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto* copy : { &outgoingFirst, &outgoingSecond, &spareFirst, &spareSecond })
        copy->prepare (spec);

    rateChangeMayTurn = false;
    oldSound.prepare ((int) juce::jmax (1u, spec.numChannels), (int) juce::jmax (1u, spec.maximumBlockSize));
    fade.setLength ((int) std::lround (crossfadeSeconds * spec.sampleRate));
    outgoingOn = false;
}

void AnalogStageCrossfade::begin (bool wasOn, const StateVariableFilter<double>& first, const StateVariableFilter<double>& second) noexcept
{
    if (! oldSound.isPrepared() || first.bandState.size() != outgoingFirst.bandState.size()
        || second.bandState.size() != outgoingSecond.bandState.size())
        return; // not prepared for these filters

    // Two changes before a block: the sound before the first is the old one.
    if (fade.isAtStart())
        return;

    outgoingOn = wasOn;

    if (wasOn)
    {
        outgoingFirst.copyStateFrom (first);
        outgoingSecond.copyStateFrom (second);
    }

    fade.start();
}

void AnalogStageCrossfade::keepOldSound (const juce::AudioBuffer<double>& input) noexcept
{
    auto& old = oldSound.copyOf (input);
    const auto numChannels = old.getNumChannels(), numSamples = old.getNumSamples();
    jassert (numSamples == input.getNumSamples());

    if (! outgoingOn)
        return;

    // As the stage runs its filters: a stereo pair in one pass, each
    // filter's own process() otherwise.
    if (numChannels == 2 && outgoingFirst.bandState.size() == 2 && outgoingSecond.bandState.size() == 2)
    {
        StateVariableFilter<double>* const filters[] = { &outgoingFirst, &outgoingSecond };
        old.setNotClear();
        StateVariableFilter<double>::processStereoCascade (filters, 2, old.getWritePointer (0), old.getWritePointer (1),
                                               numSamples, StateVariableFilter<double>::RampOrder::channelByChannel);
        return;
    }

    outgoingFirst.process (old);
    outgoingSecond.process (old);
}

void AnalogStageCrossfade::mix (juce::AudioBuffer<double>& buffer) noexcept
{
    const auto& old = oldSound.get();
    fade.mix (buffer, old, juce::jmin (buffer.getNumChannels(), old.getNumChannels()),
              juce::jmin (buffer.getNumSamples(), old.getNumSamples()));
}

bool AnalogStageCrossfade::fitsCopies (const StateVariableFilter<double>& first,
                                       const StateVariableFilter<double>& second) const noexcept
{
    return oldSound.isPrepared() && first.bandState.size() == outgoingFirst.bandState.size()
           && second.bandState.size() == outgoingSecond.bandState.size()
           && first.bandState.size() == spareFirst.bandState.size()
           && second.bandState.size() == spareSecond.bandState.size();
}

namespace
{
// Whether two filters give the same sound from the same state: the rate and
// the settings (the drift aside, which glides).
bool sameSettings (const StateVariableFilter<double>& a, const StateVariableFilter<double>& b) noexcept
{
    return a.sampleRate == b.sampleRate && a.mode.load() == b.mode.load() && a.cutoff == b.cutoff
           && a.resonance == b.resonance && a.gain.load() == b.gain.load() && a.driftScale.load() == b.driftScale.load();
}
} // namespace

void AnalogStageCrossfade::beginRateChange (const StateVariableFilter<double>& first,
                                            const StateVariableFilter<double>& second) noexcept
{
    rateChangeMayTurn = fade.isRunning() && outgoingOn && fitsCopies (first, second);

    if (! rateChangeMayTurn)
    {
        begin (true, first, second);
        return;
    }

    spareFirst.copyStateFrom (first);
    spareSecond.copyStateFrom (second);
}

void AnalogStageCrossfade::finishRateChange (StateVariableFilter<double>& first,
                                             StateVariableFilter<double>& second) noexcept
{
    if (! std::exchange (rateChangeMayTurn, false))
        return;

    if (sameSettings (first, outgoingFirst) && sameSettings (second, outgoingSecond))
    {
        first.copyStateFrom (outgoingFirst);
        second.copyStateFrom (outgoingSecond);

        if (fade.newSoundHeard())
        {
            outgoingFirst.copyStateFrom (spareFirst);
            outgoingSecond.copyStateFrom (spareSecond);
        }

        fade.turnRound();
        return;
    }

    // Not back where the crossfade came from: it starts again from the
    // filters as they ran, as begin starts it.
    if (fade.isAtStart())
        return;

    outgoingFirst.copyStateFrom (spareFirst);
    outgoingSecond.copyStateFrom (spareSecond);
    fade.start();
}
