// The third emulation module alone, 48 kHz stereo, 512-sample blocks, under
// each model's coefficient set; noise and silence (silence must not cost more:
// no denormal slow-down). Counters as in the other benchmarks. Model 5 is the
// heaviest: all three parallel bands and the high-pass on the side signal.

#include "BenchCounters.h"

#include "dsp/CoefficientSets.h"
#include "dsp/EmulationModuleC.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void moduleC (benchmark::State& state)
{
    const auto model = (int) state.range (0);
    const auto silent = state.range (1) != 0;

    EmulationModuleC module;
    module.initialiseStateVariableFilters();
    module.prepare ({ rate, (juce::uint32) blockSize, 2 });
    coefficientSets::apply (module, coefficientSets::moduleCIndices, coefficientSets::moduleCValues[model - 1]);

    juce::AudioBuffer<double> input (2, blockSize), buffer (2, blockSize);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, silent ? 0.0 : random.nextDouble() - 0.5);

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

BENCHMARK (moduleC)->ArgNames ({ "model", "silent" })->ArgsProduct ({ benchmark::CreateDenseRange (1, 10, 1), { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);
