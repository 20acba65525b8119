// Shown machines: a ring of states on a headless surface, each step
// repainting what it changes. The hidden ring and the peers are in
// RingBench.cpp and PeerEngines.cpp, a program of their own.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <fstream>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "HiddenRing.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace statmach;

namespace {

// The hidden ring's posted step allocates nothing: the allocations a step
// makes, counted by the benchmarks' operator new (the step's time is
// measured without it, in peer_bench).
void PostedTransitionAllocations(benchmark::State& State) {
    TStateMachine* Machine = nullptr;
    TForm* Form = bench::StartHiddenRing(Machine);
    const uint64_t Before = bench::AllocationCount();
    for (auto _ : State) Application->ProcessOneMessage();
    State.counters["allocs/step"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - Before) / State.iterations());
    if (!Machine->Active()) State.SkipWithError("the run ended");
    Machine->Stop();
    TObject::Free(Form);
}
BENCHMARK(PostedTransitionAllocations);

// A shown machine with a ring of Count states, each joined to the next, laid
// out in rows of at most 80 (10,000 states stay inside the largest window),
// started at the first. The form is the caller's to free.
TForm* StartShownRing(int32_t Count, TStateMachine*& Machine) {
    const int32_t Columns = Count < 80 ? Count : 80;
    auto* Form = new TForm(Application);
    Form->SetBounds(0, 0, Columns * 90 + 20, ((Count + Columns - 1) / Columns) * 45 + 20);
    Machine = new TStateMachine(Form);
    Machine->SetParent(Form);
    Machine->SetAlign(alClient);
    Machine->SetOptions({soInteractive, soVerifyTransitions});
    Machine->Show();
    std::vector<TStateNode*> Ring(static_cast<size_t>(Count));
    for (int32_t I = 0; I < Count; ++I) {
        Ring[I] = new TStateNode(Form);
        Ring[I]->SetParent(Machine);
        Ring[I]->SetBounds(10 + (I % Columns) * 90, 10 + (I / Columns) * 45, 80, 35);
    }
    for (int32_t I = 0; I < Count; ++I) Ring[I]->SetDefaultTransition(Ring[(I + 1) % Count]);
    Form->Show();
    Application->ProcessMessages();
    Machine->SetState(Ring[0]);
    Machine->Execute();
    return Form;
}

// The same ring on a shown machine: every step repaints the old and the new
// state (and what crosses them) on a headless surface.
void ShownRing(benchmark::State& State) {
    TStateMachine* Machine = nullptr;
    TForm* Form = StartShownRing(static_cast<int32_t>(State.range(0)), Machine);
    for (int I = 0; I < 20; ++I) Application->ProcessOneMessage();
    for (auto _ : State) Application->ProcessOneMessage();
    State.SetItemsProcessed(State.iterations());
    if (!Machine->Active()) State.SkipWithError("the run ended");
    Machine->Stop();
    TObject::Free(Form);
}
BENCHMARK(ShownRing)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Resident memory in KiB, as the kernel counts it.
double ResidentKiB() {
    std::ifstream In("/proc/self/statm");
    long Pages = 0, Resident = 0;
    In >> Pages >> Resident;
    return static_cast<double>(Resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// A shown machine for a million steps: resident memory before and after.
void ShownRingMillionSteps(benchmark::State& State) {
    TStateMachine* Machine = nullptr;
    TForm* Form = StartShownRing(10, Machine);
    for (int I = 0; I < 1000; ++I) Application->ProcessOneMessage();
    const double Start = ResidentKiB();
    for (auto _ : State)
        for (int I = 0; I < 1000000; ++I) Application->ProcessOneMessage();
    State.counters["rss_start_KiB"] = Start;
    State.counters["rss_end_KiB"] = ResidentKiB();
    State.SetItemsProcessed(State.iterations() * 1000000);
    if (!Machine->Active()) State.SkipWithError("the run ended");
    Machine->Stop();
    TObject::Free(Form);
}
BENCHMARK(ShownRingMillionSteps)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

