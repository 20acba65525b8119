/*
 * Gives pasted components names that are still free in the target form, and keeps the references
 * between them intact. One walk over the records, parents before children, picks a new name for
 * each old one. A second walk applies the resulting map to component names and to properties that
 * refer to components. The text variant parses its input, runs the same renaming on the tree and
 * writes each record out again.
 */
#include "platform/Stream/PasteNames.h"

#include <cctype>
#include <unordered_map>

#include "platform/Encoding.h"
#include "platform/Reflection.h"

namespace platform {

namespace {

// Every component name in Record and what it holds, in order.
void CollectNames(const TFormObject& Record, std::vector<std::string>& Names) {
    if (!Record.Name.empty()) Names.push_back(Record.Name);
    for (const TFormObject& Child : Record.Children) CollectNames(Child, Names);
}

bool RegisteredReference(std::string_view ClassName, std::string_view Property) {
    const TClassInfo* Class = FindClass(ClassName);
    const TPropInfo* Info = Class ? Class->FindProperty(Property) : nullptr;
    return Info && Info->Kind == pkComponent;
}

} // namespace

void RenameForPaste(std::vector<TFormObject>& Records, const TPasteTarget& Target) {
    std::vector<std::string> Names;
    // All names are gathered before any is changed, so a reference can point forward to a record
    // that comes later.
    for (const TFormObject& R : Records) CollectNames(R, Names);
    std::unordered_map<std::string, std::string> Renamed;  // lower-cased old name -> new name
    std::unordered_map<std::string, bool> Taken;            // lower-cased new names given so far
    auto Free = [&](const std::string& N) {
        return !Target.HasComponent(N) && !SameText(N, Target.FormName) && !Taken.count(LowerKey(N));
    };
    for (const std::string& N : Names) {
        std::string New = N;
        if (!Free(N)) {
            // The count starts at 1 whatever the digits were: if Button12 is taken, Base is Button
            // and Button1 is tried first.
            std::string Base = N;
            while (!Base.empty() && std::isdigit(static_cast<unsigned char>(Base.back()))) Base.pop_back();
            for (int32_t K = 1; !Free(New = Base + std::to_string(K)); ++K) {
            }
        }
        Taken[LowerKey(New)] = true;
        Renamed[LowerKey(N)] = New;
    }
    const std::function<bool(std::string_view, std::string_view)> IsReference =
        Target.IsReference ? Target.IsReference : RegisteredReference;
    std::function<void(TFormObject&)> Fix = [&](TFormObject& R) {
        if (auto It = Renamed.find(LowerKey(R.Name)); It != Renamed.end()) R.Name = It->second;
        for (auto P = R.Properties.begin(); P != R.Properties.end();) {
            // An identifier value can also be something other than a component name, so the
            // property is checked before its value is touched.
            if (P->Value.Type == vaIdent && IsReference(R.ClassName, P->Name)) {
                if (auto It = Renamed.find(LowerKey(P->Value.Bytes)); It != Renamed.end()) {
                    P->Value.Bytes = It->second;
                } else if (!Target.HasComponent(P->Value.Bytes)) {
                    P = R.Properties.erase(P);  // a reference to nothing here is dropped
                    continue;
                }
            }
            ++P;
        }
        for (TFormObject& Child : R.Children) Fix(Child);
    };
    for (TFormObject& R : Records) Fix(R);
}

std::string RenameForPaste(std::string_view Text, const TPasteTarget& Target) {
    // The parser accepts a single root object, so the records are wrapped as children of a
    // temporary one. Text must end in white space, because the closing end is appended directly.
    TFormObject Clip = ReadTextForm("object Clipboard: TClipboard\n" + std::string(Text) + "end\n");
    RenameForPaste(Clip.Children, Target);
    std::string Out;
    for (const TFormObject& R : Clip.Children) Out += WriteTextForm(R);
    return Out;
}

} // namespace platform
