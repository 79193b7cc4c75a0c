// A model switch played out by second instances: the copies they take of
// the running emulation modules and Analog-stage filters, and the crossfade
// from the old sound to the new.

#include <gtest/gtest.h>

#include "dsp/AnalogStageCrossfade.h"
#include "dsp/CoefficientSets.h"
#include "dsp/EmulationModuleACrossfade.h"
#include "dsp/EmulationModuleC.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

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

std::unique_ptr<EmulationModuleC> makeModuleC (const juce::dsp::ProcessSpec& spec, MillisecondClock clock, int model)
{
    auto module = std::make_unique<EmulationModuleC>();
    module->setClock (std::move (clock));
    module->setRandomSeed (model);
    module->createOversamplers();
    module->initialiseStateVariableFilters();
    module->prepare (spec);
    coefficientSets::apply (*module, coefficientSets::moduleCIndices, coefficientSets::moduleCValues[model - 1]);
    return module;
}

// The Analog stage's pair: a resonant filter and a high-pass, set apart by
// the model number, with their drift smoothed and a ramp under way.
struct FilterPair
{
    StateVariableFilter<double> first { "first" }, second { "second" };

    FilterPair (const juce::dsp::ProcessSpec& spec, int model)
    {
        for (auto* f : { &first, &second })
        {
            f->setRandomSeed (model);
            f->prepare (spec);
            f->smoothDrift = true;
            f->driftAmount = 0.5 + 0.1 * model;
        }

        first.mode = 5;
        second.mode = 1;
        first.setCutoffFrequency (15.0 + model);
        first.setResonance (1.0 + 0.1 * model);
        second.setCutoffFrequency (14.0 + 0.5 * model);
        second.setResonance (0.43);
    }

    void process (juce::AudioBuffer<double>& buffer)
    {
        first.process (buffer);
        second.process (buffer);
    }

    void copyStateFrom (const FilterPair& other)
    {
        first.copyStateFrom (other.first);
        second.copyStateFrom (other.second);
    }
};

void switchModel (EmulationModuleA& module, int model)
{
    const auto previousTrimDb = module.getSetting (EmulationModuleA::inputTrimIndex);
    coefficientSets::apply (module, coefficientSets::moduleAIndices, coefficientSets::moduleAValues[model - 1]);
    module.followInputTrim (previousTrimDb);
}

// A 50 Hz sine (the channels a radian apart) from sample `first` on.
void fillSine (juce::AudioBuffer<double>& buffer, int first, double rate)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 50.0 * (first + i) / rate + ch));
}

// The heard output of a crossfade that starts at sample 0, against the old
// and the new sound of the same input, block by block: the old sound before
// the switch; while it runs, where the two differ clearly, the new sound's
// share between 0 and 1, rising, under 5 % in the first tenth and over 95 %
// in the last; the new sound alone, sample for sample, after it.
struct CrossfadeCheck
{
    int length = 0;
    bool steady = true, betweenAndRising = true, newAloneAfter = true;
    double lastShare = 0.0;

    void add (const juce::AudioBuffer<double>& heard, const juce::AudioBuffer<double>& oldSound,
              const juce::AudioBuffer<double>& newSound, int firstSample)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < heard.getNumSamples(); ++i)
            {
                const auto t = firstSample + i;
                const auto heardValue = heard.getSample (ch, i), oldValue = oldSound.getSample (ch, i),
                           newValue = newSound.getSample (ch, i);

                if (t < 0)
                    steady = steady && heardValue == oldValue;
                else if (t >= length)
                    newAloneAfter = newAloneAfter && heardValue == newValue;
                else if (std::abs (newValue - oldValue) > 0.01)
                {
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

    void expectAll() const
    {
        EXPECT_TRUE (steady);
        EXPECT_TRUE (betweenAndRising);
        EXPECT_TRUE (newAloneAfter);
    }
};

// Stereo noise, a different stretch for every block number.
void fillNoise (juce::AudioBuffer<double>& buffer, int block)
{
    juce::Random random (block + 1);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.3 * (2.0 * random.nextDouble() - 1.0));
}

// Two instances built for different models run different audio; then one
// copies the other (counted for allocations and locks) and both run the
// same audio. Whether they gave the same samples from then on.
template <typename Module, typename Make, typename Prime>
bool copyPlaysOnExactly (Make&& make, Prime&& primeBeforeCopy, FakeClock& clock, int model, rtcheck::Counts& counts)
{
    auto original = make (model);
    auto copy = make (model % coefficientSets::numModels + 1);
    juce::AudioBuffer<double> a (2, 64), b (2, 64);

    for (int block = 0; block < 300; ++block)
    {
        fillNoise (a, block);
        fillNoise (b, block + 1000);
        original->process (a);
        copy->process (b);
        clock.now += block % 20 == 0 ? 35 : 0;
    }

    primeBeforeCopy (*original);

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

    return same;
}
} // namespace

// The copy must carry everything that shapes the sound: any state it missed
// would make the played-out old sound jump at the switch. The copy starts
// from another model and other audio, and the drift steps fall due on both
// (the random draws and the stamps are copied too); the filter pair copies
// with a drift ramp under way.
TEST (ModuleCrossfade, ACopyPlaysOnExactlyAsTheModuleItCopied)
{
    rtcheck::Counts counts;

    for (const auto rate : { 44100.0, 96000.0 })
        for (int model = 1; model <= coefficientSets::numModels; ++model)
        {
            const juce::dsp::ProcessSpec spec { rate, 64, 2 };
            FakeClock clock;
            auto nothing = [] (auto&) {};

            SCOPED_TRACE (juce::String (rate) + " Hz, model " + juce::String (model));
            EXPECT_TRUE (copyPlaysOnExactly<EmulationModuleA> ([&] (int m) { return makeModule (spec, clock.function(), m); },
                                                               nothing, clock, model, counts)) << "module A";
            EXPECT_TRUE (copyPlaysOnExactly<EmulationModuleC> ([&] (int m) { return makeModuleC (spec, clock.function(), m); },
                                                  nothing, clock, model, counts)) << "module C";
            EXPECT_TRUE (copyPlaysOnExactly<FilterPair> ([&] (int m) { return std::make_unique<FilterPair> (spec, m); },
                                                         [] (FilterPair& p) { p.first.redrawDrift(); p.second.redrawDrift(); },
                                                         clock, model, counts)) << "Analog-stage filters";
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
TEST (ModuleCrossfade, MovesFromTheOldSoundToTheNewOneAndThenPlaysTheNewOneAlone)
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
        CrossfadeCheck check { length };

        for (int sample = -(int) (0.5 * rate) / blockSize * blockSize; sample < 2 * length; sample += blockSize)
        {
            if (sample == 0)
            {
                rtcheck::ScopedCount count (counts);
                crossfade.begin (*heard);
                switchModel (*heard, 1);
                switchModel (*newSound, 1);
            }

            fillSine (x, sample, rate);
            o.makeCopyOf (x, true);
            n.makeCopyOf (x, true);

            {
                rtcheck::ScopedCount count (counts);
                crossfade.process (*heard, x);
            }

            oldSound->process (o);
            newSound->process (n);
            check.add (x, o, n, sample);
        }

        check.expectAll();
        EXPECT_FALSE (crossfade.isRunning());
    }

    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.locks, 0u);
}

// A second switch while the first plays out: model 4 to 1, then back to 4
// or on to 7, one block later or a quarter of the crossfade later. Beside it
// run the same crossfade without the second switch (what is heard until
// then) and a module that makes both switches at once (the newest sound).
// From the second switch the output moves from the first to the second
// along a crossfade of its own, as from one old sound to a new one: it
// starts where the first crossfade was (within its share of the way, which
// grows from 0), never jumps back to a model heard before, and is the
// module's alone, sample for sample, once the crossfade is over.
TEST (ModuleCrossfade, ASecondSwitchMovesOnFromWhatIsHeard)
{
    constexpr double rate = 48000.0;
    constexpr int preparedSize = 256;
    const juce::dsp::ProcessSpec spec { rate, preparedSize, 2 };
    const auto length = (int) std::lround (EmulationModuleACrossfade::crossfadeSeconds * rate);
    rtcheck::Counts counts;
    const auto clock = [] { return juce::uint32 (0); };

    for (const auto blockSize : { 1, 100, preparedSize, 1000 })
        for (const auto secondModel : { 4, 7 })
            for (const auto apart : { blockSize, juce::jmax (1, length / 4 / blockSize) * blockSize })
            {
                SCOPED_TRACE ("model 4 to 1 to " + juce::String (secondModel) + ", " + juce::String (apart)
                              + " samples apart, blocks of " + juce::String (blockSize));
                auto heard = makeModule (spec, clock, 4), firstOnly = makeModule (spec, clock, 4),
                     newSound = makeModule (spec, clock, 4);
                EmulationModuleACrossfade crossfade, firstCrossfade;
                crossfade.prepare (spec);
                firstCrossfade.prepare (spec);

                juce::AudioBuffer<double> x (2, blockSize), o (2, blockSize), n (2, blockSize);
                CrossfadeCheck check { length };

                for (int sample = -(int) (0.5 * rate) / blockSize * blockSize; sample < apart + 2 * length;
                     sample += blockSize)
                {
                    if (sample == 0)
                    {
                        crossfade.begin (*heard);
                        firstCrossfade.begin (*firstOnly);

                        for (auto* module : { heard.get(), firstOnly.get(), newSound.get() })
                            switchModel (*module, 1);
                    }

                    if (sample == apart)
                    {
                        {
                            rtcheck::ScopedCount count (counts);
                            EXPECT_TRUE (crossfade.hasRoom());
                            crossfade.begin (*heard);
                        }

                        switchModel (*heard, secondModel);
                        switchModel (*newSound, secondModel);
                    }

                    fillSine (x, sample, rate);
                    o.makeCopyOf (x, true);
                    n.makeCopyOf (x, true);

                    {
                        rtcheck::ScopedCount count (counts);
                        crossfade.process (*heard, x);
                    }

                    firstCrossfade.process (*firstOnly, o);
                    newSound->process (n);
                    check.add (x, o, n, sample - apart);
                }

                check.expectAll();
                EXPECT_FALSE (crossfade.isRunning());
            }

    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.locks, 0u);
}

// Each switch takes an instance of its own until its crossfade is over;
// a switch that finds them all in use is to wait (the owner asks first), and
// one before any sample of the last is heard needs none.
TEST (ModuleCrossfade, RoomForASwitchComesBackAsTheOldestCrossfadeEnds)
{
    constexpr double rate = 48000.0;
    const juce::dsp::ProcessSpec spec { rate, 64, 2 };
    const auto length = (int) std::lround (EmulationModuleACrossfade::crossfadeSeconds * rate);
    auto module = makeModule (spec, [] { return juce::uint32 (0); }, 4);
    EmulationModuleACrossfade crossfade;
    crossfade.prepare (spec);
    juce::AudioBuffer<double> x (2, 64);
    int sample = 0;

    const auto play = [&] (int samples)
    {
        for (const auto end = sample + samples; sample < end; sample += 64)
        {
            fillSine (x, sample, rate);
            crossfade.process (*module, x);
        }
    };

    static_assert (EmulationModuleACrossfade::capacity >= 2);

    for (int k = 0; k < EmulationModuleACrossfade::capacity; ++k)
    {
        EXPECT_TRUE (crossfade.hasRoom()) << "switch " << k;
        crossfade.begin (*module);
        switchModel (*module, k % 2 == 0 ? 1 : 7);
        EXPECT_TRUE (crossfade.hasRoom()) << "nothing of switch " << k << " heard yet";
        play (640);
    }

    EXPECT_FALSE (crossfade.hasRoom());

    // The first crossfade ends `length` samples after it began.
    play ((length - sample) / 64 * 64);
    EXPECT_FALSE (crossfade.hasRoom());
    play (64);
    EXPECT_TRUE (crossfade.hasRoom());
    EXPECT_TRUE (crossfade.isRunning());
    play (length);
    EXPECT_FALSE (crossfade.isRunning());
}

// The Analog stage going off, coming on and changing its filters' type (and
// both before one block), beside two pairs that never crossfade: one that
// keeps the old stage (its settings, or no filtering) and one that changes at
// once. The output starts at the old sound, moves steadily to the new one and
// is the new one alone, sample for sample, once the crossfade is over; the
// stage's own filters run as if there were no crossfade. So with blocks of
// the prepared size and with blocks whose size changes from one to the next
// (a block longer than the one before kept only as many old samples as that
// one had, and played the new sound alone after them).
TEST (ModuleCrossfade, TheAnalogStagePlaysOutGoingOffComingOnAndChangingType)
{
    // "type, then off": the model switch changes the type and the stage goes
    // off before the next block, which starts a second crossfade at once.
    struct Row { const char* name; bool wasOn, isOn, typeChange, beginsTwice; };
    constexpr double rate = 48000.0;
    constexpr int blockSize = 100;
    const juce::dsp::ProcessSpec spec { rate, blockSize, 2 };
    const auto length = (int) std::lround (AnalogStageCrossfade::crossfadeSeconds * rate);
    rtcheck::Counts counts;

    const std::vector<int> patterns[] = { { blockSize }, { blockSize, 7, blockSize, 1, 64, blockSize, 33 } };

    for (const auto& pattern : patterns)
    {
        for (const auto& row : { Row { "off", true, false, false, false }, Row { "on", false, true, false, false },
                                 Row { "type", true, true, true, false }, Row { "type, then off", true, false, true, true } })
        {
            SCOPED_TRACE (juce::String (row.name) + (pattern.size() > 1 ? ", blocks of changing size" : ""));
            FilterPair heard (spec, 6), oldSound (spec, 6), newSound (spec, 6);
            AnalogStageCrossfade crossfade;
            crossfade.prepare (spec);

            // The filters ran a while (with the Analog stage on) before.
            juce::AudioBuffer<double> x (2, blockSize), o (2, blockSize), n (2, blockSize);

            for (auto* pair : { &heard, &oldSound, &newSound })
                for (int block = 0; block < 20; ++block)
                {
                    fillNoise (x, block);
                    pair->process (x);
                }

            bool on = row.wasOn;
            CrossfadeCheck check { length };

            // The switch lands on a block edge of the pattern.
            const auto period = std::accumulate (pattern.begin(), pattern.end(), 0);

            for (int sample = -10 * period, b = 0; sample < 2 * length; sample += x.getNumSamples(), ++b)
            {
                const auto size = pattern[(size_t) b % pattern.size()];

                for (auto* buffer : { &x, &o, &n })
                    buffer->setSize (2, size, false, false, true);

                if (sample == 0)
                {
                    rtcheck::ScopedCount count (counts);
                    crossfade.begin (row.wasOn, heard.first, heard.second);
                    on = row.isOn;

                    if (row.typeChange)
                        for (auto* pair : { &heard, &newSound })
                        {
                            pair->first.setCutoffFrequency (19.58);
                            pair->first.setResonance (1.1);
                        }

                    if (row.beginsTwice)
                        crossfade.begin (row.wasOn, heard.first, heard.second);
                }

                fillSine (x, sample, rate);

                o.makeCopyOf (x, true);
                n.makeCopyOf (x, true);

                {
                    rtcheck::ScopedCount count (counts);
                    const auto fading = crossfade.isRunning();

                    if (fading)
                        crossfade.keepOldSound (x);

                    if (on)
                        heard.process (x);

                    if (fading)
                        crossfade.mix (x);
                }

                if (row.wasOn)
                    oldSound.process (o);

                if (sample < 0 ? row.wasOn : row.isOn)
                    newSound.process (n);

                check.add (x, o, n, sample);
            }

            check.expectAll();
            EXPECT_FALSE (crossfade.isRunning());
        }
    }

    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.locks, 0u);
}

// A second change of the Analog stage while the first plays out (off and on
// again, a type and then off, two types in turn), one block or a quarter of
// the crossfade later, beside the same crossfade without the second change
// and a pair that makes both changes at once: from the second change the
// output moves from the first to the second along a crossfade of its own.
TEST (ModuleCrossfade, TheAnalogStageMovesOnFromWhatIsHeardAtASecondChange)
{
    struct Change { bool on; double cutoff, resonance; };
    struct Row { const char* name; Change first, second; };
    constexpr double rate = 48000.0;
    constexpr int blockSize = 100;
    const juce::dsp::ProcessSpec spec { rate, blockSize, 2 };
    const auto length = (int) std::lround (AnalogStageCrossfade::crossfadeSeconds * rate);
    const FilterPair initial (spec, 6);
    const Change unchanged { true, initial.first.cutoff, initial.first.resonance };
    rtcheck::Counts counts;

    for (const auto& row : { Row { "off, then on again", { false, unchanged.cutoff, unchanged.resonance }, unchanged },
                             Row { "a type, then off", { true, 19.58, 1.1 }, { false, 19.58, 1.1 } },
                             Row { "two types in turn", { true, 19.58, 1.1 }, { true, 12.0, 1.6 } } })
        for (const auto apart : { blockSize, length / 4 / blockSize * blockSize })
        {
            SCOPED_TRACE (juce::String (row.name) + ", " + juce::String (apart) + " samples apart");
            FilterPair heard (spec, 6), firstOnly (spec, 6), newSound (spec, 6);
            AnalogStageCrossfade crossfade, firstCrossfade;
            crossfade.prepare (spec);
            firstCrossfade.prepare (spec);
            juce::AudioBuffer<double> x (2, blockSize), o (2, blockSize), n (2, blockSize);

            for (auto* pair : { &heard, &firstOnly, &newSound })
                for (int block = 0; block < 20; ++block)
                {
                    fillNoise (x, block);
                    pair->process (x);
                }

            bool heardOn = true, firstOnlyOn = true, newOn = true;
            CrossfadeCheck check { length };

            const auto change = [] (FilterPair& pair, bool& on, const Change& to, AnalogStageCrossfade* fade)
            {
                if (fade != nullptr)
                    fade->begin (on, pair.first, pair.second);

                on = to.on;
                pair.first.setCutoffFrequency (to.cutoff);
                pair.first.setResonance (to.resonance);
            };

            const auto run = [] (FilterPair& pair, bool on, AnalogStageCrossfade* fade, juce::AudioBuffer<double>& b)
            {
                const auto fading = fade != nullptr && fade->isRunning();

                if (fading)
                    fade->keepOldSound (b);

                if (on)
                    pair.process (b);

                if (fading)
                    fade->mix (b);
            };

            for (int sample = -10 * blockSize; sample < apart + 2 * length; sample += blockSize)
            {
                if (sample == 0)
                {
                    change (heard, heardOn, row.first, &crossfade);
                    change (firstOnly, firstOnlyOn, row.first, &firstCrossfade);
                    change (newSound, newOn, row.first, nullptr);
                }

                if (sample == apart)
                {
                    rtcheck::ScopedCount count (counts);
                    EXPECT_TRUE (crossfade.hasRoom());
                    change (heard, heardOn, row.second, &crossfade);
                    change (newSound, newOn, row.second, nullptr);
                }

                fillSine (x, sample, rate);
                o.makeCopyOf (x, true);
                n.makeCopyOf (x, true);

                {
                    rtcheck::ScopedCount count (counts);
                    run (heard, heardOn, &crossfade, x);
                }

                run (firstOnly, firstOnlyOn, &firstCrossfade, o);
                run (newSound, newOn, nullptr, n);
                check.add (x, o, n, sample - apart);
            }

            check.expectAll();
            EXPECT_FALSE (crossfade.isRunning());
        }

    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.locks, 0u);
}

// A preparation (a new rate or block size) ends a crossfade in progress:
// the copies were made for the old one.
TEST (ModuleCrossfade, APreparationEndsACrossfadeInProgress)
{
    const juce::dsp::ProcessSpec spec { 48000.0, 64, 2 }, newSpec { 96000.0, 128, 2 };
    auto moduleA = makeModule (spec, [] { return juce::uint32 (0); }, 4);
    auto moduleC = makeModuleC (spec, [] { return juce::uint32 (0); }, 4);
    FilterPair filters (spec, 6);

    EmulationModuleACrossfade crossfadeA;
    ModuleCrossfade<EmulationModuleC> crossfadeC;
    AnalogStageCrossfade analogStage;
    crossfadeA.prepare (spec);
    crossfadeC.prepare (spec);
    analogStage.prepare (spec);

    crossfadeA.begin (*moduleA);
    crossfadeC.begin (*moduleC);
    analogStage.begin (true, filters.first, filters.second);
    ASSERT_TRUE (crossfadeA.isRunning() && crossfadeC.isRunning() && analogStage.isRunning());

    crossfadeA.prepare (newSpec);
    crossfadeC.prepare (newSpec);
    analogStage.prepare (newSpec);
    EXPECT_FALSE (crossfadeA.isRunning());
    EXPECT_FALSE (crossfadeC.isRunning());
    EXPECT_FALSE (analogStage.isRunning());
}
