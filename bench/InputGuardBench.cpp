// Cost of the block driver's input guard (NaNs, infinities and samples beyond
// its ceiling) on an ordinary stereo block of 512 samples (the case every block pays: one scan per channel, nothing to
// silence), to set against the chain's cost per stereo sample.

#include "BenchCounters.h"

#include "core/InputGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
void inputGuardFiniteBlock (benchmark::State& state)
{
    constexpr int blockSize = 512;

    juce::Random random (1);
    juce::AudioBuffer<float> block (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            block.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            benchmark::DoNotOptimize (block.getWritePointer (ch));
            if (inputguard::anyGarbage (block.getReadPointer (ch), blockSize))
                inputguard::silence (block.getWritePointer (ch), blockSize);
        }
        benchmark::ClobberMemory();
    }

    setStereoSampleCounters (state, blockSize, 48000.0);
}
} // namespace

BENCHMARK (inputGuardFiniteBlock)->Unit (benchmark::kNanosecond);
