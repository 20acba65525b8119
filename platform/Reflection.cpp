/*
 * Keeps the tables through which form data finds things by name: a class's published properties
 * and fields, enumeration ordinals, the named values of colours, cursors and charsets, and the
 * classes themselves. Properties and classes are found through maps with lower-cased keys, while
 * fields, enumeration names, cursors and charsets are searched in order. Registration must come
 * before lookup, and a lookup answers null, -1, false or an empty string for what it does not
 * know. The class registry holds addresses only, so a registered class must outlive its use there.
 */
#include "platform/Reflection.h"


#include <cctype>
#include <unordered_map>

#include "platform/Encoding.h"
#include "platform/Types.h"

namespace platform {

// ---------------------------------------------------------------- published properties and fields of a class

TPropInfo& TClassInfo::AddProperty(std::shared_ptr<TPropInfo> Property) {
    // The key is made first, because Property is moved from below and its name could not be read
    // afterwards.
    std::string Key = LowerKey(Property->Name);
    auto Found = FPropertyIndex.find(Key);
    if (Found != FPropertyIndex.end()) {
        // A name published again, in any case, replaces the earlier entry in the same slot, so the
        // order of the properties and the other indexes stay valid. References to the replaced
        // entry must not be kept.
        FProperties[Found->second] = std::move(Property);
        return *FProperties[Found->second];
    }
    // The index is the size before the push: with two properties present the new one gets 2, which
    // is where push_back puts it. Swapping the two lines would make each index one too high.
    FPropertyIndex.emplace(std::move(Key), FProperties.size());
    FProperties.push_back(std::move(Property));
    return *FProperties.back();
}

const TPropInfo* TClassInfo::FindProperty(std::string_view Name) const {
    auto Found = FPropertyIndex.find(LowerKey(Name));
    return Found == FPropertyIndex.end() ? nullptr : FProperties[Found->second].get();
}

void TClassInfo::AddField(TPublishedField Field) { FFields.push_back(std::move(Field)); }

// Returns the first match, so among fields of the same name the earliest added wins, unlike
// properties, where the latest does.
const TPublishedField* TClassInfo::FindField(std::string_view Name) const {
    for (const auto& F : FFields)
        if (SameText(F.Name, Name)) return &F;
    return nullptr;
}

// ---------------------------------------------------------------- enums and identifiers

int32_t TEnumInfo::Find(std::string_view Name) const {
    // The position in the list is the ordinal, so Names needs an entry for each value from 0
    // without gaps. With "ldIncoming", "ldOutgoing", finding "ldOutgoing" gives 1.
    for (size_t I = 0; I < Names.size(); ++I)
        if (SameText(Names[I], Name))
            return static_cast<int32_t>(I);
    return -1;
}

namespace {

TIdentMap MakeMap(std::vector<std::pair<const char*, int64_t>> Pairs) {
    // Both functions hold the same list, which lives as long as either of them or a copy does. The
    // names are kept as bare pointers, so callers pass string literals.
    auto Shared = std::make_shared<std::vector<std::pair<const char*, int64_t>>>(std::move(Pairs));
    return {[Shared](int64_t V) -> std::string {
                for (const auto& [N, X] : *Shared)
                    if (X == V) return N;
                return {};
            },
            [Shared](const std::string& S, int64_t& V) {
                for (const auto& [N, X] : *Shared)
                    if (SameText(N, S)) {
                        V = X;
                        return true;
                    }
                return false;
            }};
}

std::unordered_map<std::string, const TClassInfo*>& Classes() {
    // Built on first use, so a registration made during static initialisation finds the map ready.
    static std::unordered_map<std::string, const TClassInfo*> Map;
    return Map;
}

} // namespace

const TIdentMap& ColorIdents() {
    static const TIdentMap Map{[](int64_t V) { return ColorToIdent(static_cast<TColor>(V)); },
                               [](const std::string& S, int64_t& V) {
                                   TColor C;
                                   if (!IdentToColor(S, C)) return false;
                                   // Reached only for a known name; on failure the caller's V
                                   // keeps its value.
                                   V = C;
                                   return true;
                               }};
    return Map;
}

const TIdentMap& CursorIdents() {
    static const TIdentMap Map = MakeMap({{"crDefault", crDefault},   {"crNone", crNone},
                                          {"crArrow", crArrow},       {"crCross", crCross},
                                          {"crIBeam", crIBeam},       {"crSizeNESW", crSizeNESW},
                                          {"crSizeNS", crSizeNS},     {"crSizeNWSE", crSizeNWSE},
                                          {"crSizeWE", crSizeWE},     {"crUpArrow", crUpArrow},
                                          {"crHourGlass", crHourGlass}, {"crDrag", crDrag},
                                          {"crNoDrop", crNoDrop},     {"crHSplit", crHSplit},
                                          {"crVSplit", crVSplit},     {"crMultiDrag", crMultiDrag},
                                          {"crSQLWait", crSQLWait},   {"crNo", crNo},
                                          {"crAppStart", crAppStart}, {"crHelp", crHelp},
                                          {"crHandPoint", crHandPoint}, {"crSizeAll", crSizeAll}});
    return Map;
}

const TIdentMap& CharsetIdents() {
    static const TIdentMap Map = MakeMap({{"ANSI_CHARSET", 0},         {"DEFAULT_CHARSET", 1},
                                          {"SYMBOL_CHARSET", 2},       {"MAC_CHARSET", 77},
                                          {"SHIFTJIS_CHARSET", 128},   {"HANGEUL_CHARSET", 129},
                                          {"JOHAB_CHARSET", 130},      {"GB2312_CHARSET", 134},
                                          {"CHINESEBIG5_CHARSET", 136}, {"GREEK_CHARSET", 161},
                                          {"TURKISH_CHARSET", 162},    {"VIETNAMESE_CHARSET", 163},
                                          {"HEBREW_CHARSET", 177},     {"ARABIC_CHARSET", 178},
                                          {"BALTIC_CHARSET", 186},     {"RUSSIAN_CHARSET", 204},
                                          {"THAI_CHARSET", 222},       {"EASTEUROPE_CHARSET", 238},
                                          {"OEM_CHARSET", 255}});
    return Map;
}

// A later class of the same name takes the place of the earlier one.
void RegisterClass(const TClassInfo& Class) { Classes()[LowerKey(Class.Name())] = &Class; }

const TClassInfo* FindClass(std::string_view Name) {
    auto Found = Classes().find(LowerKey(Name));
    return Found == Classes().end() ? nullptr : Found->second;
}

} // namespace platform
