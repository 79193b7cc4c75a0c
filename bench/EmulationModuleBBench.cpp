// The second emulation module alone, 48 kHz stereo, 512-sample blocks, under
// each model's coefficient set: noise that peaks above full scale (so the
// compressor, both limiter stages and the shapers all work) and silence
// (which must cost no more than noise: no denormal slow-down). The drift
// clock advances with the audio, as in playback.

#include "BenchCounters.h"

#include "tests/support/EmulationModuleBSupport.h"

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

void moduleB (benchmark::State& state)
{
    const auto model = (int) state.range (0);
    const auto silent = state.range (1) != 0;

    auto module = moduleBtest::preparedModule (rate, blockSize);
    double nowMs = 0.0;
    module->setClock ([&nowMs] { return (juce::uint32) nowMs; });
    moduleBtest::loadModel (*module, model);

    juce::AudioBuffer<double> input (2, blockSize), buffer (2, blockSize);
    juce::Random random (1234);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, silent ? 0.0 : 1.5 * (2.0 * random.nextDouble() - 1.0));

    const auto blockMs = 1000.0 * blockSize / rate;

    // Envelopes and filter states settle first (silence decays to its steady state).
    for (int i = 0; i < 400; ++i)
    {
        buffer.makeCopyOf (input, true);
        module->process (buffer);
        nowMs += blockMs;
    }

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        module->process (buffer);
        nowMs += blockMs;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["reduction_db"] = module->gainReductionDb;
    setStereoSampleCounters (state, blockSize, rate);
}
} // namespace

BENCHMARK (moduleB)->ArgNames ({ "model", "silent" })->ArgsProduct ({ benchmark::CreateDenseRange (1, 10, 1), { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);
