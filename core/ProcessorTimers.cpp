#include "core/PluginProcessor.h"
#include "dsp/Decibels.h"

#include <cmath>

void PluginProcessor::timerCallback (int timerID)
{
    messageThreadId.store (juce::Thread::getCurrentThreadId());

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
                releaseHoldIfOver (channel);
            break;
        }

        case fadeDownTimer:
        {
            const auto gain = juce::jlimit (0.0f, 1.0f, transitionGain.load() - 0.1f);
            transitionGain = gain;
            const auto bottom = gainFromDecibels (transitionFloorDb);

            if (gain <= bottom)
            {
                // The selection itself is made between blocks.
                requestSettings (pendingModelSelection);
                stopTimer (fadeDownTimer);
                startTimer (fadeUpTimer, 30);
            }
            break;
        }

        case fadeUpTimer:
        {
            // Rise only once the audio thread has taken the new model: a
            // starved audio thread would otherwise play the first steps up
            // under the old model.
            if ((pendingSettings.load (std::memory_order_acquire) & pendingModelSelection) != 0)
                break;

            const auto gain = juce::jlimit (0.0f, 1.0f, transitionGain.load() + 0.1f);
            transitionGain = gain;

            if (gain == 1.0f)
                stopTimer (fadeUpTimer);
            break;
        }

        default:
            break;
    }
}

void PluginProcessor::startTimer (int timerID, int intervalMs)
{
    juce::MultiTimer::startTimer (timerID, intervalMs);

    if (timerID == modifiedMarkTimer)
        modifiedMarkActive.store (true, std::memory_order_release);
}

void PluginProcessor::stopTimer (int timerID)
{
    if (timerID == modifiedMarkTimer)
        modifiedMarkActive.store (false, std::memory_order_release);

    juce::MultiTimer::stopTimer (timerID);
}

void PluginProcessor::startModelFade()
{
    stopTimer (fadeUpTimer);
    startTimer (fadeDownTimer, 30);
}

void PluginProcessor::runMessageTasks()
{
    const auto tasks = pendingMessageTasks.exchange (0, std::memory_order_acq_rel);

    if ((tasks & taskReportLatency) != 0)
        reportLatency();
    if ((tasks & taskBandDriftTimers) != 0)
        restartBandDriftTimers();
    if ((tasks & taskAnalogDriftTimers) != 0)
        restartAnalogDriftTimers();
    if ((tasks & taskModelFade) != 0)
        startModelFade();
}
