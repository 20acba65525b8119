/*
 * Turns component properties into comparable text through class reflection, and reads and sets
 * event handler names through the designer's stored form. SharedValue compares the texts
 * PropertyText gives, so components agree when their texts do. EventOffer changes nothing;
 * NameHandler makes the edit and then notes it.
 */
#include "Inspect.h"

#include "Session.h"
#include "platform/DesignerEdits.h"
#include "platform/Reflection.h"

namespace designer {

using namespace platform;

std::string ShownClass(TSession& Session, const TComponent* C) {
    const TStoredComponent* R = Session.Designer().Stored().Find(C);
    return R && !R->ClassName.empty() ? R->ClassName : std::string(C->ClassName());
}

bool PropertyText(TObject* Object, const std::string& Path, std::string& Out) {
    const size_t Dot = Path.find('.');
    if (!Object) return false;
    // For "Font.Color" this finds "Font"; the call below then looks up "Color" on the object it
    // holds. A null object ends the search with false.
    const TPropInfo* P = Object->ClassType().FindProperty(Dot == std::string::npos ? Path : Path.substr(0, Dot));
    if (!P) return false;
    if (Dot != std::string::npos)
        return P->Kind == pkClass && PropertyText(P->GetObj(Object), Path.substr(Dot + 1), Out);
    switch (P->Kind) {
    // Enums and sets are given as their ordinal number, not by their names.
    case pkInteger: case pkBool: case pkEnum: case pkSet: Out = std::to_string(P->GetOrd(Object)); return true;
    case pkString: Out = P->GetStr(Object); return true;
    case pkComponent: {
        const TComponent* C = P->GetRef(Object);
        Out = C ? "@" + C->Name() : "";
        return true;
    }
    case pkMethod: case pkClass: return false;
    }
    return false;
}

std::string SharedValue(const std::vector<TComponent*>& Components, const std::string& Path, bool& Mixed) {
    Mixed = false;
    std::string First;
    for (size_t I = 0; I < Components.size(); ++I) {
        std::string Value;
        // A component without the property counts as mixed too. An empty list never gets here and
        // gives "" with Mixed false.
        if (!PropertyText(Components[I], Path, Value) || (I > 0 && Value != First)) {
            Mixed = true;
            return {};
        }
        if (I == 0) First = std::move(Value);
    }
    return First;
}

TEventOffer EventOffer(TSession& Session, TComponent* C, const std::string& Event) {
    TEventOffer Out;
    const TPropInfo* Info = C->ClassType().FindProperty(Event);
    if (!Info || Info->Kind != pkMethod) return Out;
    const TStoredForm& Stored = Session.Designer().Stored();
    Out.Current = EventMethod(Stored, C, Info->Name);
    Out.Handlers = FormMethods(Stored, Session.Form(), Info->Signature);
    Out.Proposed = DefaultMethodName(C, Info->Name);
    return Out;
}

void NameHandler(TSession& Session, TComponent* C, const std::string& Event, const std::string& Method) {
    const TPropInfo* Info = C->ClassType().FindProperty(Event);
    // Read before SetEventMethod replaces it. If that call raises, no note is written.
    const std::string Before = Info ? EventMethod(Session.Designer().Stored(), C, Info->Name) : std::string();
    SetEventMethod(Session.Designer(), C, Event, Method);
    if (Method != Before) Session.Note("handler\t" + C->Name() + "\t" + Info->Name + "\t" + Method);
}

} // namespace designer
