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

void PluginProcessor::updateFastMeter (int slot, const BlockLevels& levels, int channel)
{
    auto& meter = meterValues[(size_t) slot];
    auto level = -100.0;

    if (channel < totalInputChannels && channel < levels.channels)
        level = levelDb (levels.peakOf (channel));

    if (level >= meter.getCurrentValue())
        meter.setCurrentAndTargetValue (level);
    else if (level != meter.getTargetValue())
        glideTo (meter, level);
}

void PluginProcessor::updateHoldMeter (int slot, const BlockLevels& levels, int channel, int kind)
{
    if (channel < 0 || channel > 1)
        return;

    auto& meter = meterValues[(size_t) slot];
    auto level = (double) meterFloorDb;

    if (channel < lastInputChannels && channel < levels.channels)
        level = levelDb (kind == 1 ? levels.peakOf (channel) : levels.rmsOf (channel));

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

void PluginProcessor::meterInputLeft (const BlockLevels& levels)
{
    updateHoldMeter (0, levels, 0, 1);
    updateHoldMeter (4, levels, 0, 0);
    updateFastMeter (8, levels, 0);
}

void PluginProcessor::meterInputRight (const BlockLevels& levels)
{
    if (lastInputChannels > 1)
    {
        updateHoldMeter (1, levels, 1, 1);
        updateHoldMeter (5, levels, 1, 0);
    }

    if (lastInputChannels == 2)
        updateFastMeter (9, levels, 1);
}

void PluginProcessor::meterOutput (const BlockLevels& levels)
{
    updateFastMeter (10, levels, 0);

    if (lastInputChannels == 2)
        updateFastMeter (11, levels, 1);

    updateHoldMeter (2, levels, 0, 1);

    if (lastInputChannels > 1)
        updateHoldMeter (3, levels, 1, 1);

    updateHoldMeter (6, levels, 0, 0);

    if (lastInputChannels > 1)
        updateHoldMeter (7, levels, 1, 0);
}

namespace
{
BlockLevels levelsOf (const juce::AudioBuffer<double>& buffer)
{
    BlockLevels levels;
    levels.add (buffer);
    return levels;
}
} // namespace

void PluginProcessor::measureInputLevelsLeft (const juce::AudioBuffer<double>& buffer) { meterInputLeft (levelsOf (buffer)); }
void PluginProcessor::measureInputLevelsRight (const juce::AudioBuffer<double>& buffer) { meterInputRight (levelsOf (buffer)); }
void PluginProcessor::measureOutputLevels (const juce::AudioBuffer<double>& buffer) { meterOutput (levelsOf (buffer)); }

void PluginProcessor::applyBlockLevels()
{
    if (! inputLevelsLeft.isEmpty())
        meterInputLeft (inputLevelsLeft);
    if (! inputLevelsRight.isEmpty())
        meterInputRight (inputLevelsRight);
    if (! outputLevels.isEmpty())
        meterOutput (outputLevels);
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
