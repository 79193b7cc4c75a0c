// A model switch through the built VST3 bundle, as hosts send their blocks:
// of a constant size, or of a size that changes from block to block, offline
// or in real time, with no editor open (so without the audio-dimming dip).
// The switch does not tick: above 8 kHz it peaks no higher than the steady
// sound there, and its level stays between the two models' steady levels.
// After it the output settles at the new model's level in the same time,
// whatever the block size.

#include <gtest/gtest.h>

#include "host/ModelSwitching.h"
#include "support/ClickMeasure.h"

#include <algorithm>
#include <iostream>
#include <numeric>
#include <vector>

using namespace hosttest;

namespace
{
// The sizes a host sends in turn, over and over.
struct BlockPattern
{
    const char* name;
    std::vector<int> sizes;

    int maximum() const { return *std::max_element (sizes.begin(), sizes.end()); }
};

const BlockPattern constant512 { "blocks of 512", { 512 } };
const BlockPattern alternating512and64 { "blocks of 512 and 64 in turn", { 512, 64 } };

void set (juce::AudioPluginInstance& plugin, const char* name, float normalised)
{
    auto* p = byName (plugin, name);
    ASSERT_NE (p, nullptr) << name;
    p->setValueNotifyingHost (normalised);
}

// An instance prepared for `pattern` at `rate`, playing model `model` from
// its first sample, offline or in real time. "Smooth" is on, as in the
// switch click test: without it every drift draw steps the filters'
// coefficients on a block edge, a click of random size that would be
// measured as the switch's.
std::unique_ptr<juce::AudioPluginInstance> preparedInstance (int model, int maximumBlock, bool offline, double rate)
{
    auto plugin = loadInstance (rate, maximumBlock);

    if (plugin == nullptr)
        return nullptr;

    plugin->setNonRealtime (offline);
    set (*plugin, "Smooth", 1.0f);
    setModelSwitches (*plugin, model);
    plugin->releaseResources();
    plugin->prepareToPlay (rate, maximumBlock);
    return plugin;
}

// Renders `seconds` of the signal that `fill` makes through the plug-in in
// blocks of the pattern, sending the switches of model `to` with the first
// block that starts at or after `switchSeconds` (none when `to` is 0).
// Returns the left channel; `switchSample` is where that block starts.
template <typename Fill>
std::vector<double> renderInPattern (juce::AudioPluginInstance& plugin, const BlockPattern& pattern, double rate,
                                     double seconds, double switchSeconds, int to, Fill&& fill, int& switchSample)
{
    const auto total = (int) (seconds * rate);
    const auto switchAt = (int) (switchSeconds * rate);
    juce::AudioBuffer<float> block (2, pattern.maximum());
    juce::MidiBuffer midi;
    std::vector<double> left;
    left.reserve ((size_t) total);
    switchSample = -1;

    for (size_t b = 0; (int) left.size() < total; ++b)
    {
        const auto n = pattern.sizes[b % pattern.sizes.size()];
        block.setSize (2, n, false, false, true);

        if (to != 0 && switchSample < 0 && (int) left.size() >= switchAt)
        {
            switchSample = (int) left.size();
            setModelSwitches (plugin, to);
        }

        fill (block);
        plugin.processBlock (block, midi);

        for (int i = 0; i < n; ++i)
            left.push_back (block.getSample (0, i));
    }

    return left;
}

//==============================================================================
// The click measure of the switch tests: the tone over a noise floor,
// switched 0.6 s into a render of 1.1 s at 44.1 kHz.
struct SwitchFigures
{
    clicks::Measure click;
    // Level of each 5 ms window from the switch to 450 ms after it, and the
    // two models' steady levels (the 300 ms before the switch, and from
    // 600 ms to 800 ms after it), in dB.
    double lowestDb = 0.0, highestDb = 0.0, beforeDb = 0.0, afterDb = 0.0;
    bool rendered = false;
};

double rmsDb (const std::vector<double>& x, int from, int to)
{
    double sum = 0.0;

    for (int i = from; i < to; ++i)
        sum += x[(size_t) i] * x[(size_t) i];

    return 10.0 * std::log10 (sum / juce::jmax (1, to - from) + 1.0e-30);
}

SwitchFigures measureSwitch (int from, int to, const BlockPattern& pattern, bool offline)
{
    static constexpr double rate = 44100.0;
    SwitchFigures figures;
    auto plugin = preparedInstance (from, pattern.maximum(), offline, rate);

    if (plugin == nullptr)
        return figures;

    clicks::ToneOverNoise tone { rate };
    int at = 0;
    const auto left = renderInPattern (*plugin, pattern, rate, 1.45, 0.6, to,
                                       [&tone] (juce::AudioBuffer<float>& b) { tone.fill (b); }, at);

    const auto ms = [] (double t) { return (int) std::lround (t * rate / 1000.0); };
    figures.click = clicks::measure (left, at, rate);
    figures.beforeDb = rmsDb (left, at - ms (300.0), at);
    figures.afterDb = rmsDb (left, at + ms (600.0), at + ms (800.0));
    figures.lowestDb = 1000.0;
    figures.highestDb = -1000.0;

    for (auto start = at; start + ms (5.0) <= at + ms (450.0); start += ms (5.0))
    {
        const auto level = rmsDb (left, start, start + ms (5.0));
        figures.lowestDb = std::min (figures.lowestDb, level);
        figures.highestDb = std::max (figures.highestDb, level);
    }

    figures.rendered = true;
    return figures;
}

struct ModelPair
{
    int from, to;
};

// Pairs that change every part a model sets: the Analog stage on and off
// (6 to 10 against 1 to 5), module A's input trim by up to 21 dB (4 to 1),
// module C's mid/side handling (5 to 9, 9 to 5), the TLA's mode (2 to 3), and
// module B's side-chain filters retuned by seven octaves with its compressor
// at its highest ratio but one (6 to 1).
const ModelPair representativePairs[] = { { 9, 5 }, { 5, 9 }, { 4, 1 }, { 1, 8 }, { 8, 1 },
                                          { 2, 3 }, { 10, 6 }, { 7, 2 }, { 6, 1 } };
} // namespace

TEST (HostModelSwitchClick, RepresentativePairsSwitchWithoutATickUnderEveryBlockPattern)
{
    for (const auto* pattern : { &constant512, &alternating512and64 })
        for (const auto offline : { true, false })
            for (const auto& pair : representativePairs)
            {
                SCOPED_TRACE ("model " + juce::String (pair.from) + " to " + juce::String (pair.to) + ", "
                              + pattern->name + (offline ? ", offline" : ", real time"));
                const auto f = measureSwitch (pair.from, pair.to, *pattern, offline);
                ASSERT_TRUE (f.rendered);

                EXPECT_LE (f.click.aroundSwitchDb, f.click.steadyDb + clicks::allowanceDb)
                    << "peak " << f.click.peakMs << " ms after the switch";
                // The level moves from one model's to the other's, no further
                // than about 1 dB beyond either.
                EXPECT_GE (f.lowestDb, std::min (f.beforeDb, f.afterDb) - 1.0);
                EXPECT_LE (f.highestDb, std::max (f.beforeDb, f.afterDb) + 1.0);
            }
}

// Every ordered pair of models, under both block patterns, offline and in
// real time: how far the switch peaks above the steady sound above 8 kHz
// (count over the allowance, median, worst). Takes a few minutes; run by
// hand with --gtest_also_run_disabled_tests.
TEST (HostModelSwitchClick, DISABLED_EveryPairFigures)
{
    for (const auto* pattern : { &constant512, &alternating512and64 })
        for (const auto offline : { true, false })
        {
            std::vector<double> overSteady;
            int worstFrom = 0, worstTo = 0;
            double widestLevelDb = 0.0;

            for (int from = 1; from <= 10; ++from)
                for (int to = 1; to <= 10; ++to)
                {
                    if (from == to)
                        continue;

                    const auto f = measureSwitch (from, to, *pattern, offline);
                    ASSERT_TRUE (f.rendered);
                    const auto over = f.click.aroundSwitchDb - f.click.steadyDb;

                    if (overSteady.empty() || over > *std::max_element (overSteady.begin(), overSteady.end()))
                    {
                        worstFrom = from;
                        worstTo = to;
                    }

                    overSteady.push_back (over);
                    widestLevelDb = std::max ({ widestLevelDb, std::min (f.beforeDb, f.afterDb) - f.lowestDb,
                                                f.highestDb - std::max (f.beforeDb, f.afterDb) });
                }

            auto sorted = overSteady;
            std::sort (sorted.begin(), sorted.end());
            const auto count = std::count_if (sorted.begin(), sorted.end(), [] (double d) { return d > clicks::allowanceDb; });
            const auto median = 0.5 * (sorted[sorted.size() / 2 - 1] + sorted[sorted.size() / 2]);

            std::cout << "[ figure   ] " << pattern->name << (offline ? ", offline" : ", real time") << ": "
                      << count << " of " << sorted.size() << " pairs more than " << clicks::allowanceDb
                      << " dB over the steady level above 8 kHz; median " << juce::String (median, 1)
                      << " dB, worst " << juce::String (sorted.back(), 1) << " dB (model " << worstFrom << " to "
                      << worstTo << "); level at most " << juce::String (widestLevelDb, 2)
                      << " dB beyond the two models' steady levels" << std::endl;
        }
}

//==============================================================================
namespace
{
// White noise at -20 dBFS RMS, the same on both channels, from a fixed seed.
struct Noise
{
    juce::Random random { 11 };

    void fill (juce::AudioBuffer<float>& buffer)
    {
        const auto amplitude = 0.1f * std::sqrt (3.0f);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto x = amplitude * (2.0f * random.nextFloat() - 1.0f);

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, x);
        }
    }
};

// How long after a switch from `from` to `to` the output's level stays off
// the new model's by more than `toleranceDb`: the level of every 10 ms
// window (1 ms apart) against the same window of an instance that plays the
// new model from the start on the same noise. Offline, so the modules' drift
// follows the audio. Seconds from the switch to the end of the last window
// off by more; the whole rest of the render when it never settles.
double settlingSeconds (int from, int to, int blockSize, double toleranceDb)
{
    constexpr double rate = 44100.0, seconds = 2.2, switchSeconds = 0.5;
    const BlockPattern pattern { "", { blockSize } };
    auto switched = preparedInstance (from, blockSize, true, rate);
    auto reference = preparedInstance (to, blockSize, true, rate);

    if (switched == nullptr || reference == nullptr)
        return -1.0;

    int at = 0, unused = 0;
    Noise noise, sameNoise;
    const auto heard = renderInPattern (*switched, pattern, rate, seconds, switchSeconds, to,
                                        [&noise] (juce::AudioBuffer<float>& b) { noise.fill (b); }, at);
    const auto steady = renderInPattern (*reference, pattern, rate, seconds, switchSeconds, 0,
                                         [&sameNoise] (juce::AudioBuffer<float>& b) { sameNoise.fill (b); }, unused);

    const auto window = (int) (0.01 * rate), hop = (int) (0.001 * rate);
    auto lastOff = at;

    for (auto start = at; start + window <= (int) heard.size(); start += hop)
        if (std::abs (rmsDb (heard, start, start + window) - rmsDb (steady, start, start + window)) > toleranceDb)
            lastOff = start + window;

    return (lastOff - at) / rate;
}
} // namespace

// After a switch the level is within 0.1 dB of the new model's (on the same
// noise) in the same time with blocks of 64 as with blocks of 8192: nothing
// that settles moves a step per block.
TEST (HostModelSwitchClick, SettlingTakesTheSameTimeAtEveryBlockSize)
{
    constexpr double toleranceDb = 0.1;

    for (const auto& pair : { ModelPair { 1, 8 }, ModelPair { 8, 1 } })
    {
        SCOPED_TRACE ("model " + juce::String (pair.from) + " to " + juce::String (pair.to));
        const auto small = settlingSeconds (pair.from, pair.to, 64, toleranceDb);
        const auto large = settlingSeconds (pair.from, pair.to, 8192, toleranceDb);
        std::cout << "[ figure   ] model " << pair.from << " to " << pair.to << ": settled within " << toleranceDb
                  << " dB after " << juce::String (1000.0 * small, 1) << " ms with blocks of 64, "
                  << juce::String (1000.0 * large, 1) << " ms with blocks of 8192" << std::endl;

        ASSERT_GE (small, 0.0);
        ASSERT_GE (large, 0.0);
        // The crossfades' own lengths (100 ms at most) and the filters'
        // ringing, well inside the render.
        EXPECT_LT (small, 0.5);
        EXPECT_NEAR (large, small, 0.1 * small);
    }
}
