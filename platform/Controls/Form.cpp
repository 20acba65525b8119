#include "platform/Controls/Form.h"

#include <algorithm>
#include <utility>

#include "platform/Controls/DesignHook.h"
#include "platform/Controls/FormHost.h"
#include "platform/Reflection.h"
#include "platform/Stream/Filer.h"
#include "platform/WindowSystem.h"

namespace platform {

namespace {
// The program's loop: a form that shows, closes or waits needs one.
TFormHost& Host() {
    if (TFormHost* Installed = FormHost()) return *Installed;
    throw Exception("No application runs the forms");
}
} // namespace

PLATFORM_IMPLEMENT_CLASS(TCustomForm,
    C.Message<&TCustomForm::WMClose>(WM_CLOSE);
    C.Message<&TCustomForm::CMRelease>(CM_RELEASE);)

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
    SetVisible(false);
    SetBounds(0, 0, 320, 240);
    SetColor(clBtnFace);
    if (TFormHost* Host = FormHost()) Host->FormCreated(this);
}

// The native window goes with the form's other members, after the controls
// on it have gone in BeforeDestruction.
TCustomForm::~TCustomForm() {
    if (TFormHost* Host = FormHost()) Host->FormDestroyed(this);
}

void TCustomForm::SetVisible(bool Value) {
    if (Value == Visible()) return;
    if (Value) {
        DoShow();
        if (!FWindow) {
            TNativeWindowParams Params;
            Params.Wnd = Handle();
            Params.Caption = Caption();
            Params.Left = Left();
            Params.Top = Top();
            Params.Width = ClientWidth();
            Params.Height = ClientHeight();
            // The system places the window for the default positions; the stored position holds otherwise.
            if (FPosition == poDefault || FPosition == poDefaultPosOnly) Params.Placement = wpSystem;
            if (FPosition == poScreenCenter || FPosition == poDesktopCenter) Params.Placement = wpCentered;
            FWindow = Host().FormWindowSystem().CreateNativeWindow(Params);
            FWindowSizePending = false;
        }
        TWinControl::SetVisible(true);
        FWindow->SetVisible(true);
        InvalidateFormRect(ClientRect());
        if (!FActiveControl) SelectNext(true);
        return;
    }
    DoHide();
    TWinControl::SetVisible(false);
    FDirty = {};
    if (FWindow) FWindow->SetVisible(false);
}

void TCustomForm::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    const int32_t OldWidth = Width(), OldHeight = Height();
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    // A form file gives the width and the height one after the other: resized
    // at each, a large form's surface would be made and filled twice while
    // the form is still being read, and painted by whatever paints during it.
    if (ComponentState().Contains(csLoading)) {
        FWindowSizePending = FWindowSizePending || Width() != OldWidth || Height() != OldHeight;
        return;
    }
    FWindowSizePending = false;
    if (FWindow) FWindow->SetClientSize(Width(), Height());
}

void TCustomForm::Loaded() {
    TWinControl::Loaded();
    FitWindow();
}

void TCustomForm::FitWindow() {
    if (!FWindowSizePending) return;
    FWindowSizePending = false;
    if (!FWindow) return;
    FWindow->SetClientSize(Width(), Height());
    InvalidateFormRect(ClientRect());  // a surface of the new size holds nothing painted yet
}

// A designed form runs none of its handlers.
void TCustomForm::DoShow() {
    if (OnShow && !Designing()) OnShow(this);
}

void TCustomForm::DoHide() {
    if (OnHide && !Designing()) OnHide(this);
}

bool TCustomForm::CloseQuery() {
    bool CanClose = true;
    if (OnCloseQuery && !Designing()) OnCloseQuery(this, CanClose);
    return CanClose;
}

void TCustomForm::DoClose(TCloseAction& Action) {
    if (OnClose && !Designing()) OnClose(this, Action);
}

void TCustomForm::Close() {
    if (!CloseQuery()) return;
    TCloseAction Action = caHide;
    DoClose(Action);
    if (Action == caNone) return;
    if (FModal) {
        if (FModalResult == 0) FModalResult = 2;  // closed without an answer: cancel
        return;
    }
    if (Host().IsMainForm(this)) {
        Host().Terminate();
        return;
    }
    if (Action == caFree)
        Host().PostMessage(Handle(), CM_RELEASE, 0, 0);
    else
        Hide();
}

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FActiveControl) FActiveControl = nullptr;
    if (FDesigner && AComponent != this) FDesigner->ComponentRemoving(AComponent);
}

void TCustomForm::SetDesigner(TDesigner* Value) { FDesigner = Value; }

void TCustomForm::BeforeDestruction() {
    if (TDesigner* Designer = std::exchange(FDesigner, nullptr)) Designer->FormDestroying();
    TWinControl::BeforeDestruction();
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
    if (Control == FActiveControl) return;
    TWinControl* Old = FActiveControl;
    FActiveControl = Control;
    if (Control && Control->Owner() != Owner() && Control->Owner() != this) Control->FreeNotification(this);
    if (Old) Old->Invalidate();
    if (Control) Control->Invalidate();
}

namespace {
// The windows of W that can take the focus, in tab order, depth first.
void TabList(TWinControl* W, std::vector<TWinControl*>& Out) {
    std::vector<TWinControl*> Children;
    for (int32_t I = 0; I < W->ControlCount(); ++I)
        if (W->Controls(I)->IsWindowed()) Children.push_back(static_cast<TWinControl*>(W->Controls(I)));
    std::stable_sort(Children.begin(), Children.end(),
                     [](TWinControl* A, TWinControl* B) { return A->TabOrder() < B->TabOrder(); });
    for (TWinControl* C : Children) {
        if (!C->Shown()) continue;
        if (C->CanFocus()) Out.push_back(C);
        TabList(C, Out);
    }
}
} // namespace

void TCustomForm::SelectNext(bool Forward) {
    std::vector<TWinControl*> List;
    TabList(this, List);
    if (List.empty()) return;
    auto It = std::find(List.begin(), List.end(), FActiveControl);
    size_t I = It == List.end() ? (Forward ? List.size() - 1 : 0) : static_cast<size_t>(It - List.begin());
    I = Forward ? (I + 1) % List.size() : (I + List.size() - 1) % List.size();
    SetActiveControl(List[I]);
}

void TCustomForm::RouteKey(uint32_t Msg, WPARAM Key, TShiftState Shift) {
    if (Designing()) {
        // The designed controls take no keys: the designer does.
        if (FDesigner) FDesigner->KeyMessage(Msg, Key, Shift);
        return;
    }
    if (Key == VK_TAB) {
        if (Msg == WM_KEYDOWN) SelectNext(!Shift.Contains(ssShift));
        return;
    }
    if ((Key == VK_RETURN || Key == VK_ESCAPE) && Msg == WM_KEYUP) {
        // The default (Enter) or cancel (Escape) button of the form answers.
        std::vector<TWinControl*> List;
        TabList(this, List);
        for (TWinControl* W : List) {
            TMessage M{CM_DIALOGKEY, Key, 0, 0};
            W->Dispatch(M);
            if (M.Result) return;
        }
    }
    if (FActiveControl) {
        FActiveControl->Perform(Msg, Key, static_cast<LPARAM>(ShiftToKeys(Shift)));
    }
}

int32_t TCustomForm::ShowModal() {
    FModalResult = 0;
    FModal = true;
    Show();
    SelectNext(true);
    try {
        Host().RunModal([this] { return FModalResult != 0 || !Visible(); });
    } catch (...) {
        FModal = false;
        Hide();
        throw;
    }
    FModal = false;
    Hide();
    return FModalResult;
}

void TCustomForm::CMRelease(TMessage&) { TObject::Free(this); }

void TCustomForm::InvalidateFormRect(const TRect& R) {
    if (!Visible()) return;
    TRect Clipped;
    if (!IntersectRect(Clipped, R, ClientRect())) return;
    UnionRect(FDirty, FDirty, Clipped);  // many calls before the loop runs, one paint
}

TSurface* TCustomForm::Surface() const { return FWindow ? &FWindow->Surface() : nullptr; }

void TCustomForm::Paint() {
    TCanvas* C = Canvas();
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(ClientRect());
}

void TCustomForm::PaintTo(TCanvasTarget& Target) {
    // A target that holds part of the form is given that part only.
    TRect All;
    if (!IntersectRect(All, ClientRect(), Target.Extent())) return;
    PaintTree(Target, All);
    if (FDesigner) {
        TCanvas Over;
        Over.Bind(&Target, {0, 0}, All);
        FDesigner->PaintOver(Over, All);
    }
}

void TCustomForm::PaintNow() {
    // A reading that failed ends without Loaded: the window takes the form's size here.
    if (FWindowSizePending && !ComponentState().Contains(csLoading)) FitWindow();
    if (IsRectEmpty(FDirty) || !FWindow) return;
    // A window that holds part of the form (what a view of it shows) is
    // painted there only; the rest is painted when it comes into view.
    TRect Area;
    const bool Shows = IntersectRect(Area, FDirty, FWindow->Surface().Target().Extent());
    FDirty = {};
    if (!Shows) return;
    ++FPaintCount;
    try {
        PaintTree(FWindow->Surface().Target(), Area);
        if (FDesigner) {
            TCanvas Over;
            Over.Bind(&FWindow->Surface(), {0, 0}, Area);
            FDesigner->PaintOver(Over, Area);
        }
    } catch (const Exception&) {
        // A control that fails to paint is reported like any failing handler;
        // the rest of the form is still presented.
        FWindow->Present(Area);
        Host().HandleException(this);
        return;
    }
    FWindow->Present(Area);
}

TControl* TCustomForm::ControlAtFormPos(const TPoint& P, bool AllowDisabled) {
    TControl* Target = this;
    // Down through the windowed controls to the deepest control under P.
    for (;;) {
        if (!Target->IsWindowed()) break;
        auto* Window = static_cast<TWinControl*>(Target);
        TControl* Child = Window->ControlAtPos(Window->FormToClient(P), AllowDisabled);
        if (!Child) break;
        Target = Child;
    }
    return Target;
}

// A designed form asks the control under the pointer first; what it leaves
// goes to the designer. A control with the capture gets every message.
void TCustomForm::RouteMouse(uint32_t Msg, WPARAM Keys, LPARAM Pos) {
    TPoint P{LParamX(Pos), LParamY(Pos)};
    TControl* Target = CaptureControl();
    const bool Captured = Target != nullptr;
    if (!Target) Target = ControlAtFormPos(P, Designing());
    TPoint Local = Target->FormToClient(P);
    if (Designing() && !Captured) {
        if ((FDesigner && FDesigner->Dragging()) ||
            Target->Perform(CM_DESIGNHITTEST, Keys, MakeLParam(Local.X, Local.Y)) != 1) {
            if (FDesigner) FDesigner->MouseMessage(Target, Msg, Keys, P);
            return;
        }
    }
    Target->Perform(Msg, Keys, MakeLParam(Local.X, Local.Y));
}

} // namespace platform

PLATFORM_ENUM(platform::TPosition, "poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
              "poDesktopCenter")

namespace platform {

void TCustomForm::ReadFormResource() {
    if (const std::string_view* Resource = FindFormResource(ClassName())) ReadComponentFromData(this, *Resource);
}

PLATFORM_IMPLEMENT_CLASS(TForm,
    PublishControlProperties(C, {"Left", "Top"});
    Property(C, "ClientWidth", &TCustomForm::ClientWidthValue, &TCustomForm::SetClientWidth);
    Property(C, "ClientHeight", &TCustomForm::ClientHeightValue, &TCustomForm::SetClientHeight);
    Property(C, "AutoScroll", &TCustomForm::AutoScroll, &TCustomForm::SetAutoScroll).Default(true);
    PublishControlProperties(C, {"Caption", "Color", "Font", "HelpContext", "Hint", "ShowHint"});
    Property(C, "Visible", &TControl::Visible, &TControl::SetVisible).Default(false);
    Property(C, "Position", &TCustomForm::Position, &TCustomForm::SetPosition).Default(poDesigned);
    Property(C, "OldCreateOrder", &TCustomForm::OldCreateOrder, &TCustomForm::SetOldCreateOrder);
    Event(C, "OnClose", &TCustomForm::OnClose);
    Event(C, "OnCloseQuery", &TCustomForm::OnCloseQuery);
    Event(C, "OnHide", &TCustomForm::OnHide);
    Event(C, "OnShow", &TCustomForm::OnShow);
    Property(C, "PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch);
    Property(C, "TextHeight", &TCustomForm::TextHeight, &TCustomForm::SetTextHeight);)

} // namespace platform
