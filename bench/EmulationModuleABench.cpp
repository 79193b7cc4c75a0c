// Cost of emulation module A in its heaviest model (saturation pair and
// difference drive, low path, every band group, both high paths, crosstalk
// through its state-variable high-pass): stereo noise, 512-sample blocks.

#include "BenchCounters.h"

#include "dsp/EmulationModuleA.h"

namespace
{
// Module A's settings in emulation model 7, in the order a model switch sends them.
const std::pair<int, float> modelSeven[] = {
    { 23, 3.6f }, { 22, 90.0f }, { 24, 1.0f }, { 25, 1.0f }, { 26, 5.0f }, { 27, 0.0f }, { 28, 0.16f },
    { 31, 0.0f }, { 32, -0.09f }, { 33, 15.0f }, { 34, 0.0f }, { 35, -1.0f }, { 36, 0.0599999f },
    { 38, 2.0f }, { 39, -0.32f }, { 40, 13.0f }, { 41, -2.0f }, { 42, 1.0f }, { 43, 0.0799999f },
    { 45, 1.0f }, { 46, 0.0f }, { 47, 3.0f }, { 48, 0.0f }, { 49, -1.0f }, { 50, 0.0799999f },
    { 52, 0.0f }, { 53, 5.0f }, { 54, -680.0f }, { 55, -4.38f }, { 78, 0.0f }, { 56, 1.0f }, { 2, 1.8f },
    { 57, 0.0f }, { 1, 6.8f }, { 58, 1.0f }, { 3, 3.0f }, { 59, 0.0f }, { 5, 7.83f }, { 62, 0.705f },
    { 63, 0.0f }, { 4, 29844.0f }, { 64, 0.789f }, { 66, 5.0f }, { 71, -24.49f }, { 73, 0.0f },
    { 74, 38.0f }, { 75, 4.7f },
};

void emulationModuleA (benchmark::State& state)
{
    const auto rate = (double) state.range (0);
    constexpr int blockSize = 512;

    EmulationModuleA module;
    module.initialiseStages();
    module.prepare ({ rate, (juce::uint32) blockSize, 2 });

    for (const auto& [index, value] : modelSeven)
        module.setParameter (index, value);

    juce::Random random (1);
    juce::AudioBuffer<double> noise (2, blockSize), buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            noise.setSample (ch, i, 0.5 * (2.0 * random.nextDouble() - 1.0));

    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true);
        module.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    setStereoSampleCounters (state, blockSize, rate);
}
} // namespace

BENCHMARK (emulationModuleA)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
