/*
 * Compares two versions of a form by meaning rather than by text. A model flattens the form's tree
 * into a list of parts, MatchParts pairs old parts with new ones, renamed ones included, and
 * DiffForms turns the pairs into ordered changes. Values are compared through keys that see past
 * renames: a reference or default-named handler counts as the same when it belongs to the same
 * matched component. So the match must be complete before the value spaces are filled, and these
 * before Prepare. Part indexes tie all of it together, with 0 for the form itself and -1 for none.
 */
#include "FormDiff.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/Component.h"
#include "platform/Encoding.h"
#include "platform/Reflection.h"
#include "platform/Stream/File.h"

namespace formdiff {

using namespace platform;

namespace {

// RoleOf asks this before it looks at the class, so these names count as layout in every
// component, in any letter case.
bool IsLayoutName(std::string_view Name) {
    static const char* const Names[] = {"Left", "Top", "Width", "Height", "ClientWidth", "ClientHeight", "Connectors"};
    for (const char* N : Names)
        if (SameText(Name, N)) return true;
    return false;
}

// Brings the string types to UTF-8, so that one text stored in two encodings gives one key. The
// default hands the bytes on as they are, which suits vaUTF8String.
std::string TextOf(const TFormValue& V) {
    switch (V.Type) {
        case vaString:
        case vaLString: return Latin1ToUtf8(V.Bytes);
        case vaWString: return Utf16ToUtf8(V.Bytes);
        default: return V.Bytes;
    }
}

bool IsString(TValueType T) { return T == vaString || T == vaLString || T == vaWString || T == vaUTF8String; }
bool IsInteger(TValueType T) { return T == vaInt8 || T == vaInt16 || T == vaInt32 || T == vaInt64; }

// The meaning of a value that holds no references, as a key.
void AppendKey(std::string& Out, const TFormValue& V) {
    // The width of the integer is left out: 5 stored as vaInt8 or as vaInt32 gives "i5;" both
    // times.
    if (IsInteger(V.Type)) {
        Out += 'i' + std::to_string(V.Int) + ';';
        return;
    }
    if (IsString(V.Type)) {
        const std::string S = TextOf(V);
        // The length in front keeps neighbouring values apart whatever the text holds: "ab"
        // becomes "s2:ab".
        Out += 's' + std::to_string(S.size()) + ':' + S;
        return;
    }
    switch (V.Type) {
        case vaNull:
        case vaNil: Out += "0;"; return;
        case vaFalse: Out += "b0;"; return;
        case vaTrue: Out += "b1;"; return;
        case vaIdent: Out += 'n' + std::to_string(V.Bytes.size()) + ':' + V.Bytes; return;
        case vaSet:
        case vaList:
            // Items are keyed in stored order, and the bracket tells a set from a list with the
            // same items.
            Out += V.Type == vaSet ? '[' : '(';
            for (const TFormValue& I : V.Items) AppendKey(Out, I);
            Out += V.Type == vaSet ? ']' : ')';
            return;
        case vaCollection:
            Out += '<';
            for (const TFormValue::TItem& I : V.Collection) {
                // An item without an order number stays distinct from one numbered 0.
                Out += I.HasOrder ? '[' + std::to_string(I.Order) + ']' : std::string("[]");
                for (const TFormProperty& P : I.Properties) {
                    // Property names count in any letter case here, unlike in SameStored.
                    Out += LowerKey(P.Name) + '=';
                    AppendKey(Out, P.Value);
                }
                Out += ';';
            }
            Out += '>';
            return;
        default:
            // Types with no reading of their own, such as vaDouble, compare by type, length and
            // raw bytes.
            Out += 'x' + std::to_string(V.Type) + ':' + std::to_string(V.Bytes.size()) + ':' + V.Bytes;
            return;
    }
}

// The registered class of a part, when this program knows it.
const TClassInfo* ClassOf(const TPart& Part) { return Part.Class ? Part.Class : FindClass(Part.ClassName); }

// Null when the class is unknown or has no such property; callers then judge by the value alone.
const TPropInfo* PropertyOf(const TPart& Part, std::string_view Name) {
    const TClassInfo* C = ClassOf(Part);
    if (!C) return nullptr;
    // Asked for every property of every component: each name looked up once per class.
    thread_local std::unordered_map<const TClassInfo*, std::unordered_map<std::string, const TPropInfo*>> Known;
    // An unknown class has returned above and is not remembered, so one registered later is still
    // found.
    auto& OfClass = Known[C];
    const std::string Key = LowerKey(Name);
    auto It = OfClass.find(Key);
    // A property that is not found is remembered as null, so the failed search is not repeated
    // either.
    if (It == OfClass.end()) It = OfClass.emplace(Key, C->FindProperty(Name)).first;
    return It->second;
}

// Stricter than comparing keys: the stored type counts too, so 5 as vaInt8 and 5 as vaInt16 differ
// here. That does no harm in DiffForms, where a difference merely leads to the full comparison.
bool SameValue(const TFormValue& A, const TFormValue& B) {
    if (A.Type != B.Type || A.Int != B.Int || A.Bytes != B.Bytes || A.Items.size() != B.Items.size() ||
        A.Collection.size() != B.Collection.size())
        return false;
    for (size_t I = 0; I < A.Items.size(); ++I)
        if (!SameValue(A.Items[I], B.Items[I])) return false;
    for (size_t I = 0; I < A.Collection.size(); ++I) {
        const auto &X = A.Collection[I], &Y = B.Collection[I];
        if (X.HasOrder != Y.HasOrder || X.Order != Y.Order || !SameStored(X.Properties, Y.Properties)) return false;
    }
    return true;
}

// True when V is what the class writes nothing for.
bool IsDefault(const TPropInfo* Info, const TFormValue& V) {
    // Nil counts as nothing stored even when the class is unknown.
    if (V.Type == vaNil || V.Type == vaNull) return true;
    if (!Info) return false;
    if (Info->Kind == pkString) return IsString(V.Type) && V.Bytes.empty();
    // A property that declares no default has none to compare with, so the value is kept as a
    // difference.
    if (!Info->DefaultOrd) return false;
    const int64_t D = *Info->DefaultOrd;
    if (IsInteger(V.Type)) return V.Int == D;
    // A value that is no boolean becomes -1, which equals neither default of False (0) nor True
    // (1).
    if (Info->Kind == pkBool) return (V.Type == vaTrue ? 1 : V.Type == vaFalse ? 0 : -1) == D;
    if (Info->Kind == pkEnum && V.Type == vaIdent && Info->Enum) return Info->Enum->Find(V.Bytes) == D;
    if (Info->Kind == pkSet && V.Type == vaSet && Info->Enum) {
        // Builds the set as bits, one for each element's ordinal: elements 0 and 2 give 1 + 4 = 5.
        // An unknown element, or one past bit 62 that would reach the sign, makes the value no
        // default.
        int64_t Bits = 0;
        for (const TFormValue& I : V.Items) {
            const int32_t N = Info->Enum->Find(I.Bytes);
            if (N < 0 || N > 62) return false;
            Bits |= int64_t{1} << N;
        }
        return Bits == D;
    }
    return false;
}

// Pascal quoting: a quote is doubled, and a control character is written by number between two
// quoted pieces, so a, tab, b reads 'a'#9'b'. The unsigned cast keeps UTF-8 bytes above 127 from
// counting as negative and so as control characters.
std::string Quoted(const std::string& S) {
    std::string Out = "'";
    for (char C : S) {
        if (C == '\'') Out += "''";
        else if (static_cast<unsigned char>(C) < 32) Out += "'#" + std::to_string(static_cast<unsigned char>(C)) + "'";
        else Out += C;
    }
    Out += '\'';
    return Out;
}

// Zero gets a plus as well, so a move straight down reads "moved +0,+8".
std::string Signed(int64_t V) { return (V >= 0 ? "+" : "") + std::to_string(V); }

// The pointer goes into R's own property list. DiffForms relies on that: it compares addresses to
// skip repeated names and subtracts them to get an index.
const TFormProperty* FindProperty(const TFormObject& R, std::string_view Name) {
    const TFormProperty* Found = nullptr;
    for (const TFormProperty& P : R.Properties)
        if (SameText(P.Name, Name)) Found = &P;  // a name given twice: the last one counts, as reading sets it
    return Found;
}

// Leaves Out alone when it returns false, so callers set it first; when the last value of that
// name is no integer, an earlier one does not stand in.
bool IntegerOf(const TFormObject& R, std::string_view Name, int64_t& Out) {
    const TFormProperty* P = FindProperty(R, Name);
    if (!P || !IsInteger(P->Value.Type)) return false;
    Out = P->Value.Int;
    return true;
}

std::string JsonString(const std::string& S) {
    std::string Out = "\"";
    for (unsigned char C : S) {
        if (C == '"' || C == '\\') {
            Out += '\\';
            Out += static_cast<char>(C);
        } else if (C < 32) {
            char Buf[8];
            std::snprintf(Buf, sizeof Buf, "\\u%04x", C);
            Out += Buf;
        } else {
            Out += static_cast<char>(C);
        }
    }
    return Out + '"';
}

} // namespace

// Exact equality: order, letter case of the names and stored types all count. True proves two
// lists alike, while false does not prove a change in meaning.
bool SameStored(const std::vector<TFormProperty>& A, const std::vector<TFormProperty>& B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (A[I].Name != B[I].Name || !SameValue(A[I].Value, B[I].Value)) return false;
    return true;
}

// "OnExecute" gives "Execute", while a bare "On" stays whole so that the result is never empty for
// it.
std::string WithoutOn(const std::string& Event) {
    return Event.size() > 2 && (Event[0] == 'O' || Event[0] == 'o') && (Event[1] == 'n' || Event[1] == 'N') ? Event.substr(2)
                                                                                                            : Event;
}

// ---------------------------------------------------------------- the model

TFormModel ReadFormFile(const std::string& Path) {
    // Diff tools such as git name the absent side of an added or deleted file this way. The empty
    // record still yields one part, so index 0 exists as MatchParts needs.
    if (Path == "/dev/null") return TFormModel(TFormObject{});
    const std::string Data = ReadWholeFile(Path);
    try {
        return TFormModel::Read(Data);
    } catch (const EReadError& E) {
        // Only errors of parsing get the path and place added; a failure of ReadWholeFile lies
        // outside the try and passes unchanged.
        throw Exception(Excerpt(Path, 200) + ": " + E.PlaceText() + ": " + E.Message());
    }
}

TFormModel TFormModel::Read(std::string_view Data) {
    // The format is told from the data, not from the file's name; a resource header is taken off
    // before the reader sees it.
    if (IsBinaryForm(Data)) return TFormModel(ReadBinaryForm(StripResourceHeader(Data)), true);
    return TFormModel(ReadTextForm(Data), false);
}

// The record sits on the heap because the parts keep pointers into it: moving the owning pointer
// leaves its address as it was.
TFormModel::TFormModel(TFormObject Root, bool Binary) : FRoot(std::make_unique<TFormObject>(std::move(Root))), FBinary(Binary) {
    Flatten(*FRoot, -1);
    // The name index starts at 1, leaving out the form, so Find never answers 0. Components
    // without a name are left out as well.
    FByName.reserve(FParts.size());
    for (size_t I = 1; I < FParts.size(); ++I)
        if (!FParts[I].Name.empty()) FByName.emplace_back(LowerKey(FParts[I].Name), static_cast<int32_t>(I));
    // Sorted for the binary search in Find; the stable sort keeps equal names in the order of the
    // parts, so the first one is found.
    std::stable_sort(FByName.begin(), FByName.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
}

// Lists each part before its children, and a parent's index is therefore smaller than its
// children's. A form holding A, with B inside, and then C gives the form 0, A 1, B 2 and C 3.
void TFormModel::Flatten(const TFormObject& Record, int32_t Parent) {
    // Iteratively: a deep form does not take the stack.
    std::vector<std::pair<const TFormObject*, int32_t>> Stack{{&Record, Parent}};
    while (!Stack.empty()) {
        auto [R, P] = Stack.back();
        Stack.pop_back();
        const auto Index = static_cast<int32_t>(FParts.size());
        FParts.push_back({R->Name, R->ClassName, P, R, FindClass(R->ClassName)});
        // Pushed backwards, since the stack hands out the last one first.
        for (auto It = R->Children.rbegin(); It != R->Children.rend(); ++It) Stack.emplace_back(&*It, Index);
    }
}

// Takes any letter case and answers -1 for an empty or unknown name, which callers test before
// using it as an index.
int32_t TFormModel::Find(std::string_view Name) const {
    if (Name.empty()) return -1;
    const std::string Key = LowerKey(Name);
    auto It = std::lower_bound(FByName.begin(), FByName.end(), Key, [](const auto& E, const std::string& K) { return E.first < K; });
    return It != FByName.end() && It->first == Key ? It->second : -1;
}

// ---------------------------------------------------------------- roles

TPropertyRole RoleOf(const TFormModel& Form, const TPart& Part, const TFormProperty& Property) {
    // The order of the tests is the rule: fixed names first, then what the class declares, and
    // guesses from the value only where the class or property is unknown.
    if (IsLayoutName(Property.Name)) return prLayout;
    if (SameText(Property.Name, "Hint") || SameText(Property.Name, "Caption")) return prCaption;
    if (const TPropInfo* Info = PropertyOf(Part, Property.Name)) {
        if (Info->Kind == pkComponent) return prReference;
        if (Info->Kind == pkMethod) return prEvent;
        return prOption;
    }
    const TValueType T = Property.Value.Type;
    const std::string& N = Property.Name;
    // Without class information an event is told by its look: "On" and more, no dot in the name,
    // and an identifier or nil as its value.
    if (N.size() > 2 && (N[0] == 'O' || N[0] == 'o') && (N[1] == 'n' || N[1] == 'N') && N.find('.') == std::string::npos &&
        (T == vaIdent || T == vaNil))
        return prEvent;
    // An identifier that names a component of this form is taken for a reference; any other one
    // stays an option.
    if (T == vaIdent && Form.Find(Property.Value.Bytes) >= 0) return prReference;
    return prOption;
}

// ---------------------------------------------------------------- values

namespace {

// The default-named handlers of a version, method (lower case) -> the key it compares under.
std::unordered_map<std::string, std::string> HandlerKeys(const TValueSpace& Space) {
    std::unordered_map<std::string, std::string> Out;
    // Needs one entry in Handlers for each part; otherwise no handler is treated as renamed.
    if (Space.Handlers.size() != Space.Form->Parts().size()) return Out;
    const auto& Parts = Space.Form->Parts();
    for (size_t I = 0; I < Parts.size(); ++I) {
        if (Space.Handlers[I] == Parts[I].Name) continue;  // not renamed: the name is its own key
        for (const TFormProperty& P : Parts[I].Record->Properties) {
            if (P.Value.Type != vaIdent || RoleOf(*Space.Form, Parts[I], P) != prEvent) continue;
            // A handler follows its component's rename only if it bears the default name. With
            // State1 renamed to Idle, IdleExecute on OnExecute maps to "state1execute", which is
            // the old version's key, so the event shows no change.
            if (SameText(P.Value.Bytes, Parts[I].Name + WithoutOn(P.Name)))
                Out[LowerKey(P.Value.Bytes)] = LowerKey(Space.Handlers[I] + WithoutOn(P.Name));
        }
    }
    return Out;
}

// Two properties mean the same when their keys are equal. The first letters keep references ("r"),
// references to no known component ("r?") and handlers ("h") apart.
std::string KeyWith(const TValueSpace& Space, const std::unordered_map<std::string, std::string>& Handlers,
                    const TPart& Part, const TFormProperty& Property) {
    const TFormValue& V = Property.Value;
    const TPropertyRole Role = RoleOf(*Space.Form, Part, Property);
    // A default value gets the empty key, the same that DiffForms gives a property that is absent,
    // so writing out a default is no change.
    if (IsDefault(PropertyOf(Part, Property.Name), V)) return {};
    if (Role == prReference && V.Type == vaIdent) {
        const int32_t Target = Space.Form->Find(V.Bytes);
        // Names holds the old name for a matched part, so a reference to a renamed component keeps
        // its key.
        return Target >= 0 ? "r" + Space.Names[static_cast<size_t>(Target)] : "r?" + LowerKey(V.Bytes);
    }
    if (Role == prEvent && V.Type == vaIdent) {
        const std::string Key = LowerKey(V.Bytes);
        auto It = Handlers.find(Key);
        return "h" + (It == Handlers.end() ? Key : It->second);
    }
    std::string Out;
    AppendKey(Out, V);
    return Out;
}

} // namespace

// To be called once Form, Names and Handlers are filled; ValueKey reads the Methods made here.
void TValueSpace::Prepare() { Methods = HandlerKeys(*this); }

std::string ValueKey(const TValueSpace& Space, const TPart& Part, const TFormProperty& Property) {
    return KeyWith(Space, Space.Methods, Part, Property);
}

// For people to read, not for comparing: different values may give one text, as two collections
// with equal counts do.
std::string ValueText(const TFormValue& V) {
    if (IsInteger(V.Type)) return std::to_string(V.Int);
    if (IsString(V.Type)) return Quoted(TextOf(V));
    switch (V.Type) {
        case vaNull:
        case vaNil: return "(none)";
        case vaFalse: return "False";
        case vaTrue: return "True";
        case vaIdent: return V.Bytes;
        case vaSet:
        case vaList: {
            std::string Out = V.Type == vaSet ? "[" : "(";
            // Sets read "[a, b]" and lists "(1 2)".
            for (size_t I = 0; I < V.Items.size(); ++I) Out += (I ? V.Type == vaSet ? ", " : " " : "") + ValueText(V.Items[I]);
            return Out + (V.Type == vaSet ? "]" : ")");
        }
        case vaCollection: return "<" + std::to_string(V.Collection.size()) + " items>";
        case vaDouble:
            // Copied rather than cast, as the string's bytes need not be aligned for a double. Any
            // other length falls through to the hexadecimal form.
            if (V.Bytes.size() == 8) {
                double D;
                std::memcpy(&D, V.Bytes.data(), 8);
                char Buf[40];
                std::snprintf(Buf, sizeof Buf, "%g", D);
                return Buf;
            }
            [[fallthrough]];
        default: {
            std::string Out = "{";
            static const char* Hex = "0123456789ABCDEF";
            // At most 16 bytes are shown, and "..." marks that more follow: the bytes 10 and 255
            // read {0AFF}.
            for (size_t I = 0; I < V.Bytes.size() && I < 16; ++I) {
                Out += Hex[static_cast<unsigned char>(V.Bytes[I]) >> 4];
                Out += Hex[static_cast<unsigned char>(V.Bytes[I]) & 15];
            }
            return Out + (V.Bytes.size() > 16 ? "...}" : "}");
        }
    }
}

// ---------------------------------------------------------------- matching

namespace {

// A part's outgoing references: (property, target part), sorted.
using TRefs = std::vector<std::pair<std::string, int32_t>>;

// The same references seen from both ends, each list indexed by part, so that a part can be
// recognised by what it points to and by what points to it.
struct TReferences {
    std::vector<TRefs> Out;   // per part
    std::vector<TRefs> In;    // per part: (property, referring part)
};

TReferences ReferencesOf(const TFormModel& F) {
    TReferences R;
    const auto& Parts = F.Parts();
    R.Out.resize(Parts.size());
    R.In.resize(Parts.size());
    for (size_t I = 0; I < Parts.size(); ++I)
        for (const TFormProperty& P : Parts[I].Record->Properties) {
            if (P.Value.Type != vaIdent || RoleOf(F, Parts[I], P) != prReference) continue;
            const int32_t T = F.Find(P.Value.Bytes);
            // A name that no component bears has no part to be filed under, so it is no evidence
            // for a match.
            if (T < 0) continue;
            R.Out[I].emplace_back(LowerKey(P.Name), T);
            R.In[static_cast<size_t>(T)].emplace_back(LowerKey(P.Name), static_cast<int32_t>(I));
        }
    return R;
}

// The bar is written even for a missing value, so each keeps its position: Left 10 and Top 20
// without a size give "i10;|i20;|||".
std::string PlaceKey(const TPart& P) {
    std::string Out;
    for (const char* N : {"Left", "Top", "Width", "Height"}) {
        const TFormProperty* Prop = FindProperty(*P.Record, N);
        if (Prop) AppendKey(Out, Prop->Value);
        Out += '|';
    }
    return Out;
}

// Empty when the part has neither property; Similarity then gives no point for it.
std::string CaptionKey(const TPart& P) {
    std::string Out;
    for (const char* N : {"Hint", "Caption"})
        if (const TFormProperty* Prop = FindProperty(*P.Record, N)) AppendKey(Out, Prop->Value);
    return Out;
}

// The references through the match: new parts as old ones (-2 for new parts without one).
TRefs Mapped(const TRefs& Refs, const std::vector<int32_t>& NewToOld) {
    // Sorted again after the change of numbers, since both the comparison and set_intersection
    // need sorted lists. As no old part has the index -2, a reference to an unmatched part never
    // counts as shared.
    TRefs Out = Refs;
    for (auto& R : Out) R.second = R.second >= 0 && NewToOld[static_cast<size_t>(R.second)] >= 0 ? NewToOld[static_cast<size_t>(R.second)] : -2;
    std::sort(Out.begin(), Out.end());
    return Out;
}

TRefs Sorted(TRefs R) {
    std::sort(R.begin(), R.end());
    return R;
}

} // namespace

// Pairs parts in passes: by name and class, or by position for unnamed ones; then by likeness for
// those left over, together with same-named pairs that look unlike. Both tables are kept in step
// throughout, so a part has at most one partner, and -1 says it has none.
TMatch MatchParts(const TFormModel& Old, const TFormModel& New) {
    const auto& OP = Old.Parts();
    const auto& NP = New.Parts();
    TMatch M;
    M.OldToNew.assign(OP.size(), -1);
    M.NewToOld.assign(NP.size(), -1);
    // The two forms are a pair whatever their names and classes.
    M.OldToNew[0] = 0;
    M.NewToOld[0] = 0;
    // Components without a name: the first of a class in a parent is the first one there.
    std::map<std::tuple<int32_t, std::string, int32_t>, int32_t> Unnamed;
    {
        std::map<std::pair<int32_t, std::string>, int32_t> Seen;
        for (size_t J = 1; J < NP.size(); ++J)
            if (NP[J].Name.empty()) {
                const std::string Class = LowerKey(NP[J].ClassName);
                // The key is parent, class and running number: the second unnamed TLabel directly
                // on the form is {0, "tlabel", 1}.
                Unnamed[{NP[J].Parent, Class, Seen[{NP[J].Parent, Class}]++}] = static_cast<int32_t>(J);
            }
    }
    std::map<std::pair<int32_t, std::string>, int32_t> SeenOld;
    for (size_t I = 1; I < OP.size(); ++I) {
        int32_t J = -1;
        if (OP[I].Name.empty()) {
            const std::string Class = LowerKey(OP[I].ClassName);
            const int32_t Ordinal = SeenOld[{OP[I].Parent, Class}]++;
            // Already decided, because a parent comes before its children in the list.
            const int32_t Parent = M.OldToNew[static_cast<size_t>(OP[I].Parent)];
            if (auto It = Unnamed.find({Parent, Class, Ordinal}); Parent >= 0 && It != Unnamed.end()) J = It->second;
        } else {
            J = New.Find(OP[I].Name);
        }
        // A name that now belongs to another class is no match, so it shows as removed and added.
        // Where a name occurs twice in the old version, the first part with it takes the partner.
        if (J > 0 && M.NewToOld[static_cast<size_t>(J)] < 0 && SameText(OP[I].ClassName, NP[static_cast<size_t>(J)].ClassName)) {
            M.OldToNew[I] = J;
            M.NewToOld[static_cast<size_t>(J)] = static_cast<int32_t>(I);
        }
    }
    // What is left: renames, told by class, parent, place and references.
    std::map<std::string, std::pair<std::vector<int32_t>, std::vector<int32_t>>> ByClass;
    // Unnamed parts without a partner stay out: they cannot have been renamed.
    for (size_t I = 1; I < OP.size(); ++I)
        if (M.OldToNew[I] < 0 && !OP[I].Name.empty()) ByClass[LowerKey(OP[I].ClassName)].first.push_back(static_cast<int32_t>(I));
    for (size_t J = 1; J < NP.size(); ++J)
        if (M.NewToOld[J] < 0 && !NP[J].Name.empty()) ByClass[LowerKey(NP[J].ClassName)].second.push_back(static_cast<int32_t>(J));
    // Everything named has its partner, so the references need not be gathered.
    if (ByClass.empty()) return M;

    const TReferences OR = ReferencesOf(Old), NR = ReferencesOf(New);
    // How much says that old part I and new part J are one component: the
    // same place 3, the same references out or in 2 each (1 for some of
    // them), the same caption 1; 0 for another parent.
    auto Similarity = [&](int32_t I, int32_t J) {
        const TPart& O = OP[static_cast<size_t>(I)];
        const TPart& N = NP[static_cast<size_t>(J)];
        // Uses the matches made so far, so a pair inside a container that has no partner yet
        // scores 0.
        const int32_t NParent = N.Parent >= 0 ? M.NewToOld[static_cast<size_t>(N.Parent)] : -1;
        if (NParent != O.Parent) return 0;
        int32_t Score = 0;
        if (PlaceKey(N) == PlaceKey(O)) Score += 3;
        auto Weigh = [&](const TRefs& A, const TRefs& B) {
            // No old references means no evidence, not agreement: two parts that both refer to
            // nothing gain no points by it.
            if (A.empty()) return 0;
            if (A == B) return 2;
            TRefs Common;
            std::set_intersection(A.begin(), A.end(), B.begin(), B.end(), std::back_inserter(Common));
            return Common.empty() ? 0 : 1;
        };
        Score += Weigh(Sorted(OR.Out[static_cast<size_t>(I)]), Mapped(NR.Out[static_cast<size_t>(J)], M.NewToOld));
        TRefs OIn = OR.In[static_cast<size_t>(I)];
        for (auto& R : OIn) R.second = R.second == I ? -3 : R.second;
        std::sort(OIn.begin(), OIn.end());
        TRefs NIn = NR.In[static_cast<size_t>(J)];
        for (auto& R : NIn)
            R.second = R.second == J ? -3 : M.NewToOld[static_cast<size_t>(R.second)] >= 0 ? M.NewToOld[static_cast<size_t>(R.second)] : -2;
        // The new marks and indexes have upset the order that Weigh needs.
        std::sort(NIn.begin(), NIn.end());
        Score += Weigh(OIn, NIn);
        const std::string OCaption = CaptionKey(O);
        if (!OCaption.empty() && CaptionKey(N) == OCaption) Score += 1;
        return Score;
    };
    // The same place is enough alone; without it, the same references one way (2) and the same
    // caption (1) just reach it. A caption by itself does not.
    constexpr int32_t Enough = 3;
    // A name given again: the old part renamed, a new one under its old name
    // (their pair has nothing in common), weighed with the rest.
    std::vector<std::pair<int32_t, int32_t>> Weak;
    for (size_t I = 1; I < OP.size(); ++I) {
        const int32_t J = M.OldToNew[I];
        if (J < 0) continue;
        auto It = ByClass.find(LowerKey(OP[I].ClassName));
        // Looks again only at classes with unmatched named parts, as elsewhere there is no other
        // partner to find. From 2 points up, such as one full set of references, the name is
        // believed.
        if (It == ByClass.end() || Similarity(static_cast<int32_t>(I), J) >= 2) continue;
        // Collected first and undone afterwards, because Similarity reads the match and would
        // judge later pairs differently if it changed in this loop.
        Weak.emplace_back(static_cast<int32_t>(I), J);
    }
    // Say State1 became Idle and a new State1 was added elsewhere. The pair by name is undone
    // here, so the old State1 can go to Idle, and the new one is left over as added.
    for (auto [I, J] : Weak) {
        M.OldToNew[static_cast<size_t>(I)] = -1;
        M.NewToOld[static_cast<size_t>(J)] = -1;
        auto& Sides = ByClass[LowerKey(OP[static_cast<size_t>(I)].ClassName)];
        Sides.first.push_back(I);
        Sides.second.push_back(J);
    }
    struct TCandidate {
        int32_t Score, I, J;
    };
    std::vector<TCandidate> Candidates;
    // Beyond this many pairs of one class only parts at the same place are weighed.
    constexpr size_t MaxPairs = 250000;
    for (auto& [Class, Sides] : ByClass) {
        auto& [Olds, News] = Sides;
        if (Olds.empty() || News.empty()) continue;
        // Back in order of the parts, as the weak pairs were added at the end.
        std::sort(Olds.begin(), Olds.end());
        std::sort(News.begin(), News.end());
        // 500 old and 500 new parts make 250000 pairs and are still weighed in full; with 501 on
        // one side only equal places are.
        const bool All = Olds.size() * News.size() <= MaxPairs;
        std::unordered_map<std::string, std::vector<int32_t>> NewsAt;
        if (!All)
            for (int32_t J : News) NewsAt[PlaceKey(NP[static_cast<size_t>(J)])].push_back(J);
        for (int32_t I : Olds) {
            auto Weigh = [&](int32_t J) {
                // Only notes the pair. Nothing is matched until all classes are weighed, so the
                // scores do not depend on the order of weighing.
                if (const int32_t Score = Similarity(I, J); Score >= Enough) Candidates.push_back({Score, I, J});
            };
            if (All) {
                for (int32_t J : News) Weigh(J);
            } else if (auto It = NewsAt.find(PlaceKey(OP[static_cast<size_t>(I)])); It != NewsAt.end()) {
                for (int32_t J : It->second) Weigh(J);
            }
        }
    }
    std::stable_sort(Candidates.begin(), Candidates.end(), [](const TCandidate& A, const TCandidate& B) {
        // The scores are swapped between the two sides, which puts the highest first; equal ones
        // go by old and then new index, so the result is the same on each run.
        return std::tie(B.Score, A.I, A.J) < std::tie(A.Score, B.I, B.J);
    });
    for (const TCandidate& C : Candidates) {
        // The best pairs are served first, and a later one whose old or new part is taken is
        // dropped.
        if (M.OldToNew[static_cast<size_t>(C.I)] >= 0 || M.NewToOld[static_cast<size_t>(C.J)] >= 0) continue;
        M.OldToNew[static_cast<size_t>(C.I)] = C.J;
        M.NewToOld[static_cast<size_t>(C.J)] = C.I;
    }
    // A name given again whose parts found no better partner: one component after all.
    for (auto [I, J] : Weak)
        if (M.OldToNew[static_cast<size_t>(I)] < 0 && M.NewToOld[static_cast<size_t>(J)] < 0) {
            // Restored only when both are still free; if either found a partner, the other one
            // stays added or removed.
            M.OldToNew[static_cast<size_t>(I)] = J;
            M.NewToOld[static_cast<size_t>(J)] = I;
        }
    return M;
}

// ---------------------------------------------------------------- the changes

const char* ChangeKindName(TChangeKind Kind) {
    // These words go into the JSON, so whoever reads that output depends on them.
    switch (Kind) {
        case ckAdded: return "added";
        case ckRemoved: return "removed";
        case ckRenamed: return "renamed";
        case ckReference: return "reference";
        case ckCaption: return "caption";
        case ckEvent: return "event";
        case ckOption: return "property";
        case ckLayout: return "layout";
    }
    return "property";
}

std::string TChange::Text() const {
    switch (Kind) {
        // For an added part New holds the parent's name, and for a removed one Old does; it is
        // empty when there is no name to show.
        case ckAdded: return Component + ": added (" + ClassName + (New.empty() ? "" : " in " + New) + ")";
        case ckRemoved: return Component + ": removed (" + ClassName + (Old.empty() ? "" : " from " + Old) + ")";
        case ckRenamed: return Old + ": renamed to " + New;
        case ckLayout: return Component + ": " + New;
        default: return Component + ": " + Property + " " + Old + " -> " + New;
    }
}

// Counts the layout changes whether or not the caller goes on to show them.
size_t TFormDiff::LayoutCount() const {
    return static_cast<size_t>(std::count_if(Changes.begin(), Changes.end(), [](const TChange& C) { return C.Kind == ckLayout; }));
}

namespace {

TChangeKind KindOf(TPropertyRole Role) {
    switch (Role) {
        case prReference: return ckReference;
        case prEvent: return ckEvent;
        case prCaption: return ckCaption;
        case prLayout: return ckLayout;
        case prOption: return ckOption;
    }
    return ckOption;
}

// The layout changes of one component in a few words.
std::string LayoutSummary(const TFormObject& O, const TFormObject& N, const std::vector<std::string>& Other) {
    std::vector<std::string> Parts;
    // Zeros, as IntegerOf leaves a missing value alone; in the texts below a missing one therefore
    // counts as 0.
    int64_t OL = 0, OT = 0, NL = 0, NT = 0, OW = 0, OH = 0, NW = 0, NH = 0;
    const bool HasOL = IntegerOf(O, "Left", OL), HasNL = IntegerOf(N, "Left", NL);
    const bool HasOT = IntegerOf(O, "Top", OT), HasNT = IntegerOf(N, "Top", NT);
    // The Has flags catch a value stored on one side only even if it is 0. From 100,40 to 120,30
    // reads "moved +20,-10".
    if (OL != NL || OT != NT || HasOL != HasNL || HasOT != HasNT) Parts.push_back("moved " + Signed(NL - OL) + "," + Signed(NT - OT));
    const bool HasOW = IntegerOf(O, "Width", OW), HasNW = IntegerOf(N, "Width", NW);
    const bool HasOH = IntegerOf(O, "Height", OH), HasNH = IntegerOf(N, "Height", NH);
    if (OW != NW || OH != NH || HasOW != HasNW || HasOH != HasNH)
        Parts.push_back("resized " + std::to_string(OW) + "x" + std::to_string(OH) + " -> " + std::to_string(NW) + "x" +
                        std::to_string(NH));
    const TFormProperty* OC = FindProperty(O, "Connectors");
    const TFormProperty* NC = FindProperty(N, "Connectors");
    const size_t OCount = OC ? OC->Value.Items.size() : 0, NCount = NC ? NC->Value.Items.size() : 0;
    // The list holds two numbers for each connector, route and offset, so index 3 is named
    // "connector 2 offset". Where one list is shorter, its missing numbers count as 0.
    for (size_t I = 0; I < std::max(OCount, NCount); ++I) {
        auto At = [](const TFormProperty* P, size_t K) -> int64_t {
            return P && K < P->Value.Items.size() ? P->Value.Items[K].Int : 0;
        };
        const int64_t A = At(OC, I), B = At(NC, I);
        if (A == B) continue;
        const std::string What = I % 2 == 0 ? " route " : " offset ";
        Parts.push_back("connector " + std::to_string(I / 2 + 1) + What + std::to_string(A) + " -> " + std::to_string(B));
    }
    for (const std::string& S : Other) Parts.push_back(S);
    std::string Out;
    for (const std::string& S : Parts) Out += (Out.empty() ? "" : "; ") + S;
    return Out;
}

} // namespace

// Matches the parts, fills a value space for each version, compares each pair's properties and
// sorts the result: changes follow the new version's parts, with removed ones placed among them.
TFormDiff DiffForms(const TFormModel& Old, const TFormModel& New) {
    TFormDiff D;
    D.Match = MatchParts(Old, New);
    const auto& OP = Old.Parts();
    const auto& NP = New.Parts();
    TValueSpace OS, NS;
    OS.Form = &Old;
    NS.Form = &New;
    OS.Names.resize(OP.size());
    OS.Handlers.resize(OP.size());
    for (size_t I = 0; I < OP.size(); ++I) {
        OS.Names[I] = LowerKey(OP[I].Name);
        OS.Handlers[I] = OP[I].Name;
    }
    NS.Names.resize(NP.size());
    NS.Handlers.resize(NP.size());
    for (size_t J = 0; J < NP.size(); ++J) {
        const int32_t I = D.Match.NewToOld[J];
        // A matched part answers to its old name and an added one to its own behind a plus, so a
        // reference moved to an added component shows as changed even if an old one bore that
        // name.
        NS.Names[J] = I >= 0 ? OS.Names[static_cast<size_t>(I)] : "+" + LowerKey(NP[J].Name);
        NS.Handlers[J] = I >= 0 ? OP[static_cast<size_t>(I)].Name : NP[J].Name;
    }
    // A rename can alter what an unchanged name refers to, so a single one, even in letter case
    // alone, turns off the shortcut for untouched parts below.
    bool Renames = false;
    for (size_t J = 1; J < NP.size() && !Renames; ++J)
        Renames = D.Match.NewToOld[J] >= 0 && OP[static_cast<size_t>(D.Match.NewToOld[J])].Name != NP[J].Name;
    // Only now, as the handler keys are made from the names filled in above.
    OS.Prepare();
    NS.Prepare();
    const auto& OH = OS.Methods;
    const auto& NH = NS.Methods;

    // Sort key of a change: first the new part it belongs to, then its place among that part's
    // changes.
    struct TKeyed {
        int64_t Primary, Secondary;
        TChange Change;
    };
    std::vector<TKeyed> Out;
    auto NameOf = [](const std::vector<TPart>& Parts, int32_t I) { return I >= 0 ? Parts[static_cast<size_t>(I)].Name : std::string(); };
    for (size_t J = 0; J < NP.size(); ++J) {
        const TPart& N = NP[J];
        const int32_t I = D.Match.NewToOld[J];
        const auto Key = static_cast<int64_t>(J);
        if (I < 0) {
            // One entry covers an added part: its properties are not listed, and its children come
            // as additions of their own.
            TChange C{ckAdded, N.Name, N.ClassName, "", "", NameOf(NP, N.Parent), -1, static_cast<int32_t>(J)};
            Out.push_back({Key, 0, std::move(C)});
            continue;
        }
        const TPart& O = OP[static_cast<size_t>(I)];
        int64_t Sub = 0;
        // Completes a change with both part indexes and, where left empty, the new name and class;
        // Sub keeps the order of the calls.
        auto Add = [&](TChange C) {
            C.OldPart = I;
            C.NewPart = static_cast<int32_t>(J);
            if (C.Component.empty()) C.Component = N.Name;
            if (C.ClassName.empty()) C.ClassName = N.ClassName;
            Out.push_back({Key, Sub++, std::move(C)});
        };
        // The form itself is left out: a new name for it is not reported.
        if (O.Name != N.Name && J > 0) Add({ckRenamed, N.Name, N.ClassName, "Name", O.Name, N.Name});
        // The new parent as an old index; -1 if that parent was added, which differs from the old
        // one and so shows as a change of parent.
        const int32_t NParent = N.Parent >= 0 ? D.Match.NewToOld[static_cast<size_t>(N.Parent)] : -1;
        if (NParent != O.Parent) Add({ckOption, "", "", "Parent", NameOf(OP, O.Parent), NameOf(NP, N.Parent)});
        // Untouched (stored alike, and no reference can have moved under a rename): nothing to weigh.
        if (!Renames && SameStored(O.Record->Properties, N.Record->Properties)) continue;
        // The properties: in the new version's order, then those it no longer has.
        bool LayoutChanged = false;
        std::vector<std::string> OtherLayout;
        // Marks the old properties that a new one has been compared with, so the second loop takes
        // up just those that went.
        std::vector<char> OldSeen(O.Record->Properties.size(), 0);
        auto Compare = [&](const TFormProperty* OProp, const TFormProperty* NProp) {
            // An absent property and one at its default both give the empty key, so going from one
            // to the other is no change.
            const std::string OK = OProp ? KeyWith(OS, OH, O, *OProp) : std::string();
            const std::string NK = NProp ? KeyWith(NS, NH, N, *NProp) : std::string();
            if (OK == NK) return;
            const TFormProperty& Any = NProp ? *NProp : *OProp;
            const TPropertyRole Role = RoleOf(NProp ? New : Old, NProp ? N : O, Any);
            if (Role == prLayout) {
                // Layout is gathered into one change for the component instead of one for each
                // property.
                LayoutChanged = true;
                // LayoutSummary words these five itself; others, such as ClientWidth, are handed
                // to it as finished text.
                if (!SameText(Any.Name, "Left") && !SameText(Any.Name, "Top") && !SameText(Any.Name, "Width") &&
                    !SameText(Any.Name, "Height") && !SameText(Any.Name, "Connectors"))
                    OtherLayout.push_back(Any.Name + " " + (OProp ? ValueText(OProp->Value) : "(none)") + " -> " +
                                          (NProp ? ValueText(NProp->Value) : "(none)"));
                return;
            }
            Add({KindOf(Role), "", "", Any.Name, OProp ? ValueText(OProp->Value) : "(none)", NProp ? ValueText(NProp->Value) : "(none)"});
        };
        for (const TFormProperty& P : N.Record->Properties) {
            if (FindProperty(*N.Record, P.Name) != &P) continue;  // given twice: the last counts
            const TFormProperty* OProp = FindProperty(*O.Record, P.Name);
            // The pointer lies in this same list, so the difference is the property's index.
            if (OProp) OldSeen[static_cast<size_t>(OProp - O.Record->Properties.data())] = 1;
            Compare(OProp, &P);
        }
        for (size_t K = 0; K < O.Record->Properties.size(); ++K) {
            const TFormProperty& P = O.Record->Properties[K];
            // Left out are those already compared, earlier ones of a repeated name, and those the
            // new version still has.
            if (OldSeen[K] || FindProperty(*O.Record, P.Name) != &P || FindProperty(*N.Record, P.Name)) continue;
            Compare(&P, nullptr);
        }
        if (LayoutChanged) Add({ckLayout, "", "", "", "", LayoutSummary(*O.Record, *N.Record, OtherLayout)});
    }
    // What went: after the last part before it that stayed.
    int64_t After = 0;
    for (size_t I = 0; I < OP.size(); ++I) {
        const int32_t J = D.Match.OldToNew[I];
        if (J >= 0) {
            // The list begins with the form, which is matched, so After is set before the first
            // removed part.
            After = J;
            continue;
        }
        TChange C{ckRemoved, OP[I].Name, OP[I].ClassName, "", NameOf(OP, OP[I].Parent), "", static_cast<int32_t>(I), -1};
        Out.push_back({After, 1000000000 + static_cast<int64_t>(I), std::move(C)});
    }
    std::stable_sort(Out.begin(), Out.end(), [](const TKeyed& A, const TKeyed& B) {
        return std::tie(A.Primary, A.Secondary) < std::tie(B.Primary, B.Secondary);
    });
    D.Changes.reserve(Out.size());
    // Moved out of the sorted list, whose keys have done their work.
    for (TKeyed& K : Out) D.Changes.push_back(std::move(K.Change));
    return D;
}

// Writes one object to a line. Without changes the array holds just a line break and is still
// valid JSON.
std::string ChangesJson(const TFormDiff& Diff, bool WithLayout) {
    std::string Out = "{\"changes\":[";
    bool First = true;
    for (const TChange& C : Diff.Changes) {
        if (C.Kind == ckLayout && !WithLayout) continue;
        Out += First ? "\n" : ",\n";
        First = false;
        Out += "{\"kind\":" + JsonString(ChangeKindName(C.Kind)) + ",\"component\":" + JsonString(C.Component) +
               ",\"class\":" + JsonString(C.ClassName);
        if (!C.Property.empty()) Out += ",\"property\":" + JsonString(C.Property);
        // For added and removed parts these fields hold a parent's name rather than a value, so
        // they are left out; "text" still tells the parent.
        if (C.Kind != ckAdded && C.Kind != ckRemoved) Out += ",\"old\":" + JsonString(C.Old) + ",\"new\":" + JsonString(C.New);
        Out += ",\"text\":" + JsonString(C.Text()) + "}";
    }
    // The count is given even when WithLayout is false, so a reader can tell that layout changes
    // were left out.
    Out += "\n],\"layout\":" + std::to_string(Diff.LayoutCount()) + "}\n";
    return Out;
}

} // namespace formdiff
