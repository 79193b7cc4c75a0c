// A model switch inside a running stream, heard against the two models'
// steady sound on the same input: no thump from module A's input trim (which
// differs between models by up to 21 dB), module C or the Analog stage, with
// the audio-dimming fade on or off. The fade's timers are driven here on
// audio time (every 30 ms of samples), as the message thread would in real
// time.

#include "EngineTestSupport.h"
#include "support/ProcessingChainTestView.h"
#include "support/ModelSwitches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

using namespace enginetest;

namespace
{
constexpr double prerollSeconds = 1.0, segmentSeconds = 0.6;

struct Case
{
    double rate;
    bool noise;
    bool fade;
};

juce::String describe (const Case& c)
{
    return juce::String (c.rate) + " Hz, " + (c.noise ? "noise" : "50 Hz sine") + (c.fade ? ", fade on" : ", fade off");
}

void selectModel (PluginProcessor& processor, int model)
{
    static const juce::String* const ids[] = { &ids::analog, &ids::summing, &ids::tla, &ids::tlaMode };

    for (int i = 0; i < 4; ++i)
        setParameter (processor, *ids[i], modelSwitches[model - 1][i]);
}

// Both channels of the segment after the preroll, in which the switch from
// `from` to `to` is made at the first block (none when they are equal). The
// input is -12 dBFS: a 50 Hz sine, or the same seeded noise in every render.
std::vector<float> render (int from, int to, const Case& c)
{
    PluginProcessor processor;
    holdEmulationDrift (processor);
    processor.parameterChanged (ids::fxSwitch, c.fade ? 1.0f : 0.0f);
    selectModel (processor, from);

    const auto blockSize = (int) std::lround (c.rate / 1000.0); // 1 ms
    processor.prepareToPlay (c.rate, blockSize);
    testView (processor).editorShowing() = c.fade;
    EXPECT_EQ (testView (processor).getEmulationModel(), from);

    const auto prerollBlocks = (int) (prerollSeconds * 1000.0), segmentBlocks = (int) (segmentSeconds * 1000.0);
    const auto total = (prerollBlocks + segmentBlocks) * blockSize;
    auto input = c.noise ? noiseBuffer (total, 7, 0.25f) : sineBuffer (total, 50.0, c.rate, 0.25f);

    std::vector<float> segment;
    segment.reserve ((size_t) (2 * segmentBlocks * blockSize));
    juce::AudioBuffer<float> block (2, blockSize);

    for (int b = 0; b < prerollBlocks + segmentBlocks; ++b)
    {
        const auto since = b - prerollBlocks;

        if (since == 0 && to != from)
            selectModel (processor, to);

        // The timers tick every 30 ms.
        if (since > 0 && since % 30 == 0)
            for (const auto timer : { PluginProcessor::fadeDownTimer, PluginProcessor::fadeUpTimer })
                if (processor.isTimerRunning (timer))
                {
                    processor.timerCallback (timer);
                    break;
                }

        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, b * blockSize, blockSize);

        processBlock (processor, block);

        if (since >= 0)
            for (int ch = 0; ch < 2; ++ch)
                segment.insert (segment.end(), block.getReadPointer (ch), block.getReadPointer (ch) + blockSize);
    }

    EXPECT_EQ (testView (processor).getEmulationModel(), to);
    EXPECT_EQ (testView (processor).transitionGain().load(), 1.0f);
    return segment;
}

// Peak of the whole segment and RMS of each 10 ms window, over both channels
// (stored block by block: 1 ms of the left channel, then of the right).
struct Levels
{
    float peak = 0.0f;
    std::vector<double> windows;
    bool finite = true;
};

Levels levelsOf (const std::vector<float>& segment, double rate)
{
    const auto blockSize = (int) std::lround (rate / 1000.0);
    Levels levels;
    double sum = 0.0;

    for (size_t block = 0; block < segment.size() / (size_t) (2 * blockSize); ++block)
    {
        for (int i = 0; i < 2 * blockSize; ++i)
        {
            const auto x = segment[block * (size_t) (2 * blockSize) + (size_t) i];
            levels.finite = levels.finite && std::isfinite (x);
            levels.peak = std::max (levels.peak, std::abs (x));
            sum += (double) x * x;
        }

        if (block % 10 == 9)
        {
            levels.windows.push_back (std::sqrt (sum / (20.0 * blockSize)));
            sum = 0.0;
        }
    }

    return levels;
}
} // namespace

// Every ordered pair of models, at two rates, on a sine and on noise, with
// the fade on and off: the peak and every 10 ms window stay within 1 dB
// above the louder model and 1 dB below the quieter one (after the fade's
// dip), and every sample is finite.
//
// What each part of the switch would make without its crossfade: module A's
// input trim, which differs between models by up to 21 dB, came out up to
// 21 dB too loud (model 4 to 1 on the sine: peak 0.96 where the models peak
// at 0.28 to 0.31) until its filters followed the trim, and the new
// coefficients meeting the old filter states made up to 3 dB more; the
// Analog stage, which goes on or off with "Analog" (models 6 to 10 against
// 1 to 5), changes a 50 Hz tone by up to 2.3 dB at once; module C's own
// switch rings by up to 1.2 dB (5 to 9).
TEST (ModelTransition, ASwitchStaysWithinOneDecibelOfTheTwoModelsSteadyLevels)
{
    const auto over = std::pow (10.0, 1.0 / 20.0), under = over;

    for (const auto rate : { 44100.0, 96000.0 })
        for (const auto noise : { false, true })
            for (const auto fade : { false, true })
            {
                const Case c { rate, noise, fade };
                // The fade's bottom: the output dips to half (6 dB) around the switch.
                const auto floorGain = fade ? 0.5 : 1.0;
                std::map<int, Levels> steady;

                for (int model = 1; model <= 10; ++model)
                    steady[model] = levelsOf (render (model, model, c), rate);

                for (int from = 1; from <= 10; ++from)
                    for (int to = 1; to <= 10; ++to)
                    {
                        if (from == to)
                            continue;

                        SCOPED_TRACE (describe (c) + ", model " + juce::String (from) + " to " + juce::String (to));
                        const auto& before = steady[from];
                        const auto& after = steady[to];
                        const auto heard = levelsOf (render (from, to, c), rate);

                        ASSERT_TRUE (heard.finite);
                        EXPECT_LE (heard.peak, std::max (before.peak, after.peak) * over);

                        for (size_t w = 0; w < heard.windows.size(); ++w)
                        {
                            const auto louder = std::max (before.windows[w], after.windows[w]);
                            const auto quieter = std::min (before.windows[w], after.windows[w]);
                            EXPECT_LE (heard.windows[w], louder * over) << "window " << w;
                            EXPECT_GE (heard.windows[w], quieter * floorGain / under) << "window " << w;
                        }
                    }
            }
}

// The fade's timers make a switch only where the fade is heard; without them
// (a message thread that is late or absent) the switch still lands, 0.4 s of
// audio after the change. Elsewhere it lands in the block the change
// arrives with. Blocks of 10 ms at 48 kHz; the change arrives with block 0.
TEST (ModelTransition, ASwitchWaitsForTheFadeOnlyWhereItIsHeardAndNoLongerThanABound)
{
    struct Row { const char* name; bool fade, editorShowing, offline; int landsInBlock; };

    for (const auto& row : { Row { "fade heard, no timers", true, true, false, 40 },
                             Row { "no editor showing", true, false, false, 0 },
                             Row { "offline", true, true, true, 0 },
                             Row { "fade off", false, true, false, 0 } })
    {
        SCOPED_TRACE (row.name);
        PluginProcessor processor;
        processor.parameterChanged (ids::fxSwitch, row.fade ? 1.0f : 0.0f);
        processor.setNonRealtime (row.offline);
        processor.prepareToPlay (48000.0, 480);
        testView (processor).editorShowing() = row.editorShowing;
        ASSERT_EQ (testView (processor).getEmulationModel(), 2);

        selectModel (processor, 4);
        auto block = sineBuffer (480, 50.0, 48000.0, 0.25f);
        int landed = -1;

        for (int b = 0; b < 60 && landed < 0; ++b)
        {
            processBlock (processor, block);
            if (testView (processor).getEmulationModel() == 4)
                landed = b;
        }

        EXPECT_EQ (landed, row.landsInBlock);
    }
}

// Switches one block apart, offline: the second and third move on from what
// is heard at once; a fourth, while the crossfades of all three still play
// out and have no room for another, waits for the oldest to end (module A's
// and C's last 50 ms, 50 blocks of 1 ms) and lands with the block after it,
// counted in samples like the crossfades. Models 2, 4, 1, 7 (which turns the
// Analog stage on), then 10 (another type of it).
TEST (ModelTransition, AFourthSwitchWhileThreePlayOutWaitsForTheFirstToEnd)
{
    PluginProcessor processor;
    processor.setNonRealtime (true);
    processor.prepareToPlay (48000.0, 48);
    ASSERT_EQ (testView (processor).getEmulationModel(), 2);

    auto block = sineBuffer (48, 50.0, 48000.0, 0.25f);
    const int models[] = { 4, 1, 7, 10 };
    int landed[4] = { -1, -1, -1, -1 };

    for (int b = 0; b < 120; ++b)
    {
        if (b < 4)
            selectModel (processor, models[b]);

        processBlock (processor, block);

        for (int k = 0; k < 4; ++k)
            if (landed[k] < 0 && testView (processor).getEmulationModel() == models[k])
                landed[k] = b;
    }

    EXPECT_EQ (landed[0], 0);
    EXPECT_EQ (landed[1], 1);
    EXPECT_EQ (landed[2], 2);
    EXPECT_EQ (landed[3], 50);
}

// A switch that the fade does not hide (offline, or with no editor showing)
// changes the Analog stage's filters to the new model's type in the block
// that changes the modules, never a block later. Models 7 to 8 and 6 to 9
// keep the stage on and change its type (0 to 1, 0 to 2).
TEST (ModelTransition, TheAnalogStageChangesInTheBlockTheModulesDo)
{
    struct Row { const char* name; bool offline, editorShowing; };
    struct Pair { int from, to; };

    for (const auto& row : { Row { "offline", true, true }, Row { "no editor showing", false, false } })
        for (const auto& pair : { Pair { 7, 8 }, Pair { 6, 9 } })
        {
            SCOPED_TRACE (juce::String (row.name) + ", model " + juce::String (pair.from) + " to "
                          + juce::String (pair.to));

            // The stage's settings as a preparation in the new model gives them.
            PluginProcessor reference;
            selectModel (reference, pair.to);
            reference.prepareToPlay (48000.0, 480);

            PluginProcessor processor;
            processor.parameterChanged (ids::fxSwitch, 1.0f);
            processor.setNonRealtime (row.offline);
            selectModel (processor, pair.from);
            processor.prepareToPlay (48000.0, 480);
            testView (processor).editorShowing() = row.editorShowing;

            auto block = sineBuffer (480, 50.0, 48000.0, 0.25f);
            processBlock (processor, block);
            ASSERT_NE (testView (processor).txHpFilter().cutoff, testView (reference).txHpFilter().cutoff);

            selectModel (processor, pair.to);
            processBlock (processor, block);
            EXPECT_EQ (testView (processor).getEmulationModel(), pair.to);

            const auto view = testView (processor), expected = testView (reference);
            EXPECT_EQ (view.txHpFilter().cutoff, expected.txHpFilter().cutoff);
            EXPECT_EQ (view.txHpFilter().resonance, expected.txHpFilter().resonance);
            EXPECT_EQ (view.txTrFilter().cutoff, expected.txTrFilter().cutoff);
            EXPECT_EQ (view.txTrFilter().resonance, expected.txTrFilter().resonance);
        }
}

// The dimming dip moves in steps of a tenth on the message thread's timers;
// the chain ramps each step over the host block that follows, from the gain
// the last block ended at, so no step lands on a block edge. Blocks of 480
// and 64 in turn, a constant input of 0.25 with every stage that shapes it
// out of the way: each sample's gain is the output over the steady output.
TEST (ModelTransition, TheDipRampsWithinEachBlockFromTheLastGain)
{
    // The same stream twice: one instance dipped, the other not.
    PluginProcessor processor, undimmed;

    for (auto* p : { &processor, &undimmed })
    {
        holdEmulationDrift (*p);
        p->parameterChanged (ids::fxSwitch, 1.0f);
        p->prepareToPlay (48000.0, 480);
        redrawFilterDrift (*p);
        testView (*p).editorShowing() = true;
    }

    const int sizes[] = { 480, 64 };
    // The dip's gain as the timers leave it before each block.
    const float gains[] = { 1.0f, 0.9f, 0.9f, 0.5f, 0.6f, 1.0f, 1.0f };
    std::vector<float> heard, expected;
    float last = 1.0f;

    for (size_t b = 0; b < std::size (gains); ++b)
    {
        const auto n = sizes[b % 2];
        auto block = noiseBuffer (n, 40 + (int) b, 0.25f);
        auto plain = block;

        testView (processor).transitionGain() = gains[b];
        processBlock (processor, block);
        processBlock (undimmed, plain);

        for (int i = 0; i < n; ++i)
        {
            // The framework's ramp: the block's first sample at the last
            // gain, a step of (new - last) / n after each sample.
            const auto gain = (double) last + ((double) gains[b] - (double) last) * i / n;
            heard.push_back (block.getSample (0, i));
            expected.push_back ((float) (plain.getSample (0, i) * gain));
        }

        last = gains[b];
    }

    ASSERT_EQ (heard.size(), expected.size());

    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_NEAR (heard[i], expected[i], 1.0e-5f) << "sample " << i;
}
