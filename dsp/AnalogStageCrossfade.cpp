#include "dsp/AnalogStageCrossfade.h"

// The copies take their drift from the filters they copy: nothing moves
// their own drift clocks.
AnalogStageCrossfade::AnalogStageCrossfade() = default;

void AnalogStageCrossfade::prepare (const juce::dsp::ProcessSpec& spec)
{
    outgoingFirst.prepare (spec);
    outgoingSecond.prepare (spec);
    preparedChannels = (int) juce::jmax (1u, spec.numChannels);
    preparedSamples = (int) juce::jmax (1u, spec.maximumBlockSize);
    oldSound.setSize (preparedChannels, preparedSamples, false, true, false);
    fade.setLength ((int) std::lround (crossfadeSeconds * spec.sampleRate));
    outgoingOn = false;
}

void AnalogStageCrossfade::begin (bool wasOn, const StateVariableFilter<double>& first, const StateVariableFilter<double>& second) noexcept
{
    if (preparedSamples < 1 || first.bandState.size() != outgoingFirst.bandState.size()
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
    // Measured against the prepared room, not against the last block's
    // view: a block longer than the one before keeps every sample.
    const auto numChannels = juce::jmin (input.getNumChannels(), preparedChannels);
    const auto numSamples = juce::jmin (input.getNumSamples(), preparedSamples);
    jassert (numSamples == input.getNumSamples());

    oldSound.setSize (numChannels, numSamples, false, false, true);

    for (int ch = 0; ch < numChannels; ++ch)
        oldSound.copyFrom (ch, 0, input, ch, 0, numSamples);

    if (! outgoingOn)
        return;

    // As the stage runs its filters: a stereo pair in one pass, each
    // filter's own process() otherwise.
    if (numChannels == 2 && outgoingFirst.bandState.size() == 2 && outgoingSecond.bandState.size() == 2)
    {
        StateVariableFilter<double>* const filters[] = { &outgoingFirst, &outgoingSecond };
        oldSound.setNotClear();
        StateVariableFilter<double>::processStereoCascade (filters, 2, oldSound.getWritePointer (0), oldSound.getWritePointer (1),
                                               numSamples, StateVariableFilter<double>::RampOrder::channelByChannel);
        return;
    }

    outgoingFirst.process (oldSound);
    outgoingSecond.process (oldSound);
}

void AnalogStageCrossfade::mix (juce::AudioBuffer<double>& buffer) noexcept
{
    fade.mix (buffer, oldSound, juce::jmin (buffer.getNumChannels(), oldSound.getNumChannels()),
              juce::jmin (buffer.getNumSamples(), oldSound.getNumSamples()));
}
