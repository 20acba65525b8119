// Repainting whole diagrams against filling the same surface once with a
// plain colour, and computing routes.

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "Unit1.h"
#include "platform/Application.h"
#include "platform/Designer.h"
#include "platform/Graphics/Canvas.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace statmach;

namespace {

void Repaint(TCustomForm* Form) {
    Form->Invalidate();
    Form->PaintNow();
}

void RepaintDemoForm(benchmark::State& State) {
    RegisterStatmachClasses();
    RegisterUnit1();
    auto* F = new TFormDemo(Application);
    F->ReadFormResource();
    F->Show();
    F->StateMachine1->Show();
    Repaint(F);
    for (auto _ : State) Repaint(F);
    State.SetItemsProcessed(State.iterations());
    TObject::Free(F);
}
BENCHMARK(RepaintDemoForm)->Unit(benchmark::kMicrosecond);

// A grid of 1,000 state controls of every kind, each joined to the next.
TForm* MakeLargeDiagram() {
    auto* F = new TForm(Application);
    F->SetClientWidth(4000);
    F->SetClientHeight(3000);
    auto* M = new TStateMachine(F);
    M->SetParent(F);
    M->SetAlign(alClient);
    M->SetOptions({soInteractive});
    M->Show();
    std::vector<TStateControl*> Controls;
    for (int32_t I = 0; I < 1000; ++I) {
        TStateControl* C;
        switch (I % 5) {
        case 0: C = new TStateNode(F); break;
        case 1: C = new TStateBoolean(F); break;
        case 2: C = new TStateTransition(F); break;
        case 3: C = new TStateLink(F); break;
        default: C = new TStateStart(F); break;
        }
        C->SetName("S" + std::to_string(I));
        C->SetParent(M);
        C->SetBounds(20 + (I % 40) * 98, 20 + (I / 40) * 115, I % 5 == 3 ? 41 : 80, 41);
        C->SetHint("State " + std::to_string(I));
        Controls.push_back(C);
    }
    for (size_t I = 0; I < Controls.size(); ++I) {
        TStateControl* Next = Controls[(I + 1) % Controls.size()];
        if (auto* N = dynamic_cast<TStateNode*>(Controls[I])) N->SetDefaultTransition(Next);
        if (auto* B = dynamic_cast<TStateBoolean*>(Controls[I])) B->SetTrueState(Next);
        if (auto* T = dynamic_cast<TStateTransition*>(Controls[I])) T->SetToState(Next);
        if (auto* L = dynamic_cast<TStateLink*>(Controls[I])) L->SetDestination(Next);
    }
    F->Show();
    return F;
}

void RepaintLargeDiagram(benchmark::State& State) {
    RegisterStatmachClasses();
    TForm* F = MakeLargeDiagram();
    Repaint(F);
    for (auto _ : State) Repaint(F);
    State.SetItemsProcessed(State.iterations());
    TObject::Free(F);
}
BENCHMARK(RepaintLargeDiagram)->Unit(benchmark::kMillisecond);

// One frame of dragging a control in the form designer on the 1,000-control
// diagram: the pointer moves, the control follows through its setter, the
// form repaints what that dirtied. Frames per second = 1 / this.
void DesignerDragFrame(benchmark::State& State) {
    RegisterStatmachClasses();
    TForm* F = MakeLargeDiagram();
    auto* Designer = new TFormDesigner(F);
    auto& Headless = dynamic_cast<THeadlessWindowSystem&>(Application->WindowSystem());
    auto* Dragged = static_cast<TControl*>(F->FindComponent("S420"));
    TPoint P = Dragged->ClientToForm({10, 10});
    Headless.MouseDown(F, P.X, P.Y);
    Application->ProcessMessages();
    int32_t Step = 0;
    for (auto _ : State) {
        ++Step;
        Headless.MouseMove(F, P.X + 8 * (Step % 20), P.Y + 4 * (Step % 10), {ssLeft});
        Application->ProcessMessages();  // delivers the move and paints what it dirtied
    }
    Headless.MouseUp(F, P.X, P.Y);
    Application->ProcessMessages();
    State.counters["fps"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
    delete Designer;
    TObject::Free(F);
}
BENCHMARK(DesignerDragFrame)->Unit(benchmark::kMillisecond);

void FillSurface(benchmark::State& State) {
    TSurface S(static_cast<int32_t>(State.range(0)), static_cast<int32_t>(State.range(1)));
    TCanvas C(S);
    C.Brush()->SetColor(clBtnFace);
    for (auto _ : State) {
        C.FillRect({0, 0, S.Width(), S.Height()});
        benchmark::DoNotOptimize(S.Pixels());
    }
}
BENCHMARK(FillSurface)->Args({378, 265})->Args({4000, 3000})->Unit(benchmark::kMicrosecond);

void GetLines(benchmark::State& State) {
    auto* F = new TForm(Application);
    auto* M = new TStateMachine(F);
    M->SetParent(F);
    auto* A = new TStateNode(F);
    A->SetParent(M);
    auto* B = new TStateNode(F);
    B->SetParent(M);
    A->SetBounds(124, 92, 69, 35);
    B->SetBounds(18, 60, 72, 33);
    A->SetDefaultTransition(B);
    TConnectorLines L;
    uint64_t Before = bench::AllocationCount();
    int32_t Path = 0;
    for (auto _ : State) {
        A->DefaultConnector()->SetPath(static_cast<TStatePath>(Path++ % 6));
        benchmark::DoNotOptimize(A->DefaultConnector()->GetLines(L));
        benchmark::DoNotOptimize(L);
    }
    State.counters["allocs"] = static_cast<double>(bench::AllocationCount() - Before);
    TObject::Free(F);
}
BENCHMARK(GetLines);

} // namespace

