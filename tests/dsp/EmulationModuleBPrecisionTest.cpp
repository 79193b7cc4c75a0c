// The second emulation module with its fast sine, logarithms and powers
// against the same module with the library's, side by side: the outputs
// stay within -120 dB of each other for every model, signal and rate.

#include <gtest/gtest.h>

#include "support/EmulationModuleBSupport.h"
#include "support/EquivalenceSupport.h"

#include <cmath>
#include <iostream>

using namespace moduleBtest;

namespace
{
// Full-scale bursts of a few milliseconds, of opposite sign on the two
// channels, with silence between them.
juce::AudioBuffer<double> bursts (double rate, int numSamples)
{
    juce::AudioBuffer<double> buffer (2, numSamples);
    const auto period = (int) (0.008 * rate);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto on = (i / period) % 2 == 0;
        buffer.setSample (0, i, on ? 1.0 : 0.0);
        buffer.setSample (1, i, on ? -1.0 : 0.0);
    }

    return buffer;
}

std::unique_ptr<EmulationModuleB> moduleInModel (double rate, int model, bool reference)
{
    auto module = preparedModule (rate, 512);
    module->compressor->random.setSeed (5);
    module->setReferenceMath (reference);
    loadModel (*module, model);
    return module;
}
} // namespace

TEST (ModuleBPrecision, FastMathStaysWithin120DecibelsOfTheLibrarys)
{
    struct Signal { const char* name; int kind; };
    const Signal signals[] = { { "noise", 0 }, { "sines", 1 }, { "silence", 2 }, { "bursts", 3 } };
    constexpr int length = 12000;
    double worstDb = -400.0;

    for (int model = 1; model <= numModels; ++model)
    {
        for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        {
            for (const auto& signal : signals)
            {
                SCOPED_TRACE ("model " + juce::String (model) + ", " + signal.name + " at " + juce::String (rate) + " Hz");

                // Noise above full scale keeps the compressor and both
                // limiter stages working.
                const auto input = signal.kind == 0 ? equivalence::makeSignal (equivalence::Signal::noise, rate, length, 1.5)
                                 : signal.kind == 1 ? equivalence::makeSignal (equivalence::Signal::sine, rate, length, 0.9)
                                 : signal.kind == 2 ? equivalence::makeSignal (equivalence::Signal::silence, rate, length)
                                                    : bursts (rate, length);

                auto fast = moduleInModel (rate, model, false);
                auto exact = moduleInModel (rate, model, true);
                const auto a = equivalence::runInBlocks (input, 512, [&] (auto& block) { fast->process (block); });
                const auto b = equivalence::runInBlocks (input, 512, [&] (auto& block) { exact->process (block); });

                double peak = 0.0, error = 0.0;
                for (int ch = 0; ch < 2; ++ch)
                {
                    for (int i = 0; i < length; ++i)
                    {
                        peak = std::max (peak, std::abs (b.getSample (ch, i)));
                        error = std::max (error, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
                    }
                }

                // Against the exact output's peak; silence, whose output
                // stays far below it, against full scale.
                const auto level = signal.kind == 2 ? 1.0 : peak;
                ASSERT_GT (level, 0.1);
                const auto errorDb = error > 0.0 ? 20.0 * std::log10 (error / level) : -400.0;
                EXPECT_LT (errorDb, -120.0);
                worstDb = std::max (worstDb, errorDb);
            }
        }
    }

    // The two forms do differ (the test compares what it means to).
    EXPECT_GT (worstDb, -400.0);
    std::cout << "worst difference: " << worstDb << " dB\n";
}
