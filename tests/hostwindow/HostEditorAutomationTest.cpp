// The built VST3 bundle's editor open in a host window while a host thread
// automates every parameter, as a validator's editor-automation pass does: a
// few rounds of new values 10 ms apart, processing a block after each, then
// one round trip to the message thread, which must come back while the editor
// repaints what the values changed. A message thread that painting keeps
// busy answers late or not at all.
#include <gtest/gtest.h>

#include "HostSession.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
juce::File bundlePath()
{
    const auto fromEnv = juce::SystemStats::getEnvironmentVariable ("Q718_VST3_BUNDLE", {});
    return fromEnv.isNotEmpty() ? juce::File (fromEnv) : host::defaultBundle();
}

void runLoop (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

constexpr int roundTrips = 20;
constexpr int roundsPerTrip = 5;
constexpr int blockSize = 256;
// How long one round trip may take: seconds, where an idle message thread
// answers in well under a millisecond and a swamped one not in 30 s.
constexpr int roundTripLimitMs = 5000;
} // namespace

TEST (HostEditorAutomation, TheMessageThreadAnswersWhileEveryParameterIsAutomatedWithTheEditorOpen)
{
    auto loaded = host::load (bundlePath(), 48000.0, blockSize);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (juce::ComponentPeer::windowIsResizable);
    editor->setVisible (true);
    runLoop (300);
    ASSERT_NE (editor->getPeer(), nullptr);

    const auto parameters = plugin.getParameters();
    ASSERT_GT (parameters.size(), 30);

    std::atomic<bool> finished { false };
    std::vector<double> answerMs;
    int unanswered = 0;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    std::thread automation ([&]
    {
        juce::Random random (31);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int trip = 0; trip < roundTrips && unanswered == 0; ++trip)
        {
            for (int round = 0; round < roundsPerTrip; ++round)
            {
                for (auto* parameter : parameters)
                    parameter->setValue (random.nextFloat());

                for (int i = 0; i < blockSize; ++i)
                {
                    buffer.setSample (0, i, 0.25f * std::sin (0.05f * (float) i));
                    buffer.setSample (1, i, 0.25f * std::cos (0.05f * (float) i));
                }
                plugin.processBlock (buffer, midi);
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }

            // The event outlives a late answer: the callback holds it too.
            auto answered = std::make_shared<juce::WaitableEvent>();
            const auto sent = juce::Time::getMillisecondCounterHiRes();
            juce::MessageManager::callAsync ([answered] { answered->signal(); });

            if (answered->wait (roundTripLimitMs))
                answerMs.push_back (juce::Time::getMillisecondCounterHiRes() - sent);
            else
                ++unanswered;
        }

        finished.store (true);
    });

    // The message thread runs the editor meanwhile; the bound only stops a
    // hung run, far beyond what twenty timed-out round trips can take.
    while (! finished.load() && juce::Time::getMillisecondCounterHiRes() - start < 200000.0)
        runLoop (20);

    automation.join();
    const auto totalMs = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_EQ (unanswered, 0) << "round trips to the message thread that took longer than " << roundTripLimitMs << " ms";
    EXPECT_EQ ((int) answerMs.size(), roundTrips);

    if (! answerMs.empty())
        std::cout << "[ figure   ] " << answerMs.size() << " round trips in " << totalMs << " ms, slowest answer "
                  << *std::max_element (answerMs.begin(), answerMs.end()) << " ms" << std::endl;

    // The framework's X embedding posts callbacks that hold the raw window:
    // let them run before it goes.
    for (int i = 0; i < 6; ++i)
        runLoop (50);
    editor.reset();
    runLoop (100);
}
