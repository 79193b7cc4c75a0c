// Emulation module A alone under each model's generated coefficient set,
// loaded the way the processor's model selection loads it: stereo noise or
// silence, 512-sample blocks. Model 7 is the heaviest (saturation pair and
// difference drive, low path, every band group with its companion, both high
// paths and the crosstalk through its state-variable high-pass); silence must
// cost no more than noise (no denormal slow-down).

#include "BenchCounters.h"

#include "dsp/CoefficientSets.h"
#include "dsp/EmulationModuleA.h"

namespace
{
void emulationModuleA (benchmark::State& state)
{
    const auto model = (int) state.range (0);
    const auto rate = (double) state.range (1);
    const auto silent = state.range (2) != 0;
    constexpr int blockSize = 512;

    EmulationModuleA module;
    module.initialiseStages();
    module.prepare ({ rate, (juce::uint32) blockSize, 2 });
    coefficientSets::apply (module, coefficientSets::moduleAIndices, coefficientSets::moduleAValues[model - 1]);

    juce::Random random (1);
    juce::AudioBuffer<double> input (2, blockSize), buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, silent ? 0.0 : 0.5 * (2.0 * random.nextDouble() - 1.0));

    // Silence reaches its steady state (decayed filter states) first.
    for (int i = 0; i < 200; ++i)
    {
        buffer.makeCopyOf (input, true);
        module.process (buffer);
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        module.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setStereoSampleCounters (state, blockSize, rate);
}
} // namespace

// Every model at 48 kHz on noise, to find the heaviest.
BENCHMARK (emulationModuleA)->ArgNames ({ "model", "rate", "silent" })
    ->ArgsProduct ({ benchmark::CreateDenseRange (1, 10, 1), { 48000 }, { 0 } })
    ->Unit (benchmark::kMicrosecond);

// The heaviest model: silence beside noise, and at 96 kHz.
BENCHMARK (emulationModuleA)->ArgNames ({ "model", "rate", "silent" })
    ->Args ({ 7, 48000, 1 })->Args ({ 7, 96000, 0 })
    ->Unit (benchmark::kMicrosecond);
