#include "dsp/AnalogStageCrossfade.h"

// The copies take their drift from the filters they copy: nothing moves
// their own drift clocks.
AnalogStageCrossfade::AnalogStageCrossfade() = default;

void AnalogStageCrossfade::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (auto& old : oldStages)
    {
        old.first.prepare (spec);
        old.second.prepare (spec);
        old.sound.prepare ((int) juce::jmax (1u, spec.numChannels), (int) juce::jmax (1u, spec.maximumBlockSize));
        old.on = false;
    }

    fades.setLength ((int) std::lround (crossfadeSeconds * spec.sampleRate));
}

void AnalogStageCrossfade::begin (bool wasOn, const StateVariableFilter<double>& first, const StateVariableFilter<double>& second) noexcept
{
    const auto& prepared = oldStages[0];

    if (! prepared.sound.isPrepared() || first.bandState.size() != prepared.first.bandState.size()
        || second.bandState.size() != prepared.second.bandState.size())
        return; // not prepared for these filters

    // Two changes before a block: the sound before the first is the old one.
    if (fades.newestAtStart())
        return;

    auto& old = oldStages[(size_t) fades.push()];
    old.on = wasOn;

    if (wasOn)
    {
        old.first.copyStateFrom (first);
        old.second.copyStateFrom (second);
    }
}

void AnalogStageCrossfade::keepOldSound (const juce::AudioBuffer<double>& input) noexcept
{
    for (int level = 0; level < fades.size(); ++level)
    {
        auto& stage = oldStages[(size_t) fades.slot (level)];
        auto& old = stage.sound.copyOf (input);
        const auto numChannels = old.getNumChannels(), numSamples = old.getNumSamples();
        jassert (numSamples == input.getNumSamples());

        if (! stage.on)
            continue;

        // As the stage runs its filters: a stereo pair in one pass, each
        // filter's own process() otherwise.
        if (numChannels == 2 && stage.first.bandState.size() == 2 && stage.second.bandState.size() == 2)
        {
            StateVariableFilter<double>* const filters[] = { &stage.first, &stage.second };
            old.setNotClear();
            StateVariableFilter<double>::processStereoCascade (filters, 2, old.getWritePointer (0), old.getWritePointer (1),
                                                   numSamples, StateVariableFilter<double>::RampOrder::channelByChannel);
            continue;
        }

        stage.first.process (old);
        stage.second.process (old);
    }
}

void AnalogStageCrossfade::mix (juce::AudioBuffer<double>& buffer) noexcept
{
    if (! fades.isRunning())
        return;

    const auto& old = oldStages[(size_t) fades.slot (0)].sound.get();
    fades.mix (buffer, [this] (int s) -> juce::AudioBuffer<double>& { return oldStages[(size_t) s].sound.get(); },
               juce::jmin (buffer.getNumChannels(), old.getNumChannels()),
               juce::jmin (buffer.getNumSamples(), old.getNumSamples()));
}
