// Runs that cover a diagram: the time to find them for the connectors of a
// 10,000-state diagram (a ring with decisions branching at random, and the
// large ring of every kind the other benchmarks use), and how
// close the runs come to the bound, on the project's own forms and on 100
// random diagrams (counters: steps, bound, ratio).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "LargeDiagram.h"
#include "Paths.h"
#include "RandomDiagram.h"
#include "platform/Application.h"
#include "platform/Controls/Placeholder.h"
#include "platform/Stream/File.h"
#include "statmach/Statmach.h"

using namespace platform;

namespace {

void Report(benchmark::State& State, uint64_t Steps, uint64_t Bound) {
    State.counters["steps"] = static_cast<double>(Steps);
    State.counters["bound"] = static_cast<double>(Bound);
    State.counters["ratio"] = Bound ? static_cast<double>(Steps) / static_cast<double>(Bound) : 1.0;
}

// 10,000 states in a ring of four kinds, every second one a decision whose
// other branch leads to a random state, every fiftieth a stop; a transition
// element's FromState is the state before it, so a random branch into it is
// refused (the machine verifies).
statmach::TStateMachine* Branching(TForm* Form, int32_t Count) {
    using namespace statmach;
    std::mt19937 R(7);
    auto* M = new TStateMachine(Form);
    M->SetName("Machine");
    M->SetParent(Form);
    std::vector<TStateControl*> All;
    for (int32_t I = 0; I < Count; ++I) {
        TStateControl* C = I == 0             ? static_cast<TStateControl*>(new TStateStart(Form))
                           : I % 50 == 49     ? static_cast<TStateControl*>(new TStateStop(Form))
                           : I % 2 == 1       ? static_cast<TStateControl*>(new TStateBoolean(Form))
                           : I % 10 == 4      ? static_cast<TStateControl*>(new TStateTransition(Form))
                                              : static_cast<TStateControl*>(new TStateNode(Form));
        C->SetName("S" + std::to_string(I));
        C->SetParent(M);
        All.push_back(C);
    }
    for (int32_t I = 0; I < Count; ++I) {
        TStateControl* Next = All[(I + 1) % Count];
        if (auto* N = dynamic_cast<TStateNode*>(All[I])) N->SetDefaultTransition(Next);
        if (auto* T = dynamic_cast<TStateTransition*>(All[I])) {
            T->SetToState(Next);
            T->SetFromState(All[I - 1]);
        }
        if (auto* B = dynamic_cast<TStateBoolean*>(All[I])) {
            B->SetTrueState(Next);
            B->SetFalseState(All[R() % Count]);
        }
    }
    M->SetState(All[0]);
    return M;
}

void BM_PathsConnectorsBranching10000(benchmark::State& State) {
    statmach::RegisterStatmachClasses();
    auto* Form = new TForm(Application);
    Form->SetName("Large");
    statmach::TStateMachine* M = Branching(Form, 10000);
    paths::TPathSet Paths;
    for (auto _ : State) Paths = paths::FindPaths(M, paths::pcConnectors);
    Report(State, Paths.Steps, Paths.Bound);
    State.counters["runs"] = static_cast<double>(Paths.Runs.size());
    State.counters["items"] = static_cast<double>(Paths.Items);
    TObject::Free(Form);
}
BENCHMARK(BM_PathsConnectorsBranching10000)->Unit(benchmark::kMillisecond);

// The ring of every kind, as statmach-paths reads a form: not shown.
void BM_PathsConnectorsRing10000(benchmark::State& State) {
    statmach::RegisterStatmachClasses();
    TForm* Form = bench::MakeLargeDiagram(10000);
    Form->Hide();
    statmach::TStateMachine* M = paths::ChooseMachine(Form, "");
    paths::TPathSet Paths;
    for (auto _ : State) Paths = paths::FindPaths(M, paths::pcConnectors);
    Report(State, Paths.Steps, Paths.Bound);
    TObject::Free(Form);
}
BENCHMARK(BM_PathsConnectorsRing10000)->Unit(benchmark::kMillisecond);

// All three criteria on 100 random diagrams: the totals' ratio and the worst one.
void BM_PathsRandomDiagramsRatio(benchmark::State& State) {
    statmach::RegisterStatmachClasses();
    const auto Criterion = static_cast<paths::TCriterion>(State.range(0));
    uint64_t Steps = 0, Bound = 0;
    double Worst = 1;
    for (auto _ : State) {
        Steps = Bound = 0;
        for (uint32_t Seed = 1; Seed <= 100; ++Seed) {
            auto* Form = new TForm(Application);
            Form->SetName("RandomForm");
            const paths::TPathSet P = paths::FindPaths(testing_support::RandomDiagram(Form, Seed), Criterion);
            Steps += P.Steps;
            Bound += P.Bound;
            if (P.Bound) Worst = std::max(Worst, static_cast<double>(P.Steps) / static_cast<double>(P.Bound));
            TObject::Free(Form);
        }
    }
    Report(State, Steps, Bound);
    State.counters["worst"] = Worst;
    State.SetLabel(paths::CriterionName(Criterion));
}
BENCHMARK(BM_PathsRandomDiagramsRatio)->Arg(paths::pcConnectors)->Arg(paths::pcStates)->Arg(paths::pcPairs)->Unit(benchmark::kMillisecond);

// The forms of this project that hold diagrams (the shared corpus of
// real-world forms holds none).
void BM_PathsProjectFormsRatio(benchmark::State& State) {
    statmach::RegisterStatmachClasses();
    const auto Criterion = static_cast<paths::TCriterion>(State.range(0));
    const std::vector<std::string> Forms = {"demo/Unit1.dfm", "examples/traffic-light/crosswalk.dfm",
                                            "examples/traffic-light/crossing.dfm", "tests/data/designer/every-kind.dfm",
                                            "tests/data/designer/nested.dfm", "tests/data/formc/AllKinds.dfm",
                                            "tests/data/paths/Detour.dfm"};
    uint64_t Steps = 0, Bound = 0;
    for (auto _ : State) {
        Steps = Bound = 0;
        for (const std::string& F : Forms)
            WithDesignedForm(Application, ReadWholeFile(std::string(STATMACH_SOURCE_DIR) + "/" + F),
                             [&](TComponent* Form, const TStoredForm*) {
                                 Form->SetDesigning(false);
                                 const paths::TPathSet P = paths::FindPaths(paths::ChooseMachine(Form, ""), Criterion);
                                 Steps += P.Steps;
                                 Bound += P.Bound;
                             });
    }
    Report(State, Steps, Bound);
    State.SetLabel(paths::CriterionName(Criterion));
}
BENCHMARK(BM_PathsProjectFormsRatio)->Arg(paths::pcConnectors)->Arg(paths::pcStates)->Arg(paths::pcPairs)->Unit(benchmark::kMillisecond);

} // namespace
