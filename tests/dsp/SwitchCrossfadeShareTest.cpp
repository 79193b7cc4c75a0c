// The switch crossfade's share as an owner hears it, with the old path's
// sound 0 and the new one's 1: the same samples whatever the block sizes up
// to the prepared one, and a switch back during the crossfade (its warm-up
// or its fade), or several, move on from what is heard, with no step, no
// kink and no step in the bend beyond a plain fade's.

#include <gtest/gtest.h>

#include "dsp/SwitchCrossfade.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 44100.0;
constexpr int preparedSize = 512;

// An owner of two paths, A (sound 1) and B (sound 0), switched between them
// as the chain's switches are: the path heard alone when no crossfade runs
// is the one selected, the new path runs in the buffer or in the scratch
// buffer. Returns what is heard: A's share of the output.
struct Owner
{
    SwitchCrossfade fade;
    bool onA = false;

    explicit Owner (double warmUp = SwitchCrossfade::warmUpSeconds)
    {
        fade.prepare ({ rate, (juce::uint32) preparedSize, 2 }, warmUp);
    }

    void select (bool a, bool viaToggle)
    {
        if (a == onA)
            return;

        onA = a;

        if (viaToggle)
            fade.toggle (true);
        else
            fade.begin (true);
    }

    void block (int n, std::vector<double>& heard)
    {
        juce::AudioBuffer<double> buffer (2, n);

        if (fade.isRunning() && fade.fits (buffer))
        {
            // The path going out in the buffer, the one coming in in the
            // scratch buffer, as "Bypass" and the compressor do when they
            // switch off.
            buffer.clear();
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), onA ? 0.0 : 1.0, n);

            auto& scratch = fade.copyToScratch (buffer);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (scratch.getWritePointer (ch), onA ? 1.0 : 0.0, n);

            fade.mixNewInScratch (buffer);
        }
        else
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), onA ? 1.0 : 0.0, n);
        }

        for (int i = 0; i < n; ++i)
            heard.push_back (buffer.getSample (0, i));
    }
};

// Runs blocks from the pattern (repeated) until `total` samples; at the
// samples in `switches` (block starts) the owner toggles between A and B.
std::vector<double> run (Owner& owner, const std::vector<int>& pattern, int total, const std::vector<int>& switches,
                         bool viaToggle = true)
{
    std::vector<double> heard;
    size_t next = 0;

    for (int start = 0, b = 0; start < total; ++b)
    {
        while (next < switches.size() && switches[next] <= start)
        {
            owner.select (! owner.onA, viaToggle);
            ++next;
        }

        auto n = std::min (pattern[(size_t) b % pattern.size()], total - start);

        if (next < switches.size())
            n = std::min (n, switches[next] - start);

        owner.block (n, heard);
        start += n;
    }

    return heard;
}

int fadeLength() { return (int) std::lround (SwitchCrossfade::crossfadeSeconds * rate); }

// The largest first and second differences a single raised-cosine fade has.
double cosineStep() { return 0.5 * juce::MathConstants<double>::pi / (double) (fadeLength() + 1); }
double cosineBend()
{
    const auto k = juce::MathConstants<double>::pi / (double) (fadeLength() + 1);
    return 0.5 * k * k;
}

// The change of the second difference at sample i.
double bendStep (const std::vector<double>& x, size_t i)
{
    return (x[i] - 2.0 * x[i - 1] + x[i - 2]) - (x[i - 1] - 2.0 * x[i - 2] + x[i - 3]);
}
} // namespace

TEST (SwitchCrossfadeShare, AnyBlockSizesUpToThePreparedOneGiveTheSameFade)
{
    // One switch to A (warm-up, then the fade), heard in blocks of one
    // sample as the reference.
    const auto total = 3000;
    Owner reference;
    const auto expected = run (reference, { 1 }, total, { 64 });
    ASSERT_EQ ((int) expected.size(), total);
    EXPECT_GT (expected[(size_t) (64 + 882 + fadeLength() / 2)], 0.3);

    const std::vector<std::vector<int>> patterns = { { 64, 512 }, { 512, 64 }, { 480, 512 }, { 256, 512, 384 },
                                                     { 1, 512 }, { 500, 7, preparedSize } };

    for (const auto& pattern : patterns)
    {
        SCOPED_TRACE (juce::String (pattern[0]) + "/" + juce::String (pattern[1]) + "...");
        Owner owner;
        // The switch lands at the start of the pattern's first block.
        const auto heard = run (owner, pattern, total, { 64 });
        ASSERT_EQ (heard.size(), expected.size());

        for (size_t i = 0; i < heard.size(); ++i)
            ASSERT_EQ (heard[i], expected[i]) << "sample " << i;
    }
}

TEST (SwitchCrossfadeShare, ASwitchBackMovesOnFromWhatIsHeard)
{
    // Switched to A and back after each of these gaps (samples), in blocks
    // of 64 and of varying size; then toggled at every block for a second.
    struct Case
    {
        std::vector<int> pattern;
        std::vector<int> switches;
        double warmUp;
    };

    const auto L = fadeLength();
    std::vector<Case> cases;

    for (const auto warmUp : { 0.0, SwitchCrossfade::warmUpSeconds })
    {
        const auto w = (int) std::lround (warmUp * rate);

        for (const auto gap : { 1, 66, w + L / 3, w + L / 2, w + L - 3, w + 441 })
        {
            cases.push_back ({ { 64 }, { 1000, 1000 + gap }, warmUp });
            cases.push_back ({ { 512, 64 }, { 1000, 1000 + gap }, warmUp });
        }

        // Back and forth: switched at every block for a second.
        std::vector<int> everyBlock;
        for (int t = 1000; t < 1000 + (int) rate; t += 64)
            everyBlock.push_back (t);
        cases.push_back ({ { 64 }, everyBlock, warmUp });

        std::vector<int> everyFewSamples;
        for (int t = 1000; t < 1000 + (int) rate / 4; t += 37)
            everyFewSamples.push_back (t);
        cases.push_back ({ { 64 }, everyFewSamples, warmUp });
    }

    // A third and a fourth switch while the share brakes after the second
    // (it brakes for some 70 samples after a switch back mid-fade), in
    // blocks of 64, of 1 and of varying size.
    {
        const auto w = (int) std::lround (SwitchCrossfade::warmUpSeconds * rate);

        for (const auto& pattern : std::vector<std::vector<int>> { { 64 }, { 1 }, { 7, 64, 3, 512 } })
            for (const auto second : { w + L / 4, w + L / 2, w + L - 20 })
                for (const auto gap : { 3, 12, 30, 55 })
                {
                    cases.push_back ({ pattern, { 1000, 1000 + second, 1000 + second + gap }, SwitchCrossfade::warmUpSeconds });
                    cases.push_back ({ pattern, { 1000, 1000 + second, 1000 + second + gap, 1000 + second + 2 * gap },
                                       SwitchCrossfade::warmUpSeconds });
                }
    }

    // The largest step in the bend of one plain fade.
    double plainBendStep = 0.0;
    {
        Owner plain;
        const auto heard = run (plain, { 64 }, 3000, { 1000 });

        for (size_t i = 3; i < heard.size(); ++i)
            plainBendStep = std::max (plainBendStep, std::abs (bendStep (heard, i)));

        ASSERT_GT (plainBendStep, 0.0);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("warm-up " + juce::String (c.warmUp) + " s, " + juce::String ((int) c.switches.size())
                      + " switches from sample 1000, the second at " + juce::String (c.switches[1])
                      + (c.switches.size() > 2 ? ", the third at " + juce::String (c.switches[2]) : juce::String())
                      + ", blocks of " + juce::String (c.pattern[0])
                      + (c.pattern.size() > 1 ? "/" + juce::String (c.pattern[1]) + "..." : juce::String()));
        Owner owner (c.warmUp);
        const auto total = c.switches.back() + (int) (0.1 * rate);
        const auto heard = run (owner, c.pattern, total, c.switches);
        ASSERT_EQ ((int) heard.size(), total);

        double largestStep = 0.0, largestBend = 0.0, largestBendStep = 0.0;
        int stepAt = 0, bendAt = 0, bendStepAt = 0;

        for (size_t i = 0; i < heard.size(); ++i)
        {
            ASSERT_GE (heard[i], 0.0) << "sample " << i;
            ASSERT_LE (heard[i], 1.0) << "sample " << i;

            if (i >= 1 && std::abs (heard[i] - heard[i - 1]) > largestStep)
            {
                largestStep = std::abs (heard[i] - heard[i - 1]);
                stepAt = (int) i;
            }

            if (i >= 2 && std::abs (heard[i] - 2.0 * heard[i - 1] + heard[i - 2]) > largestBend)
            {
                largestBend = std::abs (heard[i] - 2.0 * heard[i - 1] + heard[i - 2]);
                bendAt = (int) i;
            }

            if (i >= 3 && std::abs (bendStep (heard, i)) > largestBendStep)
            {
                largestBendStep = std::abs (bendStep (heard, i));
                bendStepAt = (int) i;
            }
        }

        // No faster than a raised cosine, and never bending much harder.
        EXPECT_LE (largestStep, 1.01 * cosineStep()) << "at sample " << stepAt;
        EXPECT_LE (largestBend, 1.5 * cosineBend()) << "at sample " << bendAt;
        // A step in the bend is what a fade puts above a few kHz: a switch
        // back, or several in quick succession, step it hardly more than a
        // plain fade does where it starts and ends (a switch back stepped it
        // by up to 3.7 times as much when the turn braked at once, and one
        // that landed while the share braked by up to 3 times).
        EXPECT_LE (largestBendStep, 1.25 * plainBendStep) << "at sample " << bendStepAt;

        // An even number of switches ends on B, an odd one on A, alone.
        EXPECT_EQ (heard.back(), c.switches.size() % 2 == 0 ? 0.0 : 1.0);
        EXPECT_FALSE (owner.fade.isRunning());
    }
}

TEST (SwitchCrossfadeShare, ASwitchBackDuringTheWarmUpLeavesTheOldPathAlone)
{
    // Nothing of A was heard: switching back ends the crossfade at once.
    Owner owner;
    const auto heard = run (owner, { 64 }, 4000, { 1000, 1000 + 441 });

    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ (heard[i], 0.0) << "sample " << i;

    EXPECT_FALSE (owner.fade.isRunning());
}
