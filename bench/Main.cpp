// The benchmarks' program start: the headless window system, chosen here
// once for every benchmark, then Google Benchmark's own main.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/Application.h"
#include "platform/backend/Headless.h"

int main(int argc, char** argv) {
    platform::Application->SetWindowSystem(std::make_unique<platform::THeadlessWindowSystem>());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
