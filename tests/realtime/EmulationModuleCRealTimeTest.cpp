// The third emulation module on the audio thread: a block of any length is
// processed without allocating or locking, in prepared-size pieces.
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/EmulationModuleCSupport.h"

#include <memory>

using namespace moduleCtest;

TEST (EmulationModuleC, AnyBlockLengthIsProcessedWithoutAllocating)
{
    ModuleFixture f (48000.0, 2, 64);
    f.loadModel (5);
    auto reference = std::make_unique<ModuleFixture> (48000.0, 2, 64);
    reference->loadModel (5);

    // A block longer than prepared goes in prepared-size pieces: the same as
    // handing those pieces over one by one.
    juce::AudioBuffer<double> longBlock (2, 160), piece (2, 64);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 160; ++i)
            longBlock.setSample (ch, i, random.nextDouble() - 0.5);

    juce::AudioBuffer<double> expected (longBlock);
    for (int start = 0; start < 160; start += 64)
    {
        const auto n = juce::jmin (64, 160 - start);
        juce::AudioBuffer<double> view (expected.getArrayOfWritePointers(), 2, start, n);
        reference->module.process (view);
    }

    rtcheck::Counts counts;
    {
        rtcheck::ScopedCount counting (counts);
        f.module.process (longBlock);
    }
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.locks, 0u);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 160; ++i)
            ASSERT_EQ (longBlock.getSample (ch, i), expected.getSample (ch, i)) << ch << " " << i;
}
