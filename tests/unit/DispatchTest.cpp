// Parameter dispatch: what each parameter sets, when the settings reach the
// processing objects, the modified mark, the model switch and its transition.

#include <gtest/gtest.h>
#include "support/ProcessingChainTestView.h"

#include "EngineTestSupport.h"

#include <thread>

using namespace enginetest;

namespace
{
// Fixture for the dispatch cases: each case gets its own PluginProcessor, which starts unprepared,
// so cases that need blocks call prepareToPlay before runBlock.
class Dispatch : public ::testing::Test
{
protected:
    // Pushes one 64-sample block built by constantBuffer. The processing objects take queued
    // settings only when a block runs (see SettingsReachTheProcessingObjectsOnlyBetweenBlocks), so
    // cases call this after setParameter before reading the compressor or filters.
    void runBlock()
    {
        auto buffer = constantBuffer (64, 0.1f, 0.1f);
        processBlock (processor, buffer);
    }

    PluginProcessor processor;
};
} // namespace

TEST_F (Dispatch, AttackAndReleaseSetOnlyTheirMultiplier)
{
    struct Case { float value; float multiplier; };
    // The expected multipliers lie on one line, 0.9225 + 0.08775 × value: at -10 that is 0.9225 -
    // 0.8775 = 0.045, and at 5 it is 0.9225 + 0.43875 = 1.36125. Attack and release share this
    // table.
    const Case cases[] = { { -10.0f, 0.045f }, { 0.0f, 0.9225f }, { 10.0f, 1.8f }, { 5.0f, 1.36125f } };

    processor.prepareToPlay (48000.0, 64);
    auto& compressor = *testView (processor).compressor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        // Threshold, ratio and knee are snapshotted before each case, so the checks below show
        // that neither time parameter touches them.
        const auto threshold = compressor.thresholdDb;
        const auto ratio = compressor.ratio;
        const auto knee = compressor.kneeDb;

        setParameter (processor, ids::compAttack, c.value);
        runBlock();
        EXPECT_NEAR (compressor.attackMultiplier, c.multiplier, 1e-6f);

        // The attack value is read after the attack change has been applied. The release change
        // that follows must then leave it bit-for-bit equal.
        const auto attack = compressor.attackMultiplier;
        setParameter (processor, ids::compRelease, c.value);
        runBlock();
        EXPECT_NEAR (compressor.releaseMultiplier, c.multiplier, 1e-6f);
        EXPECT_EQ (compressor.attackMultiplier, attack);
        EXPECT_EQ (compressor.thresholdDb, threshold);
        EXPECT_EQ (compressor.ratio, ratio);
        EXPECT_EQ (compressor.kneeDb, knee);
    }
}

TEST_F (Dispatch, ThresholdAndRatioReachTheCompressor)
{
    processor.prepareToPlay (48000.0, 64);
    // The ratio parameter is an index into compRatioValues, not a ratio: 1.0 selects entry 1 and
    // 0.0 selects entry 0. The threshold arrives as the float value widened to double, hence the
    // comparison with (double) -23.5f.
    setParameter (processor, ids::compThreshold, -23.5f);
    setParameter (processor, ids::compRatio, 1.0f);
    runBlock();
    EXPECT_DOUBLE_EQ (testView (processor).compressor()->thresholdDb, (double) -23.5f);
    EXPECT_EQ (testView (processor).compressor()->ratio, (double) compRatioValues[1]);

    setParameter (processor, ids::compRatio, 0.0f);
    runBlock();
    EXPECT_EQ (testView (processor).compressor()->ratio, (double) compRatioValues[0]);
}

TEST_F (Dispatch, SettingsReachTheProcessingObjectsOnlyBetweenBlocks)
{
    processor.prepareToPlay (48000.0, 64);
    const auto before = testView (processor).compressor()->attackMultiplier;

    // A change made while the processor runs waits for the next block.
    processor.parameterChanged (ids::compAttack, 10.0f);
    // parameterChanged after prepareToPlay only stores the value; the compressor still holds its
    // prepared multiplier until runBlock.
    EXPECT_EQ (testView (processor).compressor()->attackMultiplier, before);
    runBlock();
    EXPECT_FLOAT_EQ (testView (processor).compressor()->attackMultiplier, 1.8f);

    // Before the first preparation no block can run: the change lands at once.
    PluginProcessor unprepared;
    unprepared.parameterChanged (ids::compAttack, -10.0f);
    // With no preparation yet, the same call writes the multiplier straight away: 0.045 is the -10
    // end of the attack table above.
    EXPECT_FLOAT_EQ (testView (unprepared).compressor()->attackMultiplier, 0.045f);
}

TEST_F (Dispatch, GainParametersSetTheirRampTargets)
{
    // Each case pairs a gain parameter in dB with the linear target 10^(dB/20) that its ramp must
    // hold. For example, -12 dB gives 0.2512 and +6 dB gives 1.9953.
    struct Case { const juce::String* id; GainRamp* ramp; float value; float gain; };
    // The ramp pointers are taken once through the test view, before any change. No block runs
    // here, so each target is read right after parameterChanged returns.
    const Case cases[] = {
        { &ids::input, testView (processor).inputRamp().get(), -12.0f, 0.25118864f },
        { &ids::compOutput, testView (processor).compOutRamp().get(), 6.0f, 1.9952623f },
        { &ids::eqTrim, testView (processor).eqTrimRamp().get(), -3.0f, 0.70794576f },
        { &ids::faderL, testView (processor).leftFaderRamp().get(), 12.0f, 3.9810717f },
        { &ids::faderR, testView (processor).rightFaderRamp().get(), -0.5f, 0.94406086f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (*c.id);
        processor.parameterChanged (*c.id, c.value);
        EXPECT_NEAR (c.ramp->target.load(), c.gain, 1e-6);
    }

    processor.parameterChanged (ids::bias, 6.0f);
    // BIAS drives two ramps in opposite directions: +6 dB sets the pre ramp to 1.9953 and the post
    // ramp to 0.5012 (-6 dB), so the two gains multiply to 1.
    EXPECT_NEAR (testView (processor).biasPreRamp()->target.load(), 1.9952623, 1e-6);
    EXPECT_NEAR (testView (processor).biasPostRamp()->target.load(), 0.50118723, 1e-6);

    processor.parameterChanged (ids::bias, -36.0f);
    EXPECT_NEAR (testView (processor).biasPreRamp()->target.load(), 0.015848932, 1e-8);
    // At -36 dB the post gain is 63.1, and the tolerance is widened to 1e-4 to match that
    // magnitude.
    EXPECT_NEAR (testView (processor).biasPostRamp()->target.load(), 63.095734, 1e-4);
}

TEST (DispatchBias, BiasDrivesTheStagesBetweenItsTwoGainsAndCancelsOtherwise)
{
    // +18 dB into the drive stages and -18 dB after them: a quiet signal comes
    // out as without BIAS, a loud one is driven harder.
    auto run = [] (float bias, float amplitude)
    {
        PluginProcessor processor;
        holdEmulationDrift (processor);
        setParameter (processor, ids::bias, bias);
        processor.prepareToPlay (48000.0, 480);
        auto buffer = sineBuffer (480, 1000.0, 48000.0, amplitude);
        for (int block = 0; block < 4; ++block)
        {
            buffer = sineBuffer (480, 1000.0, 48000.0, amplitude);
            processBlock (processor, buffer);
        }
        return buffer;
    };

    // Compares channel 0 only, over the length of the first buffer.
    auto maxDifference = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float difference = 0.0f;
        for (int i = 0; i < a.getNumSamples(); ++i)
            difference = juce::jmax (difference, std::abs (a.getSample (0, i) - b.getSample (0, i)));
        return difference;
    };

    const auto quietPlain = run (0.0f, 0.001f);
    const auto quietBiased = run (18.0f, 0.001f);
    // A 0.001 sine must differ by less than 1% of its amplitude (1e-5) with and without +18 dB
    // BIAS, because the pre and post gains cancel while the stages stay near linear.
    EXPECT_LT (maxDifference (quietPlain, quietBiased), 0.001f * 0.01f);

    const auto loudPlain = run (0.0f, 0.9f);
    const auto loudBiased = run (18.0f, 0.9f);
    // A 0.9 sine pushed 18 dB harder must differ by more than 1% (0.009).
    EXPECT_GT (maxDifference (loudPlain, loudBiased), 0.9f * 0.01f);
}

TEST_F (Dispatch, SwitchingCompressorOrBypassOffClearsTheGainReduction)
{
    // For both the compressor switch and bypass, a repeated 1.0 keeps the planted 7.5 dB reading.
    // Only the change to 0.0 clears it.
    for (const auto* id : { &ids::compActive, &ids::bypass })
    {
        SCOPED_TRACE (*id);
        processor.parameterChanged (*id, 1.0f);
        testView (processor).gainReductionDb() = 7.5f;
        processor.parameterChanged (*id, 1.0f);
        EXPECT_EQ (testView (processor).gainReductionDb(), 7.5f);
        processor.parameterChanged (*id, 0.0f);
        EXPECT_EQ (testView (processor).gainReductionDb(), 0.0f);
    }
}

TEST_F (Dispatch, ChangesMarkTheStateModifiedOnlyWhileTheMarkTimerRuns)
{
    processor.parameterChanged (ids::input, 3.0f);
    // Before startMarkingModified no change sets the mark.
    EXPECT_FALSE (testView (processor).isStateModified());

    processor.startMarkingModified();

    struct Case { const juce::String* id; bool marks; };
    // input, infoDump and widener mark the state. The analog filter type and step, and the
    // gainReduction feed, do not.
    for (const auto& c : { Case { &ids::input, true }, Case { &ids::infoDump, true }, Case { &ids::widener, true },
                           Case { &ids::analogFilterType, false }, Case { &ids::analogFilterStep, false },
                           Case { &ids::gainReduction, false } })
    {
        SCOPED_TRACE (*c.id);
        // The mark is cleared before every case, so each expectation reflects that one parameter
        // alone.
        processor.clearModifiedMark();
        processor.parameterChanged (*c.id, 1.0f);
        EXPECT_EQ (testView (processor).isStateModified(), c.marks);
    }

    // The re-send at the end of a preparation counts as a change too.
    processor.clearModifiedMark();
    processor.prepareToPlay (44100.0, 64);
    // prepareToPlay ends by re-sending the parameter values, and while marking runs that re-send
    // sets the mark.
    EXPECT_TRUE (testView (processor).isStateModified());

    // The modified-mark timer turns the mark into the extra property and clears it.
    processor.timerCallback (PluginProcessor::modifiedMarkTimer);
    EXPECT_FALSE (testView (processor).isStateModified());
    // The marking timer is stopped so the processor is not destroyed with it running.
    processor.stopMarkingModified();
}

// Automation arrives on the host's threads: a change right after the
// modified-mark timer starts marks the state, one right after it stops does not.
TEST_F (Dispatch, ChangesFromAnotherThreadFollowTheMarkTimerAtOnce)
{
    const auto changeOnAnotherThread = [this]
    {
        // The change runs on a separate std::thread and is joined before the check. The mark must
        // therefore be visible as soon as parameterChanged returns on that thread.
        std::thread automation ([this] { processor.parameterChanged (ids::input, 2.0f); });
        automation.join();
    };

    processor.startMarkingModified();
    changeOnAnotherThread();
    EXPECT_TRUE (testView (processor).isStateModified());

    processor.stopMarkingModified();
    // The mark is cleared after marking stops, so the false below can only come from the new
    // change being ignored.
    processor.clearModifiedMark();
    changeOnAnotherThread();
    EXPECT_FALSE (testView (processor).isStateModified());
}

TEST (DispatchAax, GainReductionFeedFollowsTheReductionAndMarksNothing)
{
    // setTypeOfNextNewPlugin is read by the AudioProcessor constructor, so the processor built
    // next sees the AAX wrapper. The type is reset to Undefined at once so that later processors
    // in the run are unaffected.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    PluginProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    auto* meter = processor.getValueTreeState().getParameter (ids::gainReduction);
    // Under AAX the gainReduction parameter exists. With the default wrapper type (next test)
    // getParameter returns nullptr for it.
    ASSERT_NE (meter, nullptr);

    processor.prepareToPlay (48000.0, 64);
    processor.startMarkingModified();

    struct Case { float reduction; float normalised; };
    // The meter value is normalised against 35 dB: 35 and 50 both give 1 (clamped), 0 gives 0, and
    // 10 dB gives (10/35)^0.43 ≈ 0.584.
    for (const auto& c : { Case { 35.0f, 1.0f }, Case { 50.0f, 1.0f }, Case { 0.0f, 0.0f },
                           Case { 10.0f, std::pow (10.0f / 35.0f, 0.43f) } })
    {
        SCOPED_TRACE (c.reduction);
        processor.clearModifiedMark();
        testView (processor).gainReductionDb() = c.reduction;
        processor.timerCallback (PluginProcessor::meterTimer);
        EXPECT_NEAR (meter->getValue(), c.normalised, 1e-3f);
        // Writing the meter parameter from the meter timer must not count as a user change.
        EXPECT_FALSE (testView (processor).isStateModified());
    }

    processor.stopMarkingModified();
}

TEST (DispatchVst3, MeterTimerLeavesTheGainReductionParameterAlone)
{
    PluginProcessor processor;
    EXPECT_EQ (processor.getValueTreeState().getParameter (ids::gainReduction), nullptr);
    processor.prepareToPlay (48000.0, 64);
    testView (processor).gainReductionDb() = 20.0f;
    processor.timerCallback (PluginProcessor::meterTimer);
    // The mirror entry keeps its default of 1.0 even with 20 dB of reduction, because no parameter
    // exists to feed.
    EXPECT_EQ (testView (processor).parameterMirror()[mirror::gainReduction].load(), 1.0f); // untouched default
}

TEST_F (Dispatch, ModelSwitchesAtOnceWithoutTheTransition)
{
    // fxSwitch at 0 turns the fade transition off, so a model change is applied by the next block
    // alone.
    processor.parameterChanged (ids::fxSwitch, 0.0f);
    processor.prepareToPlay (48000.0, 64);
    const auto selections = testView (processor).getModelSelectionCount();

    setParameter (processor, ids::analog, 1.0f);
    // setParameter alone does not select the model; the selection count only moves when runBlock
    // runs.
    EXPECT_EQ (testView (processor).getModelSelectionCount(), selections); // between blocks
    runBlock();
    EXPECT_EQ (testView (processor).getModelSelectionCount(), selections + 1);
    EXPECT_FALSE (processor.isTimerRunning (PluginProcessor::fadeDownTimer));
    // Neither fade timer runs and the transition gain never leaves 1, so the output level is not
    // dipped.
    EXPECT_EQ (testView (processor).transitionGain(), 1.0f);
}

TEST_F (Dispatch, RePreparationDoesNotSwitchTheModelAgain)
{
    processor.parameterChanged (ids::fxSwitch, 1.0f);
    // The editor is marked as showing and the transition is on, which sets up the case in which a
    // needless fade could start.
    testView (processor).editorShowing() = true;
    processor.prepareToPlay (48000.0, 64);
    runBlock();

    const auto selections = testView (processor).getModelSelectionCount();

    for (int i = 0; i < 3; ++i)
    {
        processor.prepareToPlay (48000.0, 64);
        runBlock();
    }

    // Each preparation selects the model once itself; the re-send of the four
    // emulation switches changes nothing and starts no transition.
    EXPECT_EQ (testView (processor).getModelSelectionCount(), selections + 3);
    EXPECT_FALSE (processor.isTimerRunning (PluginProcessor::fadeDownTimer));
    EXPECT_FALSE (processor.isTimerRunning (PluginProcessor::fadeUpTimer));
    EXPECT_EQ (testView (processor).transitionGain(), 1.0f);

    // Re-sending an unchanged value outside a preparation does nothing either.
    processor.parameterChanged (ids::tla, parameterValue (processor, ids::tla));
    // Sending the switch value it already has does not start the fade-down.
    EXPECT_FALSE (processor.isTimerRunning (PluginProcessor::fadeDownTimer));
}

TEST_F (Dispatch, TransitionFadesDownSwitchesAndFadesUpInThirtyMillisecondSteps)
{
    processor.parameterChanged (ids::fxSwitch, 1.0f);
    const auto selections = testView (processor).getModelSelectionCount();

    processor.parameterChanged (ids::summing, 1.0f);
    EXPECT_TRUE (processor.isTimerRunning (PluginProcessor::fadeDownTimer));
    // The fade-down runs on a 30 ms timer.
    EXPECT_EQ (processor.getTimerInterval (PluginProcessor::fadeDownTimer), 30);

    const float down[] = { 0.9f, 0.8f, 0.7f, 0.6f };
    // Each fade-down tick lowers the gain by 0.1, and the model stays unchanged until the gain
    // reaches 0.5.
    for (auto expected : down)
    {
        processor.timerCallback (PluginProcessor::fadeDownTimer);
        EXPECT_NEAR (testView (processor).transitionGain(), expected, 1e-5f);
        EXPECT_EQ (testView (processor).getModelSelectionCount(), selections);
    }

    // The fifth tick (5 × 30 ms = 150 ms) reaches 0.5, selects the model without any block
    // running, stops the fade-down timer and starts the fade-up timer.
    processor.timerCallback (PluginProcessor::fadeDownTimer); // fifth tick, 150 ms: the switch
    EXPECT_NEAR (testView (processor).transitionGain(), 0.5f, 1e-5f);
    EXPECT_EQ (testView (processor).getModelSelectionCount(), selections + 1);
    EXPECT_FALSE (processor.isTimerRunning (PluginProcessor::fadeDownTimer));
    EXPECT_TRUE (processor.isTimerRunning (PluginProcessor::fadeUpTimer));

    int ticksUp = 0;
    // The fade-up is driven by hand, with a cap of 10 ticks so that a timer that never stops
    // cannot hang the loop. Five ticks of 0.1 take the gain from 0.5 back to 1.0.
    while (processor.isTimerRunning (PluginProcessor::fadeUpTimer) && ticksUp < 10)
    {
        processor.timerCallback (PluginProcessor::fadeUpTimer);
        ++ticksUp;
    }

    EXPECT_EQ (ticksUp, 5);
    EXPECT_EQ (testView (processor).transitionGain(), 1.0f);
}

TEST_F (Dispatch, AModelChangeDuringTheFadeUpFadesDownAgainFromTheCurrentGain)
{
    processor.parameterChanged (ids::fxSwitch, 1.0f);
    processor.parameterChanged (ids::summing, 1.0f);
    for (int i = 0; i < 5; ++i)
        processor.timerCallback (PluginProcessor::fadeDownTimer);
    processor.timerCallback (PluginProcessor::fadeUpTimer);
    processor.timerCallback (PluginProcessor::fadeUpTimer);
    // After five down ticks (0.5) and two up ticks, the gain is 0.7.
    EXPECT_NEAR (testView (processor).transitionGain(), 0.7f, 1e-5f);

    processor.parameterChanged (ids::summing, 0.0f);
    EXPECT_FALSE (processor.isTimerRunning (PluginProcessor::fadeUpTimer));
    EXPECT_TRUE (processor.isTimerRunning (PluginProcessor::fadeDownTimer));
    processor.timerCallback (PluginProcessor::fadeDownTimer);
    // A new model change cancels the fade-up and restarts the fade-down from 0.7 rather than from
    // 1, so the first tick gives 0.6.
    EXPECT_NEAR (testView (processor).transitionGain(), 0.6f, 1e-5f);
}

TEST_F (Dispatch, TransitionRunsOnTheMessageLoop)
{
    processor.prepareToPlay (48000.0, 64);
    processor.parameterChanged (ids::fxSwitch, 1.0f);
    const auto selections = testView (processor).getModelSelectionCount();

    processor.parameterChanged (ids::tlaMode, 1.0f);
    const auto start = juce::Time::getMillisecondCounter();

    // The one test on the real message loop: the framework's timers carry the
    // transition through, bounded only by a time-out (the fade's timing is
    // checked by driving the timers directly).
    while (testView (processor).getModelSelectionCount() == selections && juce::Time::getMillisecondCounter() - start < 10000)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        // The timer fades down, but the model selection itself happens in a block, so blocks are
        // pushed between message-loop slices.
        runBlock(); // the selection itself is made between blocks
    }

    EXPECT_EQ (testView (processor).getModelSelectionCount(), selections + 1);

    while (testView (processor).transitionGain() < 1.0f && juce::Time::getMillisecondCounter() - start < 10000)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_EQ (testView (processor).transitionGain(), 1.0f);
}

TEST_F (Dispatch, AnalogStageLookupConfiguresBothFiltersAndTheirDriftClocks)
{
    // Both drift clocks are advanced first, so the zero positions checked below show that the
    // lookup reset them.
    for (auto* f : { &testView (processor).txHpFilter(), &testView (processor).txTrFilter() })
        f->advanceDriftClock (5.0);

    processor.parameterChanged (ids::analogFilterType, 1.0f);
    processor.parameterChanged (ids::analogFilterStep, 1.0f); // factor 0.5

    // Type 1, step 1 gives the TXHP filter drift amount 0.5 on a 60 ms interval, and the TXTR
    // filter 3.0 on a 30 ms interval.
    EXPECT_EQ (testView (processor).txHpFilter().driftAmount, 0.5);
    EXPECT_EQ (testView (processor).txHpFilter().timerIntervalMs, 60.0);
    EXPECT_EQ (testView (processor).txTrFilter().driftAmount, 3.0);
    EXPECT_EQ (testView (processor).txTrFilter().timerIntervalMs, 30.0);
    // The new periods count from the lookup.
    EXPECT_EQ (testView (processor).txHpFilter().getDriftClockPosition(), 0.0);
    EXPECT_EQ (testView (processor).txTrFilter().getDriftClockPosition(), 0.0);

    processor.parameterChanged (ids::analogFilterType, 0.0f);
    processor.parameterChanged (ids::analogFilterStep, 0.0f); // factor 0.25
    // The table values are floats, so they are compared as float values widened to double.
    EXPECT_EQ (testView (processor).txHpFilter().driftAmount, (double) 0.1f);
    EXPECT_EQ (testView (processor).txTrFilter().driftAmount, (double) 1.6f);

    // Type 1, step 2 (factor 1): TXHP 16.75 Hz Q 0.43, TXTR 19.58 Hz Q 1.0953
    // drift scale 0.971.
    processor.parameterChanged (ids::analogFilterType, 1.0f);
    processor.parameterChanged (ids::analogFilterStep, 2.0f);
    EXPECT_EQ (testView (processor).txHpFilter().cutoff, (double) 16.75f);
    EXPECT_EQ (testView (processor).txHpFilter().resonance, (double) 0.43f);
    EXPECT_EQ (testView (processor).txTrFilter().cutoff, (double) 19.58f);
    EXPECT_EQ (testView (processor).txTrFilter().resonance, (double) 1.0953f);
    EXPECT_EQ (testView (processor).txTrFilter().driftScale.load(), (double) 0.971f);

    // Type 3 (the start value) matches no row: the filters keep their settings.
    processor.parameterChanged (ids::analogFilterType, 3.0f);
    processor.parameterChanged (ids::analogFilterStep, 1.0f);
    EXPECT_EQ (testView (processor).txHpFilter().cutoff, (double) 16.75f);
    EXPECT_EQ (testView (processor).txHpFilter().driftAmount, 0.5);
    EXPECT_EQ (testView (processor).txTrFilter().driftAmount, 3.0);
}

TEST_F (Dispatch, SmoothSwitchesTheDriftSmoothingOfEveryFilter)
{
    processor.prepareToPlay (48000.0, 64);

    // Smoothing is switched on and then off. After each switch, every filter listed and the three
    // side-chain filters must follow it.
    for (float value : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (value);
        setParameter (processor, ids::smooth, value);
        runBlock();

        const auto view = testView (processor);
        for (auto* filter : { &view.lBand(), &view.lmBand(), &view.mhBand(), &view.hBand(), &view.txTrFilter(),
                              &view.txHpFilter(), &view.lpFilter(), &view.hpFilter(), &view.ultrasonicLpfFilter() })
            EXPECT_EQ (filter->smoothDrift, value != 0.0f) << filter->name;

        EXPECT_EQ (view.sideChainHighPass()->smoothDrift, value != 0.0f);
        EXPECT_EQ (view.sideChainHighShelf()->smoothDrift, value != 0.0f);
        EXPECT_EQ (view.sideChainLowShelf()->smoothDrift, value != 0.0f);
    }
}

TEST_F (Dispatch, EqBandSwitchAnswersForTheEightBandControlsOnly)
{
    EXPECT_TRUE (processor.isEqBandActive (ids::eqLowMidGain));

    // The band control is named here by its identifier string. Switching off the low-mid gain
    // leaves the low-mid frequency control active, so the switch is per control, not per band.
    processor.setEqBandActive ("VK_Q718_EQ_LMGAIN_SLDR", 0);
    EXPECT_FALSE (processor.isEqBandActive (ids::eqLowMidGain));
    EXPECT_TRUE (processor.isEqBandActive (ids::eqLowMidFreq));

    processor.setEqBandActive (ids::eqLowMidGain, 1);
    EXPECT_TRUE (processor.isEqBandActive (ids::eqLowMidGain));

    const auto before = testView (processor).getEqBandSwitches();
    // input is not one of the eight band controls: the switch set is unchanged, and isEqBandActive
    // answers true for such identifiers, eqTrim included.
    processor.setEqBandActive (ids::input, 0);
    EXPECT_EQ (testView (processor).getEqBandSwitches(), before);
    EXPECT_TRUE (processor.isEqBandActive (ids::input));
    EXPECT_TRUE (processor.isEqBandActive (ids::eqTrim));
}

TEST_F (Dispatch, UnknownIdentifiersStoreNothing)
{
    const auto before = testView (processor).parameterMirror()[mirror::gainReduction].load();
    // Neither call may store anything: the gainReduction entry, the input mirror (0) and the input
    // ramp target (1.0) must all stay as they were.
    processor.parameterChanged (ids::gainReduction, 0.25f);
    processor.parameterChanged ("VK_Q718_INPUT_SLDR", 6.0f); // matched exactly, not ignoring case
    EXPECT_EQ (testView (processor).parameterMirror()[mirror::gainReduction].load(), before);
    EXPECT_EQ (testView (processor).parameterMirror()[mirror::input].load(), 0.0f);
    EXPECT_EQ (testView (processor).inputRamp()->target.load(), 1.0);
}

TEST_F (Dispatch, ChangesFromOtherThreadsReachTheHostThroughTheMeterTimer)
{
    processor.prepareToPlay (44100.0, 64);
    // With the EQ off, the prepared processor reports no latency.
    ASSERT_EQ (processor.getLatencySamples(), 0);

    // Host automation of "EQ ACTV" on the audio thread.
    std::thread audio ([this] { processor.parameterChanged (ids::eqActive, 1.0f); });
    audio.join();

    // The delay lines follow at the next block; the host hears of the new
    // latency from the message thread.
    EXPECT_EQ (processor.getLatencySamples(), 0);
    runBlock();
    EXPECT_EQ (processor.getLatencySamples(), 0);
    processor.timerCallback (PluginProcessor::meterTimer);
    // The reported latency becomes that of the oversampler for a 64-sample block.
    EXPECT_EQ (processor.getLatencySamples(), oversamplerLatency (64));

    // A model change from the audio thread with the transition on starts the
    // fade from the message thread too.
    std::thread automation ([this] { processor.parameterChanged (ids::analog, 1.0f); });
    automation.join();
    // A model change from a non-message thread does not start the fade timer itself; the next
    // meter timer tick starts it.
    EXPECT_FALSE (processor.isTimerRunning (PluginProcessor::fadeDownTimer));
    processor.timerCallback (PluginProcessor::meterTimer);
    EXPECT_TRUE (processor.isTimerRunning (PluginProcessor::fadeDownTimer));
}

TEST_F (Dispatch, SideChainHighPassFollowsScHp)
{
    processor.prepareToPlay (48000.0, 64);

    struct Case { float value; float frequency; };
    // scHp on moves both side-chain high-pass frequency ramps to 80.6 Hz; off returns them to 19.0
    // Hz.
    for (const auto& c : { Case { 1.0f, 80.6f }, Case { 0.0f, 19.0f } })
    {
        SCOPED_TRACE (c.value);
        setParameter (processor, ids::compScHp, c.value);
        runBlock();
        const auto& ramps = testView (processor).sideChainHighPass()->paramRamps;
        EXPECT_EQ (ramps[MultiModeFilter::freqL].target, c.frequency);
        EXPECT_EQ (ramps[MultiModeFilter::freqR].target, c.frequency);
    }
}

TEST_F (Dispatch, FilterStepsSelectFrequencyAndQ)
{
    processor.prepareToPlay (48000.0, 64);

    // Steps 0 to 4 index the frequency and Q tables directly, for both output filters at once.
    for (int step = 0; step < 5; ++step)
    {
        SCOPED_TRACE (step);
        setParameter (processor, ids::hpf, (float) step);
        setParameter (processor, ids::lpf, (float) step);
        runBlock();
        EXPECT_EQ (testView (processor).hpFilter().cutoff, (double) hpfFrequencies[step]);
        EXPECT_EQ (testView (processor).hpFilter().resonance, (double) hpfQValues[step]);
        EXPECT_EQ (testView (processor).lpFilter().cutoff, (double) lpfFrequencies[step]);
        EXPECT_EQ (testView (processor).lpFilter().resonance, (double) lpfQValues[step]);
    }
}

TEST (DispatchFilters, OffStepsLeaveTheOutputFiltersOut)
{
    // Level of a sine after the chain, relative to the same chain with both
    // filters at their off steps.
    auto level = [] (float hpf, float lpf, double frequency)
    {
        PluginProcessor processor;
        setParameter (processor, ids::hpf, hpf);
        setParameter (processor, ids::lpf, lpf);
        processor.prepareToPlay (48000.0, 4800);
        juce::AudioBuffer<float> buffer;
        for (int block = 0; block < 3; ++block)
        {
            buffer = sineBuffer (4800, frequency, 48000.0, 0.25f);
            processBlock (processor, buffer);
        }
        return buffer.getRMSLevel (0, 0, 4800);
    };

    const auto lowOff = level (0.0f, 4.0f, 30.0);
    // hpf 0 and lpf 4 are the off steps. Less than half the level (below -6 dB) is counted as a
    // cut.
    EXPECT_LT (level (4.0f, 4.0f, 30.0), 0.5f * lowOff); // 90 Hz high-pass cuts 30 Hz
    const auto highOff = level (0.0f, 4.0f, 12000.0);
    EXPECT_LT (level (0.0f, 0.0f, 12000.0), 0.5f * highOff); // 5 kHz low-pass cuts 12 kHz
}

TEST (DispatchEqBands, ASwitchedOffBandIsFlatUntilSwitchedOnAgain)
{
    // Each processor has the EQ and low gain set before preparation, so both start from their own
    // settled settings.
    auto makeProcessor = [] (float lowGain)
    {
        auto processor = std::make_unique<PluginProcessor>();
        holdEmulationDrift (*processor);
        setParameter (*processor, ids::eqActive, 1.0f);
        setParameter (*processor, ids::eqLowGain, lowGain);
        processor->prepareToPlay (48000.0, 960);
        return processor;
    };

    // The boosted (+5) and flat processors get identical 50 Hz, 0.1 blocks in lockstep, so any
    // sample difference comes from the low band.
    auto boosted = makeProcessor (5.0f);
    auto flat = makeProcessor (0.0f);

    auto rmsOfNextBlock = [] (PluginProcessor& processor)
    {
        auto buffer = sineBuffer (960, 50.0, 48000.0, 0.1f);
        processBlock (processor, buffer);
        return buffer;
    };

    auto difference = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float d = 0.0f;
        for (int i = 0; i < a.getNumSamples(); ++i)
            d = juce::jmax (d, std::abs (a.getSample (0, i) - b.getSample (0, i)));
        return d;
    };

    for (int i = 0; i < 3; ++i)
        EXPECT_GT (difference (rmsOfNextBlock (*boosted), rmsOfNextBlock (*flat)), 0.05f);

    // Switched off, the band passes the signal; what is left of the boost is
    // the tail that the oversampler, the drive stages' trackers and emulation
    // module A's slow output high-pass still hold (a few 10 ms).
    boosted->setEqBandActive (ids::eqLowGain, 0);
    EXPECT_FALSE (boosted->isEqBandActive (ids::eqLowGain));
    for (int i = 0; i < 12; ++i)
    {
        rmsOfNextBlock (*boosted);
        rmsOfNextBlock (*flat);
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_LT (difference (rmsOfNextBlock (*boosted), rmsOfNextBlock (*flat)), 1e-3f);

    // Switching the band back on restores the full 0.05 difference within the next block.
    boosted->setEqBandActive (ids::eqLowGain, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_GT (difference (rmsOfNextBlock (*boosted), rmsOfNextBlock (*flat)), 0.05f);
}

TEST (DispatchCompressor, ReductionIsReadWhileTheCompressorRunsAndStaysClearedOtherwise)
{
    PluginProcessor processor;
    // Threshold -30 dB with ratio index 1 makes a 0.9 sine read well over 3 dB of reduction after
    // 10 blocks (100 ms).
    setParameter (processor, ids::compActive, 1.0f);
    setParameter (processor, ids::compThreshold, -30.0f);
    setParameter (processor, ids::compRatio, 1.0f);
    processor.prepareToPlay (48000.0, 480);

    auto loudBlock = [&]
    {
        auto buffer = sineBuffer (480, 1000.0, 48000.0, 0.9f);
        processBlock (processor, buffer);
    };

    for (int i = 0; i < 10; ++i)
        loudBlock();
    EXPECT_GT (testView (processor).gainReductionDb(), 3.0f);

    setParameter (processor, ids::compActive, 0.0f);
    // Switching the compressor off clears the reading at once, and the five loud blocks that
    // follow leave it at 0.
    EXPECT_EQ (testView (processor).gainReductionDb(), 0.0f);
    for (int i = 0; i < 5; ++i)
        loudBlock();
    EXPECT_EQ (testView (processor).gainReductionDb(), 0.0f);

    setParameter (processor, ids::compActive, 1.0f);
    loudBlock();
    EXPECT_GT (testView (processor).gainReductionDb(), 0.0f);

    setParameter (processor, ids::bypass, 1.0f);
    // A bypass round trip also clears the reduction the compressor had just read.
    setParameter (processor, ids::bypass, 0.0f);
    EXPECT_EQ (testView (processor).gainReductionDb(), 0.0f);
}
