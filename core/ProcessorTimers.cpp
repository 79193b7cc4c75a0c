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
            const auto skip = (int) (float) (lastSampleRate.load() * 0.1);
            takeMeterLevels();

            for (auto& value : meterValues)
                value.skip (skip);

            if (wrapperTypeText.equalsIgnoreCase ("AAX"))
            {
                if (auto* meter = valueTreeState.getParameter (ids::gainReduction))
                {
                    const auto normalised = std::pow (juce::jlimit (0.0f, 1.0f, gainReductionDb.load() / 35.0f), 0.43f);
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
            if (chain.transition.stepDown())
            {
                // The selection itself is made between blocks.
                requestSettings (PendingSettings::pendingModelSelection);
                stopTimer (fadeDownTimer);
                startTimer (fadeUpTimer, 30);
            }
            break;

        case fadeUpTimer:
            // Rise only once the audio thread has taken the new model: a
            // starved audio thread would otherwise play the first steps up
            // under the old model.
            if (chain.pending.isPending (PendingSettings::pendingModelSelection))
                break;

            if (chain.transition.stepUp())
                stopTimer (fadeUpTimer);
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
    startTimer (fadeDownTimer, 30);
}

void PluginProcessor::requestMessageTasks (std::uint32_t tasks)
{
    chain.pending.raiseTasks (tasks);

    if (isMessageThread())
        runMessageTasks();
}

void PluginProcessor::requestSettings (std::uint32_t settings)
{
    chain.requestSettings (settings);

    if (! chain.isPrepared() && isMessageThread())
        runMessageTasks();
}

void PluginProcessor::reportLatency()
{
    // Inside a reload the host hears of the latency after the callback lock is
    // released: it may answer with a re-activation of its own.
    if (reloadInProgress)
    {
        chain.pending.raiseTasks (PendingSettings::taskReportLatency);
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
    const auto tasks = chain.pending.takeTasks();

    if ((tasks & PendingSettings::taskReportLatency) != 0)
        reportLatency();
    if ((tasks & PendingSettings::taskModelFade) != 0)
        startModelFade();
}
