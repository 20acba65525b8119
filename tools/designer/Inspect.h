#pragma once
// What the inspector shows of several selected components: a property's
// value as each has it, and whether they share it; and what an event's row
// offers and how it names a handler.

#include <string>
#include <vector>

#include "platform/Component.h"

namespace designer {

class TSession;

// The value of the property at Path ("Hint", "Font.Color") of Object, as a
// comparable text; false when Object has no such property.
bool PropertyText(platform::TObject* Object, const std::string& Path, std::string& Out);

// C's class as the form file names it (the form's own class, TVending, for
// the form, which is a TForm here), else the class it is made of.
std::string ShownClass(TSession& Session, const platform::TComponent* C);

// The value Components share at Path; Mixed (and "") when they do not all have the same.
std::string SharedValue(const std::vector<platform::TComponent*>& Components, const std::string& Path, bool& Mixed);

// An event's row (OnEnterState...): the handler named now, the form's
// handlers of the event's kind (its signature) to share one, and the name the
// default pattern proposes (DefaultMethodName: StateNode1EnterState), the one
// rule by which handlers are named, and renamed with their component.
struct TEventOffer {
    std::string Current;                // "" for none
    std::vector<std::string> Handlers;  // sorted, each once; Current among them when there is one
    std::string Proposed;
};
TEventOffer EventOffer(TSession& Session, platform::TComponent* C, const std::string& Event);

// What the inspector keeps between frames of the event row being edited.
struct TEventEditing {
    std::string Row;      // "StateNode1\tOnEnterState": the row whose editor has (or is to take) the keys
    std::string Text;     // what its editor holds as it stands
    std::string Pending;  // a name to put in its editor, all selected (a proposal)
    bool Focus = false;   // its editor is to take the keys
    bool Seen = false;    // the row was drawn this frame
};

// Names C's Event's handler Method ("" for none): one undo step, told to the
// trace ("handler\tStateNode1\tOnEnterState\tStateNode1EnterState"), nothing
// when it is the name already. Raises, changing nothing, when Method is no
// name a handler can have.
void NameHandler(TSession& Session, platform::TComponent* C, const std::string& Event, const std::string& Method);

} // namespace designer
