// Posted transitions around a ring of ten states, against the floor of this
// design: popping a target from a ring buffer and calling one virtual function.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <fstream>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace statmach;

namespace {

void PostedTransitionRing(benchmark::State& State) {
    auto* Form = new TForm(Application);
    auto* Machine = new TStateMachine(Form);
    Machine->SetParent(Form);
    Machine->SetOptions({soVerifyTransitions});
    std::array<TStateNode*, 10> Ring{};
    for (auto& N : Ring) {
        N = new TStateNode(Form);
        N->SetParent(Machine);
    }
    for (size_t I = 0; I < Ring.size(); ++I) Ring[I]->SetDefaultTransition(Ring[(I + 1) % Ring.size()]);
    Machine->SetState(Ring[0]);
    Machine->Execute();
    for (int I = 0; I < 100; ++I) Application->ProcessOneMessage();  // warm up the queue

    uint64_t Before = bench::AllocationCount();
    for (auto _ : State) Application->ProcessOneMessage();
    State.counters["allocs/step"] =
        benchmark::Counter(static_cast<double>(bench::AllocationCount() - Before) / State.iterations());
    State.SetItemsProcessed(State.iterations());
    if (!Machine->Active()) State.SkipWithError("the run ended");
    Machine->Stop();
    TObject::Free(Form);
}
BENCHMARK(PostedTransitionRing);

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

// The floor: one queue pop and one virtual call per step; the callee pushes
// the next target, as a state requesting its successor does.
struct TRingNode {
    virtual ~TRingNode() = default;
    virtual void Enter(std::array<TRingNode*, 64>& Queue, size_t& Tail) = 0;
};
struct TPlainNode final : TRingNode {
    TRingNode* Next = nullptr;
    void Enter(std::array<TRingNode*, 64>& Queue, size_t& Tail) override { Queue[Tail++ & 63] = Next; }
};

void BareVirtualRing(benchmark::State& State) {
    std::array<std::unique_ptr<TPlainNode>, 10> Nodes;
    for (auto& N : Nodes) N = std::make_unique<TPlainNode>();
    for (size_t I = 0; I < Nodes.size(); ++I) Nodes[I]->Next = Nodes[(I + 1) % Nodes.size()].get();
    std::array<TRingNode*, 64> Queue{};
    size_t Head = 0, Tail = 0;
    Queue[Tail++] = Nodes[0].get();
    for (auto _ : State) {
        TRingNode* Target = Queue[Head++ & 63];
        benchmark::DoNotOptimize(Target);
        Target->Enter(Queue, Tail);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BareVirtualRing);

} // namespace

