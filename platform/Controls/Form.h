#pragma once
// Top-level forms. A form has one native window and one surface; everything
// on it paints into that surface.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <memory>

#include "platform/Controls/Control.h"

namespace platform {

class TNativeWindow;
class TSurface;
class TDesigner;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter };
using TCloseEvent = TEvent<TObject*, TCloseAction&>;
using TCloseQueryEvent = TEvent<TObject*, bool&>;

// A top-level window: a form owns the components of a window, paints them onto a surface of its
// own, routes the mouse and the keyboard to them, and is what form files describe.
class TCustomForm : public TWinControl {
    PLATFORM_CLASS(TCustomForm, TWinControl)

public:
    // Owned by AOwner (the application, most often); hidden until shown.
    explicit TCustomForm(TComponent* AOwner);
    // Tells its designer first, which lets go of the form.
    void BeforeDestruction() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // Shows or hides the form with its native window.
    void SetVisible(bool Value) override;
    TCustomForm* AsForm() override { return this; }
    bool Showing() const override { return Visible(); }
    // Sets the client area's size; a form has no edge, so these are its size.
    //@{
    void SetClientWidth(int32_t Value) { SetWidth(Value); }
    void SetClientHeight(int32_t Value) { SetHeight(Value); }
    //@}
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    // Where the form is placed when it is shown (as designed, or centred).
    //@{
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    //@}
    // The client size under the names form files use.
    //@{
    int32_t ClientWidthValue() const { return ClientWidth(); }
    int32_t ClientHeightValue() const { return ClientHeight(); }
    //@}
    // Kept for the form file; they do not change how this platform lays out.
    bool AutoScroll() const { return FAutoScroll; }
    // Kept for the form file as AutoScroll is; they do not change how this platform lays out.
    //@{
    void SetAutoScroll(bool Value) { FAutoScroll = Value; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool Value) { FOldCreateOrder = Value; }
    int32_t PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int32_t Value) { FPixelsPerInch = Value; }
    int32_t TextHeight() const { return FTextHeight; }
    void SetTextHeight(int32_t Value) { FTextHeight = Value; }
    //@}
    // Reads the form's resource (linked into the program under the form's
    // class name) into the form; does nothing when there is none.
    void ReadFormResource();

    // Asks OnCloseQuery, then runs OnClose; closing the main form ends the
    // application's loop, another form is hidden (or freed, as OnClose says).
    void Close();

    // The form was shown or hidden; it is closing (the handler can say hide, free or nothing); it
    // may close (the handler can say no).
    //@{
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    //@}

    // The area waiting to be painted, in form coordinates.
    const TRect& DirtyRect() const { return FDirty; }
    // Marks R (form coordinates) for painting; the form paints once, when the queue is empty or on
    // PaintNow.
    void InvalidateFormRect(const TRect& R);
    // Paints the dirty area now and presents it. Does nothing when clean.
    void PaintNow();
    // Paints the whole form onto Target (a picture file, say) as it would
    // show, whether or not it is shown.
    void PaintTo(TCanvasTarget& Target);
    // How many times the form has been painted, for those who watch it.
    int32_t PaintCount() const { return FPaintCount; }
    // The native window, while the form is shown; nil otherwise.
    TNativeWindow* NativeWindow() const { return FWindow.get(); }
    // The surface the form paints onto while it is shown; nil otherwise.
    TSurface* Surface() const;

    // Delivers a mouse message that arrived at form coordinates to the control
    // under the pointer, or to the control that has captured the mouse. While
    // the form is designed the control is asked first (CM_DESIGNHITTEST) and
    // what it leaves goes to the designer.
    void RouteMouse(uint32_t Msg, WPARAM Keys, LPARAM Pos);
    // The deepest control at P (form coordinates): the form itself when none.
    TControl* ControlAtFormPos(const TPoint& P, bool AllowDisabled = false);

    // The form designer of a designed form, or nil; the form does not own it.
    TDesigner* Designer() const { return FDesigner; }
    // Sets the designer (a TFormDesigner sets itself; nil when it lets go).
    void SetDesigner(TDesigner* Value);
    // Delivers a key: Tab moves the focus in tab order (Shift+Tab back),
    // Enter and Escape press the default and the cancel button, anything else
    // goes to the focused control.
    void RouteKey(uint32_t Msg, WPARAM Key, TShiftState Shift);

    // The control with the keyboard focus, or nil.
    TWinControl* ActiveControl() const { return FActiveControl; }
    // Gives Control the focus (nil: no control has it); the old and the new one repaint.
    void SetActiveControl(TWinControl* Control);
    // Moves the focus to the next (or previous) control in tab order.
    void SelectNext(bool Forward = true);
    // Runs a loop of its own until the form is closed (ModalResult set or Close).
    int32_t ShowModal();
    // The result a modal form ends with: setting it to non-zero closes a form shown by ShowModal.
    //@{
    int32_t ModalResult() const { return FModalResult; }
    void SetModalResult(int32_t Value) { FModalResult = Value; }
    //@}

protected:
    ~TCustomForm() override;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope
    // The native window takes the size the form was read with.
    void Loaded() override;
    // The form's background in its colour.
    void Paint() override;
    // Fire OnShow, OnHide, OnCloseQuery and OnClose.
    //@{
    virtual void DoShow();
    virtual void DoHide();
    virtual bool CloseQuery();
    virtual void DoClose(TCloseAction& Action);
    //@}
    // WM_CLOSE closes the form as Close does; CM_RELEASE frees it, once the messages before it were
    // handled.
    //@{
    void WMClose(TMessage& M);
    void CMRelease(TMessage& M);
    //@}

private:
    // Gives the native window the form's size when it was put off.
    void FitWindow();

    std::unique_ptr<TNativeWindow> FWindow;
    // The form was resized while it was read: the native window (and the
    // surface behind it, as large as the form) follows once, when the reading ends.
    bool FWindowSizePending = false;
    TDesigner* FDesigner = nullptr;
    TRect FDirty;
    int32_t FPaintCount = 0;
    TPosition FPosition = poDesigned;
    TWinControl* FActiveControl = nullptr;
    int32_t FModalResult = 0;
    bool FModal = false;
    bool FAutoScroll = true;
    bool FOldCreateOrder = false;
    int32_t FPixelsPerInch = 96;
    int32_t FTextHeight = 13;
};

// The form class of programs and form files.
class TForm : public TCustomForm {
    PLATFORM_CLASS(TForm, TCustomForm)

protected:
    ~TForm() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner.
    using TCustomForm::TCustomForm;
};

} // namespace platform
