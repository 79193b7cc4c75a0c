#include "core/PluginProcessor.h"
#include "dsp/Decibels.h"

#include <cmath>

namespace
{
enum TimerIds
{
    modifiedMarkTimer = 0,
    meterTimer = 7,
    holdTimerLeft = 8,
    holdTimerRight = 9,
    fadeDownTimer = 12,
    fadeUpTimer = 13
};
} // namespace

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
            const auto skip = (int) (float) (lastSampleRate * 0.1);

            for (auto& value : meterValues)
                value.skip (skip);

            if (wrapperTypeText.equalsIgnoreCase ("AAX"))
            {
                if (auto* meter = valueTreeState.getParameter (ids::gainReduction))
                {
                    const auto normalised = std::pow (juce::jlimit (0.0f, 1.0f, gainReductionDb / 35.0f), 0.43f);
                    meter->setValue (normalised);
                    meter->sendValueChangedMessageToListeners (normalised);
                }
            }

            // Requests that the audio thread and other threads left for the
            // message thread.
            for (int channel = 0; channel < 2; ++channel)
                if (holdRestartRequested[(size_t) channel].exchange (false))
                    startTimer (holdTimerLeft + channel, 1000);

            runMessageTasks();
            break;
        }

        case holdTimerLeft:
        case holdTimerRight:
        {
            const auto channel = (size_t) (timerID - holdTimerLeft);

            // A new maximum whose restart is still on its way keeps holding,
            // and so does one younger than the hold: the timer thread may fire
            // a timer started from another timer's callback early. A late
            // timer does no harm: the measurement releases on time by itself.
            if (! holdRestartRequested[channel].load()
                && holdClock() - holdStartMs[channel].load (std::memory_order_relaxed) >= peakHoldMs)
                peakHoldReleased[channel].store (1, std::memory_order_relaxed);
            break;
        }

        case fadeDownTimer:
        {
            transitionGain = juce::jlimit (0.0f, 1.0f, transitionGain - 0.1f);
            const auto bottom = gainFromDecibels (transitionFloorDb);

            if (transitionGain <= bottom)
            {
                // The selection itself is made between blocks.
                requestSettings (pendingModelSelection);
                stopTimer (fadeDownTimer);
                startTimer (fadeUpTimer, 30);
            }
            break;
        }

        case fadeUpTimer:
            transitionGain = juce::jlimit (0.0f, 1.0f, transitionGain + 0.1f);

            if (transitionGain == 1.0f)
                stopTimer (fadeUpTimer);
            break;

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
