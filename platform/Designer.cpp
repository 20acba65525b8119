/*
 * Edits a form in place on behalf of the mouse and the keyboard, and keeps a history of what was
 * done. Input arrives through MouseMessage and KeyMessage, which turn it into selection changes or
 * editing calls; an edit changes the components through their setters and then ends in Changed or
 * ChangedAdding, which record one step and tell OnModified. Undo, Redo and Open go the other way:
 * Restore rebuilds components from a stream while FRestoring keeps that work from being recorded.
 * Components are held by plain pointers, so ComponentRemoving and FormDestroying must drop them
 * before they dangle.
 */
#include "platform/Designer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <unordered_map>

#include "platform/Controls/Form.h"
#include "platform/Controls/Panel.h"
#include "platform/Controls/Placeholder.h"
#include "platform/Controls/StdCtrls.h"
#include "platform/Encoding.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Reflection.h"
#include "platform/Scope.h"
#include "platform/Stream/Filer.h"
#include "platform/Stream/PasteNames.h"

namespace platform {

namespace {
// The static sits inside the function so that it is built on first use: a unit that registers from
// its own static initialiser still finds it constructed.
TRegisterComponentsProc& RegisterProc() {
    static TRegisterComponentsProc Proc;
    return Proc;
}
} // namespace

void SetRegisterComponentsProc(TRegisterComponentsProc Proc) { RegisterProc() = std::move(Proc); }

void RegisterComponents(const std::string& Page, const std::vector<const TClassInfo*>& Classes) {
    // Checked before the loop, so a refused call has registered none of the classes.
    if (!RegisterProc())
        throw EComponentError("Cannot register components on page '" + Page +
                              "': no form designer has installed its registration handler");
    // The classes are made known first, so the handler can already find them by name when it is
    // called.
    for (const TClassInfo* C : Classes) RegisterClass(*C);
    RegisterProc()(Page, Classes);
}

void RegisterStandardComponents() {
    RegisterComponents("Standard", {&TButton::StaticClass(), &TCheckBox::StaticClass(), &TPanel::StaticClass()});
}

} // namespace platform

namespace platform {

// ---------------------------------------------------------------- TFormDesigner

namespace {

// Measured on each axis by itself: a press that wanders 2 pixels both ways is still a click, 3
// pixels on either axis start a drag.
constexpr int32_t DragThreshold = 3;  // pixels the pointer moves before a press becomes a drag
constexpr int32_t HandleSize = 5;

// Division rounded down, where C++ rounds towards zero: -1 / 8 gives 0, the remainder is not zero
// and the signs differ, so the result is -1. Snap needs this for positions left of or above the
// origin.
int64_t FloorDiv(int64_t A, int64_t B) { return A / B - ((A % B != 0) && ((A < 0) != (B < 0))); }

} // namespace

TFormDesigner::TFormDesigner(TCustomForm* Form) : FForm(Form), FStored(DesignReadContext()) {
    FForm->SetDesigning(true);
    FForm->SetDesigner(this);
    // This first snapshot is the state that undo can go back to at most. It reads FForm and
    // FStored, so it comes after both are set.
    FHistory.Reset(Snapshot());
}

TFormDesigner::~TFormDesigner() {
    // FForm is null once the form has gone, and another designer may have taken the form over
    // since; its attachment is left alone.
    if (FForm && FForm->Designer() == this) FForm->SetDesigner(nullptr);
}

// The form goes first: everything that points into it is dropped, and the null FForm is what makes
// later editing calls return at once.
void TFormDesigner::FormDestroying() {
    FSelection.clear();
    FOrigin.clear();
    FPressed = nullptr;
    FDrag = dkNone;
    FForm = nullptr;
    FStored.Clear();
}

// ---- selection

bool TFormDesigner::IsSelected(const TComponent* C) const {
    return std::find(FSelection.begin(), FSelection.end(), C) != FSelection.end();
}

void TFormDesigner::SelectionChanged() {
    if (!FForm) return;
    // The grab handles are painted over the form by PaintOver, so a new selection shows only after
    // a repaint.
    FForm->Invalidate();
    if (OnSelectionChanged) OnSelectionChanged();
}

void TFormDesigner::Select(TComponent* C, bool Toggle) {
    if (!C) return;
    if (Toggle) {
        // Additions go to the end, so the first component picked stays at FSelection[0], from
        // where Tab moves on.
        auto It = std::find(FSelection.begin(), FSelection.end(), C);
        if (It != FSelection.end())
            FSelection.erase(It);
        else
            FSelection.push_back(C);
    } else {
        // Selecting again what is already the sole selection causes no repaint and no event.
        if (FSelection.size() == 1 && FSelection[0] == C) return;
        FSelection = {C};
    }
    SelectionChanged();
}

void TFormDesigner::SelectAll(const std::vector<TComponent*>& Components) {
    FSelection = Components;
    SelectionChanged();
}

void TFormDesigner::ClearSelection() {
    if (FSelection.empty()) return;
    FSelection.clear();
    SelectionChanged();
}

// Keeps the selected controls that have no selected ancestor. A panel carries its children along,
// so a button selected together with its panel would otherwise move twice, or be copied twice. The
// form counts as an ancestor too.
std::vector<TControl*> TFormDesigner::TopSelectedControls() const {
    std::vector<TControl*> Top;
    for (TComponent* C : FSelection) {
        TControl* Control = ControlOf(C);
        if (!Control || Control == FForm) continue;
        bool Inside = false;
        for (TWinControl* P = Control->Parent(); P && !Inside; P = P->Parent()) Inside = IsSelected(P);
        if (!Inside) Top.push_back(Control);
    }
    return Top;
}

// ---- steps

std::string TFormDesigner::Snapshot() const { return WriteComponentToBinary(FForm, &FStored); }

void TFormDesigner::Changed() {
    if (!FForm) return;
    // Setters that run while a step is being restored may report changes through Modified;
    // recording them would add steps in the middle of an undo.
    if (FRestoring) return;
    FNamesTaken.clear();  // a rename may have freed a name
    // Recorded before OnModified is told, so a listener that asks for HistoryStream gets the form
    // as it is now.
    FHistory.Record(TWriter(&FStored).WriteRootComponent(FForm), UndoDepth);
    FForm->Invalidate();
    if (OnModified) OnModified();
}

void TFormDesigner::ChangedAdding(TWinControl* Parent, const std::vector<TComponent*>& Made) {
    if (!FForm) return;
    if (FRestoring) return;
    // FNamesTaken is kept on this path, since adding components frees no name. When the short
    // record is not possible, the whole form is written instead.
    if (!RecordAdded(Parent, Made)) {
        Changed();
        return;
    }
    FForm->Invalidate();
    if (OnModified) OnModified();
}

bool TFormDesigner::RecordAdded(TWinControl* Parent, const std::vector<TComponent*>& Made) {
    // The step keeps only the new records when they are the last of what
    // Parent holds, as the form's stream gives it, and nothing else moved:
    // controls owned by the form, at the end of Parent's controls, not aligned
    // (an aligned one moves its aligned neighbours), and Parent's own record
    // as the history has it.
    if (!Parent || Made.empty() || dynamic_cast<const TRecordHolder*>(Parent)) return false;
    const size_t Count = static_cast<size_t>(Parent->ControlCount());
    if (Made.size() > Count) return false;
    // Made must match the tail of Parent's controls in order: with 5 controls and 2 made, Made[0]
    // must be at index 3 and Made[1] at index 4.
    for (size_t I = 0; I < Made.size(); ++I) {
        TControl* C = ControlOf(Made[I]);
        if (!C || C->Owner() != FForm || C->Parent() != Parent || C->Align() != alNone ||
            Parent->Controls(static_cast<int32_t>(Count - Made.size() + I)) != C)
            return false;
    }
    const bool IsRoot = Parent == FForm;
    // Restore finds a nested parent again through FForm->FindComponent, so it needs a name and
    // must be owned by the form.
    if (!IsRoot && (Parent->Name().empty() || Parent->Owner() != FForm)) return false;
    TWriter Writer(&FStored);
    // Head is Parent's record without its children, put together as a full write would give it, so
    // that the history can compare it with the one it holds.
    TFormObject Head;
    Head.ClassName = std::string(Parent->ClassName());
    Head.Name = Parent->Name();
    Head.Properties = Writer.CurrentProperties(FForm, Parent);
    if (const TStoredComponent* Stored = FStored.Find(Parent)) {
        Head.Properties = FStored.Merge(Parent, std::move(Head.Properties));
        // The class name as it was read is kept when it differs at most in case. For the form
        // itself it is kept even if it is another name than that of the running class.
        if (!Stored->ClassName.empty() && (SameText(Stored->ClassName, Head.ClassName) || IsRoot))
            Head.ClassName = Stored->ClassName;
        Head.Flags = Stored->Flags;
        Head.HasPrefix = Stored->HasPrefix;
        Head.Position = Stored->Position;
        Head.PositionType = Stored->PositionType;
    }
    std::vector<TFormObject> Records;
    Records.reserve(Made.size());
    for (TComponent* C : Made) Records.push_back(Writer.WriteComponentOf(FForm, C));
    // A false from the history sends ChangedAdding back to recording the whole form.
    return FHistory.RecordAdded(IsRoot, Parent->Name(), Head, Records, UndoDepth);
}

void TFormDesigner::Modified() { Changed(); }

void TFormDesigner::Restore(const std::string& Stream) {
    TFormChange Whole;
    Whole.Stream = Stream;
    Restore(Whole);
}

void TFormDesigner::Restore(const TFormChange& Change) {
    // The selection is remembered by name, because the components behind the pointers may be freed
    // and made anew below.
    std::vector<std::string> Names;
    for (TComponent* C : FSelection) Names.push_back(C->Name());
    FSelection.clear();
    FDrag = dkNone;
    FPressed = nullptr;
    FOrigin.clear();
    // Holds until the function is left, by an exception too. Meanwhile Changed and ChangedAdding
    // record nothing and ComponentRemoving reports no selection change.
    TScopedValue Restoring(FRestoring, true);
    // A change with a stream replaces everything the form holds; one without it removes and adds
    // named components inside a single parent.
    if (!Change.Stream.empty()) {
        FNamesTaken.clear();
        FForm->ClearComponents();
        ReadComponentFromData(FForm, Change.Stream, &FStored);
    } else {
        TComponent* Into = Change.IsRoot ? FForm : FForm->FindComponent(Change.Parent);
        if (!Into) throw EComponentError("the undo history has no component " + Excerpt(Change.Parent) + " to change");
        // Each name is looked up just before its component is freed, since freeing a parent may
        // already have taken a later one along.
        for (const std::string& N : Change.Remove)
            if (TComponent* C = FForm->FindComponent(N)) TObject::Free(C);
        if (!Change.Add.empty())
            TReader(std::make_shared<const TFormObject>(ReadBinaryForm(Change.Add)), false, &FStored)
                .ReadChildren(FForm, Into);
    }
    // Names that this step took away are not found and drop out of the selection.
    for (const std::string& N : Names)
        if (TComponent* C = N == FForm->Name() ? FForm : FForm->FindComponent(N)) FSelection.push_back(C);
    FForm->Invalidate();
    SelectionChanged();
}

void TFormDesigner::Open(std::string_view Data) {
    if (!FForm) return;
    // Taken while the form still has its name; with the name kept beside it, this is what the
    // catch block brings back.
    const std::string Before = Snapshot();
    const std::string Name = FForm->Name();
    try {
        FForm->SetName("");  // the file names the form
        Restore(std::string(Data));
    } catch (...) {
        FForm->SetName(Name);
        Restore(Before);
        throw;
    }
    // Restore has selected again whatever bears a name that was selected before; in a newly opened
    // form that would be chance.
    FSelection.clear();
    // The history starts at the data just read: reading it again gives this
    // form, as a snapshot would, without writing the whole form once more.
    FHistory.Reset(std::string(Data));
    SelectionChanged();
}

bool TFormDesigner::Undo() {
    if (!FForm) return false;
    if (!CanUndo()) return false;
    // A copy of the step, taken before anything moves. The history position changes only after
    // Restore has succeeded, so a restore that throws leaves the history where it was.
    const TFormChange Change = FHistory.Back();
    Restore(Change);
    FHistory.MovedBack(Change);
    if (OnModified) OnModified();
    return true;
}

bool TFormDesigner::Redo() {
    if (!FForm) return false;
    if (!CanRedo()) return false;
    const TFormChange Change = FHistory.Forward();
    Restore(Change);
    FHistory.MovedForward(Change);
    if (OnModified) OnModified();
    return true;
}

// ---- editing

namespace {
// Drops a leading T: TButton gives Button. A name of one letter stays whole, so the base is empty
// only for an empty class name.
std::string NameBase(const std::string& ClassName) {
    return ClassName.size() > 1 && (ClassName[0] == 'T' || ClassName[0] == 't') ? ClassName.substr(1) : ClassName;
}
} // namespace

std::string TFormDesigner::UniqueName(TComponent* Owner, const std::string& ClassName) {
    const std::string Base = NameBase(ClassName);
    for (int32_t N = 1;; ++N) {
        std::string Name = Base + std::to_string(N);
        // The owner's own name is tested apart, as FindComponent looks among the components it
        // owns.
        if (!Owner->FindComponent(Name) && !SameText(Name, Owner->Name())) return Name;
    }
}

std::string TFormDesigner::NewName(const std::string& ClassName) {
    // The n-th drop of a class would otherwise try the n - 1 names before it.
    const std::string Base = NameBase(ClassName);
    // A base not seen before starts at 0, which the loop raises to 1.
    int32_t& Taken = FNamesTaken[LowerKey(Base)];
    for (int32_t N = std::max(Taken, 1);; ++N) {
        std::string Name = Base + std::to_string(N);
        if (!FForm->FindComponent(Name) && !SameText(Name, FForm->Name())) {
            // Stores N itself and not N + 1, because the name is not in use yet: if the component
            // is refused, the number is tried again. After Button3 the entry is 3; the next call
            // finds Button3 taken and returns Button4.
            Taken = N;
            return Name;
        }
    }
}

int32_t TFormDesigner::Snap(int32_t V, bool Free) const {
    if (Free || GridSize <= 1) return V;
    // Rounds to the nearest grid line, halves upwards. With a grid of 8, 11 gives 8, 12 gives 16,
    // -4 gives 0 and -5 gives -8. The sum is done in 64 bits so that a V near the limit does not
    // overflow.
    return static_cast<int32_t>(FloorDiv(int64_t{V} + GridSize / 2, GridSize) * GridSize);
}

// Null is no container. The cast to TWinControl in ContainerAt and Paste relies on this test,
// which lets through just forms and windowed controls.
bool TFormDesigner::IsContainer(const TControl* C) {
    return C && (C->AsForm() || (C->IsWindowed() && C->ControlStyle().Contains(csAcceptsControls)));
}

TWinControl* TFormDesigner::ContainerAt(TPoint FormPos) const {
    TControl* C = FForm->ControlAtFormPos(FormPos, true);
    while (C && !IsContainer(C)) C = C->Parent();
    return C ? static_cast<TWinControl*>(C) : FForm;
}

namespace {
// How deep a child of Parent sits: 1 for the form's own children.
int32_t LevelInside(const TControl* Parent) {
    // With the form as Parent the loop does not run and the level is 1; with a panel on the form
    // it is 2.
    int32_t Level = 1;
    for (const TControl* C = Parent; C && C->Parent(); C = C->Parent()) ++Level;
    return Level;
}

// Counts O itself, so a record without children is 1 deep.
int32_t TreeDepth(const TFormObject& O) {
    int32_t Deepest = 0;
    for (const TFormObject& Child : O.Children) Deepest = std::max(Deepest, TreeDepth(Child));
    return Deepest + 1;
}

std::string TooDeep(int32_t Level) {
    return "that would nest controls " + std::to_string(Level) + " deep, deeper than the " +
           std::to_string(MaxDesignNesting) + " levels a form file can hold";
}
} // namespace

TComponent* TFormDesigner::AddComponent(const std::string& ClassName, TWinControl* Parent, TPoint Pos) {
    if (!FForm) return nullptr;
    // Tested before anything is created, so this refusal has nothing to undo.
    if (const int32_t Level = LevelInside(Parent ? Parent : FForm); Level > MaxDesignNesting) {
        if (OnError) OnError(TooDeep(Level));
        return nullptr;
    }
    const TClassInfo* Class = FindClass(ClassName);
    if (!Class || !Class->Factory()) {
        if (OnError) OnError("Class " + Excerpt(ClassName) + " not found");
        return nullptr;
    }
    TComponent* C = nullptr;
    try {
        // The form becomes the owner whatever Parent is; Parent only decides where a control sits.
        C = Class->Factory()(FForm);
        C->SetName(NewName(Class->Name()));
        // A component that is not a control gets no parent, and Pos is not used for it.
        if (TControl* Control = ControlOf(C)) {
            Control->SetParent(Parent ? Parent : FForm);
            Control->SetBounds(Snap(Pos.X, false), Snap(Pos.Y, false), Control->Width(), Control->Height());
        }
        // Sent once name, parent and bounds are set, so the component can act on its final place.
        // An Exception from its handler refuses the drop like one from the setters above.
        TMessage Dropped{CM_DESIGNDROPPED, 0, 0, 0};
        C->Dispatch(Dropped);
    } catch (const Exception& E) {
        TObject::Free(C);  // what refused to go there leaves nothing behind
        if (OnError) OnError(E.Message());
        return nullptr;
    }
    FSelection = {C};
    SelectionChanged();
    ChangedAdding(Parent ? Parent : FForm, {C});
    return C;
}

TComponent* TFormDesigner::DropComponent(const std::string& ClassName, TPoint FormPos) {
    if (!FForm) return nullptr;
    TWinControl* Parent = ContainerAt(FormPos);
    // AddComponent takes client coordinates of the parent, and snapping them there lines the
    // control up with the grid dots of that parent.
    return AddComponent(ClassName, Parent, Parent->FormToClient(FormPos));
}

void TFormDesigner::DeleteSelection() {
    if (!FForm) return;
    // Names instead of pointers: freeing a selected panel also frees a selected button inside it,
    // and a kept pointer to that button would dangle.
    std::vector<std::string> Names;
    for (TComponent* C : FSelection)
        if (C != FForm) Names.push_back(C->Name());
    if (Names.empty()) return;
    // Emptied before the frees, so that ComponentRemoving finds nothing to report and listeners
    // hear of one selection change, not one per component.
    FSelection.clear();
    for (const std::string& N : Names)
        if (TComponent* C = FForm->FindComponent(N)) TObject::Free(C);  // a window may have taken it along
    SelectionChanged();
    Changed();
}

void TFormDesigner::MoveSelection(int32_t DX, int32_t DY) {
    std::vector<TControl*> Top = TopSelectedControls();
    if (Top.empty() || (DX == 0 && DY == 0)) return;
    // Not snapped, so the arrow keys can place a control between grid lines.
    for (TControl* C : Top) C->SetBounds(C->Left() + DX, C->Top() + DY, C->Width(), C->Height());
    Changed();
}

void TFormDesigner::ResizeSelection(int32_t DW, int32_t DH) {
    std::vector<TControl*> Top = TopSelectedControls();
    if (Top.empty() || (DW == 0 && DH == 0)) return;
    // Width and height stop at 1 pixel, however far they are reduced.
    for (TControl* C : Top) C->SetBounds(C->Left(), C->Top(), std::max(C->Width() + DW, 1), std::max(C->Height() + DH, 1));
    Changed();
}

std::string TFormDesigner::CopySelection() {
    if (!FForm) return {};
    std::string Text;
    // The controls come first and bring their children with them; components that are not controls
    // follow below. With nothing to copy, Clipboard becomes empty.
    for (TControl* C : TopSelectedControls()) Text += WriteTextForm(TWriter(&FStored).WriteComponentOf(FForm, C));
    for (TComponent* C : FSelection)
        if (!ControlOf(C)) Text += WriteTextForm(TWriter(&FStored).WriteComponentOf(FForm, C));
    Clipboard = Text;
    return Text;
}

void TFormDesigner::CutSelection() {
    CopySelection();
    DeleteSelection();
}

std::vector<TComponent*> TFormDesigner::Paste(const std::string& Text, TWinControl* Parent) {
    if (!FForm) return {};
    if (!Parent) {
        TControl* Single = FSelection.size() == 1 ? ControlOf(FSelection[0]) : nullptr;
        // A single selected container receives the paste itself. Another single control passes it
        // to its parent, so the copy lands beside it. In the remaining cases the form receives it.
        Parent = IsContainer(Single) ? static_cast<TWinControl*>(Single) : Single && Single->Parent() ? Single->Parent() : FForm;
    }
    std::vector<TComponent*> Made;
    try {
        // The text may hold several objects side by side, while the reader wants one root; the
        // wrapper makes them children of a root that is not created.
        TFormObject Clip = ReadTextForm("object Clipboard: " + std::string(FForm->ClassName()) + "\n" + Text + "end\n");
        // Names that clash are renamed, and the references among the pasted follow.
        RenameForPaste(Clip.Children, {[this](std::string_view N) { return FForm->FindComponent(N) != nullptr; },
                                       FForm->Name(), nullptr});
        // Tested before any component is made. A panel with a button in it is 2 deep; pasted into
        // a panel on the form (level 2) it reaches 2 - 1 + 2 = 3.
        for (const TFormObject& R : Clip.Children)
            if (const int32_t Level = LevelInside(Parent) - 1 + TreeDepth(R); Level > MaxDesignNesting)
                throw Exception(TooDeep(Level));
        Made = TReader(std::make_shared<const TFormObject>(std::move(Clip)), true, &FStored).ReadChildren(FForm, Parent);
    } catch (const Exception& E) {
        if (OnError) OnError(E.Message());
        return {};
    }
    if (Made.empty()) return Made;
    // Comes before ChangedAdding, so the recorded step holds the shifted positions and a redo puts
    // the copies there.
    OffsetPasted(Made);
    FSelection = Made;
    SelectionChanged();
    ChangedAdding(Parent, Made);
    return Made;
}

void TFormDesigner::OffsetPasted(const std::vector<TComponent*>& Made) {
    // The pasted controls whose parent was not pasted with them: what sits in one moves with it.
    std::vector<TControl*> Pasted;
    for (TComponent* C : Made)
        if (TControl* Control = ControlOf(C); Control && Control->Parent() &&
                                              std::find(Made.begin(), Made.end(), Control->Parent()) == Made.end())
            Pasted.push_back(Control);
    if (Pasted.empty()) return;
    auto IsPasted = [&](const TControl* C) { return std::find(Pasted.begin(), Pasted.end(), C) != Pasted.end(); };
    // A pasted control exactly where one it was copied from stands.
    auto OnTopOfAnother = [&] {
        // Only the top-left corners are compared, and only with controls that were not pasted now,
        // so the group cannot collide with itself.
        for (TControl* P : Pasted) {
            TWinControl* Parent = P->Parent();
            for (int32_t I = 0; I < Parent->ControlCount(); ++I) {
                const TControl* Other = Parent->Controls(I);
                if (!IsPasted(Other) && Other->Left() == P->Left() && Other->Top() == P->Top()) return true;
            }
        }
        return false;
    };
    // At least 8 pixels, even with snapping off. A copy of a control at 16,16 goes to 24,24;
    // pasted again, it finds both places taken and goes to 32,32. The whole group shifts together,
    // and after 64 shifts it stays where it is.
    const int32_t Step = std::max<int32_t>(GridSize, 8);
    // Pasting the same again and again goes down a diagonal, as long as there is room for it.
    for (int Tries = 0; Tries < 64 && OnTopOfAnother(); ++Tries)
        for (TControl* P : Pasted) P->SetBounds(P->Left() + Step, P->Top() + Step, P->Width(), P->Height());
}

// ---- the mouse

TRect TFormDesigner::FormBounds(const TControl* C) const {
    // The form has no place inside its own client area, so that whole area stands for its bounds.
    if (C == FForm || !C->Parent()) return FForm->ClientRect();
    TPoint O = C->Parent()->ClientToForm({C->Left(), C->Top()});
    return Bounds(O.X, O.Y, C->Width(), C->Height());
}

namespace {
// The eight grab handles around R: corners and edge middles, clockwise from the top-left.
std::array<TPoint, 8> HandlePoints(const TRect& R) {
    // Right and Bottom lie just outside the rectangle, hence the - 1. A control of 75 x 25 at 0,0
    // has its right handles at X 74, its bottom ones at Y 24 and the middles at 37 and 12. Even
    // indexes are corners, odd ones edge middles; PaintOver and the resize code rely on this
    // order.
    const int32_t L = R.Left, T = R.Top, Rt = R.Right - 1, B = R.Bottom - 1;
    const int32_t MX = (L + Rt) / 2, MY = (T + B) / 2;
    return {TPoint{L, T}, {MX, T}, {Rt, T}, {Rt, MY}, {Rt, B}, {MX, B}, {L, B}, {L, MY}};
}
// The point is the centre: for X = 10 the square runs from 8 up to but not including 13, which is
// 5 pixels.
TRect HandleRect(TPoint P) { return {P.X - HandleSize / 2, P.Y - HandleSize / 2, P.X + HandleSize / 2 + 1, P.Y + HandleSize / 2 + 1}; }
} // namespace

int32_t TFormDesigner::HandleAt(TPoint P) const {
    // Handles can be grabbed with exactly one control selected; the smaller marks of a multiple
    // selection are not live.
    if (FSelection.size() != 1) return -1;
    TControl* C = ControlOf(FSelection[0]);
    if (!C || C == FForm) return -1;
    auto Points = HandlePoints(FormBounds(C));
    // On a small control the handles overlap, and the lowest index wins.
    for (int32_t I = 0; I < 8; ++I)
        if (PtInRect(HandleRect(Points[I]), P)) return I;
    return -1;
}

void TFormDesigner::DrawBand() {
    TCanvas* C = FForm->Canvas();
    TCanvasSaver Saved(*C);
    // Exclusive-or drawing: the same outline drawn a second time restores the pixels beneath.
    // FStart and FLast must therefore stay unchanged between showing and hiding, and FBandShown
    // tells which of the two the next call does.
    C->Pen()->SetMode(pmXor);
    C->Pen()->SetStyle(psDot);
    C->Pen()->SetColor(clWhite);
    C->Pen()->SetWidth(1);
    TRect R{std::min(FStart.X, FLast.X), std::min(FStart.Y, FLast.Y), std::max(FStart.X, FLast.X), std::max(FStart.Y, FLast.Y)};
    TPoint Outline[4] = {{R.Left, R.Top}, {R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}};
    TPoint Closed[5] = {Outline[0], Outline[1], Outline[2], Outline[3], Outline[0]};
    C->Polyline(Closed, 5);
    FBandShown = !FBandShown;
}

void TFormDesigner::EndDrag() {
    TDragKind Was = FDrag;
    // Reset before any callback runs, so a listener that asks Dragging gets false.
    FDrag = dkNone;
    if (Was == dkBand) {
        if (FBandShown) DrawBand();
        auto* Container = dynamic_cast<TWinControl*>(FPressed);
        // The + 1 makes the end point part of the band, so a band drawn straight down still has a
        // width of 1 and can touch controls.
        TRect Band{std::min(FStart.X, FLast.X), std::min(FStart.Y, FLast.Y), std::max(FStart.X, FLast.X) + 1,
                   std::max(FStart.Y, FLast.Y) + 1};
        std::vector<TComponent*> Touched;
        for (int32_t I = 0; Container && I < Container->ControlCount(); ++I) {
            TControl* C = Container->Controls(I);
            TRect Overlap;
            // Controls with another owner, such as the inner parts of a compound control, are not
            // the form's to edit and are passed over.
            if (C->Owner() == FForm && IntersectRect(Overlap, Band, FormBounds(C))) Touched.push_back(C);
        }
        // A band that touches nothing leaves the selection that the press made.
        if (!Touched.empty()) SelectAll(Touched);
    } else if (Was == dkMove || Was == dkResize) {
        bool Moved = false;
        // Compared with the bounds at the start, so a drag that ends where it began records no
        // step.
        for (auto& [C, R] : FOrigin) Moved = Moved || C->BoundsRect() != R;
        FOrigin.clear();
        if (Moved) Changed();
    }
    FPressed = nullptr;
}

void TFormDesigner::MouseMessage(TControl* Sender, uint32_t Msg, WPARAM Keys, TPoint Pos) {
    const bool Free = Keys & MK_ALT;
    switch (Msg) {
    case WM_LBUTTONDOWN: {
        // A press while a drag is still going (its release went elsewhere)
        // ends that drag first, as its release would have.
        if (FDrag != dkNone) EndDrag();
        if (!PendingClass.empty()) {
            // Taken out before the drop, so one pick drops one component, even if the drop is
            // refused.
            std::string Class = std::move(PendingClass);
            PendingClass.clear();
            DropComponent(Class, Pos);
            return;
        }
        FStart = FLast = Pos;
        FOrigin.clear();
        // Looked for before Sender is considered: handles reach beyond the control, so the press
        // may have landed on a neighbour or on the form.
        FHandle = HandleAt(Pos);
        if (FHandle >= 0) {
            TControl* C = ControlOf(FSelection[0]);
            FOrigin.emplace_back(C, C->BoundsRect());
            // A handle starts the resize at once, without the threshold a move has to pass.
            FDrag = dkResize;
            return;
        }
        FPressed = Sender ? Sender : FForm;
        FToggle = Keys & MK_SHIFT;
        // Must be read before Select changes the answer; it decides below between a band and a
        // move.
        const bool WasSelected = IsSelected(FPressed);
        // A plain press on a control that is already selected leaves the selection alone, so a
        // group can be dragged by any of its members.
        if (FToggle)
            Select(FPressed, true);
        else if (!WasSelected)
            Select(FPressed);
        // A press on a container that was not selected yet may become a band.
        FDrag = dkPending;
        FBandShown = false;
        // The form cannot be moved, so a press on it may open a band even if it is selected. A
        // container does so on its first press; once selected, it is moved instead.
        FBandAllowed = FPressed == FForm || (IsContainer(FPressed) && !WasSelected);
        return;
    }
    case WM_MOUSEMOVE: {
        if (FDrag == dkNone || !(Keys & MK_LBUTTON)) return;
        if (FDrag == dkPending) {
            if (std::abs(Pos.X - FStart.X) < DragThreshold && std::abs(Pos.Y - FStart.Y) < DragThreshold) return;
            if (FBandAllowed) {
                FDrag = dkBand;
            } else {
                // A press with Shift only changes the selection and does not go on to move it.
                if (FToggle || !FPressed) return;
                FDrag = dkMove;
                // Later moves are worked out from these bounds and the total distance, not from
                // the last position, so rounding by Snap does not add up along the way.
                for (TControl* C : TopSelectedControls()) FOrigin.emplace_back(C, C->BoundsRect());
            }
        }
        if (FDrag == dkBand) {
            // The old outline has to be erased while FLast still holds its corner.
            if (FBandShown) DrawBand();
            FLast = Pos;
            DrawBand();
            return;
        }
        FLast = Pos;
        const int32_t DX = Pos.X - FStart.X, DY = Pos.Y - FStart.Y;
        // The controls repaint what they draw where they were and are; the
        // marks over them are painted again here.
        auto RepaintMarks = [this] {
            for (auto& Entry : FOrigin) {
                TRect R = FormBounds(Entry.first);
                InflateRect(R, std::max(MarkReach, HandleSize), std::max(MarkReach, HandleSize));
                FForm->InvalidateFormRect(R);
            }
        };
        // Called before and after the change, so the marks are cleared at the old place and
        // painted at the new one.
        RepaintMarks();
        if (FDrag == dkMove) {
            // The resulting position is snapped, not the distance: from Left 13 a drag of 6 gives
            // 19, which lands on 16 with a grid of 8.
            for (auto& [C, R] : FOrigin)
                C->SetBounds(Snap(R.Left + DX, Free), Snap(R.Top + DY, Free), R.Width(), R.Height());
        } else if (FDrag == dkResize && !FOrigin.empty()) {
            auto& [C, R] = FOrigin[0];
            TRect N = R;
            // The dragged edge stops 1 pixel short of the opposite one, so the control cannot turn
            // inside out: with Left 10 and Right 50, a pull far to the right ends at Left 49. A
            // corner handle passes two of these four tests, an edge middle one.
            if (FHandle == 0 || FHandle == 6 || FHandle == 7) N.Left = std::min(Snap(R.Left + DX, Free), R.Right - 1);
            if (FHandle == 2 || FHandle == 3 || FHandle == 4) N.Right = std::max(Snap(R.Right + DX, Free), R.Left + 1);
            if (FHandle == 0 || FHandle == 1 || FHandle == 2) N.Top = std::min(Snap(R.Top + DY, Free), R.Bottom - 1);
            if (FHandle == 4 || FHandle == 5 || FHandle == 6) N.Bottom = std::max(Snap(R.Bottom + DY, Free), R.Top + 1);
            C->SetBoundsRect(N);
        }
        RepaintMarks();
        return;
    }
    case WM_LBUTTONUP:
        EndDrag();
        return;
    default: return;
    }
}

// ---- keys

bool TFormDesigner::KeyMessage(uint32_t Msg, WPARAM Key, TShiftState Shift) {
    if (Msg != WM_KEYDOWN) return false;
    const bool Ctrl = Shift.Contains(ssCtrl), ShiftHeld = Shift.Contains(ssShift);
    // With Ctrl held, any key not listed here is left unhandled, so Ctrl with an arrow moves
    // nothing.
    if (Ctrl) {
        switch (Key) {
        case 'C': CopySelection(); return true;
        case 'X': CutSelection(); return true;
        case 'V': Paste(Clipboard); return true;
        case 'Z': Undo(); return true;
        case 'Y': Redo(); return true;
        default: return false;
        }
    }
    int32_t DX = Key == VK_LEFT ? -1 : Key == VK_RIGHT ? 1 : 0;
    int32_t DY = Key == VK_UP ? -1 : Key == VK_DOWN ? 1 : 0;
    // An arrow key counts as handled even when nothing is selected, in which case no step is
    // recorded.
    if (DX || DY) {
        if (ShiftHeld)
            ResizeSelection(DX, DY);
        else
            MoveSelection(DX, DY);
        return true;
    }
    if (Key == VK_DELETE) {
        DeleteSelection();
        return true;
    }
    if (Key == VK_TAB && FForm->ComponentCount() > 0) {
        // The next component the form owns (Shift: the one before), round the end.
        const int32_t Count = FForm->ComponentCount();
        int32_t At = -1;
        if (!FSelection.empty())
            for (int32_t I = 0; I < Count; ++I)
                if (FForm->Components(I) == FSelection[0]) At = I;
        // Adding Count - 1 steps back without a negative remainder: of 5 components, from index 0
        // it gives 4 % 5 = 4. With nothing found to start from, Tab begins at the first and
        // Shift+Tab at the last.
        const int32_t Next = At < 0 ? (ShiftHeld ? Count - 1 : 0) : (At + (ShiftHeld ? Count - 1 : 1)) % Count;
        Select(FForm->Components(Next));
        return true;
    }
    if (Key == VK_ESCAPE && FSelection.size() == 1) {
        // Up to what holds the selected control.
        if (TControl* C = ControlOf(FSelection[0]); C && C->Parent()) Select(C->Parent());
        return true;
    }
    return false;
}

// ---- painting and lifetimes

void TFormDesigner::PaintOver(TCanvas& Canvas, const TRect& Area) {
    TCanvasSaver Saved(Canvas);
    Canvas.Brush()->SetStyle(bsSolid);
    const bool Single = FSelection.size() == 1;
    // One selected control gets eight black handles, several get four grey ones at their corners.
    Canvas.Brush()->SetColor(Single ? clBlack : clGray);
    for (TComponent* Component : FSelection) {
        TControl* C = ControlOf(Component);
        if (!C || C == FForm) continue;
        TRect R = FormBounds(C), Touch;
        TRect Grown = R;
        // Handles stick out of the bounds, so a control just outside Area may still have marks
        // within it.
        InflateRect(Grown, HandleSize, HandleSize);
        if (!IntersectRect(Touch, Grown, Area)) continue;
        auto Points = HandlePoints(R);
        for (int32_t I = 0; I < 8; ++I)
            if (Single || I % 2 == 0) Canvas.FillRect(HandleRect(Points[I]));
    }
}

void TFormDesigner::PaintBackground(TWinControl* Window, TCanvas& Canvas) {
    if (!ShowGrid || GridSize <= 1 || !IsContainer(Window)) return;
    TRect Clip = Canvas.ClipRect();
    TRect Client = Window->ClientRect();
    if (!IntersectRect(Clip, Clip, Client)) return;
    TCanvasSaver Saved(Canvas);
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.Brush()->SetColor(clGray);
    const int32_t G = GridSize;
    // Rounds up to the first grid line inside the clip: with a clip from 13 and a grid of 8, (13 +
    // 7) / 8 * 8 = 16. Starting at multiples and not at the clip's edge keeps the dots in place
    // when only a part is repainted.
    for (int32_t Y = (Clip.Top + G - 1) / G * G; Y < Clip.Bottom; Y += G)
        for (int32_t X = (Clip.Left + G - 1) / G * G; X < Clip.Right; X += G) Canvas.FillRect({X, Y, X + 1, Y + 1});
}

void TFormDesigner::ComponentRemoving(TComponent* Component) {
    FStored.Forget(Component);
    // Its name is free again: NewName tries it.
    if (const std::string& Name = Component->Name(); !Name.empty() && !FNamesTaken.empty()) {
        size_t Digits = Name.size();
        while (Digits > 0 && std::isdigit(static_cast<unsigned char>(Name[Digits - 1]))) --Digits;
        // Nine digits at most, so that the number fits into 32 bits; names with a longer tail are
        // left out of the bookkeeping.
        if (Digits < Name.size() && Name.size() - Digits <= 9) {
            auto It = FNamesTaken.find(LowerKey(Name.substr(0, Digits)));
            // Removing Button2 while the entry stands at 5 lowers it to 2, and the next button is
            // Button2 again. A higher number than the entry changes nothing.
            if (It != FNamesTaken.end()) It->second = std::min(It->second, std::atoi(Name.c_str() + Digits));
        }
    }
    auto It = std::find(FSelection.begin(), FSelection.end(), Component);
    if (It != FSelection.end()) {
        FSelection.erase(It);
        // Restore reports the selection itself once it is done, so nothing is told from the middle
        // of it.
        if (!FRestoring && OnSelectionChanged) OnSelectionChanged();
    }
    // A drag may be going on; its next move would otherwise set the bounds of a freed control.
    FOrigin.erase(std::remove_if(FOrigin.begin(), FOrigin.end(), [&](const auto& E) { return E.first == Component; }),
                  FOrigin.end());
    if (FPressed == Component) {
        // The outline is taken off the screen here, because with FDrag reset the later release
        // would no longer erase it.
        if (FBandShown) DrawBand();
        FPressed = nullptr;
        FDrag = dkNone;
    }
}

} // namespace platform
