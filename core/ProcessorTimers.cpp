// The processor's message-thread work: its timers, the tasks the dispatch,
// the chain and the audio thread leave for the message thread, and the
// host's latency report.

#include "core/PluginProcessor.h"

#include <cmath>

void PluginProcessor::timerCallback (int timerID)
{
    chain.setMessageThread (juce::Thread::getCurrentThreadId());

    switch (timerID)
    {
        case modifiedMarkTimer:
            if (stateModified.exchange (false))
                setExtraProperty (true, ids::redDotState, extraChildType);
            break;

        case meterTimer:
        {
            const auto skip = (int) (float) (chain.getLastSampleRate() * 0.1);
            takeMeterLevels();

            for (auto& value : meters.meterValues)
                value.skip (skip);

            if (wrapperTypeText.equalsIgnoreCase ("AAX"))
            {
                if (auto* meter = valueTreeState.getParameter (ids::gainReduction))
                {
                    const auto normalised = std::pow (juce::jlimit (0.0f, 1.0f, chain.getGainReductionDb() / 35.0f), 0.43f);
                    meter->setValue (normalised);
                    meter->sendValueChangedMessageToListeners (normalised);
                }
            }

            // Requests that the audio thread and other threads left for the
            // message thread.
            runMessageTasks();
            break;
        }

        case holdTimerLeft:
        case holdTimerRight:
        {
            const auto channel = timerID - holdTimerLeft;

            // A new maximum measured since the meters last took their levels
            // restarts the hold instead of ending it.
            if ((takeMeterLevels() & (1 << channel)) == 0)
                meters.releaseHoldIfOver (channel);
            break;
        }

        case fadeDownTimer:
        case fadeUpTimer:
            stepModelFade (timerID);
            break;

        default:
            break;
    }
}

void PluginProcessor::startMarkingModified()
{
    startTimer (modifiedMarkTimer, 1000);
    modifiedMarkActive.store (true, std::memory_order_release);
}

void PluginProcessor::stopMarkingModified()
{
    modifiedMarkActive.store (false, std::memory_order_release);
    stopTimer (modifiedMarkTimer);
}

void PluginProcessor::startModelFade()
{
    stopTimer (fadeUpTimer);
    startTimer (fadeDownTimer, ModelTransition::fadeTickMs);
}

void PluginProcessor::stepModelFade (int timerID)
{
    using Fade = ModelTransition::Fade;
    const auto running = timerID == fadeDownTimer ? Fade::down : Fade::up;
    const auto next = chain.modelTransition().step (running);

    if (next == running)
        return;

    stopTimer (timerID);

    if (next == Fade::up)
    {
        // The floor asked for the switch: where no block can run yet, it is
        // made now.
        chain.requestSettings (0);
        requestMessageTasks (0);
        startTimer (fadeUpTimer, ModelTransition::fadeTickMs);
    }
}

void PluginProcessor::requestMessageTasks (std::uint32_t tasks)
{
    if (tasks != 0)
        chain.pendingSettings().raiseTasks (tasks);

    // Where the chain applies settings at once it may have left tasks of its
    // own, asked for or not.
    if (isMessageThread() && (tasks != 0 || chain.appliesAtOnce()))
        runMessageTasks();
}

void PluginProcessor::reportLatency()
{
    // Inside a reload the host hears of the latency after the callback lock is
    // released: it may answer with a re-activation of its own.
    if (reloadInProgress)
    {
        chain.pendingSettings().raiseTasks (PendingSettings::taskReportLatency);
        return;
    }

    // The message thread reports a change the dispatch left for it while a
    // host may be preparing on a thread of its own; the framework's latency
    // is a plain number, so one report at a time. Neither thread is the
    // audio thread.
    const juce::ScopedLock oneReportAtATime (latencyReportLock);
    const auto latency = chain.latencyForCurrentSettings();

    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void PluginProcessor::runMessageTasks()
{
    const auto tasks = chain.pendingSettings().takeTasks();

    if ((tasks & PendingSettings::taskReportLatency) != 0)
        reportLatency();
    if ((tasks & PendingSettings::taskModelFade) != 0)
        startModelFade();
}
