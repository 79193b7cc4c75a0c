// The second emulation module on the audio thread: loading every model's set
// and processing any block length neither allocate nor lock.
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/EmulationModuleBSupport.h"

using namespace moduleBtest;

TEST (ModuleBProcess, ProcessAndSetsNeitherAllocateNorLock)
{
    auto module = preparedModule (48000.0, 512);
    rtcheck::Counts counts;
    juce::AudioBuffer<double> buffer (2, 4096);
    const int sizes[] = { 1, 17, 512, 4096 };
    int round = 0;

    for (int model = 1; model <= numModels; ++model)
    {
        for (const auto size : sizes)
        {
            auto input = noise (2, size, round++, 0.9);
            juce::AudioBuffer<double> block (buffer.getArrayOfWritePointers(), 2, size);
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, 0, size);

            rtcheck::ScopedCount count (counts);
            loadModel (*module, model);
            module->setParameter (12, (float) (round % 2));
            module->process (block);
        }
    }

    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.locks, 0u);
}
