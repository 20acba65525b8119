// Posted transitions around a ring of ten states on a hidden machine,
// against the floor of this design (popping a target from a ring buffer and
// calling one virtual function) and the peers (PeerEngines.cpp). This program
// keeps the system's own operator new: the peers allocate per queued event,
// and a counting allocator would slow them, not us.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "HiddenRing.h"
#include "platform/Application.h"

using namespace platform;
using namespace statmach;

namespace {

void PostedTransitionRing(benchmark::State& State) {
    TStateMachine* Machine = nullptr;
    TForm* Form = bench::StartHiddenRing(Machine);
    for (auto _ : State) Application->ProcessOneMessage();
    State.SetItemsProcessed(State.iterations());
    if (!Machine->Active()) State.SkipWithError("the run ended");
    Machine->Stop();
    TObject::Free(Form);
}
BENCHMARK(PostedTransitionRing);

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
