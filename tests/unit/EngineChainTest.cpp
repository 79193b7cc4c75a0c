// Block driver, chain order, latency and preparation, observed through
// processBlock with test signals.

#include <gtest/gtest.h>
#include "support/ProcessingChainTestView.h"

#include "EngineTestSupport.h"

using namespace enginetest;

namespace
{
// latencyReports counts only change notifications flagged latencyChanged; parameter-change
// callbacks are ignored.
struct LatencyListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            ++latencyReports;
    }

    int latencyReports = 0;
};

class EngineChain : public ::testing::Test
{
protected:
    void prepare (double rate, int blockSize = 512) { processor->prepareToPlay (rate, blockSize); }

    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();
};
} // namespace

// The measured latency is printed for information only; the other tests compare against this same
// value.
TEST (EngineLatency, OversamplerLatencyIsWhatTheFrameworkReports)
{
    const auto latency = oversamplerLatency();
    std::cout << "[ info ] two-times equaliser oversampler latency: " << latency << " samples" << std::endl;
    EXPECT_GT (latency, 0);
    EXPECT_LT (latency, 500); // the delay lines are built for 500 samples and more
}

// Latency equals the oversampler's only when the equaliser is active and either the rate is below
// 88.2 kHz or OS SW is on. For example, 88.2 kHz with OS SW off gives 0, and 8 kHz with OS SW off
// gives the oversampler's latency. With the equaliser off, latency is 0 whatever the switch says.
TEST_F (EngineChain, LatencyFollowsEqualiserOversampling)
{
    struct Case
    {
        double rate;
        float eqActive, oversampling;
        bool oversampled;
    };

    const Case cases[] = {
        { 44100.0, 1, 0, true },  { 44100.0, 1, 1, true },  { 44100.0, 0, 1, false },
        { 48000.0, 1, 0, true },  { 48000.0, 0, 0, false }, { 88200.0, 1, 0, false },
        { 88200.0, 1, 1, true },  { 96000.0, 1, 0, false }, { 96000.0, 1, 1, true },
        { 192000.0, 1, 1, true }, { 192000.0, 0, 1, false }, { 8000.0, 1, 0, true },
    };

    const auto expectedLatency = oversamplerLatency();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, EQ ACTV " + juce::String (c.eqActive) + ", OS SW " + juce::String (c.oversampling));
        // Each case uses a fresh processor, with its parameters set before prepareToPlay so that
        // preparation sees them.
        PluginProcessor fresh;
        setParameter (fresh, ids::eqActive, c.eqActive);
        setParameter (fresh, ids::oversampling, c.oversampling);
        fresh.prepareToPlay (c.rate, 512);
        EXPECT_EQ (fresh.getLatencySamples(), c.oversampled ? expectedLatency : 0);
    }
}

// A report is expected only when the latency value actually changes. Reports 1 and 2 come from
// preparing with the EQ on and then turning it off. At 96 kHz with OS SW off, turning the EQ back
// on leaves the latency at 0, so only the OS switch produces report 3.
TEST_F (EngineChain, LatencyIsReportedOnlyWhenItChanges)
{
    LatencyListener listener;
    processor->addListener (&listener);

    setParameter (*processor, ids::eqActive, 1.0f);
    prepare (44100.0);
    EXPECT_EQ (listener.latencyReports, 1);

    prepare (44100.0);
    setParameter (*processor, ids::bypass, 1.0f);
    setParameter (*processor, ids::bypass, 0.0f);
    setParameter (*processor, ids::oversampling, 0.0f); // still oversampled below 88.2 kHz
    EXPECT_EQ (listener.latencyReports, 1);

    setParameter (*processor, ids::eqActive, 0.0f);
    EXPECT_EQ (processor->getLatencySamples(), 0);
    EXPECT_EQ (listener.latencyReports, 2);

    prepare (96000.0); // OS SW off at 96 kHz: still 0
    EXPECT_EQ (listener.latencyReports, 2);

    setParameter (*processor, ids::eqActive, 1.0f);
    setParameter (*processor, ids::oversampling, 1.0f);
    EXPECT_EQ (processor->getLatencySamples(), oversamplerLatency());
    EXPECT_EQ (listener.latencyReports, 3);

    // The listener is a local of the test body and dies before the fixture's processor, so it must
    // be removed first.
    processor->removeListener (&listener);
}

// Bypass sends the input through a dry delay equal to the reported latency, and it leaves the
// meters frozen at their values from before the switch.
TEST_F (EngineChain, BypassOutputsTheInputDelayedByTheLatencyAndKeepsTheMeters)
{
    struct Case
    {
        double rate;
        float eqActive;
    };

    for (const auto& c : { Case { 44100.0, 1.0f }, Case { 96000.0, 1.0f }, Case { 48000.0, 0.0f } })
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, EQ ACTV " + juce::String (c.eqActive));
        PluginProcessor fresh;
        setParameter (fresh, ids::eqActive, c.eqActive);
        setParameter (fresh, ids::oversampling, 0.0f);
        fresh.prepareToPlay (c.rate, 512);
        const auto latency = fresh.getLatencySamples();
        EXPECT_EQ (latency, c.rate < 88200.0 && c.eqActive != 0.0f ? oversamplerLatency() : 0);

        // The loud sine fills the meters and the dry delay before bypass is engaged.
        auto loud = sineBuffer (512, 1000.0, c.rate, 0.5f);
        processBlock (fresh, loud);

        double metersBefore[12];
        for (int i = 0; i < 12; ++i)
            metersBefore[i] = fresh.getMeterValue (i);

        setParameter (fresh, ids::bypass, 1.0f);

        // The impulse is placed at sample 5 with different values per channel, so a channel swap
        // or a wrong delay would show.
        juce::AudioBuffer<float> impulse (2, 512);
        impulse.clear();
        impulse.setSample (0, 5, 1.0f);
        impulse.setSample (1, 5, -0.25f);
        processBlock (fresh, impulse);

        // The first block after the switch still carries the tail of the
        // sine through the dry delay; the next one shows the impulse alone.
        juce::AudioBuffer<float> second (2, 512);
        second.clear();
        second.setSample (0, 5, 1.0f);
        second.setSample (1, 5, -0.25f);
        processBlock (fresh, second);

        // Equality is exact: bypass passes samples bit for bit, shifted by the latency. With
        // latency L, only sample 5 + L is non-zero, which requires 5 + L < 512.
        for (int i = 0; i < 512; ++i)
        {
            EXPECT_EQ (second.getSample (0, i), i == 5 + latency ? 1.0f : 0.0f) << "sample " << i;
            EXPECT_EQ (second.getSample (1, i), i == 5 + latency ? -0.25f : 0.0f) << "sample " << i;
        }

        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (fresh.getMeterValue (i), metersBefore[i]) << "slot " << i;
    }
}

// processBlockBypassed returns the input untouched even though the processor reports latency; the
// ASSERT_GT makes sure that case is really exercised.
TEST_F (EngineChain, HostBypassIsUndelayed)
{
    setParameter (*processor, ids::eqActive, 1.0f);
    prepare (44100.0);
    ASSERT_GT (processor->getLatencySamples(), 0);

    auto buffer = noiseBuffer (512, 3);
    const auto original = buffer;
    juce::MidiBuffer midi;
    processor->processBlockBypassed (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), original.getSample (ch, i));
}

// The output faders, the transition gain and the polarity come after every
// processing stage; a processor without them, fed the same input, gives the
// signal they act on.
class OutputGains : public ::testing::Test
{
protected:
    // Drift is held in both processors, so their processing stays identical and the per-sample
    // ratio reflects only the output gains under test.
    OutputGains()
    {
        holdEmulationDrift (reference);
        holdEmulationDrift (tested);
    }

    void prepareBoth (double rate, int blockSize)
    {
        reference.prepareToPlay (rate, blockSize);
        tested.prepareToPlay (rate, blockSize);
    }

    // Runs one block of noise through both and returns tested / reference
    // per sample (the noise never comes near zero in the check below).
    juce::AudioBuffer<float> gainOfNextBlock (int numSamples)
    {
        // Each call takes a new seed, and every sample is pushed 0.05 away from zero (0.01 becomes
        // 0.06, -0.2 becomes -0.25), so the division below never comes near zero.
        auto input = noiseBuffer (numSamples, ++seed, 0.3f);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                input.setSample (ch, i, input.getSample (ch, i) >= 0.0f ? input.getSample (ch, i) + 0.05f
                                                                         : input.getSample (ch, i) - 0.05f);

        // Both processors receive the same input, and their outputs are divided sample by sample.
        auto expected = input;
        auto output = input;
        processBlock (reference, expected);
        processBlock (tested, output);

        juce::AudioBuffer<float> gain (2, numSamples);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                gain.setSample (ch, i, output.getSample (ch, i) / expected.getSample (ch, i));
        return gain;
    }

    PluginProcessor reference, tested;
    int seed = 0;
};

// A fader set before prepare applies from the very first sample, with no glide from unity; +6 dB
// gives a ratio of about 1.995.
TEST_F (OutputGains, FirstBlockAfterPrepareRunsAtTheTargetGain)
{
    setParameter (tested, ids::faderL, 6.0f);
    setParameter (tested, ids::faderR, -3.0f);
    prepareBoth (48000.0, 256);

    const auto gain = gainOfNextBlock (256);

    for (int i = 0; i < 256; ++i)
    {
        ASSERT_NEAR (gain.getSample (0, i), dbGain (6.0f), 1e-5f) << i;
        ASSERT_NEAR (gain.getSample (1, i), dbGain (-3.0f), 1e-5f) << i;
    }
}

// The first block runs at unity. After the change, the ramp starts at 1 on sample 0 and moves
// linearly so that the end value would fall on sample 400. For -12 dB (about 0.251), the step is
// about -0.00187 per sample, and the left channel stays exactly 1.
TEST_F (OutputGains, ATargetSetBetweenBlocksIsReachedLinearlyByTheEndOfTheNextBlock)
{
    prepareBoth (48000.0, 400);
    gainOfNextBlock (400);

    setParameter (tested, ids::faderR, -12.0f);
    const auto ramp = gainOfNextBlock (400);
    const auto end = dbGain (-12.0f);
    const auto step = (end - 1.0f) / 400.0f;

    for (int i = 0; i < 400; ++i)
    {
        ASSERT_NEAR (ramp.getSample (1, i), 1.0f + step * (float) i, 1e-5f) << i;
        ASSERT_FLOAT_EQ (ramp.getSample (0, i), 1.0f) << i;
    }

    // From the following block on, the gain holds at the target.
    const auto after = gainOfNextBlock (400);
    for (int i = 0; i < 400; ++i)
        ASSERT_NEAR (after.getSample (1, i), end, 1e-5f) << i;
}

// A host block longer than the prepared size is processed in chunks, but a
// new gain is still spread over the whole host block.
TEST_F (OutputGains, AHostBlockLongerThanPreparedRampsAcrossTheWholeBlock)
{
    // A 4096-sample host block at a prepared size of 256 runs as 16 chunks, yet the step is
    // computed over 4096 samples. The tolerance is wider to allow for rounding accumulated over
    // the longer ramp.
    prepareBoth (48000.0, 256);
    gainOfNextBlock (4096);

    setParameter (tested, ids::faderR, -12.0f);
    const auto ramp = gainOfNextBlock (4096);
    const auto end = dbGain (-12.0f);
    const auto step = (end - 1.0f) / 4096.0f;

    for (int i = 0; i < 4096; ++i)
        ASSERT_NEAR (ramp.getSample (1, i), 1.0f + step * (float) i, 2e-5f) << i;

    const auto after = gainOfNextBlock (4096);
    for (int i = 0; i < 4096; ++i)
        ASSERT_NEAR (after.getSample (1, i), end, 1e-5f) << i;
}

// Each fader scales only its own channel; the other channel's ratio stays exactly 1.
TEST_F (OutputGains, FadersActOnTheirOwnChannel)
{
    setParameter (tested, ids::faderL, -12.0f);
    prepareBoth (48000.0, 128);
    auto gain = gainOfNextBlock (128);

    for (int i = 0; i < 128; ++i)
    {
        EXPECT_NEAR (gain.getSample (0, i), dbGain (-12.0f), 1e-5f);
        EXPECT_FLOAT_EQ (gain.getSample (1, i), 1.0f);
    }

    setParameter (tested, ids::faderL, 0.0f);
    setParameter (tested, ids::faderR, -12.0f);
    // This block absorbs both ramps, so the next block shows the settled gains.
    gainOfNextBlock (128); // the ramps move over this block
    gain = gainOfNextBlock (128);

    for (int i = 0; i < 128; ++i)
    {
        EXPECT_FLOAT_EQ (gain.getSample (0, i), 1.0f);
        EXPECT_NEAR (gain.getSample (1, i), dbGain (-12.0f), 1e-5f);
    }
}

// The transition gain is written directly as 0.5. It applies only when the editor is showing and
// the processing is real time; the other two cases expect unity.
TEST_F (OutputGains, TransitionGainAppliesOnlyWhileTheEditorShowsAndTheHostRendersLive)
{
    struct Case
    {
        bool editorShowing, offline;
        float expected;
    };

    prepareBoth (48000.0, 64);
    testView (tested).transitionGain() = 0.5f;

    for (const auto& c : { Case { true, false, 0.5f }, Case { false, false, 1.0f }, Case { true, true, 1.0f } })
    {
        SCOPED_TRACE (juce::String ("editor ") + (c.editorShowing ? "on" : "off") + (c.offline ? ", offline" : ", live"));
        // The reference gets the same realtime mode, so the transition gain is the only difference
        // between the two processors.
        tested.setNonRealtime (c.offline);
        reference.setNonRealtime (c.offline);
        testView (tested).editorShowing() = c.editorShowing;

        const auto gain = gainOfNextBlock (64);
        for (int i = 0; i < 64; ++i)
            ASSERT_NEAR (gain.getSample (0, i), c.expected, 1e-6f) << i;
    }
}

// With -6 dB input and a constant 0.5 signal, the peak expected from the very first sample is 20
// log10(0.5 x 0.501), about -12.0 dB.
TEST (EngineInput, FirstBlockAfterPrepareRunsAtTheInputTarget)
{
    // Measured by the input meter tapped after the input gain: a glide from
    // unity would show the unattenuated first sample as the peak.
    PluginProcessor processor;
    setParameter (processor, ids::input, -6.0f);
    processor.prepareToPlay (48000.0, 256);
    testView (processor).meterLPos().store (1.0f);

    auto buffer = constantBuffer (256, 0.5f, 0.5f);
    processBlock (processor, buffer);
    EXPECT_NEAR (processor.getMeterValue (0), 20.0 * std::log10 (0.5 * dbGain (-6.0f)), 1e-4);
}

// The flip negates every output sample exactly, even with a fader, input gain, the EQ and a
// transition gain in play. anyNonZero stops silent output from passing the test trivially.
TEST_F (EngineChain, PolarityFlipInvertsTheFinalOutput)
{
    auto run = [] (float polarity)
    {
        PluginProcessor fresh;
        holdEmulationDrift (fresh);
        setParameter (fresh, ids::phaseFlip, polarity);
        setParameter (fresh, ids::faderL, 4.0f);
        setParameter (fresh, ids::input, -2.0f);
        setParameter (fresh, ids::eqActive, 1.0f);
        fresh.prepareToPlay (44100.0, 256);
        testView (fresh).editorShowing() = true;
        testView (fresh).transitionGain() = 0.7f;

        auto buffer = noiseBuffer (256, 11);
        processBlock (fresh, buffer);
        return buffer;
    };

    const auto plain = run (0.0f);
    const auto flipped = run (1.0f);

    bool anyNonZero = false;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
        {
            ASSERT_EQ (flipped.getSample (ch, i), -plain.getSample (ch, i));
            anyNonZero = anyNonZero || plain.getSample (ch, i) != 0.0f;
        }

    EXPECT_TRUE (anyNonZero);
}

// The sine must first lift meter 8 above -1 dB. A zero-length block then drops every meter to the
// -60 floor, with its current and target values equal and no smoothing left.
TEST_F (EngineChain, EmptyBlockResetsEveryMeterToTheFloor)
{
    prepare (48000.0);
    auto loud = sineBuffer (480, 1000.0, 48000.0, 1.0f);
    processBlock (*processor, loud);
    ASSERT_GT (processor->getMeterValue (8), -1.0);

    juce::AudioBuffer<float> empty (2, 0);
    processBlock (*processor, empty);
    processor->takeMeterLevels();

    for (const auto& meter : testView (*processor).meters().meterValues)
    {
        EXPECT_EQ (meter.getCurrentValue(), -60.0);
        EXPECT_EQ (meter.getTargetValue(), -60.0);
        EXPECT_FALSE (meter.isSmoothing());
    }
}

// Processing must be chunk-invariant: one 1124-sample block has to match, bit for bit, the same
// audio fed as four 256-sample blocks plus one of 100. Drift is held so the two processors stay
// identical.
TEST_F (EngineChain, BlocksLongerThanPreparedMatchPreparedSizeBlocks)
{
    auto makePrepared = []
    {
        auto p = std::make_unique<PluginProcessor>();
        holdEmulationDrift (*p);
        setParameter (*p, ids::eqActive, 1.0f);
        setParameter (*p, ids::compActive, 1.0f);
        p->prepareToPlay (44100.0, 256);
        return p;
    };

    auto whole = makePrepared();
    auto split = makePrepared();

    // 1024 + 100 samples makes the last piece a partial block.
    auto input = noiseBuffer (1024 + 100, 5);
    auto longBlock = input;
    processBlock (*whole, longBlock);

    for (int start = 0; start < input.getNumSamples(); start += 256)
    {
        const auto n = juce::jmin (256, input.getNumSamples() - start);
        juce::AudioBuffer<float> part (2, n);
        for (int ch = 0; ch < 2; ++ch)
            part.copyFrom (ch, 0, input, ch, start, n);
        processBlock (*split, part);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (part.getSample (ch, i), longBlock.getSample (ch, start + i)) << ch << " " << start + i;
    }
}

// The meters of a host block longer than the prepared size read the whole
// block, not its last chunk.
TEST_F (EngineChain, AHostBlockLongerThanPreparedIsMeteredWhole)
{
    auto makePrepared = []
    {
        auto p = std::make_unique<PluginProcessor>();
        p->prepareToPlay (48000.0, 256);
        return p;
    };

    // Loud in the first chunk only, quiet afterwards.
    auto input = constantBuffer (4096, 0.1f, 0.1f);
    // Only the first 256 samples, which is one prepared chunk, alternate between +0.9 and -0.9;
    // the remaining 3840 samples stay at 0.1.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            input.setSample (ch, i, (i % 2 == 0 ? 0.9f : -0.9f));

    auto whole = makePrepared();
    auto block = input;
    processBlock (*whole, block);

    // Input meters tap before the input gain: peak 0.9, and the RMS of the
    // whole block, not that of its quiet end.
    const auto expectedRms = std::sqrt ((256.0 * 0.81 + 3840.0 * 0.01) / 4096.0);
    // Slots 8 and 0 expect the 0.9 peak, about -0.92 dB. Slot 4 expects the RMS of the whole
    // block: sqrt((256 x 0.81 + 3840 x 0.01) / 4096) = sqrt(0.06), about 0.245 or -12.2 dB.
    EXPECT_NEAR (whole->getMeterValue (8), 20.0 * std::log10 (0.9), 1e-3);
    EXPECT_NEAR (whole->getMeterValue (0), 20.0 * std::log10 (0.9), 1e-3);
    EXPECT_NEAR (whole->getMeterValue (4), 20.0 * std::log10 (expectedRms), 1e-3);

}

// Setting infoDump, punch and widener must leave the output bit-identical to an untouched run that
// uses the same seed and held drift.
TEST_F (EngineChain, InformationalParametersLeaveTheAudioUnchanged)
{
    auto run = [] (bool touch)
    {
        PluginProcessor fresh;
        holdEmulationDrift (fresh);
        fresh.prepareToPlay (48000.0, 256);

        if (touch)
        {
            setParameter (fresh, ids::infoDump, 1.0f);
            setParameter (fresh, ids::punch, 3.0f);
            setParameter (fresh, ids::widener, 1.0f);
        }

        auto buffer = noiseBuffer (256, 8);
        processBlock (fresh, buffer);
        return buffer;
    };

    const auto reference = run (false);
    const auto touched = run (true);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (touched.getSample (ch, i), reference.getSample (ch, i));
}

// replaceStateAndPrepare runs the lambda and then prepares again at the stored block size of 300.
// That is why the latency is the oversampler's at 300, the bypass mirror set to 1 inside the
// lambda is back at 0, and the input ramp starts at the loaded gain of +3 dB.
TEST_F (EngineChain, PresetReloadReplacesTheStateAndPreparesAgain)
{
    prepare (44100.0, 300);

    juce::MemoryBlock saved;
    setParameter (*processor, ids::eqActive, 1.0f);
    setParameter (*processor, ids::input, 3.0f);
    processor->getStateInformation (saved);

    setParameter (*processor, ids::eqActive, 0.0f);
    setParameter (*processor, ids::input, 0.0f);
    // Turning the EQ off first drops the latency to 0, so any latency seen after the reload must
    // come from the restored state.
    EXPECT_EQ (processor->getLatencySamples(), 0);

    processor->replaceStateAndPrepare ([&]
    {
        testView (*processor).parameterMirror()[mirror::bypass].store (1.0f);
        processor->setStateInformation (saved.getData(), (int) saved.getSize());
    });

    EXPECT_EQ (processor->getLatencySamples(), oversamplerLatency (300));
    EXPECT_EQ (testView (*processor).parameterMirror()[mirror::bypass].load(), 0.0f); // restored by the re-send
    EXPECT_EQ (testView (*processor).getLastBlockSize(), 300);

    // The first block after the reload runs at the loaded input gain.
    EXPECT_NEAR (testView (*processor).inputRamp()->last.load(), dbGain (3.0f), 1e-6);
    EXPECT_NEAR (testView (*processor).inputRamp()->target.load(), dbGain (3.0f), 1e-6);
}
