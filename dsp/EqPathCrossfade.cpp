#include "dsp/EqPathCrossfade.h"

// The copies take their drift from the bands they copy: nothing advances
// their own drift clocks.
EqPathCrossfade::EqPathCrossfade() = default;

void EqPathCrossfade::prepare (const juce::dsp::ProcessSpec& spec, int bufferChannels)
{
    for (auto* band : outgoingBands)
        band->prepare (spec);

    auto bufferSpec = spec;
    bufferSpec.numChannels = (juce::uint32) juce::jmax (0, bufferChannels);
    fade.prepare (bufferSpec);
    outgoing = Path::off;
}

void EqPathCrossfade::begin (Path from, Path to, const Bands& bands) noexcept
{
    if (from == to)
        return;

    if (from != Path::off)
    {
        for (size_t i = 0; i < bands.size(); ++i)
            if (bands[i] == nullptr || bands[i]->bandState.size() != outgoingBands[i]->bandState.size())
                return; // not prepared for these bands: the switch stays hard

        for (size_t i = 0; i < bands.size(); ++i)
            outgoingBands[i]->copyStateFrom (*bands[i]);
    }

    outgoing = from;

    // Bands that come in (again) start from nothing or from what they held
    // long ago; bands that go out were running until now.
    fade.begin (to != Path::off);
}

juce::AudioBuffer<double>& EqPathCrossfade::keepOldSound (const juce::AudioBuffer<double>& input,
                                                          HalfBandOversampler* oversampler) noexcept
{
    auto& old = fade.copyToScratch (input);

    if (outgoing != Path::off)
        processEqualiserBands (old, outgoing == Path::oversampled ? oversampler : nullptr,
                               outgoingBands);

    return old;
}
