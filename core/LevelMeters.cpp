// Level meters. The audio thread measures each block and hands the levels of
// every slot over through one atomic word per slot (the loudest level since
// the message thread last took them, and the latest one). The message thread
// owns the smoothers: it takes the levels in, in the order the rules below
// need, before it lets the meters fall (the processor's meterTimer), releases
// a hold (holdTimerLeft, holdTimerRight) or reads a meter. A smoother only
// moves by the fall of meterTimer or by a level taken in, so taking the levels
// of several blocks at once ends in the same reading as taking them block by
// block.

#include "core/LevelMeters.h"

#include <cmath>
#include <cstring>

namespace
{
// Level in dB of a linear measure, at least -100, kept in single precision.
float levelDb (double linear) noexcept
{
    if (! (linear > 0.0))
        return -100.0f;

    return (float) juce::jmax (-100.0, 20.0 * std::log10 (linear));
}

// A slot's hand-over word: the loudest level in the high half, the latest in
// the low half. All ones (two NaNs) means no level since the last take.
constexpr std::uint64_t noLevel = ~std::uint64_t { 0 };

std::uint32_t bitsOf (float value) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

float floatOf (std::uint32_t bits) noexcept
{
    float value;
    std::memcpy (&value, &bits, sizeof value);
    return value;
}

std::uint64_t pack (float loudest, float latest) noexcept
{
    return ((std::uint64_t) bitsOf (loudest) << 32) | bitsOf (latest);
}

constexpr int numHoldSlots = 8;
} // namespace

LevelMeters::LevelMeters()
{
    for (auto& value : meterValues)
        value.setCurrentAndTargetValue (0.0);

    for (auto& word : meterLevels)
        word.store (noLevel);
}

void LevelMeters::handOverMeterLevel (int slot, float level, juce::uint32 now) noexcept
{
    auto& word = meterLevels[(size_t) slot];
    auto current = word.load (std::memory_order_relaxed);

    // Only the message thread's take competes, so this settles at once.
    for (;;)
    {
        const auto loudest = current == noLevel ? level : juce::jmax (level, floatOf ((std::uint32_t) (current >> 32)));

        if (slot < numHoldSlots && loudest == level)
            loudestAtMs[(size_t) slot].store (now, std::memory_order_relaxed);

        if (word.compare_exchange_weak (current, pack (loudest, level), std::memory_order_release,
                                        std::memory_order_relaxed))
            return;
    }
}

void LevelMeters::updateFastMeter (int slot, const BlockLevels& levels, int channel)
{
    auto level = -100.0f;

    if (channel < totalInputChannels && channel < levels.channels)
        level = levelDb (levels.peakOf (channel));

    handOverMeterLevel (slot, level, 0u);
}

void LevelMeters::updateHoldMeter (int slot, const BlockLevels& levels, int channel, int kind, juce::uint32 now)
{
    if (channel < 0 || channel > 1)
        return;

    auto level = meterFloorDb;

    if (channel < inputBusChannels && channel < levels.channels)
        level = levelDb (kind == 1 ? levels.peakOf (channel) : levels.rmsOf (channel));

    handOverMeterLevel (slot, level, now);
}

int LevelMeters::takeLevels()
{
    int restartedHolds = 0;

    if (meterPrepareRequested.exchange (false, std::memory_order_acquire))
        applyPreparation();

    if (meterResetRequested.exchange (false, std::memory_order_acquire))
        for (auto& meter : meterValues)
            meter.setCurrentAndTargetValue ((double) meterFloorDb);

    for (size_t slot = 0; slot < meterValues.size(); ++slot)
    {
        const auto word = meterLevels[slot].exchange (noLevel, std::memory_order_acquire);

        if (word == noLevel)
            continue;

        const auto loudest = (double) floatOf ((std::uint32_t) (word >> 32));
        const auto latest = (double) floatOf ((std::uint32_t) word);
        auto& meter = meterValues[slot];

        if (slot >= 8)
        {
            // Fast meters jump up to a louder level and glide down from there
            // towards a quieter one. An unchanged target keeps its glide.
            if (loudest >= meter.getCurrentValue())
                meter.setCurrentAndTargetValue (loudest);

            if (latest < meter.getCurrentValue() && latest != meter.getTargetValue())
                meter.setTargetValue (latest);

            continue;
        }

        // Hold meters: a new maximum holds (and restarts the channel's hold
        // timer); once the hold has ended they glide to the floor.
        const auto channel = slot % 2;

        if (meter.getCurrentValue() < loudest)
        {
            meter.setCurrentAndTargetValue (loudest);
            peakHoldReleased[channel].store (0, std::memory_order_relaxed);
            holdStartMs[channel] = loudestAtMs[slot].load (std::memory_order_relaxed);
            restartedHolds |= 1 << channel;
            continue;
        }

        releaseHoldIfOver ((int) channel);

        if (peakHoldReleased[channel].load (std::memory_order_relaxed) != 0
            && (double) meterFloorDb != meter.getTargetValue())
            meter.setTargetValue ((double) meterFloorDb);
    }

    return restartedHolds;
}

void LevelMeters::releaseHoldIfOver (int channel)
{
    // The hold lasts exactly peakHoldMs from the maximum's arrival, however
    // early or late the hold timer fires: the timer thread may fire a timer
    // started from another timer's callback early on a loaded machine.
    const auto ch = (size_t) channel;

    if (peakHoldReleased[ch].load (std::memory_order_relaxed) == 0
        && holdClock() - holdStartMs[ch] >= peakHoldMs)
        peakHoldReleased[ch].store (1, std::memory_order_relaxed);
}

void LevelMeters::meterInputLeft (const BlockLevels& levels, juce::uint32 now)
{
    updateHoldMeter (0, levels, 0, 1, now);
    updateHoldMeter (4, levels, 0, 0, now);
    updateFastMeter (8, levels, 0);
}

void LevelMeters::meterInputRight (const BlockLevels& levels, juce::uint32 now)
{
    if (inputBusChannels > 1)
    {
        updateHoldMeter (1, levels, 1, 1, now);
        updateHoldMeter (5, levels, 1, 0, now);
    }

    if (inputBusChannels == 2)
        updateFastMeter (9, levels, 1);
}

void LevelMeters::meterOutput (const BlockLevels& levels, juce::uint32 now)
{
    updateFastMeter (10, levels, 0);

    if (inputBusChannels == 2)
        updateFastMeter (11, levels, 1);

    updateHoldMeter (2, levels, 0, 1, now);

    if (inputBusChannels > 1)
        updateHoldMeter (3, levels, 1, 1, now);

    updateHoldMeter (6, levels, 0, 0, now);

    if (inputBusChannels > 1)
        updateHoldMeter (7, levels, 1, 0, now);
}

void LevelMeters::meterBlock (const BlockLevels& inputLevelsLeft, const BlockLevels& inputLevelsRight,
                              const BlockLevels& outputLevels)
{
    if (inputLevelsLeft.isEmpty() && inputLevelsRight.isEmpty() && outputLevels.isEmpty())
        return;

    // A hold meter's hold runs from when its maximum was measured, not from
    // when the message thread gets round to taking it in; the block's levels
    // were all measured at its end.
    const auto now = holdClock();

    if (! inputLevelsLeft.isEmpty())
        meterInputLeft (inputLevelsLeft, now);
    if (! inputLevelsRight.isEmpty())
        meterInputRight (inputLevelsRight, now);
    if (! outputLevels.isEmpty())
        meterOutput (outputLevels, now);
}

void LevelMeters::prepare (double sampleRate, int inputBusChannelCount, int totalInputChannelCount)
{
    inputBusChannels = inputBusChannelCount;
    totalInputChannels = totalInputChannelCount;
    preparedRate.store (sampleRate);

    // The smoothers belong to the message thread, and a host may prepare from
    // a thread of its own while the meter timer lets them fall: the new ramp lengths
    // and the reset are left for the next take.
    meterResetRequested.store (false);

    for (auto& word : meterLevels)
        word.store (noLevel);

    meterPrepareRequested.store (true, std::memory_order_release);
}

void LevelMeters::applyPreparation()
{
    const auto rate = preparedRate.load();
    const int lengths[3] = { (int) std::floor (2.0 * rate), (int) std::floor (4.0 * rate),
                             (int) std::floor ((double) 0.4f * rate) };

    for (size_t slot = 0; slot < meterValues.size(); ++slot)
        meterValues[slot].reset (lengths[slot / 4]);

    for (auto& meter : meterValues)
        meter.setCurrentAndTargetValue ((double) meterFloorDb);
}

void LevelMeters::resetToFloor() noexcept
{
    // Levels of earlier blocks not taken yet are dropped with the reset.
    for (auto& word : meterLevels)
        word.store (noLevel, std::memory_order_relaxed);

    meterResetRequested.store (true, std::memory_order_release);
}
