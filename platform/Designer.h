#pragma once
// Design time: how a form designer meets the forms it designs. A designed
// form (csDesigning) runs nothing. Before a mouse message reaches one of its
// controls, the platform asks that control with CM_DESIGNHITTEST whether it
// wants the message; what the control leaves goes to the form's designer.
// Components reach the palette through RegisterComponents.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <functional>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Component.h"
#include "platform/Controls/Control.h"
#include "platform/Controls/DesignHook.h"
#include "platform/Exception.h"
#include "platform/FormHistory.h"
#include "platform/Messages.h"
#include "platform/Stream/StoredForm.h"

namespace platform {

class TCustomForm;
class TCanvas;

// What a form designer does with the classes a unit registers for its palette.
using TRegisterComponentsProc = std::function<void(const std::string& Page, const std::vector<const TClassInfo*>& Classes)>;
// A form designer installs its handler (nil takes it away again).
void SetRegisterComponentsProc(TRegisterComponentsProc Proc);
// Hands the classes, in this order, to the installed handler under Page and
// makes them known to the form reader. Without a handler the call is refused
// with an EComponentError.
void RegisterComponents(const std::string& Page, const std::vector<const TClassInfo*>& Classes);
// The platform's own palette page "Standard": TButton, TCheckBox, TPanel.
void RegisterStandardComponents();

// The platform's form designer: put over a form, it designs it. It selects,
// moves, resizes, adds, deletes, copies and pastes components through their
// own setters, keeps every step for undo and redo, and tells Modified once per
// user action. It runs the same headless and in a window: it only sees the
// mouse messages and keys the form routes to it.
class TFormDesigner : public TDesigner {
public:
    // Puts Form in design mode (it and everything it owns, now and later) and
    // attaches itself as the form's designer. A form freed first lets go of
    // it; the designer then designs nothing.
    explicit TFormDesigner(TCustomForm* Form);
    ~TFormDesigner() override;
    TFormDesigner(const TFormDesigner&) = delete;
    TFormDesigner& operator=(const TFormDesigner&) = delete;

    // The form being designed.
    TCustomForm* Form() const { return FForm; }
    // Snap distance for moves and resizes; 1 turns snapping off.
    int32_t GridSize = 8;
    // How far the marks over a selected control (its grab handles, and what
    // a designer built on this one draws beside them) reach beyond its
    // bounds: a drag paints that much around it again, not the whole form.
    int32_t MarkReach = 5;

    // Told once per user action that changed the form, after the change.
    std::function<void()> OnModified;
    // Told whenever the selection changes.
    std::function<void()> OnSelectionChanged;
    // Told the text of a refusal (a component that would not go where it was
    // dropped, a paste that could not be read): what the user should see.
    std::function<void(const std::string&)> OnError;

    // ---- selection
    const std::vector<TComponent*>& Selection() const { return FSelection; }
    // Whether C is selected.
    bool IsSelected(const TComponent* C) const;
    // Selects C alone, or with Toggle adds it to or takes it from the selection.
    void Select(TComponent* C, bool Toggle = false);
    // Selects Components, in place of the selection; selects nothing.
    //@{
    void SelectAll(const std::vector<TComponent*>& Components);
    void ClearSelection();
    //@}

    // ---- editing: each call is one user action (one Modified, one undo step)
    // Creates a registered class by name, named as the platform names new
    // components (StateNode1, StateNode2, ...), inside Parent (nil: the form)
    // at Pos (Parent's client coordinates, snapped). A refusal goes to OnError
    // and leaves nothing behind; returns the component or nil.
    TComponent* AddComponent(const std::string& ClassName, TWinControl* Parent, TPoint Pos);
    // The same at a point of the form: inside the deepest control there that accepts controls.
    TComponent* DropComponent(const std::string& ClassName, TPoint FormPos);
    // Frees the selected components (with what they hold); one undo step.
    void DeleteSelection();
    // Moves the selection by (DX, DY), or resizes it by (DW, DH), in pixels; one undo step.
    //@{
    void MoveSelection(int32_t DX, int32_t DY);
    void ResizeSelection(int32_t DW, int32_t DH);
    //@}
    // The selection as text form (each selected component with what sits in it).
    std::string CopySelection();
    // Copies the selection (Clipboard), then deletes it; one undo step.
    void CutSelection();
    // Reads components from text form into Parent (nil: the single selected
    // container, else the form); names that clash are renamed (StateNode1 ->
    // the lowest free StateNodeN) and references among the pasted follow them.
    std::vector<TComponent*> Paste(const std::string& Text, TWinControl* Parent = nullptr);
    // The text the designer's own Copy and Cut put aside; Ctrl+V pastes it.
    std::string Clipboard;

    // Reads a form file (text or binary) into the form in place of what it
    // held; the history starts again from it. On a fault the form is as before.
    void Open(std::string_view Data);
    // What the form was read from: write the form with it to save it as
    // the file was (WriteComponentToText(Form(), &Stored())).
    const TStoredForm& Stored() const { return FStored; }
    // The same, to change (a save that names the form anew).
    TStoredForm& Stored() { return FStored; }

    // ---- undo
    bool CanUndo() const { return FHistory.CanUndo(); }
    // The form as it stands is where undo begins (a new form given its
    // first values is not a change to take back).
    void StartHistoryHere() { FHistory.Reset(Snapshot()); }
    // Whether there is a step to redo; Undo and Redo take one step back or forward, false when
    // there is none.
    //@{
    bool CanRedo() const { return FHistory.CanRedo(); }
    bool Undo();
    bool Redo();
    //@}
    // How many steps back are kept.
    size_t UndoDepth = 1000;
    // The form's stream as the undo history holds it: what a write of the
    // form (WriteComponentToBinary with Stored()) gives now.
    std::string HistoryStream() const { return FHistory.Stream(); }

    // The class a click on the form will drop (a palette's pick); empty for none.
    std::string PendingClass;
    // The name the platform gives a new component of ClassName in Form.
    static std::string UniqueName(TComponent* Owner, const std::string& ClassName);

    // ---- TDesigner
    void Modified() override;
    void MouseMessage(TControl* Sender, uint32_t Msg, WPARAM Keys, TPoint Pos) override;
    bool KeyMessage(uint32_t Msg, WPARAM Key, TShiftState Shift) override;
    void PaintOver(TCanvas& Canvas, const TRect& Area) override;
    // The grid's dots on every window that takes controls.
    void PaintBackground(TWinControl* Window, TCanvas& Canvas) override;
    // Whether the grid's dots are drawn.
    bool ShowGrid = true;
    void ComponentRemoving(TComponent* Component) override;
    bool Dragging() const override { return FDrag != dkNone; }
    void FormDestroying() override;

private:
    enum TDragKind { dkNone, dkPending, dkMove, dkResize, dkBand };

    std::string Snapshot() const;
    void Restore(const std::string& Stream);
    // Shows a step of the history: the whole form read again, or only the components the step added.
    void Restore(const TFormChange& Change);
    void Changed();  // a user action is complete: one step and one Modified
    // The same for an action that only added Made (top-level, in this order) into Parent:
    // the step keeps what they are, not the whole form.
    void ChangedAdding(TWinControl* Parent, const std::vector<TComponent*>& Made);
    bool RecordAdded(TWinControl* Parent, const std::vector<TComponent*>& Made);
    // UniqueName for the designed form, without trying again the numbers known taken.
    std::string NewName(const std::string& ClassName);
    TControl* ControlOf(TComponent* C) const { return dynamic_cast<TControl*>(C); }
    TWinControl* ContainerAt(TPoint FormPos) const;
    static bool IsContainer(const TControl* C);
    TRect FormBounds(const TControl* C) const;
    // The grab handle of the single selection under P (form coordinates): 0..7, or -1.
    int32_t HandleAt(TPoint P) const;
    int32_t Snap(int32_t V, bool Free) const;
    void DrawBand();
    // The release of a drag: a band selects, a move or resize is one step.
    void EndDrag();
    void SelectionChanged();
    std::vector<TControl*> TopSelectedControls() const;
    // Moves what was just pasted off the controls it was copied from, as
    // editors do, so the copy is seen and can be picked.
    void OffsetPasted(const std::vector<TComponent*>& Made);

    TCustomForm* FForm;
    TStoredForm FStored;  // the read context of the form: what each component was read from
    std::vector<TComponent*> FSelection;
    TFormHistory FHistory;
    bool FRestoring = false;
    // Per name base (lower case): every BaseN below the number is known taken.
    // A removal lowers it; a rename or a form read again forgets them all.
    std::unordered_map<std::string, int32_t> FNamesTaken;

    TDragKind FDrag = dkNone;
    TControl* FPressed = nullptr;  // what the press was on
    TPoint FStart;                 // where the drag began, form coordinates
    TPoint FLast;                  // where it is now
    int32_t FHandle = -1;          // the grab handle of a resize
    std::vector<std::pair<TControl*, TRect>> FOrigin;  // bounds when the drag began
    bool FBandShown = false;
    bool FBandAllowed = false;  // the press was on a container's empty area
    bool FToggle = false;
};

} // namespace platform
