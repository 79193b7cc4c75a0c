// A model switch through the built VST3 bundle, as hosts send their blocks:
// of a constant size, or of a size that changes from block to block (single
// samples and sizes drawn from a seed among them), offline or in real time,
// with no editor open (so without the audio-dimming dip). The switch does
// not tick: above 8 kHz it peaks no higher than the steady sound there, and
// its level stays between the models' steady levels. Nor does a second or
// third switch that comes while the first still plays out, back to the first
// model or on to another. After a switch the output settles at the new
// model's level in the same time, whatever the block size.

#include <gtest/gtest.h>

#include "host/ModelSwitching.h"
#include "support/ClickMeasure.h"

#include <algorithm>
#include <iostream>
#include <numeric>
#include <set>
#include <string>
#include <vector>

using namespace hosttest;

namespace
{
// The sizes a host sends in turn, over and over.
struct BlockPattern
{
    std::string name;
    std::vector<int> sizes;

    int maximum() const { return *std::max_element (sizes.begin(), sizes.end()); }
};

const BlockPattern constant512 { "blocks of 512", { 512 } };
const BlockPattern alternating512and64 { "blocks of 512 and 64 in turn", { 512, 64 } };
const BlockPattern singleSamples { "blocks of 1 sample", { 1 } };

// A new size for every block, 1 to 1024 samples, drawn from a fixed seed
// (sizes under 8 as often as the others: a host that splits its blocks at
// automation points sends many of them).
BlockPattern seededSizes (int seed)
{
    BlockPattern pattern { "block sizes 1 to 1024 from seed " + std::to_string (seed), {} };
    juce::Random random (seed);

    for (int b = 0; b < 3000; ++b)
        pattern.sizes.push_back (random.nextInt (4) == 0 ? 1 + random.nextInt (7) : 1 + random.nextInt (1024));

    return pattern;
}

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

// A model the host sends with the first block that starts at or after a
// time.
struct TimedSwitch
{
    double seconds;
    int model;
};

// Renders `seconds` of the signal that `fill` makes through the plug-in in
// blocks of the pattern, sending the switches. Returns the left channel;
// `switchSamples` holds where the block that carried each switch starts.
template <typename Fill>
std::vector<double> renderInPattern (juce::AudioPluginInstance& plugin, const BlockPattern& pattern, double rate,
                                     double seconds, const std::vector<TimedSwitch>& switches, Fill&& fill,
                                     std::vector<int>& switchSamples)
{
    const auto total = (int) (seconds * rate);
    juce::AudioBuffer<float> block (2, pattern.maximum());
    juce::MidiBuffer midi;
    std::vector<double> left;
    left.reserve ((size_t) total);
    switchSamples.clear();

    for (size_t b = 0; (int) left.size() < total; ++b)
    {
        const auto n = pattern.sizes[b % pattern.sizes.size()];
        block.setSize (2, n, false, false, true);

        while (switchSamples.size() < switches.size()
               && (int) left.size() >= (int) (switches[switchSamples.size()].seconds * rate))
        {
            setModelSwitches (plugin, switches[switchSamples.size()].model);
            switchSamples.push_back ((int) left.size());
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
// switched 0.6 s into a render at 44.1 kHz.
struct SwitchFigures
{
    clicks::Measure click;
    // Level of each 5 ms window from the first switch to 450 ms after the
    // last, and the lowest and highest steady level of the models heard (the
    // 300 ms before the first switch, from 600 ms to 800 ms after the last,
    // and of each model between alone), in dB.
    double lowestDb = 0.0, highestDb = 0.0, quietestModelDb = 0.0, loudestModelDb = 0.0;
    bool rendered = false;
};

double rmsDb (const std::vector<double>& x, int from, int to)
{
    double sum = 0.0;

    for (int i = from; i < to; ++i)
        sum += x[(size_t) i] * x[(size_t) i];

    return 10.0 * std::log10 (sum / juce::jmax (1, to - from) + 1.0e-30);
}

// Models from the first on, each sent `apartMs` after the one before; the
// first switch 0.6 s into the render.
struct ModelRun
{
    std::vector<int> models;
    double apartMs = 0.0;

    juce::String name() const
    {
        juce::StringArray numbers;
        for (const auto m : models)
            numbers.add (juce::String (m));
        return "model " + numbers.joinIntoString (" to ")
               + (models.size() > 2 ? ", " + juce::String (apartMs, 1) + " ms apart" : juce::String());
    }
};

// The steady sound of a model heard only between two switches, as its own
// render shows it from 0.5 s to 0.8 s: above 8 kHz and its level.
struct Steady
{
    double aboveEightKilohertzDb, levelDb;
};

Steady steadyOf (int model, const BlockPattern& pattern, bool offline, double rate)
{
    auto plugin = preparedInstance (model, pattern.maximum(), offline, rate);

    if (plugin == nullptr)
        return { 0.0, 0.0 };

    clicks::ToneOverNoise tone { rate };
    std::vector<int> none;
    const auto x = renderInPattern (*plugin, pattern, rate, 0.8, {}, [&tone] (juce::AudioBuffer<float>& b) { tone.fill (b); },
                                    none);
    const auto from = (int) (0.5 * rate), to = (int) x.size();
    return { clicks::peakDb (clicks::aboveEightKilohertz (x, rate), from, to), rmsDb (x, from, to) };
}

SwitchFigures measureSwitches (const ModelRun& run, const BlockPattern& pattern, bool offline, double rate = 44100.0)
{
    SwitchFigures figures;
    auto plugin = preparedInstance (run.models.front(), pattern.maximum(), offline, rate);

    if (plugin == nullptr)
        return figures;

    std::vector<TimedSwitch> switches;

    for (size_t k = 1; k < run.models.size(); ++k)
        switches.push_back ({ 0.6 + (double) (k - 1) * run.apartMs / 1000.0, run.models[k] });

    clicks::ToneOverNoise tone { rate };
    std::vector<int> at;
    const auto left = renderInPattern (*plugin, pattern, rate, switches.back().seconds + 0.85, switches,
                                       [&tone] (juce::AudioBuffer<float>& b) { tone.fill (b); }, at);

    if (at.size() != switches.size())
        return figures;

    const auto ms = [rate] (double t) { return (int) std::lround (t * rate / 1000.0); };
    const auto first = at.front(), last = at.back();
    figures.click = clicks::measure (left, first, last, rate);

    const auto beforeDb = rmsDb (left, first - ms (300.0), first);
    const auto afterDb = rmsDb (left, last + ms (600.0), last + ms (800.0));
    figures.quietestModelDb = std::min (beforeDb, afterDb);
    figures.loudestModelDb = std::max (beforeDb, afterDb);

    // A model heard only in between counts with its own steady sound.
    std::set<int> betweenOnly (run.models.begin() + 1, run.models.end() - 1);
    betweenOnly.erase (run.models.front());
    betweenOnly.erase (run.models.back());

    for (const auto model : betweenOnly)
    {
        const auto between = steadyOf (model, pattern, offline, rate);
        figures.click.steadyDb = std::max (figures.click.steadyDb, between.aboveEightKilohertzDb);
        figures.quietestModelDb = std::min (figures.quietestModelDb, between.levelDb);
        figures.loudestModelDb = std::max (figures.loudestModelDb, between.levelDb);
    }

    figures.lowestDb = 1000.0;
    figures.highestDb = -1000.0;

    for (auto start = first; start + ms (5.0) <= last + ms (450.0); start += ms (5.0))
    {
        const auto level = rmsDb (left, start, start + ms (5.0));
        figures.lowestDb = std::min (figures.lowestDb, level);
        figures.highestDb = std::max (figures.highestDb, level);
    }

    figures.rendered = true;
    return figures;
}

// The figures of every run: no tick above 8 kHz, and a level that moves
// between the models' own, no further than about 1 dB beyond them.
void expectNoTick (const SwitchFigures& f)
{
    ASSERT_TRUE (f.rendered);
    EXPECT_LE (f.click.aroundSwitchDb, f.click.steadyDb + clicks::allowanceDb)
        << "peak " << f.click.peakMs << " ms after the (first) switch, "
        << juce::String (f.click.aroundSwitchDb - f.click.steadyDb, 1) << " dB over the steady sound";
    EXPECT_GE (f.lowestDb, f.quietestModelDb - 1.0);
    EXPECT_LE (f.highestDb, f.loudestModelDb + 1.0);
}

// Pairs that change every part a model sets: the Analog stage on and off
// (6 to 10 against 1 to 5), module A's input trim by up to 21 dB (4 to 1),
// module C's mid/side handling (5 to 9, 9 to 5), the TLA's mode (2 to 3), and
// module B's side-chain filters retuned by seven octaves with its compressor
// at its highest ratio but one (6 to 1).
const ModelRun representativePairs[] = { { { 9, 5 } }, { { 5, 9 } }, { { 4, 1 } }, { { 1, 8 } }, { { 8, 1 } },
                                         { { 2, 3 } }, { { 10, 6 } }, { { 7, 2 } }, { { 6, 1 } } };
} // namespace

TEST (HostModelSwitchClick, RepresentativePairsSwitchWithoutATickUnderEveryBlockPattern)
{
    for (const auto* pattern : { &constant512, &alternating512and64 })
        for (const auto offline : { true, false })
            for (const auto& pair : representativePairs)
            {
                SCOPED_TRACE (pair.name() + ", " + pattern->name + (offline ? ", offline" : ", real time"));
                expectNoTick (measureSwitches (pair, *pattern, offline));
            }
}

// A second switch while the first plays out (module B's crossfade lasts
// 5 ms, module A's and C's 50 ms, the Analog stage's 100 ms), back to the
// first model or on to a third, and a run of switches at every few blocks:
// each moves on from what is heard.
TEST (HostModelSwitchClick, SwitchesWhileTheLastOnePlaysOutMoveOnWithoutATick)
{
    // The Analog stage off and on again with module C's mid/side handling
    // (9, 5), module A's input trim by 21 dB (4, 1), the TLA's mode with the
    // stage on (7, 8), and three models of three Analog-stage types, with
    // module B's side-chain retuned by seven octaves (6, 1, 9).
    std::vector<ModelRun> runs = { { { 9, 5, 9 }, 11.6 }, { { 9, 5, 9 }, 2.0 },  { { 4, 1, 4 }, 30.0 },
                                   { { 7, 8, 7 }, 70.0 }, { { 6, 1, 9 }, 2.0 },  { { 6, 1, 9 }, 40.0 },
                                   { { 5, 9, 1 }, 11.6 } };

    // Back and forth between 9 and 5 every 5 ms for 150 ms, ending on 9.
    ModelRun toggling { { 9 }, 5.0 };
    for (int k = 0; k < 30; ++k)
        toggling.models.push_back (k % 2 == 0 ? 5 : 9);
    runs.push_back (toggling);

    const auto randomSizes = seededSizes (42);
    double worstDb = -1000.0;
    juce::String worst;

    const auto check = [&] (const ModelRun& run, const BlockPattern& pattern, bool offline, double rate)
    {
        const auto name = run.name() + ", " + pattern.name + ", " + juce::String (rate / 1000.0, 1) + " kHz"
                          + (offline ? ", offline" : ", real time");
        SCOPED_TRACE (name);
        const auto f = measureSwitches (run, pattern, offline, rate);
        expectNoTick (f);

        if (f.click.aroundSwitchDb - f.click.steadyDb > worstDb)
        {
            worstDb = f.click.aroundSwitchDb - f.click.steadyDb;
            worst = name;
        }
    };

    for (const auto* pattern : { &constant512, &randomSizes })
        for (const auto offline : { true, false })
            for (const auto& run : runs)
                check (run, *pattern, offline, 44100.0);

    // Blocks of one sample, and a higher rate, for the closest switches.
    for (const auto offline : { true, false })
        for (const auto& run : { ModelRun { { 9, 5, 9 }, 2.0 }, ModelRun { { 6, 1, 9 }, 11.6 } })
            check (run, singleSamples, offline, 44100.0);

    check ({ { 9, 5, 9 }, 5.3 }, seededSizes (7), true, 96000.0);

    std::cout << "[ figure   ] above 8 kHz at most " << juce::String (worstDb, 1)
              << " dB over the steady sound (" << worst << ")" << std::endl;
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

                    const auto f = measureSwitches ({ { from, to } }, *pattern, offline);
                    ASSERT_TRUE (f.rendered);
                    const auto over = f.click.aroundSwitchDb - f.click.steadyDb;

                    if (overSteady.empty() || over > *std::max_element (overSteady.begin(), overSteady.end()))
                    {
                        worstFrom = from;
                        worstTo = to;
                    }

                    overSteady.push_back (over);
                    widestLevelDb = std::max ({ widestLevelDb, f.quietestModelDb - f.lowestDb,
                                                f.highestDb - f.loudestModelDb });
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

    std::vector<int> switchSamples, unused;
    Noise noise, sameNoise;
    const auto heard = renderInPattern (*switched, pattern, rate, seconds, { { switchSeconds, to } },
                                        [&noise] (juce::AudioBuffer<float>& b) { noise.fill (b); }, switchSamples);
    const auto steady = renderInPattern (*reference, pattern, rate, seconds, {},
                                         [&sameNoise] (juce::AudioBuffer<float>& b) { sameNoise.fill (b); }, unused);

    if (switchSamples.size() != 1)
        return -1.0;

    const auto at = switchSamples.front();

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

    for (const auto& pair : { ModelRun { { 1, 8 } }, ModelRun { { 8, 1 } } })
    {
        SCOPED_TRACE (pair.name());
        const auto small = settlingSeconds (pair.models[0], pair.models[1], 64, toleranceDb);
        const auto large = settlingSeconds (pair.models[0], pair.models[1], 8192, toleranceDb);
        std::cout << "[ figure   ] " << pair.name() << ": settled within " << toleranceDb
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
