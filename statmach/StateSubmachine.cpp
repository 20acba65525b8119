#include "statmach/StateSubmachine.h"

#include <algorithm>
#include <typeinfo>

#include "platform/Exception.h"
#include "platform/Reflection.h"
#include "statmach/Checks.h"
#include "statmach/StateMachine.h"

namespace statmach {

using platform::Exception;
using platform::Format;

PLATFORM_IMPLEMENT_CLASS(TStateSubmachine,
    platform::Property(C, "Submachine", &TStateSubmachine::Submachine, &TStateSubmachine::SetSubmachine);
    platform::Property(C, "History", &TStateSubmachine::History, &TStateSubmachine::SetHistory).Default(false);)

const TStateKind& TStateSubmachine::StaticKind() {
    static const TStateKind Kind{"submachine", &StaticClass(), {stCodeChooses, stRunsMachine},
                                 TStateNode::StaticKind().References};
    return Kind;
}

TStateSubmachine::TStateSubmachine(platform::TComponent* AOwner) : TStateNode(AOwner) {
    // Room for the caption and the sub-diagram under it.
    SetBounds(Left(), Top(), 105, 73);
}

namespace {

// Where a sub-machine starts without history: its first start state. Each
// entry asks, so the controls are told apart by their class's chain of
// pointers, not by dynamic_cast (which compares the types' names).
TStateControl* StartOf(TStateMachine* Machine) {
    for (int32_t I = 0, N = Machine->ControlCount(); I < N; ++I) {
        platform::TControl* C = Machine->Controls(I);
        // A start state itself, as a sub-diagram's first state mostly is, at once.
        if (&typeid(*C) == &typeid(TStateStart)) return static_cast<TStateStart*>(C);
        if (!C->InheritsFrom(TStateControl::StaticClass())) continue;
        auto* S = static_cast<TStateControl*>(C);
        if (S->Kind().Traits.Contains(stStartsRun)) return S;
    }
    return nullptr;
}

} // namespace

bool TStateSubmachine::Reaches(const TStateMachine* Candidate) const {
    // Each machine is looked at once, however many sub-states run it.
    std::vector<const TStateMachine*> Seen, Work{Candidate};
    while (!Work.empty()) {
        const TStateMachine* M = Work.back();
        Work.pop_back();
        if (!M || std::find(Seen.begin(), Seen.end(), M) != Seen.end()) continue;
        Seen.push_back(M);
        if (M == StateMachine()) return true;
        for (int32_t I = 0, N = M->ControlCount(); I < N; ++I) {
            auto* S = dynamic_cast<const TStateControl*>(M->Controls(I));
            if (S == this) return true;
            if (S && S->SubMachine()) Work.push_back(S->SubMachine());
        }
    }
    return false;
}

void TStateSubmachine::SetSubmachine(TStateMachine* Value) {
    if (Value == FSubmachine) return;
    if (Value && !ComponentState().Contains(platform::csLoading) && Reaches(Value)) {
        if (Value == StateMachine())
            throw Exception(Format("%s cannot run %s as its sub-machine: it is the machine %s is on", Name(),
                                   Value->Name(), Name()));
        throw Exception(Format("%s cannot run %s as its sub-machine: %s holds %s, so it would run itself", Name(),
                               Value->Name(), Value->Name(), Name()));
    }
    FSubmachine = Value;
    FHistoryState = nullptr;
    if (Value && (!Owner() || Value->Owner() != Owner())) Value->FreeNotification(this);
    Invalidate();
}

bool TStateSubmachine::DoDefault() {
    if (!FSubmachine) throw Exception(Format("%s has no Submachine to run", Name()));
    TStateControl* At = nullptr;
    if (FHistory && FHistoryState && FHistoryState->StateMachine() == FSubmachine) At = FHistoryState;
    if (!At) At = StartOf(FSubmachine);
    if (!At) throw Exception(Format("The sub-machine %s of %s has no start state", FSubmachine->Name(), Name()));
    FSubmachine->RunFor(this, At);
    return true;
}

void TStateSubmachine::CheckReferences(std::vector<TProblem>& Out) {
    if (!FSubmachine)
        Out.push_back({psError, "no-submachine", {this},
                       "the sub-state has no Submachine: entering it raises and ends the run", "Submachine"});
}

void TStateSubmachine::Notification(platform::TComponent* AComponent, platform::TOperation Operation) {
    TStateNode::Notification(AComponent, Operation);
    if (Operation != platform::opRemove) return;
    if (AComponent == FSubmachine) {
        FSubmachine = nullptr;
        FHistoryState = nullptr;
    }
    if (AComponent == FHistoryState) FHistoryState = nullptr;
}

// The box of a plain state, the caption in its upper part; below it the
// sub-diagram: a miniature at run time, a glyph otherwise.
void TStateSubmachine::DoPaint() {
    platform::TCanvas* C = Canvas();
    const int32_t W = Width(), H = Height();
    PrepareCanvas(veShadow, C);
    C->FillRect({2, 2, W, H});
    PrepareCanvas(veFrame, C);
    PrepareCanvas(vePanel, C);
    C->Rectangle(0, 0, W - 2, H - 2);
    const int32_t P = C->Pen()->Width();
    // At design time the glyph, but for the current state: a picture of a
    // moment (statmach-render --state) shows what the sub-machine is doing.
    const bool Running =
        FSubmachine && (!ComponentState().Contains(platform::csDesigning) || GetActive()) && H >= 48;
    const int32_t TextBottom = Running ? std::min(H - 2 - P, P + 18) : H - 2 - P;
    PrepareCanvas(veText, C);
    DrawText({P, P, W - 2 - P, TextBottom});
    if (Running)
        PaintMiniature({P + 3, TextBottom, W - 5 - P, H - 5 - P});
    else
        PaintGlyph({W - 2 - P - 16, H - 2 - P - 10, W - 2 - P - 2, H - 2 - P - 2});
}

// Two small boxes joined by a line: "a diagram inside".
void TStateSubmachine::PaintGlyph(const TRect& Area) {
    if (Area.Right - Area.Left < 14 || Area.Bottom - Area.Top < 8 || Area.Left < 0 || Area.Top < 0) return;
    platform::TCanvas* C = Canvas();
    C->Pen()->SetWidth(1);
    C->Pen()->SetStyle(platform::psSolid);
    C->Pen()->SetColor(GetActive() ? platform::clWhite : platform::clBlack);
    C->Brush()->SetStyle(platform::bsClear);
    C->Rectangle(Area.Left, Area.Top, Area.Left + 5, Area.Top + 4);
    C->Rectangle(Area.Right - 5, Area.Bottom - 4, Area.Right, Area.Bottom);
    C->MoveTo(Area.Left + 2, Area.Top + 4);
    C->LineTo(Area.Left + 2, Area.Bottom - 2);
    C->LineTo(Area.Right - 5, Area.Bottom - 2);
}

// The sub-machine's states scaled into Area, its current state filled red,
// the others white.
void TStateSubmachine::PaintMiniature(const TRect& Area) {
    const int32_t AW = Area.Right - Area.Left, AH = Area.Bottom - Area.Top;
    if (AW < 4 || AH < 4) return;
    TRect Box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t I = 0, N = FSubmachine->ControlCount(); I < N; ++I) {
        auto* S = dynamic_cast<TStateControl*>(FSubmachine->Controls(I));
        if (!S) continue;
        Box.Left = std::min(Box.Left, S->Left());
        Box.Top = std::min(Box.Top, S->Top());
        Box.Right = std::max(Box.Right, S->Left() + S->Width());
        Box.Bottom = std::max(Box.Bottom, S->Top() + S->Height());
    }
    if (Box.Left > Box.Right) return;
    const int64_t BW = std::max(1, Box.Right - Box.Left), BH = std::max(1, Box.Bottom - Box.Top);
    // One scale for both directions, so the picture keeps its shape.
    const bool ByWidth = int64_t{AW} * BH <= int64_t{AH} * BW;
    auto Scale = [&](int64_t V) {
        return static_cast<int32_t>(ByWidth ? V * AW / BW : V * AH / BH);
    };
    // The sub-machine's state is this state's business while this state runs
    // it, or is current (a run stopped, a picture of a moment).
    TStateControl* Current = FSubmachine->RunningIn() == this || GetActive() ? FSubmachine->State() : nullptr;
    platform::TCanvas* C = Canvas();
    C->Pen()->SetWidth(1);
    C->Pen()->SetStyle(platform::psSolid);
    C->Pen()->SetMode(platform::pmCopy);
    // A white sheet, so the marked state shows on a current (red) sub-state too.
    C->Pen()->SetColor(platform::clGray);
    C->Brush()->SetStyle(platform::bsSolid);
    C->Brush()->SetColor(platform::clWhite);
    C->Rectangle(Area.Left - 2, Area.Top - 2, Area.Right + 2, Area.Bottom + 2);
    C->Pen()->SetColor(platform::clBlack);
    for (int32_t I = 0, N = FSubmachine->ControlCount(); I < N; ++I) {
        auto* S = dynamic_cast<TStateControl*>(FSubmachine->Controls(I));
        if (!S) continue;
        int32_t L = Area.Left + Scale(S->Left() - Box.Left), T = Area.Top + Scale(S->Top() - Box.Top);
        int32_t R = std::max(L + 2, Area.Left + Scale(S->Left() + S->Width() - Box.Left));
        int32_t B = std::max(T + 2, Area.Top + Scale(S->Top() + S->Height() - Box.Top));
        C->Brush()->SetColor(S == Current ? platform::clRed : platform::clWhite);
        C->Rectangle(L, T, R, B);
    }
}

} // namespace statmach
