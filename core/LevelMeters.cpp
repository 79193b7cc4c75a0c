#include "core/PluginProcessor.h"

#include <cmath>

namespace
{
// Level in dB of a linear measure, at least -100, kept in single precision.
double levelDb (double linear) noexcept
{
    if (! (linear > 0.0))
        return -100.0;

    return (double) (float) juce::jmax (-100.0, 20.0 * std::log10 (linear));
}

void glideTo (juce::SmoothedValue<double>& meter, double level) noexcept
{
    // Unchanged targets keep their glide; otherwise a new linear glide from
    // where the meter is now (or a jump when the meter has no ramp length).
    meter.setTargetValue (level);
}
} // namespace

void PluginProcessor::updateFastMeter (int slot, const juce::AudioBuffer<double>& buffer, int channel)
{
    auto& meter = meterValues[(size_t) slot];
    auto level = -100.0;

    if (channel < totalInputChannels && channel < buffer.getNumChannels())
        level = levelDb (buffer.getMagnitude (channel, 0, buffer.getNumSamples()));

    if (level >= meter.getCurrentValue())
        meter.setCurrentAndTargetValue (level);
    else if (level != meter.getTargetValue())
        glideTo (meter, level);
}

void PluginProcessor::updateHoldMeter (int slot, const juce::AudioBuffer<double>& buffer, int channel, int kind)
{
    if (channel < 0 || channel > 1)
        return;

    auto& meter = meterValues[(size_t) slot];
    auto level = (double) meterFloorDb;

    if (channel < lastInputChannels && channel < buffer.getNumChannels())
    {
        const auto numSamples = buffer.getNumSamples();
        level = levelDb (kind == 1 ? buffer.getMagnitude (channel, 0, numSamples)
                                   : buffer.getRMSLevel (channel, 0, numSamples));
    }

    const auto ch = (size_t) channel;
    const auto now = holdClock();

    if (meter.getCurrentValue() < level)
    {
        meter.setCurrentAndTargetValue (level);
        holdStartMs[ch].store (now, std::memory_order_relaxed);
        peakHoldReleased[ch].store (0, std::memory_order_relaxed);
        // The hold timer is restarted by the message thread.
        holdRestartRequested[ch].store (true);
        return;
    }

    // The hold ends after exactly peakHoldMs, whenever the message thread's
    // hold timer gets round to firing.
    if (peakHoldReleased[ch].load (std::memory_order_relaxed) == 0
        && now - holdStartMs[ch].load (std::memory_order_relaxed) >= peakHoldMs)
        peakHoldReleased[ch].store (1, std::memory_order_relaxed);

    if (peakHoldReleased[ch].load (std::memory_order_relaxed) != 0 && (double) meterFloorDb != meter.getTargetValue())
        glideTo (meter, (double) meterFloorDb);
}

void PluginProcessor::measureInputLevelsLeft (const juce::AudioBuffer<double>& buffer)
{
    updateHoldMeter (0, buffer, 0, 1);
    updateHoldMeter (4, buffer, 0, 0);
    updateFastMeter (8, buffer, 0);
}

void PluginProcessor::measureInputLevelsRight (const juce::AudioBuffer<double>& buffer)
{
    if (lastInputChannels > 1)
    {
        updateHoldMeter (1, buffer, 1, 1);
        updateHoldMeter (5, buffer, 1, 0);
    }

    if (lastInputChannels == 2)
        updateFastMeter (9, buffer, 1);
}

void PluginProcessor::measureOutputLevels (const juce::AudioBuffer<double>& buffer)
{
    updateFastMeter (10, buffer, 0);

    if (lastInputChannels == 2)
        updateFastMeter (11, buffer, 1);

    updateHoldMeter (2, buffer, 0, 1);

    if (lastInputChannels > 1)
        updateHoldMeter (3, buffer, 1, 1);

    updateHoldMeter (6, buffer, 0, 0);

    if (lastInputChannels > 1)
        updateHoldMeter (7, buffer, 1, 0);
}

void PluginProcessor::prepareMeters()
{
    const auto rate = lastSampleRate;
    const int lengths[3] = { (int) std::floor (2.0 * rate), (int) std::floor (4.0 * rate),
                             (int) std::floor ((double) 0.4f * rate) };

    for (size_t slot = 0; slot < meterValues.size(); ++slot)
        meterValues[slot].reset (lengths[slot / 4]);

    for (auto& meter : meterValues)
        meter.setCurrentAndTargetValue ((double) meterFloorDb);
}

void PluginProcessor::resetMetersToFloor() noexcept
{
    for (auto& meter : meterValues)
        meter.setCurrentAndTargetValue ((double) meterFloorDb);
}
