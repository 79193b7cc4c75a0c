// The emulation models through the built VST3 bundle: each model, selected by
// the host through the four switch parameters, gives its own sound, and
// switching inside a running stream at any block size stays finite and lands
// on the model the switches ask for.

#include <gtest/gtest.h>

#include "host/ModelSwitching.h"

#include <iostream>

using namespace hosttest;

namespace
{
// Host parameter changes reach the plug-in with its next block; a preparation
// then selects the model at once (a switch while audio runs goes through the
// audio-dimming transition, which takes its own time). The render is offline,
// so the emulation modules' drift steps by the audio, not by how fast a busy
// machine processes it.
StereoLevel levelOfModel (juce::AudioPluginInstance& plugin, int model)
{
    setModelSwitches (plugin, model);

    juce::AudioBuffer<float> block (2, 64);
    block.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);

    plugin.setNonRealtime (true);
    plugin.releaseResources();
    plugin.prepareToPlay (48000.0, 480);

    TestSine sine;
    return runSine (plugin, sine, 1.0, 0.5);
}
} // namespace

TEST (HostModels, EachModelGivesItsOwnSoundOnASine)
{
    auto plugin = loadInstance (48000.0, 480);
    ASSERT_NE (plugin, nullptr);

    double levels[10] {};

    for (int model = 1; model <= 10; ++model)
    {
        SCOPED_TRACE ("model " + juce::String (model));
        const auto level = levelOfModel (*plugin, model);
        levels[model - 1] = level.leftDb;
        std::cout << "[ figure   ] model " << model << ": " << juce::String (level.leftDb, 4) << " dB (right "
                  << juce::String (level.rightDb, 4) << " dB), second harmonic "
                  << juce::String (level.harmonicsDb[0], 2) << " dB" << std::endl;

        EXPECT_TRUE (level.finite);
        EXPECT_NEAR (level.leftDb, modelSounds[model - 1].levelDb, levelToleranceDb);
        EXPECT_NEAR (level.harmonicsDb[0], modelSounds[model - 1].secondHarmonicDb, harmonicToleranceDb);
        // A mono signal stays (nearly: the channels drift apart) mono.
        EXPECT_NEAR (level.rightDb, level.leftDb, 0.04);
    }

    // Pairs whose sets differ, at 1 kHz on a mono signal, only in module C's
    // output gain: its mid path scales a mono signal by input gain x output
    // gain, and the side is silent. Models 2 and 3 differ besides in module
    // A's low shelf (-4.54 or -4.68 dB, far below 1 kHz); models 7 and 8 in
    // module C's side path and their Analog-stage type (filters near 10 Hz).
    // Models 6 to 8 drift the most between runs (model 8 came out 0.00 to
    // 0.05 dB above model 7 plus the ratio).
    struct Pair { int a, b; double outputGainA, outputGainB, toleranceDb; };
    for (const auto& p : { Pair { 2, 3, 0.852119, 0.862728, 0.03 }, Pair { 7, 8, 1.660735, 1.727827, 0.08 } })
        EXPECT_NEAR (levels[p.b - 1] - levels[p.a - 1], 20.0 * std::log10 (p.outputGainB / p.outputGainA), p.toleranceDb)
            << "models " << p.a << " and " << p.b;
}

// The host moves the four switches at blocks 1, 17 and 512 of a running
// stream of noise. The output stays finite, and once the switches have
// landed (the model changes through the audio-dimming transition, on the
// plug-in's own timers) the sine comes out at the level of the last model.
TEST (HostModels, SwitchesAutomatedInsideAStreamStayFiniteAndLand)
{
    struct Switch { int block; int model; };
    const Switch automation[] = { { 1, 7 }, { 17, 10 }, { 512, 3 } };
    constexpr int streamBlocks = 520;

    for (const auto blockSize : { 1, 17, 512 })
    {
        SCOPED_TRACE ("blocks of " + juce::String (blockSize));
        auto plugin = loadInstance (48000.0, 512);
        ASSERT_NE (plugin, nullptr);

        juce::Random random (blockSize);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        bool finite = true;

        for (int b = 0; b < streamBlocks; ++b)
        {
            for (const auto& s : automation)
                if (s.block == b)
                    setModelSwitches (*plugin, s.model);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (ch, i, 0.9f * (2.0f * random.nextFloat() - 1.0f));

            plugin->processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    finite = finite && std::isfinite (block.getSample (ch, i));
        }

        EXPECT_TRUE (finite);

        // Bounded only by a time-out: the transition runs on the wall clock,
        // and the modules drift on it too. The two channels drift apart (by
        // up to 0.04 dB on a mono signal), and on a busy machine this stream
        // runs longer than the table's measurement, so the second harmonic
        // wanders further; 1 dB still tells model 3 from the others of the
        // stream (model 10 lies 2.6 dB below it, model 7 9 dB above).
        constexpr double rightToleranceDb = levelToleranceDb + 0.04, landedHarmonicToleranceDb = 2.0 * harmonicToleranceDb;
        auto landed = [] (const StereoLevel& l)
        {
            return std::abs (l.leftDb - modelSounds[2].levelDb) <= levelToleranceDb
                   && std::abs (l.rightDb - modelSounds[2].levelDb) <= rightToleranceDb
                   && std::abs (l.harmonicsDb[0] - modelSounds[2].secondHarmonicDb) <= landedHarmonicToleranceDb;
        };

        TestSine sine;
        StereoLevel level;
        const auto start = juce::Time::getMillisecondCounter();

        do
            level = runSine (*plugin, sine, 0.5, 0.25);
        while (! landed (level) && juce::Time::getMillisecondCounter() - start < 20000);

        EXPECT_TRUE (level.finite);
        EXPECT_NEAR (level.leftDb, modelSounds[2].levelDb, levelToleranceDb);
        EXPECT_NEAR (level.rightDb, modelSounds[2].levelDb, rightToleranceDb);
        EXPECT_NEAR (level.harmonicsDb[0], modelSounds[2].secondHarmonicDb, landedHarmonicToleranceDb);
    }
}
