// The switches' crossfades ("EQ ACTV", "OS SW", "Bypass", "Comp Actv") on
// the audio thread: toggled every few blocks, at block sizes below, at and
// above the prepared one, the blocks that run them neither allocate nor lock.

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "core/PluginProcessor.h"
#include "support/ProcessingChainTestView.h"

#include <thread>

TEST (RealTime, SwitchCrossfadesNeitherAllocateNorLock)
{
    constexpr int preparedSize = 512;
    const int blockSizes[] = { 1, 17, 64, preparedSize, 2 * preparedSize };
    const juce::String* switches[] = { &ids::eqActive, &ids::oversampling, &ids::bypass, &ids::compActive };

    for (const auto rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");

        PluginProcessor processor;
        processor.prepareToPlay (rate, preparedSize);

        juce::Random random (11);
        juce::AudioBuffer<float> buffer (2, 2 * preparedSize);
        juce::MidiBuffer midi;
        rtcheck::Counts counts;
        bool sawEq = false, sawBypass = false, sawCompressor = false;
        bool finite = true;

        // The audio thread is not the message thread: the work a switch
        // leaves for that (the latency report) waits for it.
        std::thread audio ([&]
        {
        for (int b = 0; b < 800; ++b)
        {
            const auto size = blockSizes[b % 5];
            buffer.setSize (2, size, false, false, true);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < size; ++i)
                    buffer.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

            {
                rtcheck::ScopedCount count (counts);

                // As a host delivers automation: inside the callback.
                if (b % 7 == 0)
                {
                    const auto* id = switches[random.nextInt (4)];
                    processor.parameterChanged (*id, testView (processor).parameterMirror()[(size_t) params::findRow (*id)->entry].load() == 0.0f ? 1.0f : 0.0f);
                }

                processor.processBlock (buffer, midi);
            }

            sawEq = sawEq || testView (processor).eqPathCrossfade().isRunning();
            sawBypass = sawBypass || testView (processor).bypassCrossfade().isRunning();
            sawCompressor = sawCompressor || testView (processor).compressorCrossfade().isRunning();

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < size; ++i)
                    finite = finite && std::isfinite (buffer.getSample (ch, i));
        }
        });
        audio.join();

        EXPECT_TRUE (sawEq);
        EXPECT_TRUE (sawBypass);
        EXPECT_TRUE (sawCompressor);
        EXPECT_EQ (counts.allocations, 0u);
        EXPECT_EQ (counts.locks, 0u);
        EXPECT_TRUE (finite);
    }
}
