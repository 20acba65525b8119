#include "platform/Controls/Control.h"

#include <algorithm>

#include "platform/Controls/DesignHook.h"
#include "platform/Controls/ExtentGrid.h"
#include "platform/Controls/Form.h"
#include "platform/Controls/FormHost.h"
#include "platform/Exception.h"
#include "platform/Reflection.h"
#include "platform/Scope.h"

namespace platform {

struct TWinControl::TChildIndex {
    TExtentGrid Grid;
    std::vector<uint32_t> Windowed;  // the windowed children's indices, rising
    size_t LastMoved = 0;            // the index of the child that moved last
};

// ---------------------------------------------------------------- TControl

PLATFORM_IMPLEMENT_CLASS(TControl,
    C.Message<&TControl::WMLButtonDown>(WM_LBUTTONDOWN);
    C.Message<&TControl::WMLButtonDown>(WM_LBUTTONDBLCLK);
    C.Message<&TControl::WMLButtonUp>(WM_LBUTTONUP);
    C.Message<&TControl::WMRButtonDown>(WM_RBUTTONDOWN);
    C.Message<&TControl::WMRButtonUp>(WM_RBUTTONUP);
    C.Message<&TControl::WMMButtonDown>(WM_MBUTTONDOWN);
    C.Message<&TControl::WMMButtonUp>(WM_MBUTTONUP);
    C.Message<&TControl::WMMouseMove>(WM_MOUSEMOVE);
    C.Message<&TControl::WMKeyDown>(WM_KEYDOWN);
    C.Message<&TControl::WMKeyUp>(WM_KEYUP);)

} // namespace platform

PLATFORM_ENUM(platform::TAlign, "alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom")

namespace platform {

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
    FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

namespace {
const TFont& DefaultControlFont() {
    static const TFont Font;
    return Font;
}
} // namespace

const TFont& TControl::ShownFont() const {
    if (FFont) return *FFont;
    if (FParentFont && FParent) return FParent->ShownFont();
    return DefaultControlFont();
}

TFont* TControl::Font() const {
    if (!FFont) {
        auto Own = std::make_unique<TFont>();
        Own->Assign(ShownFont());  // nobody hears of it yet: nothing changes
        Own->OnChange = TNotifyEvent(const_cast<TControl*>(this), &TControl::FontOnChange);
        FFont = std::move(Own);
    }
    return FFont.get();
}

void TControl::FontChanged() {
    if (!FFollowingParent) FParentFont = false;
    Invalidate();
    if (IsWindowed()) {
        auto* Self = static_cast<TWinControl*>(this);
        for (int32_t I = 0; I < Self->ControlCount(); ++I) Self->Controls(I)->ParentFontChanged();
    }
}

void TControl::ParentFontChanged() {
    if (!FParentFont || !FParent || !FFont) return;  // without a font of its own it shows the parent's
    TScopedValue Following(FFollowingParent, true);
    FFont->Assign(FParent->ShownFont());
}

void TControl::SetParentFont(bool Value) {
    FParentFont = Value;
    if (Value) ParentFontChanged();
}

void PublishControlProperties(TClassInfo& C, std::initializer_list<std::string_view> Names) {
    for (std::string_view N : Names) {
        if (N == "Tag")
            Property(C, "Tag", &TComponent::Tag, &TComponent::SetTag).Default(0);
        else if (N == "Left")
            Property(C, "Left", &TControl::Left, &TControl::SetLeft);
        else if (N == "Top")
            Property(C, "Top", &TControl::Top, &TControl::SetTop);
        else if (N == "Width")
            Property(C, "Width", &TControl::Width, &TControl::SetWidth);
        else if (N == "Height")
            Property(C, "Height", &TControl::Height, &TControl::SetHeight);
        else if (N == "Cursor")
            Property(C, "Cursor", &TControl::Cursor, &TControl::SetCursor).Default(crDefault).WithIdents(CursorIdents());
        else if (N == "Hint")
            Property(C, "Hint", &TControl::Hint, &TControl::SetHint);
        else if (N == "ShowHint")
            Property(C, "ShowHint", &TControl::ShowHint, &TControl::SetShowHint).Default(false);
        else if (N == "Visible")
            Property(C, "Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
        else if (N == "Enabled")
            Property(C, "Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
        else if (N == "Align")
            Property(C, "Align", &TControl::Align, &TControl::SetAlign).Default(alNone);
        else if (N == "Color")
            Property(C, "Color", &TControl::Color, &TControl::SetColor).WithIdents(ColorIdents());
        else if (N == "Caption")
            Property(C, "Caption", &TControl::Caption, &TControl::SetCaption);
        else if (N == "Font")
            ObjectProperty(C, "Font", &TControl::Font).Stored([](TObject* O) { return !static_cast<TControl*>(O)->ParentFont(); });
        else if (N == "ParentFont")
            Property(C, "ParentFont", &TControl::ParentFont, &TControl::SetParentFont).Default(true);
        else if (N == "HelpContext")
            Property(C, "HelpContext", &TControl::HelpContext, &TControl::SetHelpContext).Default(0);
        else if (N == "TabOrder")
            Property(C, "TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder).Default(-1);
        else if (N == "TabStop")
            Property(C, "TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop);
        else if (N == "OnClick")
            Event(C, "OnClick", &TControl::OnClick);
        else
            throw Exception("no common property " + std::string(N));
    }
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
    if (auto* Window = dynamic_cast<TWinControl*>(Value)) SetParent(Window);
}

void TControl::BeforeDestruction() {
    Destroying();
    if (CaptureControl() == this) SetCaptureControl(nullptr);
    TComponent::BeforeDestruction();  // notifications while whole and still on the parent
    SetParent(nullptr);
}

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent) return;
    if (AParent == this) throw Exception("A control cannot have itself as its parent");
    for (TWinControl* P = AParent; P; P = P->Parent())
        if (P == this) throw Exception("A control cannot be a parent of its own parent");
    // A control taken off its parent keeps the font it showed there.
    if (FParent && !AParent && FParentFont && !FFont && !ComponentState().Contains(csDestroying)) Font();
    if (FParent) FParent->RemoveControl(this);
    if (AParent) AParent->InsertControl(this);
}

void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    auto Limit = [](int32_t V) { return std::clamp(V, -MaxCoordinate, MaxCoordinate); };
    ALeft = Limit(ALeft);
    ATop = Limit(ATop);
    AWidth = Limit(AWidth);
    AHeight = Limit(AHeight);
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
    const TRect Old = BoundsRect();
    Invalidate();  // the old area
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    Invalidate();  // the new one
    if (FParent) FParent->ChildMoved(this, Old);
    if (FParent && FAlign != alNone) FParent->Realign();
}

TPoint TControl::ClientOrigin() const {
    TPoint P{0, 0};
    if (!FParent) return P;  // a top-level form: its client area is the origin
    TPoint Parent = FParent->ClientOrigin();
    int32_t Edge = EdgeWidth();
    return {Parent.X + FLeft + Edge, Parent.Y + FTop + Edge};
}

TPoint TControl::ClientToForm(const TPoint& P) const {
    TPoint O = ClientOrigin();
    return {P.X + O.X, P.Y + O.Y};
}

TPoint TControl::FormToClient(const TPoint& P) const {
    TPoint O = ClientOrigin();
    return {P.X - O.X, P.Y - O.Y};
}

TCustomForm* TControl::TopLevelForm() const {
    const TControl* C = this;
    while (C->FParent) C = C->FParent;
    return const_cast<TCustomForm*>(C->AsForm());
}

TCustomForm* GetParentForm(const TControl* Control) { return Control ? Control->TopLevelForm() : nullptr; }

void TControl::SetVisible(bool Value) {
    if (FVisible == Value) return;
    if (!Value) Invalidate();
    FVisible = Value;
    if (Value) Invalidate();
    if (FParent && FAlign != alNone) FParent->Realign();
}

bool TControl::IsVisibleOnScreen() const {
    if (!FParent) return FVisible && AsForm() != nullptr;
    if (!Shown()) return false;
    return FParent->Showing();
}

void TControl::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    Invalidate();
}

void TControl::SetAlign(TAlign Value) {
    if (FAlign == Value) return;
    FAlign = Value;
    if (FParent) FParent->Realign();
}

void TControl::SetText(const std::string& Value) {
    if (FText == Value) return;
    FText = Value;
    TextChanged();
}

void TControl::SetColor(TColor Value) {
    if (FColor == Value) return;
    FColor = Value;
    Invalidate();
}

void TControl::SetName(const std::string& NewName) {
    std::string OldName = Name();
    // A control whose caption still shows its name follows a rename, as a
    // freshly dropped control does in a designer.
    bool FollowName = FControlStyle.Contains(csSetCaption) && !ComponentState().Contains(csLoading) &&
                      OldName == FText && (!Owner() || !Owner()->ComponentState().Contains(csLoading));
    TComponent::SetName(NewName);
    if (FollowName) SetText(NewName);
}

void TControl::Invalidate() {
    if (!IsVisibleOnScreen()) return;
    TCustomForm* Form = TopLevelForm();
    if (!Form) return;
    TPoint O = FParent ? FParent->ClientOrigin() : TPoint{0, 0};
    TRect R = BoundsRect();
    if (!FParent) R = ClientRect();
    OffsetRect(R, O.X, O.Y);
    Form->InvalidateFormRect(R);
}

void TControl::Update() {
    if (!IsVisibleOnScreen()) return;  // nothing of it can be waiting to be painted
    // A control being read from its form file paints nothing at once: what it
    // invalidates waits for the loop, so a form is painted once, when it has
    // been read whole, not at every state set among its references.
    if (ComponentState().Contains(csLoading)) return;
    if (TCustomForm* Form = TopLevelForm()) Form->PaintNow();
}

LRESULT TControl::Perform(uint32_t Msg, WPARAM WParam, LPARAM LParam) {
    TMessage M{Msg, WParam, LParam, 0};
    Dispatch(M);
    return M.Result;
}

bool TControl::MouseCapture() const { return CaptureControl() == this; }

void TControl::SetMouseCapture(bool Value) {
    if (MouseCapture() == Value) return;
    SetCaptureControl(Value ? this : nullptr);
}

void TControl::Click() {
    if (OnClick && !ComponentState().Contains(csDesigning)) OnClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseDown && !ComponentState().Contains(csDesigning)) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseMove && !ComponentState().Contains(csDesigning)) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    if (OnMouseUp && !ComponentState().Contains(csDesigning)) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::KeyDown(WPARAM, TShiftState) {}
void TControl::KeyUp(WPARAM, TShiftState) {}

void TControl::WMKeyDown(TMessage& M) { KeyDown(M.WParam, KeysToShift(static_cast<WPARAM>(M.LParam))); }
void TControl::WMKeyUp(TMessage& M) { KeyUp(M.WParam, KeysToShift(static_cast<WPARAM>(M.LParam))); }

void TControl::DoMouseDown(TMessage& M, TMouseButton Button) {
    TShiftState Shift = KeysToShift(M.WParam);
    if (M.Msg == WM_LBUTTONDBLCLK) Shift.Include(ssDouble);
    MouseDown(Button, Shift, LParamX(M.LParam), LParamY(M.LParam));
}

void TControl::DoMouseUp(TMessage& M, TMouseButton Button) {
    MouseUp(Button, KeysToShift(M.WParam), LParamX(M.LParam), LParamY(M.LParam));
}

void TControl::WMLButtonDown(TMessage& M) {
    // A press on a window that takes the keyboard gives it the focus.
    if (IsWindowed() && static_cast<TWinControl*>(this)->CanFocus()) static_cast<TWinControl*>(this)->SetFocus();
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
    if (FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
    DoMouseDown(M, mbLeft);
}

// A press and a release on the same control make a click: the press captured
// the mouse, so the release comes here wherever it happens, and it counts
// only inside the control.
void TControl::WMLButtonUp(TMessage& M) {
    if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
    if (FControlState.Contains(csClicked)) {
        FControlState.Exclude(csClicked);
        if (PtInRect(ClientRect(), {LParamX(M.LParam), LParamY(M.LParam)})) UserClick();
    }
    DoMouseUp(M, mbLeft);
}

void TControl::WMRButtonDown(TMessage& M) { DoMouseDown(M, mbRight); }
void TControl::WMRButtonUp(TMessage& M) { DoMouseUp(M, mbRight); }
void TControl::WMMButtonDown(TMessage& M) { DoMouseDown(M, mbMiddle); }
void TControl::WMMButtonUp(TMessage& M) { DoMouseUp(M, mbMiddle); }
void TControl::WMMouseMove(TMessage& M) {
    MouseMove(KeysToShift(M.WParam), LParamX(M.LParam), LParamY(M.LParam));
}

// ---------------------------------------------------------------- TWinControl

PLATFORM_IMPLEMENT_CLASS(TWinControl)

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) { FWindowed = true; }

TWinControl::~TWinControl() { DestroyHandle(); }

void TWinControl::BeforeDestruction() {
    Destroying();
    while (!FControls.empty()) TObject::Free(FControls.back());
    TControl::BeforeDestruction();
}

void TWinControl::InsertControl(TControl* AControl) {
    ExtentsChanged();
    FControls.push_back(AControl);
    AControl->FParent = this;
    AControl->ParentFontChanged();
    if (AControl->FAlign != alNone) Realign();
    AControl->Invalidate();
}

void TWinControl::RemoveControl(TControl* AControl) {
    ExtentsChanged();
    auto It = std::find(FControls.rbegin(), FControls.rend(), AControl);
    if (It == FControls.rend()) return;
    AControl->Invalidate();
    FControls.erase(std::next(It).base());
    AControl->FParent = nullptr;
    if (CaptureControl() == AControl) SetCaptureControl(nullptr);
    if (AControl->FAlign != alNone) Realign();
}

bool TWinControl::ContainsControl(const TControl* AControl) const {
    for (const TControl* C = AControl; C; C = C->Parent())
        if (C == this) return true;
    return false;
}

TControl* TWinControl::ControlAtPos(const TPoint& P, bool AllowDisabled, bool AllowWinControls) const {
    auto Hit = [&](TControl* C) {
        return C->Shown() && (AllowDisabled || C->Enabled()) && PtInRect(C->BoundsRect(), P);
    };
    if (AllowWinControls)
        for (auto It = FControls.rbegin(); It != FControls.rend(); ++It)
            if ((*It)->IsWindowed() && Hit(*It)) return *It;
    for (auto It = FControls.rbegin(); It != FControls.rend(); ++It)
        if (!(*It)->IsWindowed() && Hit(*It)) return *It;
    return nullptr;
}

HWND TWinControl::Handle() {
    if (!FHandle) FHandle = AllocateWindowHandle(this);
    return FHandle;
}

void TWinControl::DestroyHandle() {
    if (!FHandle) return;
    ReleaseWindowHandle(FHandle);
    FHandle = 0;
}

bool TWinControl::Showing() const { return Shown() && Parent() && Parent()->Showing(); }

TRect TWinControl::ClientRect() const {
    int32_t E = EdgeWidth();
    return Rect(0, 0, std::max(Width() - 2 * E, 0), std::max(Height() - 2 * E, 0));
}

void TWinControl::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
    TControl::GetChildren(Proc, Root);
    for (size_t I = 0; I < FControls.size(); ++I)
        if (FControls[I]->Owner() == Root) Proc(FControls[I]);
}

void TWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
    bool Resized = AWidth != Width() || AHeight != Height();
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (Resized) Realign();
}

void TWinControl::Realign() {
    if (FAligning) return;
    TScopedValue Aligning(FAligning, true);
    TRect Rest = ClientRect();
    auto Place = [&](TAlign Which) {
        for (TControl* C : FControls) {
            if (C->FAlign != Which || !C->Visible()) continue;
            switch (Which) {
            case alTop:
                C->SetBounds(Rest.Left, Rest.Top, Rest.Width(), C->Height());
                Rest.Top += C->Height();
                break;
            case alBottom:
                C->SetBounds(Rest.Left, Rest.Bottom - C->Height(), Rest.Width(), C->Height());
                Rest.Bottom -= C->Height();
                break;
            case alLeft:
                C->SetBounds(Rest.Left, Rest.Top, C->Width(), Rest.Height());
                Rest.Left += C->Width();
                break;
            case alRight:
                C->SetBounds(Rest.Right - C->Width(), Rest.Top, C->Width(), Rest.Height());
                Rest.Right -= C->Width();
                break;
            case alClient:
                C->SetBounds(Rest.Left, Rest.Top, std::max(Rest.Width(), 0), std::max(Rest.Height(), 0));
                break;
            default:
                break;
            }
        }
    };
    for (TAlign A : {alTop, alBottom, alLeft, alRight, alClient}) Place(A);
}

bool TWinControl::CanFocus() const { return FTabStop && Enabled() && Showing(); }

bool TWinControl::Focused() const {
    const TCustomForm* Form = TopLevelForm();
    return Form && Form->ActiveControl() == this;
}

void TWinControl::SetFocus() {
    if (TCustomForm* Form = TopLevelForm()) Form->SetActiveControl(this);
}

TRect TWinControl::VisibleClientRect() const {
    TPoint O = ClientOrigin();
    TRect R = Bounds(O.X, O.Y, ClientWidth(), ClientHeight());
    for (const TWinControl* P = Parent(); P; P = P->Parent()) {
        TPoint PO = P->ClientOrigin();
        IntersectRect(R, R, Bounds(PO.X, PO.Y, P->ClientWidth(), P->ClientHeight()));
    }
    return R;
}

TCanvas* TWinControl::Canvas() {
    TCustomForm* Form = TopLevelForm();
    // While the window paints, its canvas draws where the painting goes (a
    // form's surface or any other target); otherwise on the form's surface.
    TCanvasTarget* Target = FPainting && FPaintTarget ? FPaintTarget : nullptr;
    if (!Target) {
        TSurface* Surface = Form ? Form->Surface() : nullptr;
        if (!Surface || !Showing()) {
            FCanvas.Unbind();
            return &FCanvas;
        }
        Target = &Surface->Target();
    }
    FCanvas.Bind(Target, ClientOrigin(), FPainting ? FPaintClip : VisibleClientRect());
    return &FCanvas;
}

// Paints the window's edge and its own client area, then the windowless
// children in z-order, each on its own canvas with the origin moved to it and
// the clip narrowed to it, then the windowed children, which do the same.
// Every windowless child is asked, also one outside the dirty area: what it
// draws on its window's canvas (a line across the window) may cross it.
void TWinControl::PaintTree(TCanvasTarget& Target, const TRect& Dirty) {
    TPoint WindowOrigin{0, 0};
    if (Parent()) {
        TPoint PO = Parent()->ClientOrigin();
        WindowOrigin = {PO.X + Left(), PO.Y + Top()};
    }
    TRect Clip;
    if (!IntersectRect(Clip, Dirty, Bounds(WindowOrigin.X, WindowOrigin.Y, Width(), Height()))) return;
    if (EdgeWidth() > 0) {
        TCanvas Edge;
        Edge.Bind(&Target, WindowOrigin, Clip);
        PaintNonClient(Edge);
    }
    TPoint O = ClientOrigin();
    TRect ClientClip;
    if (!IntersectRect(ClientClip, Clip, Bounds(O.X, O.Y, ClientWidth(), ClientHeight()))) return;
    // Many windowless children: only those whose extents may meet the area.
    std::vector<uint32_t> Candidates;
    const bool Indexed = FControls.size() >= 64;
    if (Indexed) {
        TRect Area = ClientClip;
        OffsetRect(Area, -O.X, -O.Y);
        ChildrenMeeting(Area, Candidates);
    }
    // Windowed children paint over the windowless ones; with many children
    // the grid knows which they are, so the others are not visited again.
    const size_t Windows = Indexed ? FExtents->Windowed.size() : FControls.size();
    auto PaintWindows = [&] {
        for (size_t K = 0; K < Windows; ++K) {
            TControl* C = FControls[Indexed ? FExtents->Windowed[K] : K];
            if (C->IsWindowed() && C->Shown()) static_cast<TWinControl*>(C)->PaintTree(Target, ClientClip);
        }
    };
    // A window that paints every pixel of its own and covers all of the area
    // hides this one's picture there (a machine aligned to fill its form).
    for (size_t K = 0; K < Windows; ++K) {
        TControl* C = FControls[Indexed ? FExtents->Windowed[K] : K];
        if (!C->IsWindowed() || !C->Shown() || !static_cast<TWinControl*>(C)->PaintsEveryPixel()) continue;
        const TRect Covers = Bounds(O.X + C->Left(), O.Y + C->Top(), C->Width(), C->Height());
        TRect Both;
        if (IntersectRect(Both, Covers, ClientClip) && Both == ClientClip) {
            PaintWindows();
            return;
        }
    }
    TScopedValue Painting(FPainting, true);
    TScopedValue PaintingTo(FPaintTarget, &Target);
    FPaintClip = ClientClip;
    Paint();
    // At design time the designer draws on the background (its grid) before the controls.
    if (TCustomForm* Form = ComponentState().Contains(csDesigning) ? TopLevelForm() : nullptr)
        if (TDesigner* Designer = Form->Designer()) Designer->PaintBackground(this, *Canvas());
    const size_t Count = Indexed ? Candidates.size() : FControls.size();
    for (size_t K = 0; K < Count; ++K) {
        const size_t I = Indexed ? Candidates[K] : K;
        TControl* C = FControls[I];
        if (C->IsWindowed() || !C->Shown()) continue;
        TRect Extent = Indexed ? FExtents->Grid.Extent(static_cast<uint32_t>(I)) : C->PaintExtent(), Touched;
        OffsetRect(Extent, O.X, O.Y);
        if (!IntersectRect(Touched, Extent, ClientClip)) continue;  // nothing it draws would show
        auto* G = static_cast<TGraphicControl*>(C);
        TRect ChildClip;
        IntersectRect(ChildClip, ClientClip, Bounds(O.X + C->Left(), O.Y + C->Top(), C->Width(), C->Height()));
        // The canvas is the child's only while it paints, and starts with
        // the tools a new canvas has.
        TCanvas Lent;
        Lent.Bind(&Target, {O.X + C->Left(), O.Y + C->Top()}, ChildClip);
        G->FCanvas = &Lent;
        TScopeExit Unbind([G] { G->FCanvas = nullptr; });
        G->Paint();
    }
    PaintWindows();
}

void TWinControl::ChildrenMeeting(const TRect& Area, std::vector<uint32_t>& Out) {
    if (!FExtents) FExtents = std::make_unique<TChildIndex>();
    if (!FExtentsValid) {
        // Built again from every child's extent; nothing geometric changes between steps.
        std::vector<TRect> Extents(FControls.size());
        FExtents->Windowed.clear();
        for (size_t I = 0; I < FControls.size(); ++I) {
            if (FControls[I]->IsWindowed())
                FExtents->Windowed.push_back(static_cast<uint32_t>(I));
            else
                Extents[I] = FControls[I]->PaintExtent();
        }
        FExtents->Grid.Assign(std::move(Extents));
        FExtentsValid = true;
    }
    FExtents->Grid.Meeting(Area, Out);
}

void TWinControl::InvalidateClientArea(const TRect& R) {
    if (IsRectEmpty(R) || !IsVisibleOnScreen()) return;
    TCustomForm* Form = TopLevelForm();
    if (!Form) return;
    const TPoint O = ClientOrigin();
    TRect OnForm = R;
    OffsetRect(OnForm, O.X, O.Y);
    Form->InvalidateFormRect(OnForm);
}

// What a windowless child draws beyond its bounds (lines to other children)
// moves with it, and so does what the children whose lines end at it draw:
// each of them is painted again where the record says it drew and where it
// draws now. They are found by their recorded extents, which reach the
// bounds it left.
void TWinControl::ChildMoved(TControl* Child, const TRect& OldBounds) {
    if (Child->IsWindowed() || !ExtentsKnown() || FExtents->Grid.Count() != FControls.size()) {
        ExtentsChanged();
        return;
    }
    // Children moved one after another (a layout) are found where the last one was, or just after it.
    size_t Found = FExtents->LastMoved < FControls.size() && FControls[FExtents->LastMoved] == Child ? FExtents->LastMoved
                   : FExtents->LastMoved + 1 < FControls.size() && FControls[FExtents->LastMoved + 1] == Child
                       ? FExtents->LastMoved + 1
                       : static_cast<size_t>(std::find(FControls.begin(), FControls.end(), Child) - FControls.begin());
    if (Found == FControls.size()) {
        ExtentsChanged();
        return;
    }
    FExtents->LastMoved = Found;
    const auto Index = static_cast<uint32_t>(Found);
    std::vector<uint32_t> Moved;
    TRect Near = OldBounds;
    InflateRect(Near, 2, 2);
    ChildrenMeeting(Near, Moved);
    Moved.erase(std::remove_if(Moved.begin(), Moved.end(),
                               [&](uint32_t I) { return I == Index || !ChildFollows(FControls[I], Child); }),
                Moved.end());
    Moved.push_back(Index);
    for (uint32_t I : Moved) {
        const TRect Extent = FControls[I]->PaintExtent();
        InvalidateClientArea(FExtents->Grid.Extent(I));
        InvalidateClientArea(Extent);
        FExtents->Grid.Move(I, Extent);
    }
}

// ---------------------------------------------------------------- TGraphicControl, TCustomControl

PLATFORM_IMPLEMENT_CLASS(TGraphicControl)

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

TCanvas* TGraphicControl::Canvas() {
    if (!FCanvas)
        throw Exception("The canvas of " + (Name().empty() ? std::string(ClassName()) : Name()) +
                        " is only valid while it paints");
    return FCanvas;
}

PLATFORM_IMPLEMENT_CLASS(TCustomControl)

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

} // namespace platform
