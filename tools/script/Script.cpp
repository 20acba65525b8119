/*
 * Turns a script into checked steps and renders the help from the same verb table. Parse cuts the
 * text with Split, takes the part before the first colon as the verb, finds it in the table and
 * has Read check the rest against that verb's argument rules. Read leans on SplitColons, Words and
 * ParseCount, and reports through a string in which empty means good. No state is kept between
 * calls.
 */
#include "script/Script.h"

#include <algorithm>

#include "platform/Stream/File.h"

namespace script {

using platform::Excerpt;

std::vector<std::string> SplitColons(const std::string& S) {
    std::vector<std::string> Out;
    size_t Start = 0;
    // Running one past the end makes the end act as a last colon, so "A::3" gives "A", "" and "3",
    // and an empty string gives one empty field.
    for (size_t I = 0; I <= S.size(); ++I)
        if (I == S.size() || S[I] == ':') {
            Out.push_back(S.substr(Start, I - Start));
            Start = I + 1;
        }
    return Out;
}

namespace {

// A whole number, maybe negative (a point left of or above a control).
bool IsNumber(const std::string& S) {
    uint64_t Ignored;
    // A lone "-" keeps its sign and so fails as a non-digit. The limit holds for the digits after
    // the sign, so the range is -2147483647 to 2147483647.
    return ParseCount(S.size() > 1 && S[0] == '-' ? S.substr(1) : S, Ignored, INT32_MAX);
}

std::vector<std::string> Words(const char* Shape) {
    std::vector<std::string> Out;
    std::string Word;
    for (const char* C = Shape;; ++C) {
        if (*C == '|' || *C == 0) {
            Out.push_back(Word);
            Word.clear();
            if (*C == 0) break;
            continue;
        }
        Word += *C;
    }
    return Out;
}

// The value of Item after its verb, checked; "" or what is wrong.
std::string Read(const TSyntax& Verb, const std::string& Item, bool HasValue, const std::string& Value, TStep& Step) {
    const TArgument& A = Verb.Argument;
    const std::string Got = " (got '" + Excerpt(Item) + "')";
    const std::string Is = "'" + Excerpt(Item) + "' is not " + Verb.Name + ":" + A.Shape;
    // A bare colon counts as a value here, so "verb:" is turned down too; the other kinds treat it
    // like a missing value.
    if (A.Kind == akNone) return HasValue ? "the action '" + Step.Verb + "' takes no argument" + Got : "";
    if (Value.empty()) return "the action '" + Step.Verb + "' needs " + A.Shape + Got;
    switch (A.Kind) {
    case akNone: break;
    case akText:
        if (A.Check)
            if (std::string Wrong = A.Check(Value); !Wrong.empty()) return Wrong + " in '" + Excerpt(Item) + "'";
        Step.Args = {Value};
        return {};
    case akCount:
        if (!ParseCount(Value, Step.Count, A.Max) || Step.Count < A.Min) return Is;
        Step.Args = {Value};
        return {};
    case akFields: {
        Step.Args = SplitColons(Value);
        if (Step.Args.size() != static_cast<size_t>(A.Fields)) return Is;
        // With 3 fields and 2 numbers the check starts at index 1. Numbers must not exceed Fields:
        // the unsigned subtraction would wrap and no part would be checked.
        for (size_t I = Step.Args.size() - static_cast<size_t>(A.Numbers); I < Step.Args.size(); ++I)
            if (!IsNumber(Step.Args[I])) return Is;
        return {};
    }
    case akChoice:
        for (const std::string& W : Words(A.Shape))
            if (W == Value || (W == "N" && ParseCount(Value, Step.Count))) {
                Step.Args = {Value};
                return {};
            }
        return Is;
    }
    return {};
}

} // namespace

// N is written only on success, so a caller's value survives bad text.
bool ParseCount(const std::string& Text, uint64_t& N, uint64_t Max) {
    if (Text.empty() || Text.size() > 20) return false;
    uint64_t Value = 0;
    for (char C : Text) {
        if (C < '0' || C > '9') return false;
        const uint64_t Digit = static_cast<uint64_t>(C - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently: after
        // 1844674407370955161 a 5 still fits, a 6 does not.
        if (Value > (UINT64_MAX - Digit) / 10) return false;
        Value = Value * 10 + Digit;
    }
    if (Value > Max) return false;
    N = Value;
    return true;
}

// Quotes and brackets stay in the parts. "a," gives "a" and an empty part, which Parse then looks
// up as a verb like any other.
std::vector<std::string> Split(const std::string& Script) {
    std::vector<std::string> Parts;
    if (Script.empty()) return Parts;
    std::string Current;
    int Depth = 0;
    bool Quoted = false;
    for (char C : Script) {
        if (C == '\'') Quoted = !Quoted;
        if (!Quoted && (C == '(' || C == '[' || C == '<' || C == '{')) ++Depth;
        if (!Quoted && (C == ')' || C == ']' || C == '>' || C == '}')) --Depth;
        if (C == ',' && !Quoted && Depth <= 0) {
            Parts.push_back(Current);
            Current.clear();
            continue;
        }
        Current += C;
    }
    Parts.push_back(Current);
    return Parts;
}

// Steps is appended to, not cleared; on failure it keeps the steps that came before the bad one.
bool Parse(const std::vector<const TSyntax*>& Verbs, const TLanguage& Language, const std::string& Script,
           std::vector<TStep>& Steps, std::string& Error) {
    for (const std::string& Item : Split(Script)) {
        TStep Step;
        Step.Text = Item;
        const size_t Colon = Item.find(':');
        Step.Verb = Item.substr(0, Colon);
        const TSyntax* Verb = nullptr;
        for (const TSyntax* V : Verbs)
            if (Step.Verb == V->Name) Verb = V;
        if (!Verb) {
            Error = "unknown action '" + Excerpt(Item) + "'" + Language.Unknown;
            return false;
        }
        // Only the first colon separates, so later ones stay in the value for Read to judge.
        Error = Read(*Verb, Item, Colon != std::string::npos, Colon == std::string::npos ? "" : Item.substr(Colon + 1), Step);
        if (!Error.empty()) return false;
        Steps.push_back(std::move(Step));
    }
    return true;
}

std::string Help(const std::vector<const TSyntax*>& Verbs, const TLanguage& Language) {
    std::string Out = std::string(Language.Title) + "\n";
    for (const TSyntax* V : Verbs) {
        std::string Head = std::string("  ") + V->Name + (V->Argument.Kind == akNone ? "" : std::string(":") + V->Argument.Shape);
        // Pads to Column, but keeps at least one space after a long head: with Column 24, 11
        // characters grow to 24, and 24 to 25.
        Head.resize(std::max(Head.size() + 1, Language.Column), ' ');
        Out += Head + V->Help + "\n";
    }
    return Out + Language.After;
}

} // namespace script
