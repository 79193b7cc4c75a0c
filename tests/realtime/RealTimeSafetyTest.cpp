// The audio thread's work never allocates or locks, whatever the automation
// does and whatever block sizes the host sends.

#include <gtest/gtest.h>
#include "support/ProcessingChainTestView.h"

#include "unit/EngineTestSupport.h"
#include "support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

using namespace enginetest;

namespace
{
// Pairs an id that parameterChanged accepts with the host-facing parameter behind it, if any; a
// null parameter makes randomValue draw a small integer instead of going through a range.
struct AutomatedValue
{
    juce::String id;
    juce::RangedAudioParameter* parameter; // null for the internal values
};

// Gathers every parameter id from the test view, looked up in the value tree state, then appends
// three internal ids with no parameter, so the audio thread's random picks cover both kinds.
std::vector<AutomatedValue> everyAutomatedValue (PluginProcessor& processor)
{
    std::vector<AutomatedValue> values;

    for (const auto& id : testView (processor).getParameterIds())
        values.push_back ({ id, processor.getValueTreeState().getParameter (id) });

    for (const auto* id : { &ids::fxSwitch, &ids::analogFilterType, &ids::analogFilterStep })
        values.push_back ({ *id, nullptr });

    return values;
}

// Host parameters map a uniform draw through their own normalisable range into a real-world value,
// so the processor sees values the host could send.
float randomValue (const AutomatedValue& value, juce::Random& random)
{
    if (value.parameter != nullptr)
        return value.parameter->convertFrom0to1 (random.nextFloat());

    // nextInt (4) yields 0, 1, 2 or 3, never 4.
    return (float) random.nextInt (4); // internal values: types and steps 0..3
}

// Only ever clears the flag, so one non-finite sample in any block leaves it false for the whole
// run; callers start it at true.
void checkFinite (const juce::AudioBuffer<float>& buffer, bool& finite)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                finite = false;
}
} // namespace

// Keeps the compiler from eliding an allocation paired with its release.
template <typename T>
T* escape (T* pointer)
{
    // Storing to and reading back from a volatile object cannot be dropped, so the pointer counts
    // as used and the paired new and delete stay in the build.
    static T* volatile sink;
    sink = pointer;
    return sink;
}

TEST (RealTime, CountersSeeAllocationsAndLocks)
{
    // If the sanitizer refused the hook, every count would read zero and the zero expectations in
    // the later tests would pass without proving anything.
    ASSERT_TRUE (rtcheck::countingWorks());

    // Every way the code and the framework reach the heap or a lock.
    struct Case
    {
        const char* what;
        std::function<void()> action;
        std::size_t allocations, locks;
    };
    struct alignas (64) Wide { char c[64]; };
    // Expected counts are lower bounds, checked with EXPECT_GE; "operator new" expects 2 because
    // the vector object and its 100 ints are separate blocks.
    const Case cases[] = {
        { "operator new", [] { delete escape (new std::vector<int> (100)); }, 2, 0 },
        { "over-aligned new", [] { delete escape (new Wide); }, 1, 0 },
        { "malloc", [] { std::free (escape (std::malloc (32))); }, 1, 0 },
        { "calloc", [] { std::free (escape (std::calloc (4, 8))); }, 1, 0 },
        { "framework heap block", [] { juce::HeapBlock<float> block (64); escape (block.get()); }, 1, 0 },
        { "critical section", [] { juce::CriticalSection section; const juce::ScopedLock lock (section); }, 0, 1 },
        { "try-lock", [] { juce::CriticalSection section; if (section.tryEnter()) section.exit(); }, 0, 1 },
        { "std::mutex", [] { std::mutex m; const std::lock_guard<std::mutex> lock (m); }, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        rtcheck::Counts counts;
        {
            // The guard arms before the action and disarms in its destructor, so the inner braces
            // must close before the counts are checked.
            rtcheck::ScopedCount count (counts);
            c.action();
        }
        EXPECT_GE (counts.allocations, c.allocations);
        EXPECT_GE (counts.locks, c.locks);
    }

    // What another thread does meanwhile is not counted.
    std::atomic<bool> go { false }, done { false };
    // The other thread spins until go, so its allocation and lock fall inside the window in which
    // the main thread is armed; only the counting thread's own calls may show up.
    std::thread other ([&]
    {
        while (! go.load()) {}
        delete escape (new int (1));
        juce::CriticalSection section;
        { const juce::ScopedLock lock (section); }
        done.store (true);
    });

    rtcheck::Counts counts;
    {
        rtcheck::ScopedCount count (counts);
        go.store (true);
        // A busy wait rather than a condition variable or join, since those would lock a mutex on
        // this armed thread and be counted.
        while (! done.load()) {}
    }
    other.join();
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.locks, 0u);
}

TEST (RealTime, ProcessBlockNeitherAllocatesNorLocksUnderAutomation)
{
    constexpr int preparedSize = 512;
    // 1 and 17 lie below the prepared size, 512 equals it, 1024 exceeds it; the buffer below
    // starts at 1024 samples, so setSize with avoidReallocating never needs new memory.
    const int blockSizes[] = { 1, 17, preparedSize, 2 * preparedSize };

    for (const auto rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (juce::String (rate) + " Hz");

        PluginProcessor processor;
        processor.prepareToPlay (rate, preparedSize);
        testView (processor).editorShowing() = true;
        processor.startMarkingModified();

        const auto values = everyAutomatedValue (processor);
        std::atomic<bool> audioDone { false };
        rtcheck::Counts counts;
        bool finite = true;
        int blocks = 0;

        // A host thread automating every parameter as fast as it can.
        std::thread automation ([&]
        {
            // Fixed seeds keep each thread's sequence the same from run to run.
            juce::Random random (17);

            while (! audioDone.load())
            {
                for (const auto& value : values)
                    if (value.parameter != nullptr)
                        value.parameter->setValueNotifyingHost (random.nextFloat());

                std::this_thread::yield();
            }
        });

        // The audio thread: automation delivered inside the callback, then the block.
        std::thread audio ([&]
        {
            juce::Random random (5);
            juce::AudioBuffer<float> buffer (2, 2 * preparedSize);
            juce::MidiBuffer midi;
            const auto start = juce::Time::getMillisecondCounter();

            // Runs at least 1200 blocks and at least 400 ms; if 1200 blocks take 150 ms it keeps
            // going until 400 ms. Cycling blocks % 4 gives each size at least 300 blocks.
            while (blocks < 1200 || juce::Time::getMillisecondCounter() - start < 400)
            {
                const auto size = blockSizes[blocks % 4];
                buffer.setSize (2, size, false, false, true);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < size; ++i)
                        buffer.setSample (ch, i, 0.9f * (2.0f * random.nextFloat() - 1.0f));

                // Now and then a broken upstream plug-in's garbage, which the
                // input guard silences on the way in.
                if (blocks % 7 == 3)
                {
                    const float garbage[] = { 1.0e3f, -1.0e30f, std::numeric_limits<float>::max(),
                                              std::numeric_limits<float>::quiet_NaN() };
                    // Blocks 3, 10, 17 and 24 get garbage indices 0, 1, 2 and 3 in turn, on
                    // channels 1, 0, 1, 0.
                    buffer.setSample (blocks % 2, random.nextInt (size), garbage[(blocks / 7) % 4]);
                }

                float changes[3];
                const AutomatedValue* changed[3];
                // The values are drawn before arming, so the Random calls and lookups are not
                // counted; the same value may be picked more than once in a block.
                for (int k = 0; k < 3; ++k)
                {
                    changed[k] = &values[(size_t) random.nextInt ((int) values.size())];
                    changes[k] = randomValue (*changed[k], random);
                }

                {
                    // Only the parameter changes and processBlock are counted, matching a host
                    // that delivers automation inside the callback.
                    rtcheck::ScopedCount count (counts);

                    for (int k = 0; k < 3; ++k)
                        processor.parameterChanged (changed[k]->id, changes[k]);

                    processor.processBlock (buffer, midi);
                }

                checkFinite (buffer, finite);
                ++blocks;
            }

            audioDone.store (true);
        });

        // The message thread keeps its timers and editor work going meanwhile.
        int toggles = 0;
        while (! audioDone.load())
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            // toggles++ % 2 alternates 0 and 1, switching the band off and on between dispatch
            // slices while the audio thread runs.
            processor.setEqBandActive (ids::eqHighGain, (toggles++ % 2));
        }

        // The automation thread leaves its loop once audioDone is set, so joining it after the
        // audio thread cannot hang.
        audio.join();
        automation.join();
        processor.stopMarkingModified();

        EXPECT_GE (blocks, 1200);
        EXPECT_EQ (counts.allocations, 0u);
        EXPECT_EQ (counts.locks, 0u);
        EXPECT_TRUE (finite);
    }
}

TEST (RealTime, SilenceAndExtremeSettingsStayFinite)
{
    // The lowest, a common and a very high rate, to expose filters that go unstable near their
    // limits.
    for (const auto rate : { 8000.0, 44100.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        PluginProcessor processor;

        // Every parameter goes to the end of its range before preparing, so the processor starts
        // with all settings at their maximum.
        for (const auto& id : testView (processor).getParameterIds())
            setParameter (processor, id, processor.getValueTreeState().getParameter (id)->getNormalisableRange().end);

        processor.prepareToPlay (rate, 256);
        bool finite = true;

        for (int block = 0; block < 20; ++block)
        {
            // Even blocks carry noise, odd blocks silence; a new buffer's contents are not
            // defined, hence the clear.
            auto buffer = block % 2 == 0 ? noiseBuffer (256, block, 1.0f) : juce::AudioBuffer<float> (2, 256);
            if (block % 2 != 0)
                buffer.clear();
            processBlock (processor, buffer);
            checkFinite (buffer, finite);
        }

        EXPECT_TRUE (finite);
    }
}

TEST (RealTime, PresetReloadNeverOverlapsABlock)
{
    PluginProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    // State 0 has the EQ and oversampling off and input at -6, state 1 has them on and input at
    // +6, so reloads alternate latency between 0 and the oversampler's.
    juce::MemoryBlock states[2];
    for (int i = 0; i < 2; ++i)
    {
        setParameter (processor, ids::eqActive, (float) i);
        setParameter (processor, ids::oversampling, (float) i);
        setParameter (processor, ids::input, i == 0 ? -6.0f : 6.0f);
        processor.getStateInformation (states[i]);
    }

    // inBlock is true only while the audio thread holds the callback lock; seeing it true inside
    // the reload means the reload ran during a block.
    std::atomic<bool> inBlock { false }, done { false };
    std::atomic<int> overlaps { 0 };
    bool finite = true;

    // The host's audio thread, holding the callback lock around each block as
    // the plug-in wrappers do.
    std::thread audio ([&]
    {
        juce::Random random (3);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (! done.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);

            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                inBlock.store (true);
                processor.processBlock (buffer, midi);
                inBlock.store (false);
            }

            checkFinite (buffer, finite);
            std::this_thread::yield();
        }
    });

    for (int reload = 0; reload < 40; ++reload)
    {
        const auto& state = states[reload % 2];
        processor.replaceStateAndPrepare ([&]
        {
            if (inBlock.load())
                ++overlaps;

            testView (processor).parameterMirror()[mirror::bypass].store (1.0f);
            processor.setStateInformation (state.getData(), (int) state.getSize());
        });

        // Even reloads load state 0 (oversampling off, latency 0), odd ones state 1.
        EXPECT_EQ (processor.getLatencySamples(), reload % 2 == 0 ? 0 : oversamplerLatency (256));
        // Gives the message thread 2 ms to handle what the reload left for it before the next one.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    // The audio thread checks done only between blocks, so join waits for the current block to
    // finish.
    done.store (true);
    audio.join();

    EXPECT_EQ (overlaps.load(), 0);
    EXPECT_TRUE (finite);
}
