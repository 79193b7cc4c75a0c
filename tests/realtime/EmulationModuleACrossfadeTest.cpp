// Module A's model switch played out by a second instance: the copy it takes
// of the running module, and the crossfade from the old sound to the new.

#include <gtest/gtest.h>

#include "dsp/CoefficientSets.h"
#include "dsp/EmulationModuleACrossfade.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <memory>

namespace
{
struct FakeClock
{
    juce::uint32 now = 0;
    MillisecondClock function() { return [this] { return now; }; }
};

std::unique_ptr<EmulationModuleA> makeModule (const juce::dsp::ProcessSpec& spec, MillisecondClock clock, int model)
{
    auto module = std::make_unique<EmulationModuleA> (std::move (clock));
    module->random.setSeed (model);
    module->initialiseStages();
    module->prepare (spec);
    coefficientSets::apply (*module, coefficientSets::moduleAIndices, coefficientSets::moduleAValues[model - 1]);
    return module;
}

void switchModel (EmulationModuleA& module, int model)
{
    const auto previousTrimDb = module.getSetting (EmulationModuleA::inputTrimIndex);
    coefficientSets::apply (module, coefficientSets::moduleAIndices, coefficientSets::moduleAValues[model - 1]);
    module.followInputTrim (previousTrimDb);
}

// Stereo noise, a different stretch for every block number.
void fillNoise (juce::AudioBuffer<double>& buffer, int block)
{
    juce::Random random (block + 1);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.3 * (2.0 * random.nextDouble() - 1.0));
}
} // namespace

// The copy must carry everything that shapes the sound: any state it missed
// would make the played-out old sound jump at the switch. The copy starts
// from another model and other audio, and the drift steps fall due on both
// (the random draws and the stamps are copied too).
TEST (EmulationModuleACrossfade, ACopyPlaysOnExactlyAsTheModuleItCopied)
{
    rtcheck::Counts counts;

    for (const auto rate : { 44100.0, 96000.0 })
        for (int model = 1; model <= coefficientSets::numModels; ++model)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, model " + juce::String (model));
            const juce::dsp::ProcessSpec spec { rate, 64, 2 };
            FakeClock clock;
            auto original = makeModule (spec, clock.function(), model);
            auto copy = makeModule (spec, clock.function(), model % coefficientSets::numModels + 1);
            juce::AudioBuffer<double> a (2, 64), b (2, 64);

            for (int block = 0; block < 300; ++block)
            {
                fillNoise (a, block);
                fillNoise (b, block + 1000);
                original->process (a);
                copy->process (b);
                clock.now += block % 20 == 0 ? 35 : 0;
            }

            {
                rtcheck::ScopedCount count (counts);
                copy->copyStateFrom (*original);
            }

            bool same = true;

            for (int block = 300; block < 600 && same; ++block)
            {
                fillNoise (a, block);
                b.makeCopyOf (a, true);
                original->process (a);
                copy->process (b);
                clock.now += block % 20 == 0 ? 35 : 0;

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 64; ++i)
                        same = same && a.getSample (ch, i) == b.getSample (ch, i);
            }

            EXPECT_TRUE (same);
        }

    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.locks, 0u);
}

// Model 4 to model 1 (the input trim rises by 21 dB) beside two modules that
// never crossfade: one that stays on model 4 (the old sound) and one that
// switches at once (the new sound). The output starts at the old sound, moves
// steadily towards the new one, and from the end of the crossfade is the
// switched module's alone, sample for sample. Host blocks of every size,
// longer than the prepared size included.
TEST (EmulationModuleACrossfade, MovesFromTheOldSoundToTheNewOneAndThenPlaysTheNewOneAlone)
{
    constexpr double rate = 48000.0;
    constexpr int preparedSize = 256;
    const juce::dsp::ProcessSpec spec { rate, preparedSize, 2 };
    const auto length = (int) std::lround (EmulationModuleACrossfade::crossfadeSeconds * rate);
    rtcheck::Counts counts;

    for (const auto blockSize : { 1, 100, preparedSize, 1000 })
    {
        SCOPED_TRACE ("blocks of " + juce::String (blockSize));
        auto heard = makeModule (spec, [] { return juce::uint32 (0); }, 4);
        auto oldSound = makeModule (spec, [] { return juce::uint32 (0); }, 4);
        auto newSound = makeModule (spec, [] { return juce::uint32 (0); }, 4);
        EmulationModuleACrossfade crossfade;
        crossfade.prepare (spec);

        juce::AudioBuffer<double> x (2, blockSize), o (2, blockSize), n (2, blockSize);
        int sample = -(int) (0.5 * rate) / blockSize * blockSize;
        double lastShare = 0.0;
        bool steady = true, betweenAndRising = true, newAloneAfter = true;

        for (; sample < 2 * length; sample += blockSize)
        {
            if (sample == 0)
            {
                rtcheck::ScopedCount count (counts);
                crossfade.begin (*heard);
                switchModel (*heard, 1);
                switchModel (*newSound, 1);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    x.setSample (ch, i, 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 50.0 * (sample + i) / rate + ch));

            o.makeCopyOf (x, true);
            n.makeCopyOf (x, true);

            {
                rtcheck::ScopedCount count (counts);
                crossfade.process (*heard, x);
            }

            oldSound->process (o);
            newSound->process (n);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto t = sample + i;
                    const auto heardValue = x.getSample (ch, i), oldValue = o.getSample (ch, i), newValue = n.getSample (ch, i);

                    if (t < 0)
                        steady = steady && heardValue == oldValue;
                    else if (t >= length)
                        newAloneAfter = newAloneAfter && heardValue == newValue;
                    else if (std::abs (newValue - oldValue) > 0.01)
                    {
                        // Where the two sounds differ clearly, the share of the new one.
                        const auto share = (heardValue - oldValue) / (newValue - oldValue);
                        betweenAndRising = betweenAndRising && share >= -1.0e-9 && share <= 1.0 + 1.0e-9
                                           && share >= lastShare - 1.0e-6;

                        if (t < length / 10)
                            betweenAndRising = betweenAndRising && share < 0.05;

                        if (t > length - length / 10)
                            betweenAndRising = betweenAndRising && share > 0.95;

                        if (ch == 1)
                            lastShare = share;
                    }
                }
        }

        EXPECT_TRUE (steady);
        EXPECT_TRUE (betweenAndRising);
        EXPECT_TRUE (newAloneAfter);
        EXPECT_FALSE (crossfade.isRunning());
    }

    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.locks, 0u);
}
