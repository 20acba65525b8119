#pragma once
// What changed between two versions of a form, as people think of it: a
// component added, removed or renamed, a reference rewired, a caption, a
// handler or an option changed, and apart from those the layout (moved,
// resized, a connector's route). Works on the form data itself, so a form
// whose classes this program does not know is compared as well, every part
// of it kept; the registered classes (platform Reflection) say which
// properties are references and which are events. The three-way merge
// (FormMerge.h) matches components the same way.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Stream/FormData.h"

namespace platform {
class TClassInfo;
}

namespace formdiff {

// One component record of a form, in form order (the form itself first).
struct TPart {
    std::string Name;
    std::string ClassName;
    int32_t Parent = -1;  // the part it sits in; -1 for the form
    const platform::TFormObject* Record = nullptr;
    const platform::TClassInfo* Class = nullptr;  // the registered class; nil when this program has none
};

// A form file read as data: its records, flattened in form order.
class TFormModel {
public:
    // Text or binary (with or without resource header); an EReadError says
    // what and where when it is no form.
    static TFormModel Read(std::string_view Data);
    explicit TFormModel(platform::TFormObject Root, bool Binary = false);
    TFormModel(TFormModel&&) = default;
    TFormModel(const TFormModel&) = delete;
    TFormModel& operator=(const TFormModel&) = delete;

    const platform::TFormObject& Root() const { return *FRoot; }
    const std::vector<TPart>& Parts() const { return FParts; }
    // The part named Name (any case); -1 for none. The form is never found.
    int32_t Find(std::string_view Name) const;
    bool Binary() const { return FBinary; }

private:
    void Flatten(const platform::TFormObject& Record, int32_t Parent);
    std::unique_ptr<platform::TFormObject> FRoot;  // its address stays as the model moves
    std::vector<TPart> FParts;
    std::vector<std::pair<std::string, int32_t>> FByName;  // lower-case name, part; sorted
    bool FBinary = false;
};

// What a property is to people.
enum TPropertyRole { prReference, prEvent, prCaption, prLayout, prOption };
TPropertyRole RoleOf(const TFormModel& Form, const TPart& Part, const platform::TFormProperty& Property);

// Which part of one version is which part of another: by name and class,
// then, for what is left, a rename where class, parent, place and references
// say it is the same component.
struct TMatch {
    std::vector<int32_t> OldToNew;  // per part of the old version: its part in the new one, or -1
    std::vector<int32_t> NewToOld;
};
TMatch MatchParts(const TFormModel& Old, const TFormModel& New);

// A property's value as a key that compares what it means: integers by
// value, strings by their characters whatever their encoding, references by
// the identity of what they name (Names maps a part of this version to the
// name it is compared under), a value equal to the class's default as none
// (""). Handlers named after a renamed component by the default pattern
// count as unchanged through the rename.
struct TValueSpace {
    const TFormModel* Form = nullptr;
    std::vector<std::string> Names;  // per part of Form: the name references to it compare as
    std::vector<std::string> Handlers;  // per part of Form: the name its default-named handlers compare under
    // Filled by Prepare from the above: default-named handlers, method -> key.
    std::unordered_map<std::string, std::string> Methods;
    void Prepare();
};
std::string ValueKey(const TValueSpace& Space, const TPart& Part, const platform::TFormProperty& Property);
// What a default-named handler adds to its component's name for an event:
// "OnEnterState" -> "EnterState" (StateNode1EnterState).
std::string WithoutOn(const std::string& Event);
// A form file as a model; git's /dev/null (no file) as an empty form. An
// Exception names the file, and the place in it, when it cannot be read.
TFormModel ReadFormFile(const std::string& Path);
// A value as the text form writes it, on one line ("(none)" for no value).
std::string ValueText(const platform::TFormValue& Value);

enum TChangeKind { ckAdded, ckRemoved, ckRenamed, ckReference, ckCaption, ckEvent, ckOption, ckLayout };
const char* ChangeKindName(TChangeKind Kind);

struct TChange {
    TChangeKind Kind = ckOption;
    std::string Component;  // its name in the new version (removed: in the old)
    std::string ClassName;
    std::string Property;   // property changes
    std::string Old, New;   // the values; a rename's names; a layout change's summary in New
    int32_t OldPart = -1, NewPart = -1;
    // One line: "StateBoolean1: FalseState StateLink1 -> StateNodeReset".
    std::string Text() const;
};

// Two property lists stored alike (names and values as they are), the
// quick answer for what nobody touched.
bool SameStored(const std::vector<platform::TFormProperty>& A, const std::vector<platform::TFormProperty>& B);

struct TFormDiff {
    std::vector<TChange> Changes;  // in form order
    TMatch Match;
    size_t LayoutCount() const;
    size_t LogicCount() const { return Changes.size() - LayoutCount(); }
};

TFormDiff DiffForms(const TFormModel& Old, const TFormModel& New);

// The changes as JSON: {"changes":[{"kind":..., "component":..., ...}, ...]}.
std::string ChangesJson(const TFormDiff& Diff, bool WithLayout);

} // namespace formdiff
