// The emulation modules' drift clocks in offline renders: paced by the
// processed audio, whatever the wall clock does; in real time, by the wall
// clock.

#include <gtest/gtest.h>

#include "dsp/EmulationModuleA.h"
#include "dsp/EmulationModuleB.h"
#include "dsp/EmulationModuleC.h"

#include <cmath>
#include <functional>
#include <memory>

namespace
{
// One module behind a common face: its drift stamp with the shortest period
// (about 30 ms in each module) is what the test counts.
struct DriftingModule
{
    std::function<void (juce::AudioBuffer<double>&)> process;
    std::function<void (bool)> followAudio;
    std::function<juce::uint32()> stamp;
};

using Factory = std::function<DriftingModule (double rate, int blockSize, MillisecondClock clock)>;

struct ModuleKind
{
    const char* name;
    Factory make;
};

const ModuleKind kinds[] = {
    { "A", [] (double rate, int blockSize, MillisecondClock clock)
      {
          auto m = std::make_shared<EmulationModuleA> (std::move (clock));
          m->random.setSeed (5);
          m->initialiseStages();
          m->prepare ({ rate, (juce::uint32) blockSize, 2 });
          return DriftingModule { [m] (auto& b) { m->process (b); }, [m] (bool f) { m->setDriftFollowsAudio (f); },
                                  [m] { return m->driftTimes[2]; } }; // band group 1
      } },
    { "B", [] (double rate, int blockSize, MillisecondClock clock)
      {
          auto m = std::make_shared<EmulationModuleB>();
          m->setClock (std::move (clock));
          m->setRandomSeed (5);
          m->initialiseStages();
          m->prepare ({ rate, (juce::uint32) blockSize, 2 });
          return DriftingModule { [m] (auto& b) { m->process (b); }, [m] (bool f) { m->setDriftFollowsAudio (f); },
                                  [m] { return m->filterDriftTimeMs; } };
      } },
    { "C", [] (double rate, int blockSize, MillisecondClock clock)
      {
          auto m = std::make_shared<EmulationModuleC>();
          m->setClock (std::move (clock));
          m->setRandomSeed (5);
          m->initialiseStateVariableFilters();
          m->prepare ({ rate, (juce::uint32) blockSize, 2 });
          return DriftingModule { [m] (auto& b) { m->process (b); }, [m] (bool f) { m->setDriftFollowsAudio (f); },
                                  [m] { return m->bumpDriftTimeMs; } };
      } },
};

// Drift steps (changes of the stamp) over `seconds` of audio, while the wall
// clock moves `wallMsPerBlock` per block: a render that runs faster (or
// slower) than real time.
int countDriftSteps (const ModuleKind& kind, double rate, int blockSize, bool offline, juce::uint32 wallMsPerBlock,
                     double seconds)
{
    auto wall = std::make_shared<juce::uint32> (50000u);
    auto module = kind.make (rate, blockSize, [wall] { return *wall; });
    module.followAudio (offline);

    juce::AudioBuffer<double> block (2, blockSize);
    const auto numBlocks = (int) std::ceil (seconds * rate / blockSize);

    // The first block applies every drift; counting starts after it.
    block.clear();
    module.process (block);
    auto last = module.stamp();
    int steps = 0;

    for (int b = 1; b < numBlocks; ++b)
    {
        *wall += wallMsPerBlock;
        block.clear();
        module.process (block);

        if (module.stamp() != last)
            ++steps;

        last = module.stamp();
    }

    return steps;
}
} // namespace

TEST (DriftAudioTime, OfflineDriftIsCountedInAudioTimeWhateverTheWallClockDoes)
{
    for (const auto& kind : kinds)
    {
        for (const auto rate : { 44100.0, 96000.0 })
        {
            for (const auto blockSize : { 64, 480, 2048 })
            {
                SCOPED_TRACE (juce::String ("module ") + kind.name + ", " + juce::String (rate) + " Hz, block "
                              + juce::String (blockSize));
                const auto blockMs = 1000.0 * blockSize / rate;

                // A period of about 30 ms is due at the first block at or
                // after it, so the steps come every 30 ms up to 30 ms plus a
                // block (plus a millisecond of the clock's whole counts).
                const auto seconds = 2.0;
                const auto most = (int) (seconds * 1000.0 / 29.0) + 1;
                const auto fewest = (int) (seconds * 1000.0 / (31.0 + blockMs + 1.0)) - 1;

                // The wall clock standing still (a render that races) and
                // running 13 times faster than the audio (one that crawls):
                // the offline count does not change.
                for (const auto wallPerBlock : { 0.0, 13.0 * blockMs })
                {
                    SCOPED_TRACE (wallPerBlock);
                    const auto steps = countDriftSteps (kind, rate, blockSize, true, (juce::uint32) wallPerBlock, seconds);
                    EXPECT_GE (steps, fewest);
                    EXPECT_LE (steps, most);
                }

                // In real time the wall clock paces it: standing still, no
                // step falls due.
                EXPECT_EQ (countDriftSteps (kind, rate, blockSize, false, 0, seconds), 0);
            }
        }
    }
}

TEST (DriftAudioTime, TheClockCountsSamplesOverTheRateAndCarriesOnFromTheWallClock)
{
    juce::uint32 wall = 1000;
    DriftClock clock ([&wall] { return wall; });

    EXPECT_EQ (clock(), 1000u);
    clock.advance (48000, 48000.0); // ignored in real time
    EXPECT_EQ (clock(), 1000u);

    clock.followAudio (true);
    wall = 999999; // no longer read
    EXPECT_EQ (clock(), 1000u);

    // Fractions of a millisecond add up: 441 blocks of 100 samples at
    // 44.1 kHz are exactly one second.
    for (int b = 0; b < 441; ++b)
        clock.advance (100, 44100.0);

    EXPECT_EQ (clock(), 2000u);

    clock.advance (1, 44100.0);
    EXPECT_EQ (clock(), 2000u);
    clock.advance (44, 44100.0); // 45 samples: 1.02 ms
    EXPECT_EQ (clock(), 2001u);

    // The count wraps as the system counter does.
    clock.followAudio (false);
    wall = 0xffffff00u;
    clock.followAudio (true);
    clock.advance (48000, 48000.0);
    EXPECT_EQ (clock(), (juce::uint32) (0xffffff00u + 1000u));

    clock.followAudio (false);
    EXPECT_EQ (clock(), 0xffffff00u);
}
