/*
 * Judges a proposed name by its text alone and turns the first fault found into words a message
 * can append to the name. IdentFault tests the shape before it asks IsCppKeyword, and reserved
 * forms come last, so a name gets one verdict. The keyword table is the sole state, built on first
 * use and then just read.
 */
#include "platform/Identifier.h"

#include <unordered_set>

namespace platform {

namespace {
// Plain ASCII ranges rather than isalpha, so the answer does not depend on the locale and a byte
// of a UTF-8 sequence is refused whether char is signed or not.
bool Letter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; }
bool Digit(char C) { return C >= '0' && C <= '9'; }
} // namespace

// The table's views point at string literals, which outlive it. The match is exact: class is
// found, Class is not.
bool IsCppKeyword(std::string_view Name) {
    // clang-format off
    static const std::unordered_set<std::string_view> Words = {
        "alignas",   "alignof",      "and",          "and_eq",    "asm",       "auto",        "bitand",
        "bitor",     "bool",         "break",        "case",      "catch",     "char",        "char8_t",
        "char16_t",  "char32_t",     "class",        "compl",     "concept",   "const",       "consteval",
        "constexpr", "constinit",    "const_cast",   "continue",  "co_await",  "co_return",   "co_yield",
        "decltype",  "default",      "delete",       "do",        "double",    "dynamic_cast", "else",
        "enum",      "explicit",     "export",       "extern",    "false",     "float",       "for",
        "friend",    "goto",         "if",           "inline",    "int",       "long",        "mutable",
        "namespace", "new",          "noexcept",     "not",       "not_eq",    "nullptr",     "operator",
        "or",        "or_eq",        "private",      "protected", "public",    "register",    "reinterpret_cast",
        "requires",  "return",       "short",        "signed",    "sizeof",    "static",      "static_assert",
        "static_cast", "struct",     "switch",       "template",  "this",      "thread_local", "throw",
        "true",      "try",          "typedef",      "typeid",    "typename",  "union",       "unsigned",
        "using",     "virtual",      "void",         "volatile",  "wchar_t",   "while",       "xor",
        "xor_eq"};
    // clang-format on
    return Words.count(Name) > 0;
}

TIdentFault IdentFault(std::string_view Name) {
    if (Name.empty() || !Letter(Name[0])) return ifNotIdent;
    for (char C : Name)
        if (!Letter(C) && !Digit(C)) return ifNotIdent;
    if (IsCppKeyword(Name)) return ifKeyword;
    // _Form and my__form are reserved; _form and a lone underscore pass. The size test keeps
    // Name[1] in range.
    if ((Name.size() > 1 && Name[0] == '_' && Name[1] >= 'A' && Name[1] <= 'Z') ||
        Name.find("__") != std::string_view::npos)
        return ifReserved;
    return ifNone;
}

const char* IdentFaultText(TIdentFault Fault) {
    switch (Fault) {
    case ifNone: return "";
    case ifNotIdent: return "is not a C++ identifier";
    case ifKeyword: return "is a C++ keyword";
    case ifReserved: return "is a name C++ reserves";
    }
    // Reached just for a value outside the enumeration.
    return "";
}

} // namespace platform
