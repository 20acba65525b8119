// The diagram checks over a generated diagram of N state controls: a ring of
// plain states with a decision, a transition element and a pair of links in
// every ten, a stop state, laid out on a grid inside one large machine. The
// checks should take at most 20 ms at 10,000 controls and grow linearly.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace statmach;

namespace {

struct TDiagram {
    TForm* Form;
    TStateMachine* Machine;
};

TDiagram MakeDiagram(int32_t Count) {
    auto* Form = new TForm(nullptr);
    auto* Machine = new TStateMachine(Form);
    Machine->SetName("Machine");
    Machine->SetParent(Form);
    const int32_t Columns = 100;
    Machine->SetBounds(0, 0, Columns * 80 + 20, (Count / Columns + 1) * 50 + 20);
    std::vector<TStateControl*> All;
    All.reserve(Count);
    for (int32_t I = 0; I < Count; ++I) {
        TStateControl* C = nullptr;
        switch (I == 0 ? -1 : I == Count - 1 ? -2 : I % 10) {
        case -1:
            C = new TStateStart(Form);
            break;
        case -2:
            C = new TStateStop(Form);
            break;
        case 3:
            C = new TStateBoolean(Form);
            break;
        case 5:
            C = new TStateTransition(Form);
            break;
        case 7:
        case 8:
            C = new TStateLink(Form);
            break;
        default:
            C = new TStateNode(Form);
            break;
        }
        C->SetName("S" + std::to_string(I));
        C->SetParent(Machine);
        C->SetBounds(10 + 80 * (I % Columns), 10 + 50 * (I / Columns), 60, 30);
        All.push_back(C);
    }
    for (int32_t I = 0; I + 1 < Count; ++I) {
        TStateControl* Next = All[I + 1];
        if (auto* B = dynamic_cast<TStateBoolean*>(All[I])) {
            B->SetTrueState(Next);
            B->SetFalseState(All[I - 3]); // back round a few states
        } else if (auto* N = dynamic_cast<TStateNode*>(All[I])) {
            N->SetDefaultTransition(Next);
        } else if (auto* T = dynamic_cast<TStateTransition*>(All[I])) {
            T->SetFromState(All[I - 1]);
            T->SetToState(Next);
        } else if (auto* L = dynamic_cast<TStateLink*>(All[I])) {
            L->SetDestination(Next); // 7 leads to its partner 8, 8 on to a state
        }
    }
    return {Form, Machine};
}

void CheckDiagram(benchmark::State& State) {
    const int32_t Count = static_cast<int32_t>(State.range(0));
    TDiagram D = MakeDiagram(Count);
    size_t Problems = 0;
    for (auto _ : State) {
        std::vector<TProblem> Found = CheckMachine(D.Machine);
        Problems = Found.size();
        benchmark::DoNotOptimize(Found.data());
    }
    State.counters["problems"] = static_cast<double>(Problems);
    State.SetItemsProcessed(State.iterations() * Count);
    State.SetComplexityN(Count);
    TObject::Free(D.Form);
}
BENCHMARK(CheckDiagram)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
