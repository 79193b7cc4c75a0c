// Host automation of the four model switches inside a running stream: the
// audio thread neither allocates nor locks while the switches arrive and the
// model changes, at any block size, with or without the audio-dimming
// transition, and the stream lands on the model the last switches ask for.

#include <gtest/gtest.h>
#include "support/ProcessingChainTestView.h"

#include "unit/EngineTestSupport.h"
#include "support/AllocationCounter.h"

#include <array>
#include <atomic>
#include <thread>

using namespace enginetest;

namespace
{
struct Switches
{
    int block;        // the block of the stream whose callback delivers them
    float values[4];  // "Analog", "Summing", "TLA", "TLA Mode"
    int model;        // the model they select
};

// Analog on, then Summing on as well, then both off with the other TLA mode.
constexpr Switches automation[] = {
    { 1, { 1, 0, 1, 0 }, 7 },
    { 17, { 1, 1, 1, 0 }, 10 },
    { 512, { 0, 0, 1, 1 }, 3 },
};

const juce::String* const switchIds[] = { &ids::analog, &ids::summing, &ids::tla, &ids::tlaMode };
} // namespace

TEST (RealTimeModelSwitch, SwitchesInsideTheStreamNeitherAllocateNorLock)
{
    constexpr int preparedSize = 512, streamBlocks = 520;

    for (const auto blockSize : { 1, 17, 512 })
    {
        for (const auto transition : { false, true })
        {
            SCOPED_TRACE ("blocks of " + juce::String (blockSize) + (transition ? ", transition on" : ", transition off"));

            PluginProcessor processor;
            processor.parameterChanged (ids::fxSwitch, transition ? 1.0f : 0.0f);
            processor.prepareToPlay (48000.0, preparedSize);
            testView (processor).editorShowing() = true;
            ASSERT_EQ (testView (processor).getEmulationModel(), 2);

            rtcheck::Counts counts;
            std::array<int, std::size (automation)> modelAfterSwitch {};
            std::atomic<bool> streamDone { false }, stop { false };
            bool finite = true;

            // The host's audio thread: the changes of a block arrive inside its
            // callback, right before the block, as the plug-in wrappers deliver
            // them. After the stream it keeps going with silence, so a delayed
            // switch can still land.
            std::thread audio ([&]
            {
                juce::Random random (blockSize);
                juce::AudioBuffer<float> buffer (2, blockSize);
                juce::MidiBuffer midi;
                size_t next = 0;

                for (int block = 0; ! stop.load(); ++block)
                {
                    const auto inStream = block < streamBlocks;

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (ch, i, inStream ? 0.9f * (2.0f * random.nextFloat() - 1.0f) : 0.0f);

                    {
                        rtcheck::ScopedCount count (counts);

                        if (next < std::size (automation) && automation[next].block == block)
                            for (int i = 0; i < 4; ++i)
                                processor.parameterChanged (*switchIds[i], automation[next].values[i]);

                        processor.processBlock (buffer, midi);
                    }

                    if (next < std::size (automation) && automation[next].block == block)
                        modelAfterSwitch[next++] = testView (processor).getEmulationModel();

                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            finite = finite && std::isfinite (buffer.getSample (ch, i));

                    if (block == streamBlocks)
                        streamDone.store (true);

                    if (! inStream)
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            });

            // The message thread runs the transition's timers meanwhile.
            const auto start = juce::Time::getMillisecondCounter();
            while (! (streamDone.load() && testView (processor).getEmulationModel() == 3)
                   && juce::Time::getMillisecondCounter() - start < 20000)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

            stop.store (true);
            audio.join();

            EXPECT_EQ (counts.allocations, 0u);
            EXPECT_EQ (counts.locks, 0u);
            EXPECT_TRUE (finite);
            EXPECT_EQ (testView (processor).getEmulationModel(), 3);

            // Without the transition each switch lands in the block that
            // carries it.
            if (! transition)
            {
                for (size_t k = 0; k < std::size (automation); ++k)
                    EXPECT_EQ (modelAfterSwitch[k], automation[k].model) << "block " << automation[k].block;
            }
        }
    }
}
