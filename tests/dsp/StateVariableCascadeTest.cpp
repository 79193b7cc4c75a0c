// The state-variable filters' block paths (one pass over both channels, the
// equaliser's bands in series in that same pass) against the straightforward
// per-channel, per-band form they replaced.

#include "support/EquivalenceSupport.h"

#include "dsp/StateVariableFilter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// The former processing, sample by sample and channel by channel. It reads
// the coefficients the filter computed and takes the same drift draws.
struct ReferenceFilter
{
    // Takes the filter's coefficients, gain, mode, smoothing and ramp length once, at
    // construction. h is 1 / (1 + g(g + k)), which solves the trapezoidal state-variable loop for
    // the high-pass output. rampStep is max(1, rate × 1e-5) truncated to an int. At 48 kHz that is
    // 1, and it only reaches 2 from 200 kHz up.
    explicit ReferenceFilter (const StateVariableFilter<double>& f)
        : g (f.coefG.load()), k (f.coefK.load()), h (1.0 / (g * k + 1.0 + g * g)), dry (f.gain.load()),
          mode (f.mode.load()), smooth (f.smoothDrift.load()), rampLength (f.rampLength),
          rampStep ((int) juce::jmax (1.0, f.sampleRate * 1.0e-5)), drawn (f.driftValue.load())
    {
        // current and goal start at the filter's drift target, so no ramp is pending before the
        // first draw.
        current = goal = f.driftTarget.load();
    }

    // Mirrors a drift draw. drawn always takes the new value, but only a target different from
    // goal starts anything. A repeated draw therefore never restarts a running ramp.
    void draw (double target)
    {
        drawn = target;

        if (target != goal)
        {
            goal = target;

            // Before any non-empty block has been processed, or with no ramp length, the scale
            // jumps straight to the target.
            if (rampLength > 0 && processed)
            {
                remaining = rampLength;
                // Example: the low shelf going from 0.8 to 1.2 over its 700 steps moves by 0.4 /
                // 700 ≈ 0.000571 per step.
                increment = (target - current) / rampLength;
            }
            else
            {
                current = target;
                remaining = 0;
            }
        }
    }

    // Called once per tick, so the ramp advances once per sample of each channel. The last step
    // lands exactly on goal instead of adding one more increment.
    double scale()
    {
        if (remaining > 0)
        {
            if (rampStep < remaining)
            {
                current += rampStep * increment;
                remaining -= rampStep;
            }
            else
            {
                current = goal;
                remaining = 0;
            }
        }

        // Without smoothing the last draw applies at once, yet the ramp above keeps advancing.
        return smooth ? current : drawn;
    }

    double tick (double x, int ch)
    {
        const auto D = scale();
        auto& s1 = band[ch];
        auto& s2 = low[ch];
        // The two integrator states s1 and s2 are each updated as twice the new output minus the
        // old state.
        const auto hp = (x - (g + k) * s1 - s2) * h;
        const auto u = g * hp;
        const auto bp = u + s1;
        s1 = u + bp;
        const auto w = g * bp;
        const auto lp = w + s2;
        s2 = w + lp;

        // Modes 0 to 4 are low-pass, high-pass, low shelf, high shelf and band-pass. Any other
        // mode is the bell. The shelves and the bell add the dry input scaled by dry. A cutting
        // bell (D < 0) divides its band by 3, so D = -0.6 contributes -0.2 × bp × k.
        switch (mode)
        {
            case 0: return D * lp;
            case 1: return D * hp;
            case 2: return dry * x + D * lp * k;
            case 3: return dry * x + D * hp * k;
            case 4: return D * bp;
            default: return D >= 0.0 ? dry * x + D * bp * k : dry * x + D * bp * k / 3.0;
        }
    }

    // Clears every state whose magnitude is not above 1e-8 rounded to float. The negated
    // comparison also clears NaN states, since a comparison with NaN is false.
    void snap()
    {
        for (auto* s : { &band[0], &band[1], &low[0], &low[1] })
            if (! (std::abs (*s) > (double) 1.0e-8f))
                *s = 0.0;
    }

    // Runs all of channel 0, then all of channel 1. Because scale() advances on each tick, the
    // drift ramp runs on through the left channel and continues into the right.
    void processChannels (juce::AudioBuffer<double>& b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, tick (b.getSample (ch, i), ch));

        // Only a non-empty block arms the ramping in draw().
        processed = processed || b.getNumSamples() > 0;
        snap();
    }

    // Runs sample by sample, left then right, so each drift step alternates between the channels.
    void processAlternating (juce::dsp::AudioBlock<double>& b)
    {
        for (size_t i = 0; i < b.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, (int) i, tick (b.getSample (ch, (int) i), ch));

        processed = processed || b.getNumSamples() > 0;
        snap();
    }

    double g, k, h, dry;
    int mode;
    bool smooth;
    int rampLength, rampStep;
    // drawn is the unsmoothed scale. current, goal, increment and remaining describe the smoothed
    // ramp, with remaining counted in steps.
    double drawn, current = 0.0, goal = 0.0, increment = 0.0;
    int remaining = 0;
    bool processed = false;
    // Per-channel states: band holds s1 and low holds s2.
    double band[2] {}, low[2] {};
};

// One band: mode, cutoff, resonance and gain in dB, its starting drift scale, and whether that
// drift is smoothed.
struct BandSetting
{
    int mode;
    double cutoff, q, gainDb, scale;
    bool smooth;
};

// One of every output mode; the bell is a cut, the last band a boost.
constexpr BandSetting settings[] = {
    { 2, 110.0, 0.7, 0.5, 0.8, true },   // low shelf
    { 5, 900.0, 1.4, 0.0, -0.6, true },  // bell, cut
    { 3, 6000.0, 0.6, -0.5, 0.5, false }, // high shelf
    { 5, 2500.0, 0.9, 0.0, 0.4, true },  // bell, boost
    { 0, 15000.0, 0.8, 0.0, 1.0, true }, // low-pass
    { 1, 40.0, 0.6, 0.0, 1.0, false },   // high-pass
    { 4, 1200.0, 2.0, 0.0, 1.0, true },  // band-pass
};
constexpr int numSettings = (int) std::size (settings);

// Drift draws during the run: (sample position, new scale for every band as
// a factor of its own). The second one sends the boosting bell through zero
// into a cut while its ramp runs.
constexpr std::pair<int, double> draws[] = { { 3000, 1.5 }, { 7000, -1.25 }, { 10500, 0.9 } };

// One filter per setting, each paired with a ReferenceFilter copied from it after it is fully
// configured. The pair therefore starts from the same coefficients and drift state.
struct Bands
{
    Bands (double rate, bool oversampled)
    {
        for (int b = 0; b < numSettings; ++b)
        {
            const auto& s = settings[b];
            auto& f = *(filters[(size_t) b] = std::make_unique<StateVariableFilter<double>> ("band"));
            f.prepare ({ oversampled ? 2.0 * rate : rate, 4096, 2 });
            // Ramp lengths of 700, 1000, …, 2500 steps, one per band.
            f.rampLength = 700 + 300 * b; // ramps that end inside the run
            f.mode = s.mode;
            f.smoothDrift = s.smooth;
            f.setCutoffFrequency (s.cutoff);
            f.setResonance (s.q);
            f.setGainDecibels (s.gainDb);
            f.setDriftScale (s.scale);
            references.emplace_back (f);
        }
    }

    // Each draw scales every band's own starting scale by the factor. With the factor -1.25, the
    // cut bell goes from -0.6 to 0.75 and the boosting bell from 0.4 to -0.5.
    void drawAt (int position)
    {
        for (const auto& [at, factor] : draws)
        {
            if (at != position)
                continue;

            for (int b = 0; b < numSettings; ++b)
            {
                filters[(size_t) b]->setDriftScale (settings[b].scale * factor);
                references[(size_t) b].draw (settings[b].scale * factor);
            }
        }
    }

    std::array<std::unique_ptr<StateVariableFilter<double>>, numSettings> filters;
    std::vector<ReferenceFilter> references;
};

constexpr int signalLength = 3 * 4096 + 100;

// Runs the block function over the input, applying each draw before the
// first block that starts at or after its position.
template <typename Process>
juce::AudioBuffer<double> runWithDraws (const juce::AudioBuffer<double>& input, int blockSize, Bands& bands, Process&& process)
{
    int nextDraw = 0;
    int start = 0;

    return equivalence::runInBlocks (input, blockSize, [&] (juce::AudioBuffer<double>& block)
    {
        // Applies every draw positioned at or before this block's start. With blocks of 4096 the
        // draw at 3000 lands before the block starting at 4096; with blocks of one it lands
        // exactly at sample 3000. Both runs of a comparison use the same block size, so both see
        // each draw at the same block.
        while (nextDraw < (int) std::size (draws) && draws[nextDraw].first <= start)
            bands.drawAt (draws[nextDraw++].first);

        process (block);
        start += block.getNumSamples();
    });
}

void expectIdentical (const juce::AudioBuffer<double>& expected, const juce::AudioBuffer<double>& actual)
{
    const auto d = equivalence::compare (expected, actual);
    EXPECT_TRUE (d.identical) << "worst relative difference " << d.worstRelative;
}
} // namespace

TEST (StateVariableCascade, EachFilterOnItsOwnMatchesThePerChannelForm)
{
    for (const auto& c : equivalence::allCases())
    {
        SCOPED_TRACE (c.describe());
        const auto input = equivalence::makeSignal (c.signal, c.rate, signalLength);

        // process must follow the channel-by-channel ramp order and processBlock the alternating
        // one. Each is compared with the matching reference form.
        for (const auto path : { StateVariableFilter<double>::RampOrder::channelByChannel, StateVariableFilter<double>::RampOrder::alternating })
        {
            SCOPED_TRACE (path == StateVariableFilter<double>::RampOrder::alternating ? "processBlock" : "process");
            Bands bands (c.rate, false);

            const auto actual = runWithDraws (input, c.blockSize, bands, [&] (juce::AudioBuffer<double>& block)
            {
                for (auto& f : bands.filters)
                {
                    if (path == StateVariableFilter<double>::RampOrder::alternating)
                        f->processBlock (juce::dsp::AudioBlock<double> (block));
                    else
                        f->process (block);
                }
            });

            // A second, independent set, so the reference run starts from the same fresh state as
            // the filters above.
            Bands reference (c.rate, false);
            const auto expected = runWithDraws (input, c.blockSize, reference, [&] (juce::AudioBuffer<double>& block)
            {
                for (auto& r : reference.references)
                {
                    juce::dsp::AudioBlock<double> audio (block);
                    if (path == StateVariableFilter<double>::RampOrder::alternating)
                        r.processAlternating (audio);
                    else
                        r.processChannels (block);
                }
            });

            expectIdentical (expected, actual);
        }
    }
}

TEST (StateVariableCascade, EqualiserPathMatchesBandAfterBand)
{
    for (const auto& c : equivalence::allCases())
    {
        SCOPED_TRACE (c.describe());
        const auto input = equivalence::makeSignal (c.signal, c.rate, signalLength);

        for (const auto oversampled : { false, true })
        {
            SCOPED_TRACE (oversampled ? "oversampled" : "at the base rate");

            // The path takes four bands; the first four settings hold every
            // mode of the equaliser.
            Bands bands (c.rate, oversampled);
            // The bands were prepared at twice the rate when oversampled. A null oversampler below
            // selects the base-rate path instead.
            HalfBandOversampler oversampler (2);
            oversampler.initProcessing ((size_t) c.blockSize);
            const std::array<StateVariableFilter<double>*, 4> four { bands.filters[0].get(), bands.filters[1].get(),
                                                         bands.filters[2].get(), bands.filters[3].get() };

            const auto actual = runWithDraws (input, c.blockSize, bands, [&] (juce::AudioBuffer<double>& block)
            {
                processEqualiserBands (block, oversampled ? &oversampler : nullptr, four);
            });

            Bands reference (c.rate, oversampled);
            juce::dsp::Oversampling<double> frameworkOversampler (2, 1, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, false);
            frameworkOversampler.initProcessing ((size_t) c.blockSize);
            frameworkOversampler.reset();

            const auto expected = runWithDraws (input, c.blockSize, reference, [&] (juce::AudioBuffer<double>& block)
            {
                // At the base rate the reference runs channel by channel. Oversampled, it runs
                // alternating on the up-sampled block. processEqualiserBands has to match both
                // orders.
                if (! oversampled)
                {
                    for (int b = 0; b < 4; ++b)
                        reference.references[(size_t) b].processChannels (block);
                    return;
                }

                juce::dsp::AudioBlock<double> audio (block);
                auto up = frameworkOversampler.processSamplesUp (audio);

                for (int b = 0; b < 4; ++b)
                    reference.references[(size_t) b].processAlternating (up);

                frameworkOversampler.processSamplesDown (audio);
            });

            expectIdentical (expected, actual);
        }
    }
}

TEST (StateVariableCascade, SeriesOfEveryLengthMatchesFilterAfterFilter)
{
    // The processor runs series of one to four filters; longer ones take
    // the general path and, past eight, are run in groups.
    const auto rate = 48000.0;
    const auto input = equivalence::makeSignal (equivalence::Signal::noise, rate, signalLength);

    for (const auto length : { 1, 2, 3, 4, 5, 8, 10 })
    {
        for (const auto blockSize : { 1, 3, 17, 512 })
        {
            for (const auto order : { StateVariableFilter<double>::RampOrder::channelByChannel, StateVariableFilter<double>::RampOrder::alternating })
            {
                SCOPED_TRACE (std::to_string (length) + " filters, blocks of " + std::to_string (blockSize)
                              + (order == StateVariableFilter<double>::RampOrder::alternating ? ", alternating" : ", channel by channel"));

                // Series longer than the seven settings take their extra filters from moreBands,
                // and likewise from moreReference. Draws reach only bands and reference, so those
                // extra filters keep their starting scale in both runs alike.
                Bands bands (rate, false), moreBands (rate, false), reference (rate, false), moreReference (rate, false);
                std::vector<StateVariableFilter<double>*> series;
                std::vector<ReferenceFilter*> referenceSeries;

                for (int b = 0; b < length; ++b)
                {
                    const auto first = b < numSettings;
                    const auto index = (size_t) (first ? b : b - numSettings);
                    series.push_back ((first ? bands : moreBands).filters[index].get());
                    referenceSeries.push_back (&(first ? reference : moreReference).references[index]);
                }

                const auto actual = runWithDraws (input, blockSize, bands, [&] (juce::AudioBuffer<double>& block)
                {
                    // The whole series runs in one pass over the two channel pointers, in the
                    // chosen ramp order.
                    StateVariableFilter<double>::processStereoCascade (series.data(), length, block.getWritePointer (0),
                                                           block.getWritePointer (1), block.getNumSamples(), order);
                });

                const auto expected = runWithDraws (input, blockSize, reference, [&] (juce::AudioBuffer<double>& block)
                {
                    // The expected form applies each filter to the whole block before the next
                    // filter starts.
                    for (auto* r : referenceSeries)
                    {
                        juce::dsp::AudioBlock<double> audio (block);
                        if (order == StateVariableFilter<double>::RampOrder::alternating)
                            r->processAlternating (audio);
                        else
                            r->processChannels (block);
                    }
                });

                expectIdentical (expected, actual);
            }
        }
    }
}
