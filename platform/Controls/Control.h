#pragma once
// Controls: TControl, TWinControl, TGraphicControl and TCustomControl.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Messages.h"
#include "platform/Event.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Graphics/Font.h"
#include "platform/Types.h"

namespace platform {

class TWinControl;
class TCustomForm;

enum TControlStyleFlag {
    csAcceptsControls,
    csCaptureMouse,
    csDesignInteractive,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks,
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector,
    csActionClient,
    csMenuEvents
};
using TControlStyle = Set<TControlStyleFlag>;

// Transient state of a control, kept by the platform.
enum TControlStateFlag { csLButtonDown, csClicked, csPalette, csReadingState, csFocusing, csCreating, csPaintCopy };
using TControlState = Set<TControlStateFlag>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TMouseEvent = TEvent<TObject*, TMouseButton, TShiftState, int32_t, int32_t>;
using TMouseMoveEvent = TEvent<TObject*, TShiftState, int32_t, int32_t>;

// The base of every control: a component with a place on a parent window, a caption, a font,
// colours and mouse handling. Windowless controls (TGraphicControl) paint on their parent; windowed
// ones are TWinControl.
class TControl : public TComponent {
    PLATFORM_CLASS(TControl, TComponent)

protected:
    ~TControl() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner, which frees it; the control shows once it has a parent.
    explicit TControl(TComponent* AOwner);
    // Leaves the capture and the parent after the removal has been told.
    void BeforeDestruction() override;

    // The window the control sits on; nil until SetParent.
    TWinControl* Parent() const { return FParent; }
    // Moves the control into AParent's child list (nil takes it out).
    virtual void SetParent(TWinControl* AParent);

    // The place and size in the parent's client area; each setter goes
    // through SetBounds.
    //@{
    int32_t Left() const { return FLeft; }
    int32_t Top() const { return FTop; }
    int32_t Width() const { return FWidth; }
    int32_t Height() const { return FHeight; }
    void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    //@}
    // Every change of position or size goes through here.
    virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
    // The bounds as a rectangle in the parent's client area (right and bottom exclusive).
    //@{
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
    //@}
    // The client area in the control's own coordinates (0, 0 at its top-left), and its size; a
    // window with an edge has a smaller one.
    //@{
    virtual TRect ClientRect() const { return Rect(0, 0, FWidth, FHeight); }
    int32_t ClientWidth() const { return ClientRect().Width(); }
    int32_t ClientHeight() const { return ClientRect().Height(); }
    //@}

    // The top-left of the client area in the coordinates of the top-level form.
    TPoint ClientOrigin() const;
    // A point of the client area in the top-level form's coordinates, and back.
    //@{
    TPoint ClientToForm(const TPoint& P) const;
    TPoint FormToClient(const TPoint& P) const;
    //@}
    // Screen coordinates are those of the top-level form's client area: the
    // window system places the window (ClipCursor takes them).
    TPoint ClientToScreen(const TPoint& P) const { return ClientToForm(P); }
    // The top-level form this control sits on, or nil.
    TCustomForm* TopLevelForm() const;
    // This control as a form, when it is one; cheaper than a dynamic_cast.
    //@{
    virtual TCustomForm* AsForm() { return nullptr; }
    const TCustomForm* AsForm() const { return const_cast<TControl*>(this)->AsForm(); }
    //@}
    // Whether the control has a window of its own (a TWinControl).
    bool IsWindowed() const { return FWindowed; }
    // Width of the window's edge outside its client area (a sunken border).
    virtual int32_t EdgeWidth() const { return 0; }

    // Whether the control is shown; Show and Hide set it.
    //@{
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    //@}
    // Visible itself and on a parent chain that is shown on screen.
    bool IsVisibleOnScreen() const;
    // Whether the control shows on its parent: visible, or a control being
    // designed (a form designer shows every control, visible or not).
    bool Shown() const { return FVisible || (FParent && ComponentState().Contains(csDesigning)); }
    // A disabled control takes no mouse or keyboard input.
    //@{
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);
    //@}

    // How the parent places the control (alClient fills what is left of its client area); the
    // parent realigns at once.
    //@{
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    //@}

    // The control's text; Caption is the same text under the name forms use for it. Setting it
    // repaints.
    //@{
    const std::string& Text() const { return FText; }
    void SetText(const std::string& Value);
    const std::string& Caption() const { return FText; }
    void SetCaption(const std::string& Value) { SetText(Value); }
    //@}
    // The hint shown over the control, and whether it is shown.
    //@{
    const std::string& Hint() const { return FHint; }
    virtual void SetHint(const std::string& Value) { FHint = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    //@}
    // The background colour.
    //@{
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    //@}
    // The mouse cursor over the control.
    //@{
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value) { FCursor = Value; }
    //@}
    // A number for the program's help, kept and saved, not used by the platform.
    //@{
    int32_t HelpContext() const { return FHelpContext; }
    void SetHelpContext(int32_t Value) { FHelpContext = Value; }
    //@}
    // The control's font; while ParentFont is true it follows the parent's.
    // A control shows its parent's font until its own is first asked for:
    // only then is it made, a copy of the font it shows.
    TFont* Font() const;
    // Copies Value into the control's own font (the control keeps its font).
    void SetFont(TFont* Value) { Font()->Assign(*Value); }
    // Whether the control follows its parent's font; setting a font of its own clears it.
    //@{
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    //@}

    // In form files a control sits inside its parent window.
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

    // What kind of control this is (it accepts children, captures the mouse...), and its transient
    // state.
    //@{
    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
    TControlState ControlState() const { return FControlState; }
    //@}

    void SetName(const std::string& NewName) override;

    // Marks the control's area for painting; painting happens once, later
    // (when the message queue is empty) or at once on Update.
    virtual void Invalidate();
    // Paints at once when the window is dirty, so what was just invalidated is
    // on screen before the caller runs a handler that may block.
    virtual void Update();
    // Invalidate and Update: paints the control at once.
    void Repaint() {
        Invalidate();
        Update();
    }

    // Sends a message to the control now and returns its result.
    LRESULT Perform(uint32_t Msg, WPARAM WParam = 0, LPARAM LParam = 0);

    // Whether the control gets every mouse message, wherever the pointer is (while a button is
    // held, say).
    //@{
    bool MouseCapture() const;
    void SetMouseCapture(bool Value);
    //@}

    // The events a program assigns: a click, and the mouse pressed, moved and released over the
    // control (client coordinates).
    //@{
    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    //@}

    // Fires OnClick; what a press and release, or code, does.
    virtual void Click();

protected:
    // The mouse over the control, in client coordinates; these fire OnMouseDown, OnMouseMove and
    // OnMouseUp.
    //@{
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    //@}
    // Keys reach the focused control; Key is a virtual key code.
    virtual void KeyDown(WPARAM Key, TShiftState Shift);
    // A key released over the focused control.
    virtual void KeyUp(WPARAM Key, TShiftState Shift);
    // A press and release by the user (or Space on a focused control); a
    // check box toggles here, other controls Click.
    virtual void UserClick() { Click(); }
    // The text changed: the control repaints.
    virtual void TextChanged() { Invalidate(); }
    // The font changed: the control repaints, and children that follow it take it.
    virtual void FontChanged();
    // Draws the control on its canvas; the platform calls it while painting
    // the window the control sits on.
    virtual void Paint() {}

public:
    // Where the control may draw when it paints, in its parent's client
    // coordinates: its bounds, or more for one that draws on its parent
    // (lines across it). A windowless control whose extent misses the area
    // being painted is not asked to paint.
    virtual TRect PaintExtent() { return BoundsRect(); }

protected:

    // The handlers of the mouse and key messages, which call MouseDown, MouseMove, MouseUp, KeyDown
    // and KeyUp.
    //@{
    void WMLButtonDown(TMessage& M);
    void WMLButtonUp(TMessage& M);
    void WMRButtonDown(TMessage& M);
    void WMRButtonUp(TMessage& M);
    void WMMButtonDown(TMessage& M);
    void WMMButtonUp(TMessage& M);
    void WMMouseMove(TMessage& M);
    void WMKeyDown(TMessage& M);
    void WMKeyUp(TMessage& M);
    //@}

    // The style, the state and whether the control has a window (set by TWinControl).
    //@{
    TControlStyle FControlStyle;
    TControlState FControlState;
    bool FWindowed = false;
    //@}

private:
    friend class TWinControl;
    friend class TCustomForm;
    void DoMouseDown(TMessage& M, TMouseButton Button);
    void DoMouseUp(TMessage& M, TMouseButton Button);
    void ParentFontChanged();
    void FontOnChange(TObject*) { FontChanged(); }
    // The font the control shows: its own, else (while ParentFont holds) its parent's.
    const TFont& ShownFont() const;

    TWinControl* FParent = nullptr;
    int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    bool FShowHint = false;
    TAlign FAlign = alNone;
    std::string FText;
    std::string FHint;
    TColor FColor = clWindow;
    TCursor FCursor = crDefault;
    int32_t FHelpContext = 0;
    mutable std::unique_ptr<TFont> FFont;  // nil until asked for
    bool FParentFont = true;
    bool FFollowingParent = false;
};

// Publishes the named common properties of TControl (and of TWinControl for
// TabOrder and TabStop) for a class: "Tag", "Left", "Top", "Width", "Height",
// "Cursor", "Hint", "ShowHint", "Visible", "Enabled", "Align", "Color",
// "Caption", "Font", "ParentFont", "HelpContext", "TabOrder", "TabStop", "OnClick".
void PublishControlProperties(TClassInfo& Class, std::initializer_list<std::string_view> Names);

// A control with a window of its own: it has a handle that messages are posted
// to, and it holds child controls in z-order (the last one on top).
class TWinControl : public TControl {
    PLATFORM_CLASS(TWinControl, TControl)

public:
    // Owned by AOwner; the window's handle is made when it is first asked for.
    explicit TWinControl(TComponent* AOwner);
    // A window takes the controls on it along, the topmost first.
    void BeforeDestruction() override;

    // The controls on this window in z-order (the last on top); SetParent inserts and removes them.
    //@{
    int32_t ControlCount() const { return static_cast<int32_t>(FControls.size()); }
    TControl* Controls(int32_t Index) const { return FControls.at(Index); }
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    bool ContainsControl(const TControl* AControl) const;
    //@}
    // The child at P (client coordinates) that is visible: windowed children
    // first, topmost first, then windowless ones. Nil when none.
    TControl* ControlAtPos(const TPoint& P, bool AllowDisabled = false, bool AllowWinControls = true) const;

    // The window handle, created on first use.
    HWND Handle();
    // Whether the handle has been made.
    bool HandleAllocated() const { return FHandle != 0; }
    // Visible, and on a shown parent (or a shown top-level form).
    virtual bool Showing() const;
    // The client area: the bounds less the window's edge.
    TRect ClientRect() const override;

    // The place in the keyboard's tab order among the parent's windows, and whether Tab stops here.
    //@{
    int32_t TabOrder() const { return FTabOrder; }
    void SetTabOrder(int32_t Value) { FTabOrder = Value; }
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value) { FTabStop = Value; }
    //@}

    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    // The controls on this window that Root owns, in z-order.
    void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) override;
    // Arranges the children whose Align is not alNone within the client area.
    void Realign();

    // Whether the window can take the keyboard: a tab stop that is shown and enabled.
    bool CanFocus() const;
    // Whether the window has the keyboard, and giving it to it.
    //@{
    bool Focused() const;
    void SetFocus();
    //@}

    // A windowless child's paint extent may have changed (its bounds, what it
    // draws across the window), or a child came or went: the window finds the
    // children to paint from their extents again when it next paints.
    void ExtentsChanged() { FExtentsValid = false; }
    // Whether the window keeps a record of its windowless children's extents
    // (made when it first paints with many of them). While it does, a child
    // that moves repaints only where it and what follows it were and are.
    bool ExtentsKnown() const { return FExtentsValid && FExtents; }

    // The window's canvas, over its client area; it can be drawn on at any
    // time. Outside painting it draws straight onto the form's surface (and
    // nowhere while the window is not on screen).
    TCanvas* Canvas();

protected:
    ~TWinControl() override;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope
    // Gives up the window's handle; messages posted to it later are dropped.
    void DestroyHandle();
    // Draws what lies outside the client area (a border's edge).
    virtual void PaintNonClient(TCanvas&) {}
    // True when painting sets every pixel of the window, edge included (an
    // opaque control): what lies under it then need not be painted.
    virtual bool PaintsEveryPixel() const { return ControlStyle().Contains(csOpaque); }
    // The window's client area as it shows on its form, cut by its parents.
    TRect VisibleClientRect() const;
    // Whether what the windowless Child draws depends on where Other is (a
    // line from one to the other). Such a child's extent reaches Other's
    // bounds: a move of Other finds it there.
    virtual bool ChildFollows(const TControl* /*Child*/, const TControl* /*Other*/) const { return false; }

private:
    friend class TControl;
    friend class TCustomForm;
    void PaintTree(TCanvasTarget& Target, const TRect& Dirty);
    // The windowless children whose extents may meet Area (client
    // coordinates), in z-order, from a grid of their extents.
    void ChildrenMeeting(const TRect& Area, std::vector<uint32_t>& Out);
    // A child moved from OldBounds (its parent's client coordinates): with
    // the record of extents, what it and the children following it drew is
    // painted again where it was and where it is, and the record follows;
    // without it, the record is made again at the next paint.
    void ChildMoved(TControl* Child, const TRect& OldBounds);
    // Marks R (client coordinates) of this window for painting.
    void InvalidateClientArea(const TRect& R);

    std::vector<TControl*> FControls;
    TCanvas FCanvas;
    bool FPainting = false;
    TCanvasTarget* FPaintTarget = nullptr;
    // Where the windowless children paint, for windows with many of them:
    // a grid of their extents, and which children are windows.
    struct TChildIndex;
    std::unique_ptr<TChildIndex> FExtents;
    bool FExtentsValid = false;
    TRect FPaintClip;
    HWND FHandle = 0;
    int32_t FTabOrder = -1;
    bool FTabStop = false;
    bool FAligning = false;
};

// A windowless control: it lives on its parent's surface and has no handle;
// mouse messages reach it through its parent.
class TGraphicControl : public TControl {
    PLATFORM_CLASS(TGraphicControl, TControl)

protected:
    ~TGraphicControl() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner.
    explicit TGraphicControl(TComponent* AOwner);
    // The canvas is bound to the parent's surface only while the control
    // paints; asked for at any other time it raises. The window lends it,
    // with fresh pen, brush and font, for each paint.
    TCanvas* Canvas();

private:
    friend class TWinControl;
    TCanvas* FCanvas = nullptr;
};

// A windowed control that paints itself.
class TCustomControl : public TWinControl {
    PLATFORM_CLASS(TCustomControl, TWinControl)

protected:
    ~TCustomControl() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner.
    explicit TCustomControl(TComponent* AOwner);
};

} // namespace platform
