#include "dsp/EqPathCrossfade.h"

// The copies take their drift from the bands they copy: nothing advances
// their own drift clocks.
EqPathCrossfade::EqPathCrossfade() = default;

void EqPathCrossfade::prepare (const juce::dsp::ProcessSpec& spec, int bufferChannels)
{
    for (const auto* set : { &outgoingBands, &spareBands })
        for (auto* band : *set)
            band->prepare (spec);

    auto bufferSpec = spec;
    bufferSpec.numChannels = (juce::uint32) juce::jmax (0, bufferChannels);
    fade.prepare (bufferSpec);
    outgoing = Path::off;
    handBackFrom = nullptr;
}

bool EqPathCrossfade::matches (const Bands& bands) const noexcept
{
    for (size_t i = 0; i < bands.size(); ++i)
        if (bands[i] == nullptr || bands[i]->bandState.size() != outgoingBands[i]->bandState.size()
            || bands[i]->bandState.size() != spareBands[i]->bandState.size())
            return false;

    return true;
}

void EqPathCrossfade::copyBands (const Bands& to, const Bands& from) noexcept
{
    for (size_t i = 0; i < to.size(); ++i)
        to[i]->copyStateFrom (*from[i]);
}

bool EqPathCrossfade::canBegin (Path from, Path to) const noexcept
{
    return from == to || ! fade.isRunning() || to == outgoing || ! fade.newPathHeard();
}

void EqPathCrossfade::begin (Path from, Path to, const Bands& bands) noexcept
{
    handBackFrom = nullptr;

    if (from == to)
        return;

    if (fade.isRunning() && to == outgoing)
    {
        // Back to the path going out, which runs on in the copies: the bands
        // take it over (handBack). If the path coming in was heard, it goes
        // out in turn, on the other set of copies.
        if (outgoing != Path::off && ! matches (bands))
        {
            fade.end();
            return;
        }

        // The copies that hold the path going out (after a swap, the spare
        // set's pointers).
        const Bands* goingOut = &outgoingBands;

        if (fade.newPathHeard())
        {
            if (from != Path::off)
                copyBands (spareBands, bands);

            std::swap (outgoingBands, spareBands);
            goingOut = &spareBands;
            outgoing = from;
        }

        if (to != Path::off)
            handBackFrom = goingOut;

        // Ends the crossfade when nothing of the path coming in was heard.
        fade.turnRound();
        return;
    }

    if (fade.isRunning())
    {
        // A third path before the one coming in was heard (see canBegin):
        // the crossfade starts again from the path going out.
        fade.begin (to != Path::off);
        return;
    }

    if (from != Path::off)
    {
        if (! matches (bands))
            return; // not prepared for these bands: the switch stays hard

        copyBands (outgoingBands, bands);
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

bool EqPathCrossfade::handBack (const Bands& bands) noexcept
{
    const auto handedBack = handBackFrom != nullptr && matches (bands);

    if (handedBack)
        copyBands (bands, *handBackFrom);

    handBackFrom = nullptr;
    return handedBack;
}
