#pragma once

#include <benchmark/benchmark.h>

// Reports the cost per stereo sample (printed in ns) and the real-time factor
// (seconds of audio per CPU second) of a benchmark that processed
// `blockSize` stereo samples per iteration at `sampleRate`.
inline void setStereoSampleCounters (benchmark::State& state, int blockSize, double sampleRate)
{
    const auto samples = (double) state.iterations() * blockSize;
    state.counters["per_stereo_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}
