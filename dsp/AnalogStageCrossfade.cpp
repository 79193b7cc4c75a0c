#include "dsp/AnalogStageCrossfade.h"

// The copies take their drift from the filters they copy: nothing moves
// their own drift clocks.
AnalogStageCrossfade::AnalogStageCrossfade() = default;

void AnalogStageCrossfade::prepare (const juce::dsp::ProcessSpec& spec)
{
    outgoingFirst.prepare (spec);
    outgoingSecond.prepare (spec);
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
