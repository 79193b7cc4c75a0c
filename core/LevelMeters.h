#pragma once

#include "core/BlockLevels.h"
#include "dsp/RandomVariation.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

// The twelve level meters: slots 0 to 7 are hold meters (input, output, in
// peak then RMS pairs, left then right), 8 to 11 fast meters. The audio
// thread measures and hands the levels over through one atomic word per slot;
// the message thread owns the smoothers and the hold state, and takes the
// levels in before it lets the meters fall, releases a hold or reads a meter.
class LevelMeters
{
public:
    LevelMeters();

    // The hold meters hold a new maximum this long.
    static constexpr juce::uint32 peakHoldMs = 1000;

    // Asks for new ramp lengths at this rate and a reset to the floor; the
    // next take applies them. Any thread, no block in progress. The channel
    // counts are the main input bus's and all inputs'.
    void prepare (double sampleRate, int inputBusChannels, int totalInputChannels);

    // Audio thread. `now` is the hold clock's time of the measurement.
    void meterInputLeft (const BlockLevels& levels, juce::uint32 now);
    void meterInputRight (const BlockLevels& levels, juce::uint32 now);
    void meterOutput (const BlockLevels& levels, juce::uint32 now);
    void updateFastMeter (int slot, const BlockLevels& levels, int channel);
    void updateHoldMeter (int slot, const BlockLevels& levels, int channel, int kind, juce::uint32 now);
    // Hands over whichever of a host block's levels were measured, all as
    // measured now.
    void meterBlock (const BlockLevels& inputLeft, const BlockLevels& inputRight, const BlockLevels& output);
    // Drops the levels not taken yet and asks for a reset to the floor.
    void resetToFloor() noexcept;

    // Message thread. Takes the levels in; returns a bit per channel whose
    // hold a new maximum restarted (its hold timer must restart).
    int takeLevels();
    void releaseHoldIfOver (int channel);
    // Sets the ramp lengths and puts every meter on the floor.
    void applyPreparation();

    // The clock that times the peak hold; tests inject a fake.
    MillisecondClock holdClock = systemMillisecondClock();

    std::array<std::atomic<juce::int32>, 2> peakHoldReleased { 0, 0 };
    float meterFloorDb = -60.0f;
    std::array<juce::SmoothedValue<double>, 12> meterValues; // message thread only

private:
    void handOverMeterLevel (int slot, float level, juce::uint32 now) noexcept;

    std::array<std::atomic<std::uint64_t>, 12> meterLevels;
    std::atomic<bool> meterResetRequested { false };
    // Set by prepare on the preparing thread; the next take applies the new
    // ramp lengths and the reset (applyPreparation).
    std::atomic<bool> meterPrepareRequested { false };
    std::atomic<double> preparedRate { 44100.0 };
    // When the loudest level handed over to each hold meter was measured, and
    // when each channel's held maximum was (message thread).
    std::array<std::atomic<juce::uint32>, 8> loudestAtMs {};
    std::array<juce::uint32, 2> holdStartMs { 0u, 0u };
    int inputBusChannels = 2, totalInputChannels = 2;
};
