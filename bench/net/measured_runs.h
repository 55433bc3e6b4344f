#pragma once

// How the benchmarks of net/ run: each iteration does the whole measured work once and times
// itself; three repetitions, of which the table takes the median.

#include <benchmark/benchmark.h>

namespace varnel::test {

inline void OnceInEachOfThreeRepetitions(benchmark::internal::Benchmark* benchmark) {
    benchmark->Iterations(1)->Repetitions(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace varnel::test
