// Every emulation model at every supported rate and block size: the output
// stays finite and bounded for noise, sines, silence and full-scale bursts.

#include "EngineTestSupport.h"
#include "support/ModelSwitches.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace enginetest;

namespace
{
enum class Signal { noise, sine, silence, burst };

// Noise is uniform in ±0.7 and draws from the shared generator, so its sequence depends on call
// order. The sine puts 997 Hz on the left and 61 Hz on the right, with phase taken from the
// running sample count n. The burst alternates 64-sample runs: full scale (left +1, right -1) for
// n 0..63, silence for 64..127, and so on.
float sampleOf (Signal signal, int n, int channel, double rate, juce::Random& random)
{
    switch (signal)
    {
        case Signal::noise:   return 0.7f * (2.0f * random.nextFloat() - 1.0f);
        case Signal::sine:    return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (channel == 0 ? 997.0 : 61.0) * n / rate);
        case Signal::silence: return 0.0f;
        case Signal::burst:   return (n / 64) % 2 == 0 ? (channel == 0 ? 1.0f : -1.0f) : 0.0f;
    }

    return 0.0f;
}
} // namespace

TEST (ModelStability, EveryModelStaysFiniteAndBoundedAtEveryRateAndBlockSize)
{
    const double rates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0 };
    struct Run { int blockSize; int blocks; };
    // Block sizes and block counts per signal: 96, 680, 3072 and 8192 samples, so 12040 samples
    // for each signal.
    const Run runs[] = { { 1, 96 }, { 17, 40 }, { 512, 6 }, { 4096, 2 } };
    const Signal signals[] = { Signal::noise, Signal::sine, Signal::silence, Signal::burst };

    // Models are numbered 1..10, and row model - 1 of modelSwitches holds their switch settings.
    for (int model = 1; model <= 10; ++model)
    {
        for (auto rate : rates)
        {
            SCOPED_TRACE ("model " + juce::String (model) + " at " + juce::String (rate) + " Hz");

            PluginProcessor processor;
            processor.parameterChanged (ids::fxSwitch, 0.0f);
            const juce::String* switches[] = { &ids::analog, &ids::summing, &ids::tla, &ids::tlaMode };
            for (int i = 0; i < 4; ++i)
                setParameter (processor, *switches[i], modelSwitches[model - 1][i]);
            // Every stage in the path, as a worst case for stability.
            setParameter (processor, ids::eqActive, 1.0f);
            setParameter (processor, ids::compActive, 1.0f);
            setParameter (processor, ids::eqLowGain, 5.0f);
            setParameter (processor, ids::eqHighGain, 5.0f);

            // Prepared for 4096 samples, the largest run, so every smaller block fits.
            processor.prepareToPlay (rate, 4096);
            // Checks that the switch row really selected this model before its output is judged.
            ASSERT_EQ (testView (processor).getEmulationModel(), model);

            // Seeded with the model number, so each model gets the same noise at every rate.
            juce::Random random (model);
            juce::AudioBuffer<float> block (2, 4096);
            float peak = 0.0f;
            bool finite = true;
            // n is never reset, so sine phase and burst timing carry on across signals and runs.
            int n = 0;

            for (auto signal : signals)
            {
                for (const auto& run : runs)
                {
                    // The last argument avoids reallocating, so shrinking and regrowing reuses the
                    // 4096-sample storage.
                    block.setSize (2, run.blockSize, false, false, true);

                    for (int b = 0; b < run.blocks; ++b)
                    {
                        for (int i = 0; i < run.blockSize; ++i, ++n)
                            for (int ch = 0; ch < 2; ++ch)
                                block.setSample (ch, i, sampleOf (signal, n, ch, rate, random));

                        processBlock (processor, block);

                        for (int ch = 0; ch < 2; ++ch)
                            for (int i = 0; i < run.blockSize; ++i)
                            {
                                const auto y = block.getSample (ch, i);
                                finite = finite && std::isfinite (y);
                                peak = juce::jmax (peak, std::abs (y));
                            }
                    }
                }
            }

            // One verdict covers all signals for this model and rate; the trace names only the
            // model and rate.
            EXPECT_TRUE (finite);
            // Full-scale input through boosts, drive and the modules' gains:
            // a few times full scale at most, never a runaway.
            EXPECT_LT (peak, 8.0f);
        }
    }
}
