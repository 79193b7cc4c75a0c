// Switches that change the signal path or its alignment ("EQ ACTV", "OS SW",
// "Bypass", "Comp Actv") crossfade instead of stepping: the content above
// 8 kHz around a switch stays within a few dB of the steady sound's, the
// reported latency stays what the settings give, and once the crossfade is
// over each path sounds exactly as it does alone.

#include <gtest/gtest.h>
#include "support/ProcessingChainTestView.h"

#include "EngineTestSupport.h"
#include "support/ClickMeasure.h"
#include "support/ModelSwitches.h"

#include <functional>
#include <tuple>

using namespace enginetest;

namespace
{
constexpr double switchSeconds = 0.6, renderSeconds = 1.1;

using Setup = std::function<void (PluginProcessor&)>;

void bandGains (PluginProcessor& p)
{
    for (const auto& [id, gain] : { std::pair { &ids::eqLowGain, 3.0f }, { &ids::eqLowMidGain, -2.0f },
                                    { &ids::eqMidHighGain, 2.0f }, { &ids::eqHighGain, 4.0f } })
        setParameter (p, *id, gain);
}

void compressing (PluginProcessor& p)
{
    setParameter (p, ids::compActive, 1.0f);
    setParameter (p, ids::compThreshold, -20.0f);
}

void modelTen (PluginProcessor& p)
{
    const juce::String* switches[] = { &ids::analog, &ids::summing, &ids::tla, &ids::tlaMode };
    for (int i = 0; i < 4; ++i)
        setParameter (p, *switches[i], modelSwitches[9][i]);
}

struct SwitchCase
{
    const char* name;
    const juce::String* id;
    float from, to;
    Setup setup;
};

// Every switch in both directions, with the stages that make it matter.
std::vector<SwitchCase> switchCases()
{
    const auto eq = [] (PluginProcessor& p) { setParameter (p, ids::eqActive, 1.0f); bandGains (p); };
    const auto everything = [eq] (PluginProcessor& p) { eq (p); compressing (p); modelTen (p); };

    return {
        { "EQ ACTV in", &ids::eqActive, 0.0f, 1.0f, bandGains },
        { "EQ ACTV out", &ids::eqActive, 1.0f, 0.0f, bandGains },
        { "OS SW off", &ids::oversampling, 1.0f, 0.0f, eq },
        { "OS SW on", &ids::oversampling, 0.0f, 1.0f, eq },
        { "Bypass on", &ids::bypass, 0.0f, 1.0f, everything },
        { "Bypass off", &ids::bypass, 1.0f, 0.0f, everything },
        { "Comp Actv off", &ids::compActive, 1.0f, 0.0f, everything },
        { "Comp Actv on", &ids::compActive, 0.0f, 1.0f, everything },
    };
}

// The left channel of a render switched at `switchSeconds`, and the latency
// reported once the switch has been made.
struct Render
{
    std::vector<double> left;
    int switchSample = 0;
    int latencyAfter = 0;
};

Render render (const SwitchCase& c, double rate, int blockSize, bool switched = true)
{
    PluginProcessor processor;
    // The drift is held for the render. Without "Smooth" each drift draw of
    // the filters and the modules steps their coefficients (as it is meant
    // to), a click above 8 kHz of its own whose size is random, and the
    // draws fall on block edges: in blocks longer than the bands' 60 ms
    // period on every one, the switch's included. Such a draw in the window
    // around the switch would be measured as the switch's click. The modules'
    // drift stands still on a held wall clock (so the render does not depend
    // on how fast the machine runs it), the filters' drift clocks draw
    // nothing during the render, and their drift is seeded.
    holdEmulationDrift (processor);
    c.setup (processor);
    setParameter (processor, *c.id, c.from);
    processor.prepareToPlay (rate, blockSize);
    redrawFilterDrift (processor);

    for (auto* filter : testView (processor).filters())
        filter->timerIntervalMs = 1.0e9;

    Render r;

    clicks::ToneOverNoise tone { rate };
    juce::AudioBuffer<float> block (2, blockSize);
    const auto total = (int) (renderSeconds * rate);
    const auto switchBlock = (int) (switchSeconds * rate) / blockSize;

    for (int b = 0; b * blockSize < total; ++b)
    {
        if (b == switchBlock && switched)
            setParameter (processor, *c.id, c.to);

        tone.fill (block);
        processBlock (processor, block);

        for (int i = 0; i < blockSize; ++i)
            r.left.push_back (block.getSample (0, i));
    }

    r.switchSample = switchBlock * blockSize;
    r.latencyAfter = processor.getLatencySamples();
    return r;
}
} // namespace

TEST (SwitchCrossfade, NoSwitchClicks)
{
    for (const auto rate : { 44100.0, 96000.0 })
        for (const auto blockSize : { 64, 512, 4096 })
            for (const auto& c : switchCases())
            {
                SCOPED_TRACE (juce::String (c.name) + " at " + juce::String (rate) + " Hz, blocks of "
                              + juce::String (blockSize));

                const auto r = render (c, rate, blockSize);
                const auto m = clicks::measure (r.left, r.switchSample, rate);
                EXPECT_LE (m.aroundSwitchDb, m.steadyDb + clicks::allowanceDb)
                    << "peak " << m.peakMs << " ms after the switch";

                // The latency is the one a processor prepared with the
                // switch in its new place reports.
                PluginProcessor settled;
                c.setup (settled);
                setParameter (settled, *c.id, c.to);
                settled.prepareToPlay (rate, blockSize);
                EXPECT_EQ (r.latencyAfter, settled.getLatencySamples());
            }
}

// "EQ ACTV" out and in again within its crossfade hands the bands back the
// path that kept playing; a band set while it was out is heard with its new
// setting afterwards, as in a processor that never switched.
TEST (SwitchCrossfade, ABandSetWhileTheEqualiserWasOutHoldsAfterTheFadeTurnsRound)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 64;
    juce::AudioBuffer<float> block (2, blockSize);

    const auto play = [&] (PluginProcessor& p, int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            block = noiseBuffer (blockSize, b, 0.1f);
            processBlock (p, block);
        }
    };

    PluginProcessor switched;
    bandGains (switched);
    setParameter (switched, ids::eqActive, 1.0f);
    switched.prepareToPlay (rate, blockSize);
    play (switched, 20);

    setParameter (switched, ids::eqActive, 0.0f);
    play (switched, 2);
    ASSERT_TRUE (testView (switched).eqPathCrossfade().isRunning());
    setParameter (switched, ids::eqLowGain, -4.0f);
    setParameter (switched, ids::eqHighGain, 0.0f);
    play (switched, 1);
    setParameter (switched, ids::eqActive, 1.0f);
    play (switched, (int) (0.2 * rate) / blockSize);

    PluginProcessor settled;
    bandGains (settled);
    setParameter (settled, ids::eqLowGain, -4.0f);
    setParameter (settled, ids::eqHighGain, 0.0f);
    setParameter (settled, ids::eqActive, 1.0f);
    settled.prepareToPlay (rate, blockSize);
    play (settled, 20);

    const auto a = testView (switched), b = testView (settled);

    for (const auto& [name, x, y] : { std::tuple { "low", &a.lBand(), &b.lBand() },
                                      { "high", &a.hBand(), &b.hBand() } })
    {
        SCOPED_TRACE (name);
        EXPECT_DOUBLE_EQ (x->gain.load(), y->gain.load());
        EXPECT_DOUBLE_EQ (x->cutoff, y->cutoff);
        EXPECT_DOUBLE_EQ (x->resonance, y->resonance);
        EXPECT_EQ (x->mode.load(), y->mode.load());
    }
}
