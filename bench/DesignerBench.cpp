// The form designer's history: N components dropped one by one into a
// machine, then every drop undone. Each step costs what the form's size
// costs, so the whole run grows with N squared and no faster.

#include <benchmark/benchmark.h>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Designer.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace statmach;

namespace {

void DropsThenUndos(benchmark::State& State) {
    RegisterStatmachClasses();
    const int32_t Count = static_cast<int32_t>(State.range(0));
    for (auto _ : State) {
        auto* F = new TForm(Application);
        F->SetBounds(0, 0, 4000, 3000);
        auto* Designer = new TFormDesigner(F);
        auto* Machine = static_cast<TWinControl*>(Designer->AddComponent("TStateMachine", nullptr, {0, 0}));
        Machine->SetBounds(0, 0, 3900, 2900);
        for (int32_t I = 0; I < Count; ++I)
            Designer->AddComponent("TStateNode", Machine, {(I % 40) * 90, (I / 40) * 60});
        int32_t Undone = 0;
        while (Undone < Count && Designer->Undo()) ++Undone;
        if (Undone != Count) State.SkipWithError("an undo step was refused");
        delete Designer;
        TObject::Free(F);
    }
    State.SetItemsProcessed(State.iterations() * Count * 2);
}
BENCHMARK(DropsThenUndos)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
