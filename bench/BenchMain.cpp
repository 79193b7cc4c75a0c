// One entry point for every benchmark of the q718_bench binary.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
