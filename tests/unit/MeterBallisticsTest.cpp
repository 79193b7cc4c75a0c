// Level meters: readings of known signals and their hold and fall, driven by
// the processor's meter and hold timers.

#include <gtest/gtest.h>
#include "support/ProcessingChainTestView.h"

#include "EngineTestSupport.h"

using namespace enginetest;

namespace
{
enum Slot
{
    inPeakL = 0, inPeakR, outPeakL, outPeakR, inRmsL, inRmsR, outRmsL, outRmsR,
    inFastL, inFastR, outFastL, outFastR
};

class MeterBallistics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        testView (processor).meters().holdClock = [this] { return now; };
        processor.prepareToPlay (48000.0, 480);
    }

    // Read as the editor does, on the message thread: levels measured since
    // the last look are taken in first.
    double meter (int slot) { return processor.getMeterValue (slot); }

    double target (int slot)
    {
        processor.takeMeterLevels();
        return testView (processor).meters().meterValues[(size_t) slot].getTargetValue();
    }

    int holdReleased (int channel)
    {
        processor.takeMeterLevels();
        return testView (processor).meters().peakHoldReleased[(size_t) channel].load();
    }

    // One block measured at the input and the output, as the block driver does.
    void measure (const juce::AudioBuffer<float>& block)
    {
        juce::AudioBuffer<double> buffer;
        buffer.makeCopyOf (block);
        testView (processor).measureInputLevelsLeft (buffer);
        testView (processor).measureInputLevelsRight (buffer);
        testView (processor).measureOutputLevels (buffer);
    }

    void sine (float amplitude) { measure (sineBuffer (480, 1000.0, 48000.0, amplitude)); }

    void silence()
    {
        juce::AudioBuffer<float> buffer (2, 480);
        buffer.clear();
        measure (buffer);
    }

    juce::uint32 now = 0;
    PluginProcessor processor;
};
} // namespace

TEST_F (MeterBallistics, FullScaleSineReadsZeroPeakAndMinusThreeRms)
{
    sine (1.0f);

    for (int slot : { inPeakL, inPeakR, outPeakL, outPeakR, inFastL, inFastR, outFastL, outFastR })
        EXPECT_NEAR (meter (slot), 0.0, 1e-4) << "slot " << slot;

    for (int slot : { inRmsL, inRmsR, outRmsL, outRmsR })
        EXPECT_NEAR (meter (slot), -3.0103, 1e-3) << "slot " << slot;
}

TEST_F (MeterBallistics, BlockDriverMetersTheInputAndTheProcessedOutput)
{
    auto buffer = sineBuffer (480, 1000.0, 48000.0, 1.0f);
    processBlock (processor, buffer);

    EXPECT_NEAR (meter (inPeakL), 0.0, 1e-4);
    EXPECT_NEAR (meter (inRmsR), -3.0103, 1e-3);

    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        const auto peak = 20.0 * std::log10 ((double) buffer.getMagnitude (ch, 0, 480));
        const auto rms = 20.0 * std::log10 ((double) buffer.getRMSLevel (ch, 0, 480));
        EXPECT_NEAR (meter (outPeakL + ch), peak, 1e-3);
        EXPECT_NEAR (meter (outFastL + ch), peak, 1e-3);
        EXPECT_NEAR (meter (outRmsL + ch), rms, 1e-3);
    }
}

TEST_F (MeterBallistics, MetersStartAtTheFloorAfterPrepare)
{
    for (int slot = 0; slot < 12; ++slot)
        EXPECT_EQ (meter (slot), -60.0) << "slot " << slot;
}

TEST_F (MeterBallistics, FastMetersFallAndHoldMetersHoldUntilReleased)
{
    sine (1.0f);
    processor.timerCallback (PluginProcessor::meterTimer); // takes the levels in, which restarts the hold timers
    EXPECT_TRUE (processor.isTimerRunning (PluginProcessor::holdTimerLeft));
    EXPECT_TRUE (processor.isTimerRunning (PluginProcessor::holdTimerRight));

    silence();

    // Fast meters glide to -100 dB over 0.4 s: 19200 samples at 48 kHz.
    EXPECT_NEAR (meter (inFastL), 0.0, 1e-4);
    EXPECT_EQ (target (inFastL), -100.0);
    processor.timerCallback (PluginProcessor::meterTimer); // 4800 samples per tick
    EXPECT_NEAR (meter (inFastL), -25.0, 1e-3);
    EXPECT_NEAR (meter (outFastR), -25.0, 1e-3);

    // Hold meters keep their maximum while the hold lasts.
    EXPECT_NEAR (meter (inPeakL), 0.0, 1e-4);
    EXPECT_NEAR (target (inPeakL), 0.0, 1e-4);
    EXPECT_NEAR (meter (outRmsR), -3.0103, 1e-3);

    for (int tick = 0; tick < 3; ++tick)
        processor.timerCallback (PluginProcessor::meterTimer);
    EXPECT_EQ (meter (inFastL), -100.0);

    // The hold ends one second after the maximum.
    now = 1000;
    processor.timerCallback (PluginProcessor::holdTimerLeft);
    silence();
    EXPECT_EQ (target (inPeakL), -60.0);
    EXPECT_EQ (target (inRmsL), -60.0);

    // Peak with hold falls over 2 s of ramp (96000 samples), RMS over 4 s; the
    // timer skips 4800 samples every 50 ms, so the peak lands after 20 ticks.
    for (int tick = 0; tick < 19; ++tick)
        processor.timerCallback (PluginProcessor::meterTimer);
    EXPECT_GT (meter (inPeakL), -60.0);
    processor.timerCallback (PluginProcessor::meterTimer);
    EXPECT_EQ (meter (inPeakL), -60.0);
    EXPECT_NEAR (meter (inRmsL), -3.0103 + (-60.0 + 3.0103) / 2.0, 1e-3);
}

// The hold lasts exactly 1000 ms from the last new maximum, whether the hold
// timer fires early (as a timer started from another timer's callback can) or
// late.
TEST_F (MeterBallistics, HoldLastsExactlyOneSecond)
{
    now = 5000;
    sine (1.0f);
    processor.timerCallback (PluginProcessor::meterTimer);

    now = 5999;
    processor.timerCallback (PluginProcessor::holdTimerLeft);
    processor.timerCallback (PluginProcessor::holdTimerRight);
    silence();
    for (auto slot : { inPeakL, inPeakR, outPeakL, outPeakR })
        EXPECT_NEAR (target (slot), 0.0, 1e-4) << "slot " << slot << " still holds";
    EXPECT_EQ (testView (processor).meters().peakHoldReleased[0].load(), 0);

    // No timer has fired: the measurement itself ends the hold.
    now = 6000;
    silence();
    for (auto slot : { inPeakL, inPeakR, outPeakL, outPeakR, inRmsL, outRmsR })
        EXPECT_EQ (target (slot), -60.0) << "slot " << slot;
    EXPECT_EQ (testView (processor).meters().peakHoldReleased[1].load(), 1);

    // The millisecond counter wraps after 2^32 ms; the hold does not notice.
    for (int tick = 0; tick < 40; ++tick)
        processor.timerCallback (PluginProcessor::meterTimer);
    now = 0xffffff00u;
    sine (1.0f);
    now += 999;
    silence();
    EXPECT_NEAR (target (inPeakL), 0.0, 1e-4);
    now += 1;
    silence();
    EXPECT_EQ (target (inPeakL), -60.0);
}

TEST_F (MeterBallistics, ALouderBlockJumpsUpAndAnEqualLevelDoesNotRestartTheHold)
{
    sine (0.25f);
    processor.timerCallback (PluginProcessor::meterTimer);
    now = 1000;
    processor.timerCallback (PluginProcessor::holdTimerLeft);
    EXPECT_EQ (holdReleased (0), 1);

    sine (0.25f); // same level: no new maximum
    EXPECT_EQ (holdReleased (0), 1);
    EXPECT_EQ (target (inPeakL), -60.0);

    sine (0.5f);
    EXPECT_EQ (holdReleased (0), 0);
    EXPECT_NEAR (meter (inPeakL), 20.0 * std::log10 (0.5), 1e-4);
    EXPECT_NEAR (meter (inFastL), 20.0 * std::log10 (0.5), 1e-4);
}

TEST_F (MeterBallistics, AHoldReleaseDueBeforeTheRestartArrivesKeepsHolding)
{
    sine (0.5f);
    // The hold timer of channel 0 fires before the message thread took the new
    // maximum in: it takes it, restarts the hold, and the maximum keeps holding.
    processor.timerCallback (PluginProcessor::holdTimerLeft);
    EXPECT_EQ (testView (processor).meters().peakHoldReleased[0].load(), 0);
    EXPECT_TRUE (processor.isTimerRunning (PluginProcessor::holdTimerLeft));
    silence();
    EXPECT_NEAR (target (inPeakL), 20.0 * std::log10 (0.5), 1e-4);
}

TEST_F (MeterBallistics, InputMetersTapBeforeOrAfterTheInputGain)
{
    setParameter (processor, ids::input, -6.0f);

    struct Case { float leftTap, rightTap; double expectedLeft, expectedRight; };
    for (const auto& c : { Case { 0.0f, 1.0f, 0.0, -6.0 }, Case { 1.0f, 0.0f, -6.0, 0.0 } })
    {
        SCOPED_TRACE (juce::String (c.leftTap) + "/" + juce::String (c.rightTap));
        processor.prepareToPlay (48000.0, 480);
        testView (processor).meterLPos().store (c.leftTap);
        testView (processor).meterRPos().store (c.rightTap);

        // The input gain jumped to its target in the preparation, so the
        // first block is measured at -6 dB from its first sample.
        auto buffer = sineBuffer (480, 1000.0, 48000.0, 1.0f);
        processBlock (processor, buffer);
        EXPECT_NEAR (meter (inPeakL), c.expectedLeft, 1e-3);
        EXPECT_NEAR (meter (inFastR), c.expectedRight, 1e-3);
    }
}

TEST (MeterRates, GlideLengthsFollowTheSampleRate)
{
    PluginProcessor processor;
    juce::uint32 now = 0;
    testView (processor).meters().holdClock = [&now] { return now; };
    processor.prepareToPlay (96000.0, 960);

    auto buffer = sineBuffer (960, 1000.0, 96000.0, 1.0f);
    processBlock (processor, buffer);
    ASSERT_NEAR (processor.getMeterValue (0), 0.0, 1e-4);
    processor.timerCallback (PluginProcessor::meterTimer);
    now = 1000;
    processor.timerCallback (PluginProcessor::holdTimerLeft);
    buffer.clear();
    processBlock (processor, buffer);

    // 192000 samples of glide, 9600 per tick: 20 ticks, about 1 s.
    for (int tick = 0; tick < 19; ++tick)
        processor.timerCallback (PluginProcessor::meterTimer);
    EXPECT_NEAR (processor.getMeterValue (0), -57.0, 1e-6);
    processor.timerCallback (PluginProcessor::meterTimer);
    EXPECT_EQ (processor.getMeterValue (0), -60.0);
}
