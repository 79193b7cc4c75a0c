// The path switches ("EQ ACTV", "OS SW", "Bypass", "Comp Actv") through the
// built VST3 bundle, as hosts that vary the block size from block to block
// and automate quickly render them: every switch crossfades whatever the
// sizes of the blocks around it (blocks of one sample and of the prepared
// size included), and a switch that comes while a crossfade runs (back 1.5 ms
// or 10 ms later, or at every block for a second) moves on from what is
// heard. So do switches that meet: a latency that moves while the dry path
// of "Bypass" is heard, and "OS SW" thrown back while the Analog stage plays
// out the rate it left. Each clicks no louder above 8 kHz than the steady
// sound there.

#include <gtest/gtest.h>

#include "host/ModelSwitching.h"
#include "support/ClickMeasure.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <vector>

using namespace hosttest;

namespace
{
void set (juce::AudioPluginInstance& plugin, const char* name, float normalised)
{
    auto* p = byName (plugin, name);
    ASSERT_NE (p, nullptr) << name;
    p->setValueNotifyingHost (normalised);
}

struct Switch
{
    const char* parameter;
    std::function<void (juce::AudioPluginInstance&)> setup;
};

// Each switch with the stages that make it matter.
std::vector<Switch> switches()
{
    const auto bands = [] (juce::AudioPluginInstance& p)
    {
        for (const auto* name : { "EQ L Gain", "EQ LM Gain", "EQ MH Gain", "EQ H Gain" })
            set (p, name, 0.75f);
    };
    const auto eqIn = [bands] (juce::AudioPluginInstance& p) { set (p, "EQ ACTV", 1.0f); bands (p); };
    const auto everything = [eqIn] (juce::AudioPluginInstance& p)
    {
        eqIn (p);
        set (p, "Comp Actv", 1.0f);
        set (p, "Threshold", 0.0f);
        setModelSwitches (p, 10);
    };

    return { { "EQ ACTV", bands }, { "OS SW", eqIn }, { "Bypass", everything }, { "Comp Actv", everything } };
}

// A switch automated at a sample, to a value: the switch under test, or
// another parameter named here.
struct Event
{
    int sample;
    float value;
    const char* parameter = nullptr;
};

// How a render is played: offline or in real time, and the test signal (the
// tone over the noise floor, or the tone alone).
struct Playing
{
    bool offline = true;
    float tone = 0.316f, noise = 1.0e-4f;
};

// The left channel of the tone rendered in blocks whose sizes follow
// `pattern` round and round, prepared for the largest of them, with
// `parameter` (the switch under test) at `from`; a block that holds an event
// is split there, as a host splits a block for automation at a chosen sample.
std::vector<double> render (const std::function<void (juce::AudioPluginInstance&)>& setup, const char* parameter,
                            float from, double rate, const std::vector<int>& pattern,
                            const std::vector<Event>& events, int total, Playing playing = {})
{
    const auto maxBlock = *std::max_element (pattern.begin(), pattern.end());
    auto plugin = loadInstance (rate, maxBlock);

    if (plugin == nullptr)
        return {};

    plugin->setNonRealtime (playing.offline);
    setup (*plugin);
    // With "Smooth" the drift glides to each new draw rather than stepping
    // (see the constant-block switch test).
    set (*plugin, "Smooth", 1.0f);
    set (*plugin, parameter, from);
    plugin->releaseResources();
    plugin->prepareToPlay (rate, maxBlock);

    std::vector<juce::AudioProcessorParameter*> automated;

    for (const auto& e : events)
    {
        automated.push_back (byName (*plugin, e.parameter != nullptr ? e.parameter : parameter));

        if (automated.back() == nullptr)
            return {};
    }

    clicks::ToneOverNoise tone { rate };
    tone.tone = playing.tone;
    tone.noise = playing.noise;
    juce::AudioBuffer<float> block (2, maxBlock);
    juce::MidiBuffer midi;
    std::vector<double> left;
    left.reserve ((size_t) total);
    size_t next = 0;

    for (int start = 0, b = 0; start < total; ++b)
    {
        auto n = std::min (pattern[(size_t) b % pattern.size()], total - start);

        for (auto end = start + n; start < end;)
        {
            for (; next < events.size() && events[next].sample <= start; ++next)
                automated[next]->setValueNotifyingHost (events[next].value);

            auto piece = end - start;

            if (next < events.size())
                piece = std::min (piece, events[next].sample - start);

            block.setSize (2, piece, false, false, true);
            tone.fill (block);
            plugin->processBlock (block, midi);

            for (int i = 0; i < piece; ++i)
                left.push_back (block.getSample (0, i));

            start += piece;
        }
    }

    // Leaves the latency report to the message thread before the instance goes.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return left;
}

std::vector<double> render (const Switch& s, float from, double rate, const std::vector<int>& pattern,
                            const std::vector<Event>& events, int total)
{
    return render (s.setup, s.parameter, from, rate, pattern, events, total);
}

// The block starts of the pattern from sample 0 on.
std::vector<int> blockStarts (const std::vector<int>& pattern, int total)
{
    std::vector<int> starts;

    for (int start = 0, b = 0; start < total; start += pattern[(size_t) b++ % pattern.size()])
        starts.push_back (start);

    return starts;
}

// The peak above 8 kHz from 5 ms before the first event to `afterMs` after
// the last, against the louder steady stretch before the first and after the
// last (as clicks::measure).
struct Span
{
    double aroundDb, steadyDb;
    double peakMs; // where the span peaks, from the first event
};

Span measureSpan (const std::vector<double>& x, int first, int last, double rate, double afterMs = 80.0)
{
    const auto high = clicks::aboveEightKilohertz (x, rate);
    const auto ms = [rate] (double t) { return (int) std::lround (t * rate / 1000.0); };
    Span m { clicks::peakDb (high, first - ms (5.0), last + ms (afterMs)),
             std::max (clicks::peakDb (high, first - ms (400.0), first - ms (100.0)),
                       clicks::peakDb (high, last + ms (150.0), last + ms (450.0))),
             0.0 };

    for (int i = std::max (0, first - ms (5.0)); i < std::min ((int) high.size(), last + ms (afterMs)); ++i)
        if (20.0 * std::log10 (std::abs (high[(size_t) i]) + 1.0e-12) >= m.aroundDb - 1.0e-9)
        {
            m.peakMs = (i - first) * 1000.0 / rate;
            break;
        }

    return m;
}

juce::String patternName (const std::vector<int>& pattern)
{
    juce::StringArray sizes;
    for (const auto n : pattern)
        sizes.add (juce::String (n));
    return sizes.joinIntoString ("/");
}
} // namespace

TEST (HostSwitchBlockPattern, SwitchesCrossfadeWhateverTheBlockSizes)
{
    // Each switch thrown either way at the start of the pattern's smallest
    // block, so that a larger one follows while the crossfade runs.
    const std::vector<std::vector<int>> patterns = { { 512, 64 }, { 1024, 512 }, { 480, 512 }, { 256, 1024, 768 },
                                                     { 1, 512 } };

    for (const auto rate : { 44100.0, 96000.0 })
        for (const auto& pattern : patterns)
            for (const auto& s : switches())
                for (const auto from : { 0.0f, 1.0f })
                {
                    // Below 88.2 kHz the equaliser runs oversampled either way.
                    if (rate < 88200.0 && juce::String (s.parameter) == "OS SW")
                        continue;

                    SCOPED_TRACE (juce::String (s.parameter) + " to " + juce::String (1.0f - from) + " at "
                                  + juce::String (rate) + " Hz, blocks of " + patternName (pattern));
                    const auto smallest = (size_t) (std::min_element (pattern.begin(), pattern.end()) - pattern.begin());
                    const auto total = (int) (1.1 * rate);
                    const auto starts = blockStarts (pattern, total);
                    auto at = -1;

                    for (auto b = smallest; b < starts.size() && at < 0; b += pattern.size())
                        if (starts[b] >= (int) (0.6 * rate))
                            at = starts[b];

                    ASSERT_GT (at, 0);
                    const auto left = render (s, from, rate, pattern, { { at, 1.0f - from } }, total);
                    ASSERT_EQ ((int) left.size(), total);

                    // Over the crossfade: the longest warm-up ("Bypass" going
                    // off) and the fade, and 10 ms more.
                    const auto m = measureSpan (left, at, at, rate, 65.0);
                    EXPECT_LE (m.aroundDb, m.steadyDb + clicks::allowanceDb)
                        << "peak " << m.peakMs << " ms after the switch";
                }
}

TEST (HostSwitchBlockPattern, ASecondSwitchDuringTheCrossfadeMovesOnFromWhatIsHeard)
{
    // Thrown and thrown back within the warm-up or the fade, or at every
    // block for a second, from either side: in blocks of 64 at 44.1 kHz and
    // in varying blocks at 96 kHz.
    struct Setting
    {
        double rate;
        std::vector<int> pattern;
    };

    const Setting settings[] = { { 44100.0, { 64 } }, { 96000.0, { 256, 1024, 768 } } };

    for (const auto& setting : settings)
        for (const auto& s : switches())
            for (const auto from : { 0.0f, 1.0f })
            {
                // Between the switches the other path is heard, whose steady
                // sound may have more above 8 kHz (the dry input has more
                // than the compressed chain): the steady level is the louder
                // of the two paths'.
                const auto rate = setting.rate;
                const auto first = (int) (0.6 * rate);
                const auto otherPath = render (s, from, rate, setting.pattern, { { first, 1.0f - from } },
                                               first + (int) (0.5 * rate));
                ASSERT_FALSE (otherPath.empty());
                const auto otherSteadyDb = clicks::measure (otherPath, first, rate).steadyDb;

                for (const auto backAfterMs : { 1.5, 10.0, -1.0 })
                {
                    std::vector<Event> events;

                    if (backAfterMs > 0.0)
                    {
                        events = { { first, 1.0f - from }, { first + (int) std::lround (backAfterMs * rate / 1000.0), from } };
                    }
                    else
                    {
                        auto value = from;
                        for (const auto start : blockStarts (setting.pattern, (int) (1.6 * rate)))
                            if (start >= first)
                                events.push_back ({ start, value = 1.0f - value });

                        // Ends where it started.
                        if (value != from)
                            events.pop_back();
                    }

                    const auto last = events.back().sample;
                    const auto total = last + (int) (0.5 * rate);
                    SCOPED_TRACE (juce::String (s.parameter) + " from " + juce::String (from) + " at "
                                  + juce::String (rate) + " Hz, blocks of " + patternName (setting.pattern) + ", "
                                  + (backAfterMs > 0.0 ? "back after " + juce::String (backAfterMs) + " ms"
                                                       : "switched at every block for a second"));

                    const auto left = render (s, from, rate, setting.pattern, events, total);
                    ASSERT_EQ ((int) left.size(), total);

                    auto m = measureSpan (left, first, last, rate);
                    m.steadyDb = std::max (m.steadyDb, otherSteadyDb);
                    EXPECT_LE (m.aroundDb, m.steadyDb + clicks::allowanceDb)
                        << "peak " << m.peakMs << " ms after the first switch";
                }
            }
}

namespace
{
// Blocks of 1 to 4096 samples, drawn from a fixed seed.
std::vector<int> randomPattern (int seed)
{
    juce::Random random (seed);
    std::vector<int> sizes;

    for (int i = 0; i < 64; ++i)
        sizes.push_back (1 + random.nextInt (4096));

    return sizes;
}

// A parameter set at a time from the first switch.
struct Step
{
    const char* parameter;
    double ms;
    float value;
};

// Switches that meet: the latency moving while the dry path of "Bypass" is
// heard (bypassed, or fading back to the chain), and one switch thrown
// several times inside the crossfades of another.
struct Meeting
{
    const char* name;
    double rate;
    std::function<void (juce::AudioPluginInstance&)> setup;
    std::vector<Step> steps;
    // The tone alone: what these switches leave is far below the noise floor.
    bool toneAlone = false;
};

void bandsUp (juce::AudioPluginInstance& p)
{
    for (const auto* name : { "EQ L Gain", "EQ LM Gain", "EQ MH Gain", "EQ H Gain" })
        set (p, name, 0.75f);
}

std::vector<Meeting> meetings()
{
    const auto bypassed = [] (juce::AudioPluginInstance& p) { bandsUp (p); set (p, "Bypass", 1.0f); };
    const auto bypassedWithEq = [] (juce::AudioPluginInstance& p)
    {
        bandsUp (p);
        set (p, "EQ ACTV", 1.0f);
        set (p, "OS SW", 1.0f);
        set (p, "Bypass", 1.0f);
    };
    const auto model = [] (int number)
    {
        return [number] (juce::AudioPluginInstance& p)
        {
            bandsUp (p);
            set (p, "EQ ACTV", 1.0f);
            setModelSwitches (p, number);
        };
    };
    const auto model10EqOff = [] (juce::AudioPluginInstance& p) { setModelSwitches (p, 10); };

    return {
        { "EQ ACTV in and out 4 ms apart, bypassed", 44100.0, bypassed,
          { { "EQ ACTV", 0.0, 1.0f }, { "EQ ACTV", 4.0, 0.0f } } },
        { "EQ ACTV in and out 4 ms apart, bypassed", 96000.0, bypassed,
          { { "EQ ACTV", 0.0, 1.0f }, { "EQ ACTV", 4.0, 0.0f } } },
        { "OS SW off and on 3 ms apart, bypassed", 96000.0, bypassedWithEq,
          { { "OS SW", 0.0, 0.0f }, { "OS SW", 3.0, 1.0f } } },
        { "EQ ACTV in 20 ms after Bypass off", 44100.0, bypassed,
          { { "Bypass", 0.0, 0.0f }, { "EQ ACTV", 20.0, 1.0f } } },
        { "EQ ACTV out 52 ms after Bypass off", 96000.0, bypassedWithEq,
          { { "Bypass", 0.0, 0.0f }, { "EQ ACTV", 52.0, 0.0f } } },
        { "EQ ACTV and Bypass on together", 44100.0, bandsUp,
          { { "EQ ACTV", 0.0, 1.0f }, { "Bypass", 0.0, 1.0f } } },
        { "OS SW on and off 10 ms apart, model 6", 96000.0, model (6),
          { { "OS SW", 0.0, 1.0f }, { "OS SW", 10.0, 0.0f } } },
        { "OS SW on and off 1 ms apart, model 10", 192000.0, model (10),
          { { "OS SW", 0.0, 1.0f }, { "OS SW", 1.0, 0.0f } } },
        { "OS SW on and off 40 ms apart, model 8", 192000.0, model (8),
          { { "OS SW", 0.0, 1.0f }, { "OS SW", 40.0, 0.0f } } },
        { "OS SW on, off and on within 2 ms, equaliser off, model 10", 192000.0, model10EqOff,
          { { "OS SW", 0.0, 1.0f }, { "OS SW", 1.0, 0.0f }, { "OS SW", 2.0, 1.0f } }, true },
        // More rate changes than the Analog stage can play out at once.
        { "OS SW toggled 6 times 4 ms apart, model 6", 96000.0, model (6),
          { { "OS SW", 0.0, 1.0f }, { "OS SW", 4.0, 0.0f }, { "OS SW", 8.0, 1.0f }, { "OS SW", 12.0, 0.0f },
            { "OS SW", 16.0, 1.0f }, { "OS SW", 20.0, 0.0f } } },
    };
}
} // namespace

TEST (HostSwitchBlockPattern, SwitchesThatMeetMoveOnFromWhatIsHeard)
{
    // Each meeting in blocks of 64, of 1 sample and of a seeded random
    // pattern, offline and in real time. The steady level is the loudest of
    // the states the switches pass through, each rendered on its own.
    const std::vector<std::vector<int>> patterns = { { 64 }, { 1 }, randomPattern (42) };

    for (const auto& meeting : meetings())
    {
        const auto rate = meeting.rate;
        const auto first = (int) (0.42 * rate);
        std::vector<Event> events;

        for (const auto& step : meeting.steps)
            events.push_back ({ first + (int) std::lround (step.ms * rate / 1000.0), step.value, step.parameter });

        const auto last = events.back().sample;
        const auto total = last + (int) (0.46 * rate);
        const auto* parameter = meeting.steps.front().parameter;
        // The first switch starts from the other side.
        const auto from = 1.0f - meeting.steps.front().value;
        Playing playing;

        if (meeting.toneAlone)
            playing.noise = 0.0f;

        // Every state between the switches, reached by the events up to it
        // and held.
        double statesDb = -300.0;

        for (size_t k = 1; k < events.size(); ++k)
        {
            const std::vector<Event> upTo (events.begin(), events.begin() + (long) k);
            const auto held = render (meeting.setup, parameter, from, rate, { 512 }, upTo,
                                      upTo.back().sample + (int) (0.46 * rate), playing);
            ASSERT_FALSE (held.empty());
            statesDb = std::max (statesDb, measureSpan (held, upTo.front().sample, upTo.back().sample, rate).steadyDb);
        }

        for (const auto& pattern : patterns)
            for (const auto offline : { true, false })
            {
                SCOPED_TRACE (juce::String (meeting.name) + " at " + juce::String (rate) + " Hz, blocks of "
                              + (pattern.size() > 2 ? juce::String ("a random pattern") : patternName (pattern))
                              + (offline ? ", offline" : ", in real time"));
                playing.offline = offline;
                const auto left = render (meeting.setup, parameter, from, rate, pattern, events, total, playing);
                ASSERT_EQ ((int) left.size(), total);

                auto m = measureSpan (left, first, last, rate);
                m.steadyDb = std::max (m.steadyDb, statesDb);
                EXPECT_LE (m.aroundDb, m.steadyDb + clicks::allowanceDb)
                    << "peak " << m.peakMs << " ms after the first switch";
                std::cout << meeting.name << " @" << rate << " " << patternName (pattern).substring (0, 12)
                          << (offline ? " offline: " : " realtime: ") << m.aroundDb - m.steadyDb << " dB (peak "
                          << m.aroundDb << " dBFS at " << m.peakMs << " ms)\n";
            }
    }
}

TEST (HostSwitchBlockPattern, ASwitchToggledSeveralTimesInsideOneFadeClicksNoMoreThanOnce)
{
    // "Comp Actv" thrown three or four times within 2.5 ms, inside one
    // crossfade, at 192 kHz (the fade's 960 samples leave the most room for
    // switches that land while the share still brakes from the one before),
    // with the compressor working hard and the tone alone, so that the
    // plug-in's own sound above 8 kHz is measured: no louder there than one
    // switch in the same blocks. Each switch back that landed while the share
    // braked stepped the crossfade's bend, 4 to 6 dB above a single switch.
    const auto rate = 192000.0;
    const auto setup = [] (juce::AudioPluginInstance& p)
    {
        bandsUp (p);
        set (p, "EQ ACTV", 1.0f);
        set (p, "Comp Actv", 1.0f);
        set (p, "Threshold", 0.0f);
        setModelSwitches (p, 10);
    };
    Playing playing;
    playing.noise = 0.0f;
    const auto first = (int) (0.42 * rate);
    const auto ms = [rate] (double t) { return (int) std::lround (t * rate / 1000.0); };
    const std::vector<std::vector<double>> toggles = { { 0.0 }, { 0.0, 0.5, 1.0 }, { 0.0, 1.0, 2.0 }, { 0.0, 1.5, 2.0, 2.5 } };

    for (const auto& pattern : { std::vector<int> { 64 }, std::vector<int> { 1 }, randomPattern (42) })
    {
        double singleDb = 0.0;

        for (const auto& times : toggles)
        {
            std::vector<Event> events;
            auto value = 1.0f;

            for (const auto t : times)
                events.push_back ({ first + ms (t), value = 1.0f - value });

            const auto last = events.back().sample;
            const auto left = render (setup, "Comp Actv", 1.0f, rate, pattern, events, last + ms (100.0), playing);
            ASSERT_FALSE (left.empty());
            // Over the crossfades and a little more: what a switch leaves.
            const auto m = measureSpan (left, first, last, rate, 30.0);

            if (times.size() == 1)
            {
                singleDb = m.aroundDb;
                continue;
            }

            SCOPED_TRACE (juce::String ((int) times.size()) + " switches within " + juce::String (times.back())
                          + " ms, blocks of " + (pattern.size() > 2 ? juce::String ("a random pattern") : patternName (pattern)));
            EXPECT_LE (m.aroundDb, singleDb + 2.0) << "peak " << m.peakMs << " ms after the first switch";
            std::cout << times.size() << " switches within " << times.back() << " ms, blocks "
                      << (pattern.size() > 2 ? "random" : patternName (pattern)) << ": " << m.aroundDb - singleDb
                      << " dB above one switch (" << m.aroundDb << " dBFS)\n";
        }
    }
}
