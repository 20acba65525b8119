#include "Wiring.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Stream/Filer.h"
#include "statmach/Statmach.h"

namespace designer {

using namespace platform;
using namespace statmach;

namespace {

// The port sits off the top right corner, clear of the grab handles and of
// where connectors leave a state (the middles of its sides).
constexpr int32_t PortGap = 7;
constexpr int32_t PortRadius = 4;

TRect OnForm(const TControl* C) {
    const TPoint O = C->Parent() ? C->Parent()->ClientToForm({C->Left(), C->Top()}) : TPoint{C->Left(), C->Top()};
    return Bounds(O.X, O.Y, C->Width(), C->Height());
}

TStateControl* StateAt(TCustomForm* Form, TPoint Pos) {
    for (TControl* C = Form->ControlAtFormPos(Pos, true); C; C = C->Parent())
        if (auto* S = dynamic_cast<TStateControl*>(C)) return S;
    return nullptr;
}

} // namespace

TWiring::TWiring(TFormDesigner& Designer) : FDesigner(Designer), FForm(Designer.Form()) {
    if (FForm) FForm->SetDesigner(this);
    // The port beside the selected state is one of the marks a drag paints again.
    FDesigner.MarkReach = std::max(FDesigner.MarkReach, PortGap + PortRadius + 2);
}

TWiring::~TWiring() {
    if (FForm && FForm->Designer() == this) FForm->SetDesigner(&FDesigner);
}

void TWiring::FormDestroying() {
    FSource = nullptr;
    FForm = nullptr;
    FDesigner.FormDestroying();
}

void TWiring::ComponentRemoving(TComponent* C) {
    if (OnRemoving) OnRemoving();
    if (C == FSource) Cancel();
    FDesigner.ComponentRemoving(C);
}

TPoint TWiring::PortOf(const TStateControl* C) {
    const TRect R = OnForm(C);
    return {R.Right + PortGap, R.Top - PortGap};
}

TStateControl* TWiring::SelectedState() const {
    const auto& S = FDesigner.Selection();
    return S.size() == 1 ? dynamic_cast<TStateControl*>(S[0]) : nullptr;
}

void TWiring::Repaint() {
    if (FForm) FForm->Invalidate();
}

void TWiring::RepaintLine(TPoint OldTo) {
    if (!FForm) return;
    // Only around the line as it was and as it is: on a large diagram the
    // rest of the form is not painted again for a move of the pointer.
    auto Around = [&](TPoint To) {
        TRect R{std::min(FFrom.X, To.X), std::min(FFrom.Y, To.Y), std::max(FFrom.X, To.X) + 1, std::max(FFrom.Y, To.Y) + 1};
        InflateRect(R, PortRadius + 2, PortRadius + 2);
        return R;
    };
    FForm->InvalidateFormRect(Around(OldTo));
    FForm->InvalidateFormRect(Around(FTo));
}

void TWiring::Begin(TStateControl* Source, const std::string& Property) {
    if (!FForm || !Source) return;
    Cancel();
    FDesigner.Select(Source);
    FSource = Source;
    FProperty = Property;
    FByClick = true;
    FFrom = FTo = PortOf(Source);
    Repaint();
}

void TWiring::Cancel() {
    if (!FSource) return;
    FSource = nullptr;
    FProperty.clear();
    FByClick = false;
    Screen->SetCursor(crDefault);
    Repaint();
}

std::string TWiring::Plan(TPoint Pos, bool Other, TComponent*& Owner, TStateControl*& Target, std::string& Why) const {
    Owner = FSource;
    Target = StateAt(FForm, Pos);
    if (!Target) {
        Why = "released over no state: nothing wired";
        return {};
    }
    if (Target == FSource) {
        Why = FSource->Name() + " cannot lead to itself";
        return {};
    }
    if (Target->StateMachine() != FSource->StateMachine()) {
        Why = Target->Name() + " is in another state machine than " + FSource->Name();
        return {};
    }
    // The references the source leads out by, in the kind's order.
    std::vector<const TStateReference*> Out;
    for (const TStateReference& R : FSource->References())
        if (R.LeadsOut()) Out.push_back(&R);
    if (Out.empty()) {
        Why = FSource->Kind().Traits.Contains(stEndsRun)
                  ? FSource->Name() + " is a stop state: it leads nowhere"
                  : FSource->Name() + " (" + std::string(FSource->ClassName()) + ") has no reference to set by dragging";
        return {};
    }
    if (!FProperty.empty()) {
        // Two ways out cannot lead to one state: the kind would clear the other.
        for (const TStateReference* R : Out)
            if (R->Target() == Target && FProperty != R->Property()) {
                Why = Target->Name() + " is already where " + FSource->Name() + "'s other branch leads";
                return {};
            }
        return FProperty;
    }
    // Where the source's handlers may choose, a transition element dragged
    // to is drawn from the source: its reference leading in is set.
    if (FSource->Kind().Traits.Contains(stCodeChooses))
        for (const TStateReference& R : Target->References())
            if (!R.LeadsOut()) {
                Owner = Target;
                Target = FSource;
                return R.Property();
            }
    // The first way out not yet set (the last when all are); Shift takes the next.
    size_t Chosen = Out.size() - 1;
    for (size_t I = 0; I < Out.size(); ++I)
        if (!Out[I]->Target()) {
            Chosen = I;
            break;
        }
    if (Other) Chosen = (Chosen + 1) % Out.size();
    return Out[Chosen]->Property();
}

void TWiring::Release(TPoint Pos, bool Other) {
    TComponent* Owner = nullptr;
    TStateControl* Target = nullptr;
    std::string Why;
    const std::string Property = Plan(Pos, Other, Owner, Target, Why);
    const bool Moved = FByClick || std::abs(Pos.X - FFrom.X) >= 3 || std::abs(Pos.Y - FFrom.Y) >= 3;
    Cancel();
    if (!Moved) return;  // a click on the port is no drag
    if (Property.empty()) {
        if (OnRefused) OnRefused(Why);
        return;
    }
    TFormProperty P;
    P.Name = Property;
    P.Value.Type = vaIdent;
    P.Value.Bytes = Target->Name();
    try {
        // Through the property's setter, as the inspector sets it: the connector routes itself.
        TReader::SetProperty(FForm, Owner, P);
    } catch (const Exception& E) {
        FDesigner.Modified();
        FDesigner.Undo();  // what the setter did before refusing goes with it
        if (OnRefused) OnRefused(E.Message());
        return;
    }
    FDesigner.Modified();
    if (OnWired) OnWired(Owner->Name(), Property, Target->Name());
}

void TWiring::MouseMessage(TControl* Sender, uint32_t Msg, WPARAM Keys, TPoint Pos) {
    if (!FForm) return;
    if (FSwallowUp && Msg == WM_LBUTTONUP) {
        FSwallowUp = false;
        return;
    }
    if (FSource && FByClick && Msg == WM_LBUTTONDOWN) {
        FSwallowUp = true;
        if (!StateAt(FForm, Pos)) {
            Cancel();
            return;
        }
        Release(Pos, Keys & MK_SHIFT);
        return;
    }
    if (FSource) {
        switch (Msg) {
        case WM_MOUSEMOVE: {
            const TPoint Was = FTo;
            FTo = Pos;
            TComponent* Owner = nullptr;
            TStateControl* Target = nullptr;
            std::string Why;
            const bool Fits = !Plan(Pos, Keys & MK_SHIFT, Owner, Target, Why).empty();
            Screen->SetCursor(Fits || !StateAt(FForm, Pos) ? crDefault : crNo);
            RepaintLine(Was);
            return;
        }
        case WM_LBUTTONUP: Release(Pos, Keys & MK_SHIFT); return;
        case WM_LBUTTONDOWN: Cancel(); break;  // a release that went elsewhere
        default: return;
        }
    }
    if (Msg == WM_LBUTTONDOWN && FDesigner.PendingClass.empty() && !FDesigner.Dragging()) {
        TStateControl* Selected = SelectedState();
        const TPoint Port = Selected ? PortOf(Selected) : TPoint{};
        const bool OnPort = Selected && std::abs(Pos.X - Port.X) <= PortRadius && std::abs(Pos.Y - Port.Y) <= PortRadius;
        auto* Pressed = dynamic_cast<TStateControl*>(Sender);
        if (OnPort || (Pressed && (Keys & MK_CONTROL))) {
            FSource = OnPort ? Selected : Pressed;
            if (!OnPort) FDesigner.Select(FSource);
            FFrom = OnPort ? Port : Pos;
            FTo = Pos;
            Repaint();
            return;
        }
    }
    FDesigner.MouseMessage(Sender, Msg, Keys, Pos);
}

bool TWiring::KeyMessage(uint32_t Msg, WPARAM Key, TShiftState Shift) {
    if (FSource && Msg == WM_KEYDOWN && Key == VK_ESCAPE) {
        Cancel();
        return true;
    }
    return FDesigner.KeyMessage(Msg, Key, Shift);
}

void TWiring::PaintOver(TCanvas& Canvas, const TRect& Area) {
    if (OnPaintOver) OnPaintOver(Canvas, Area);
    FDesigner.PaintOver(Canvas, Area);
    TCanvasSaver Saved(Canvas);
    Canvas.Pen()->SetMode(pmCopy);
    Canvas.Pen()->SetStyle(psSolid);
    Canvas.Pen()->SetWidth(1);
    if (TStateControl* S = FSource ? FSource : SelectedState()) {
        const TPoint P = FSource ? FFrom : PortOf(S);
        Canvas.Pen()->SetColor(clNavy);
        Canvas.Brush()->SetStyle(bsSolid);
        Canvas.Brush()->SetColor(FSource ? clNavy : clWhite);
        Canvas.Ellipse(P.X - PortRadius, P.Y - PortRadius, P.X + PortRadius + 1, P.Y + PortRadius + 1);
    }
    if (FSource) {
        Canvas.Pen()->SetColor(clNavy);
        Canvas.Pen()->SetStyle(psDot);
        Canvas.MoveTo(FFrom.X, FFrom.Y);
        Canvas.LineTo(FTo.X, FTo.Y);
    }
}

} // namespace designer
