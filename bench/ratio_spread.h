#pragma once

// A figure taken as a ratio in each round of a benchmark whose program and reference take turns:
// its median and its spread (the middle half of the rounds, from the first to the third quartile),
// reported as counters NAME, NAME_p25 and NAME_p75, which tools/bench.sh prints together.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace varnel::test {

// The value at `fraction` of the way through the sorted values, between neighbours.
inline double Quantile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const double at = fraction * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(at);
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

inline double MedianOf(const std::vector<double>& values) {
    return Quantile(values, 0.5);
}

// Ratios of the rounds, one a round.
class RoundRatios {
  public:
    void Add(double program, double reference) {
        if (reference > 0) {
            ratios_.push_back(program / reference);
        }
    }
    void Report(benchmark::State& state, const std::string& name) const {
        state.counters[name] = Quantile(ratios_, 0.5);
        state.counters[name + "_p25"] = Quantile(ratios_, 0.25);
        state.counters[name + "_p75"] = Quantile(ratios_, 0.75);
    }
    std::size_t Rounds() const { return ratios_.size(); }

  private:
    std::vector<double> ratios_;
};

}  // namespace varnel::test
