// The first emulation module on the audio thread: processing, and a model
// switch made between blocks, neither allocate nor lock.
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/EmulationModuleASupport.h"

using namespace moduleAtest;

TEST (EmulationModuleA, ProcessNeitherAllocatesNorLocks)
{
    constexpr int preparedSize = 512;
    FakeClock clock;
    auto module = makeModule (48000.0, preparedSize, 2, clock.function());
    applySettings (*module, everyStageHard);

    rtcheck::Counts counts;
    juce::Random random (3);

    for (const auto blockSize : { 1, 17, preparedSize, 4096 })
    {
        const auto source = noise (2, blockSize, blockSize, 0.5);
        juce::AudioBuffer<double> buffer (2, blockSize);

        for (int b = 0; b < 40; ++b)
        {
            buffer.makeCopyOf (source, true);

            {
                rtcheck::ScopedCount count (counts);

                // A model switch made on the audio thread between blocks.
                if (b % 10 == 5)
                {
                    applySettings (*module, modelTwoEqualiser);
                    module->setParameter (66, (float) random.nextInt (6));
                    module->setParameter (67, (float) random.nextInt (5));
                    module->setParameter (12, (float) (b % 2));
                }

                module->process (buffer);
            }

            clock.now += b % 20 == 0 ? 35 : 0; // lets drift steps fall due
        }
    }

    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.locks, 0u);
}
