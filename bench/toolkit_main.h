#pragma once

// The main of a benchmark program that needs the toolkit: Qt's offscreen platform, the toolkit
// session for the whole run, and every benchmark given on the command line.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "tests/support/toolkit_session.h"

namespace varnel::test {

inline int RunBenchmarksWithToolkit(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const ToolkitSession toolkit;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace varnel::test
