/*
 * Carries out designer edits on the form and on the stored form that keeps its handler names.
 * Handler names are read by EventMethod and written by NameHandler, so renaming, listing and
 * setting handlers share one record. The edits make their checks first, throw EComponentError
 * before touching anything, and call Modified once at the end, or not at all when nothing would
 * differ. Alignment works in form coordinates, computing every new rectangle from the old ones
 * before the first control is moved.
 */
#include "platform/Identifier.h"
#include "platform/DesignerEdits.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "platform/Controls/Form.h"
#include "platform/Encoding.h"
#include "platform/Reflection.h"
#include "platform/Stream/File.h"
#include "platform/Stream/Filer.h"

namespace platform {

namespace {

// The form and every component it owns, in its order.
std::vector<TComponent*> Everything(TCustomForm* Form) {
    std::vector<TComponent*> All{Form};
    for (int32_t I = 0; I < Form->ComponentCount(); ++I) All.push_back(Form->Components(I));
    return All;
}

// "OnEnterState" -> "EnterState".
std::string WithoutOn(const std::string& Event) {
    // The two letters match in either case and are dropped only when something follows them, so an
    // event called just "On" keeps its name and the result is never empty for a non-empty event.
    return Event.size() > 2 && (Event[0] == 'O' || Event[0] == 'o') && (Event[1] == 'n' || Event[1] == 'N') ? Event.substr(2)
                                                                                                         : Event;
}

// Puts the change through the reader's own property setter, passing the stored form along with it.
// An empty Method becomes a vaNil value, which EventMethod doesn't take for a handler; any other
// becomes a vaIdent value, the one type it returns.
void NameHandler(TFormDesigner& Designer, TComponent* C, const std::string& Event, const std::string& Method) {
    TFormProperty P;
    P.Name = Event;
    if (Method.empty()) {
        P.Value.Type = vaNil;
    } else {
        P.Value.Type = vaIdent;
        P.Value.Bytes = Method;
    }
    TReader::SetProperty(Designer.Form(), C, P, &Designer.Stored());
}

// Each edit begins here, so a designer without a form is refused before anything is looked up or
// changed.
TCustomForm* DesignedForm(TFormDesigner& Designer) {
    TCustomForm* Form = Designer.Form();
    if (!Form) throw EComponentError("There is no form to edit");
    return Form;
}

// Where C sits on the form, and how to put it elsewhere there.
TRect OnForm(const TControl* C) {
    // Left and Top count from the parent's client area, so controls in different parents can be
    // compared only after this conversion. A control without a parent keeps its own coordinates.
    const TPoint O = C->Parent() ? C->Parent()->ClientToForm({C->Left(), C->Top()}) : TPoint{C->Left(), C->Top()};
    return Bounds(O.X, O.Y, C->Width(), C->Height());
}
// Shifts the control by the distance between its present and wanted places on the form, which
// needs no conversion back to the parent's coordinates. With Left 5 shown at 105 on the form and a
// target of 120, the new Left is 5 + 120 - 105 = 20. The present place is measured at the call, so
// a parent moved earlier is allowed for.
void PlaceOnForm(TControl* C, const TRect& R) {
    const TRect Now = OnForm(C);
    C->SetBounds(C->Left() + R.Left - Now.Left, C->Top() + R.Top - Now.Top, R.Width(), R.Height());
}

} // namespace

// ---- names

std::string RenameRefusal(TCustomForm* Form, TComponent* C, const std::string& NewName) {
    if (!IsValidIdent(NewName))
        return "'" + Excerpt(NewName) +
               "' is not a valid name: a name is a letter or underscore, then letters, digits or underscores";
    // A well-formed name can still be one the program can't use, so this second test gives its own
    // reason.
    if (TIdentFault Fault = IdentFault(NewName); Fault != ifNone)
        return "'" + NewName + "' " + IdentFaultText(Fault) + ": the program could not be given that name";
    // A change of case only would find C itself as the holder of the name, so it is accepted
    // before the search.
    if (SameText(NewName, C->Name())) return {};
    // The form shares one set of names with its components, so its own name is tested as well.
    TComponent* Holder = SameText(NewName, Form->Name()) ? Form : Form->FindComponent(NewName);
    if (Holder && Holder != C)
        return "the name '" + NewName + "' is taken by " + Holder->Name() +
               ": a name must be unique in the form, whatever its case";
    return {};
}

void RenameComponent(TFormDesigner& Designer, TComponent* C, const std::string& NewName) {
    TCustomForm* Form = DesignedForm(Designer);
    if (C != Form && C->Owner() != Form) throw EComponentError("only the form's own components can be renamed");
    if (std::string Why = RenameRefusal(Form, C, NewName); !Why.empty()) throw EComponentError(Why);
    const std::string Old = C->Name();
    // The comparison is exact: "button1" to "Button1" still counts as a rename and goes on.
    if (Old == NewName) return;
    // The handlers named after the old name by the default pattern, old -> new.
    std::unordered_map<std::string, std::string> Methods;
    // This pass must come before SetName, while the old name is still what the handlers are
    // measured against. Renaming Button1 to Save turns a handler "button1click" of OnClick into
    // "SaveClick"; a handler with a name of its own, such as "DoSave", isn't collected and stays.
    for (const auto& Info : C->ClassType().Properties()) {
        if (Info->Kind != pkMethod) continue;
        const std::string Method = EventMethod(Designer.Stored(), C, Info->Name);
        if (!Method.empty() && SameText(Method, Old + WithoutOn(Info->Name)))
            Methods[LowerKey(Method)] = NewName + WithoutOn(Info->Name);
    }
    C->SetName(NewName);
    // A handler is the form's: every event that shares it follows.
    if (!Methods.empty())
        for (TComponent* Each : Everything(Form))
            for (const auto& Info : Each->ClassType().Properties()) {
                if (Info->Kind != pkMethod) continue;
                // Keys are lower case, so events that spell the shared handler differently are all
                // found. An event without a handler gives the key "", which is never in the map
                // because the first pass skips empty names.
                auto It = Methods.find(LowerKey(EventMethod(Designer.Stored(), Each, Info->Name)));
                if (It != Methods.end()) NameHandler(Designer, Each, Info->Name, It->second);
            }
    Designer.Modified();
}

// ---- handlers

std::string EventMethod(const TStoredForm& Stored, const TComponent* C, const std::string& Event) {
    // An entry for the event that holds anything but an identifier, such as the nil of a cleared
    // handler, is passed over and leads to "".
    if (const TStoredComponent* S = Stored.Find(C))
        for (const auto& Entry : S->Entries)
            if (SameText(Entry.Name(), Event) && Entry.Read().Type == vaIdent) return Entry.Read().Bytes;
    return {};
}

std::string DefaultMethodName(const TComponent* C, const std::string& Event) { return C->Name() + WithoutOn(Event); }

// Only events whose signature equals the given one contribute, so the names listed are those
// already used with the same parameters.
std::vector<std::string> FormMethods(const TStoredForm& Stored, TCustomForm* Form, std::type_index Signature) {
    std::vector<std::string> Out;
    for (TComponent* Each : Everything(Form))
        for (const auto& Info : Each->ClassType().Properties()) {
            if (Info->Kind != pkMethod || Info->Signature != Signature) continue;
            std::string Method = EventMethod(Stored, Each, Info->Name);
            if (Method.empty()) continue;
            // Names differing only in case are one method; the spelling met first, in the form's
            // order, is the one kept.
            if (std::none_of(Out.begin(), Out.end(), [&](const std::string& M) { return SameText(M, Method); }))
                Out.push_back(Method);
        }
    std::sort(Out.begin(), Out.end(), [](const std::string& A, const std::string& B) { return LowerKey(A) < LowerKey(B); });
    return Out;
}

void SetEventMethod(TFormDesigner& Designer, TComponent* C, const std::string& Event, const std::string& Method) {
    DesignedForm(Designer);  // refuses when there is no form
    const TPropInfo* Info = C->ClassType().FindProperty(Event);
    // The name must belong to a method property; a string or number property of that name is
    // refused like an unknown one.
    if (!Info || Info->Kind != pkMethod) throw EComponentError(std::string(C->ClassName()) + " has no event " + Excerpt(Event));
    if (!Method.empty() && !IsProgramIdent(Method))
        throw EComponentError("'" + Excerpt(Method) + "' is not a valid method name" +
                              (IsValidIdent(Method) ? std::string(" (it ") + IdentFaultText(IdentFault(Method)) + ")" : ""));
    // An exact comparison lets a change of case through, while clearing an event that has no
    // handler ends here without a Modified.
    if (EventMethod(Designer.Stored(), C, Info->Name) == Method) return;
    // Info->Name passes on the spelling the class declares, whatever case the caller used.
    NameHandler(Designer, C, Info->Name, Method);
    Designer.Modified();
}

// ---- align and size

namespace {
// The order must be that of TAlignKind: both lookups below turn an index into a kind or back
// without any other table.
const char* const AlignNames[] = {"left", "right", "top", "bottom", "hcenter", "vcenter", "across", "down", "width", "height"};
}

// Out is written only on a match, so the caller's value survives a false return.
bool AlignKindFromName(const std::string& Name, TAlignKind& Out) {
    for (size_t I = 0; I < std::size(AlignNames); ++I)
        if (SameText(Name, AlignNames[I])) {
            Out = static_cast<TAlignKind>(I);
            return true;
        }
    return false;
}

// Kind indexes the table unchecked and must be one of the enumerators.
const char* AlignKindName(TAlignKind Kind) { return AlignNames[Kind]; }

void AlignSelection(TFormDesigner& Designer, TAlignKind Kind) {
    TCustomForm* Form = DesignedForm(Designer);
    std::vector<TControl*> Controls;
    // Components that aren't controls, and the form itself, are dropped before counting. The first
    // control left is the model for the others, even if the selection begins with something else.
    for (TComponent* C : Designer.Selection())
        if (auto* Control = dynamic_cast<TControl*>(C); Control && Control != Form) Controls.push_back(Control);
    const bool Spacing = Kind == akAcross || Kind == akDown;
    // Spacing needs a control between the two outer ones, hence three.
    const size_t Needed = Spacing ? 3 : 2;
    if (Controls.size() < Needed)
        throw EComponentError(std::string(Spacing ? "spacing" : "aligning") + " needs " + (Spacing ? "three" : "two") +
                              " or more selected controls");
    std::vector<TRect> Was;
    for (TControl* C : Controls) Was.push_back(OnForm(C));
    // Was stays untouched as the measure for every calculation and for telling at the end which
    // controls really changed.
    std::vector<TRect> Now = Was;
    const TRect First = Was[0];
    if (Spacing) {
        // The outermost two stay; the others go between with equal gaps.
        const bool H = Kind == akAcross;
        std::vector<size_t> Order(Now.size());
        for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
        // Sorting indices rather than rectangles keeps each result paired with its control; equal
        // positions keep the selection's order.
        std::stable_sort(Order.begin(), Order.end(),
                         [&](size_t A, size_t B) { return H ? Was[A].Left < Was[B].Left : Was[A].Top < Was[B].Top; });
        const TRect& Lo = Was[Order.front()];
        const TRect& Hi = Was[Order.back()];
        // The span starts as the whole extent and loses every control's size, leaving the room for
        // gaps. Lefts 0, 15, 51 with widths 10, 20, 10 give 61 - 40 = 21.
        int64_t Span = H ? int64_t{Hi.Right} - Lo.Left : int64_t{Hi.Bottom} - Lo.Top;
        for (size_t I : Order) Span -= H ? Was[I].Width() : Was[I].Height();
        const int64_t Gaps = static_cast<int64_t>(Order.size()) - 1;
        int64_t At = H ? Lo.Left : Lo.Top;
        for (size_t K = 0; K < Order.size(); ++K) {
            TRect& R = Now[Order[K]];
            // The gaps share the span; the remainder goes to the first ones.
            const int64_t Place = At;
            if (H)
                OffsetRect(R, static_cast<int32_t>(Place - R.Left), 0);
            else
                OffsetRect(R, 0, static_cast<int32_t>(Place - R.Top));
            // With 21 to share over two gaps, each gets 10 and the first one more: the controls
            // start at 0, 0 + 10 + 11 = 21 and 21 + 20 + 10 = 51, where the last already was.
            At = Place + (H ? R.Width() : R.Height()) + Span / Gaps + (static_cast<int64_t>(K) < Span % Gaps ? 1 : 0);
        }
    } else {
        for (TRect& R : Now) {
            const int32_t W = R.Width(), Ht = R.Height();
            switch (Kind) {
            case akLeft: OffsetRect(R, First.Left - R.Left, 0); break;
            case akRight: OffsetRect(R, First.Right - R.Right, 0); break;
            case akTop: OffsetRect(R, 0, First.Top - R.Top); break;
            case akBottom: OffsetRect(R, 0, First.Bottom - R.Bottom); break;
            // Half the difference in width is the inset from the model's left edge: a model at
            // 100, 100 wide, puts a control 40 wide at 130.
            case akHCenter: OffsetRect(R, First.Left + (First.Width() - W) / 2 - R.Left, 0); break;
            case akVCenter: OffsetRect(R, 0, First.Top + (First.Height() - Ht) / 2 - R.Top); break;
            // Only the far edge moves, so the control keeps its left or top position when it is
            // resized.
            case akWidth: R.Right = R.Left + First.Width(); break;
            case akHeight: R.Bottom = R.Top + First.Height(); break;
            default: break;
            }
        }
    }
    bool Changed = false;
    for (size_t I = 0; I < Controls.size(); ++I)
        if (Now[I] != Was[I]) {
            PlaceOnForm(Controls[I], Now[I]);
            Changed = true;
        }
    if (Changed) Designer.Modified();
}

// ---- find

std::vector<TComponent*> FindComponents(TCustomForm* Form, const std::string& Text) {
    std::vector<TComponent*> Out;
    // An empty text is contained in every string and would otherwise match the whole form.
    if (Text.empty()) return Out;
    const std::string Key = LowerKey(Text);
    auto Holds = [&](const std::string& S) { return LowerKey(S).find(Key) != std::string::npos; };
    for (TComponent* C : Everything(Form)) {
        bool Match = Holds(C->Name());
        for (const char* Name : {"Caption", "Hint"}) {
            // One match is enough, so a component is listed once however many of its texts hold
            // the key.
            if (Match) break;
            const TPropInfo* P = C->ClassType().FindProperty(Name);
            // Not every class has these properties, and GetStr is called only once the property is
            // known to be a string.
            Match = P && P->Kind == pkString && Holds(P->GetStr(C));
        }
        if (Match) Out.push_back(C);
    }
    return Out;
}

} // namespace platform
