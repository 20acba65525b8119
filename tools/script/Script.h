#pragma once
// Scripts: the comma-separated actions that --play takes, in every program and
// mode (the designer's design and Run mode, attached, replaying; the demo).
// A mode's words are one table of verbs (name, argument, help, action), read
// by the parser, the player and --help alike; nobody else parses them.
//
//   const script::TVerb<TPlayer> Verbs[] = {
//       {"save", {script::akText, "FILE"}, "saves to FILE", Save, script::raFailedOnValue},
//       ...
//   };
//   script::Parse(Verbs, Language, Text, Steps, Error);   // checks every action first
//   script::TResult R = script::Perform(Verbs, Player, Steps[I]);
//
// This room knows nothing of the designer or the demo: it links the core alone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace script {

// What may follow a verb's colon.
enum TArgKind {
    akNone,    // nothing
    akText,    // anything but nothing: a file, a name, an assignment; Check may look closer
    akCount,   // a whole number from Min to Max
    akFields,  // Fields colon-separated parts, the last Numbers of them whole numbers, maybe negative (NAME:X:Y)
    akChoice,  // one of the words of Shape split at '|'; the word N stands for any whole number
};

struct TArgument {
    TArgKind Kind = akNone;
    const char* Shape = "";  // how the help writes it: FILE, N, NAME:X:Y, yes|no
    int Fields = 0;          // akFields
    int Numbers = 0;         // akFields
    uint64_t Min = 0, Max = UINT64_MAX;  // akCount
    // akText: "" when Value is good, else what is wrong with it ("unknown key").
    std::string (*Check)(const std::string& Value) = nullptr;
};

// One action as the script wrote it, checked against its verb.
struct TStep {
    std::string Verb;
    std::vector<std::string> Args;  // akFields: the parts; otherwise the value, when there is one
    std::string Text;               // as written, for messages
    uint64_t Count = 0;             // akCount, and akChoice's N
};

// How an action ended.
enum TOutcome {
    soDone,
    soRefused,  // it could not be done as asked (the form would not take it): said, the script goes on
    soFailed,   // a file could not be read or written: said, the script stops, the program ends with 1
    soMissing,  // it names what is not there: said, the script stops, the program ends with 2
    soClose,    // the script ends here
};

// What an Exception escaping a verb's action means.
enum TRaised {
    raRefused,        // a refusal
    raFailed,         // a failure
    raFailedOnValue,  // a failure, said after the action's value (the file it could not read or write)
    raFailedOnVerb,   // a failure, said after the verb
};

// The one way an action says it cannot be done: it raises this (or any
// Exception, which its verb's TRaised reads); Perform catches it.
class TRefusal : public platform::Exception {
public:
    TRefusal(TOutcome Outcome, const std::string& Why) : platform::Exception(Why), FOutcome(Outcome) {}
    TOutcome Outcome() const { return FOutcome; }

private:
    TOutcome FOutcome;
};

[[noreturn]] inline void Refuse(const std::string& Why) { throw TRefusal(soRefused, Why); }
[[noreturn]] inline void Fail(const std::string& Why) { throw TRefusal(soFailed, Why); }
[[noreturn]] inline void Missing(const std::string& Why) { throw TRefusal(soMissing, Why); }

// A verb's words, as the parser and the help read them.
struct TSyntax {
    const char* Name = "";
    TArgument Argument = {};
    const char* Help = "";
};

template <class TContext>
using TAct = TOutcome (*)(TContext&, const TStep&);

// One verb of a mode. Act is empty where the mode plays its steps itself.
template <class TContext>
struct TVerb : TSyntax {
    TAct<TContext> Act = nullptr;
    TRaised Raised = raRefused;
};

// The language a mode speaks, for its messages and its help.
struct TLanguage {
    const char* Title;       // the help's first line
    const char* Unknown;     // after "unknown action 'X'" (" when attached (see --help)")
    size_t Column = 24;      // where the help's texts begin
    const char* After = "";  // the help's last lines (what a KEY may be)
};

// An action's outcome, the message ready to say.
struct TResult {
    TOutcome Outcome = soDone;
    std::string Why = {};
    bool Raised = false;  // an Exception from the action, not a refusal it made itself
    std::string Message = {};  // then: its message as raised, before any value or verb was put before it
};

// ---------------------------------------------------------------- one of each

// The script's actions: split at commas that are not inside quotes ('...'),
// brackets, parentheses or braces (a set: may assign a set or a string).
// Nothing at all is no action.
std::vector<std::string> Split(const std::string& Script);
// A value's fields between its colons (NAME:X:Y), empty ones kept.
std::vector<std::string> SplitColons(const std::string& S);

// Checks each action against its verb; false with the first bad one in Error.
bool Parse(const std::vector<const TSyntax*>& Verbs, const TLanguage& Language, const std::string& Script,
           std::vector<TStep>& Steps, std::string& Error);

// "  name:SHAPE   what it does", one line a verb, after the language's title.
std::string Help(const std::vector<const TSyntax*>& Verbs, const TLanguage& Language);

// Whole number, no sign, no spaces, within range.
bool ParseCount(const std::string& Text, uint64_t& N, uint64_t Max = UINT64_MAX);

template <class TContext, size_t N>
std::vector<const TSyntax*> Syntaxes(const TVerb<TContext> (&Verbs)[N]) {
    std::vector<const TSyntax*> Out;
    for (const TVerb<TContext>& V : Verbs) Out.push_back(&V);
    return Out;
}

template <class TContext, size_t N>
bool Parse(const TVerb<TContext> (&Verbs)[N], const TLanguage& Language, const std::string& Script,
           std::vector<TStep>& Steps, std::string& Error) {
    return Parse(Syntaxes(Verbs), Language, Script, Steps, Error);
}

template <class TContext, size_t N>
std::string Help(const TVerb<TContext> (&Verbs)[N], const TLanguage& Language) {
    return Help(Syntaxes(Verbs), Language);
}

// A mode as --help and the tests see it: its language and its verbs' words.
struct TMode {
    TLanguage Language;
    std::vector<const TSyntax*> Verbs;
    std::string Help() const { return script::Help(Verbs, Language); }
};

template <class TContext, size_t N>
const TVerb<TContext>* FindVerb(const TVerb<TContext> (&Verbs)[N], const std::string& Name) {
    for (const TVerb<TContext>& V : Verbs)
        if (Name == V.Name) return &V;
    return nullptr;
}

// Does one parsed step: its verb's action, with whatever it raises turned into
// the outcome and the message. The one place an action's fault is caught.
template <class TContext, size_t N>
TResult Perform(const TVerb<TContext> (&Verbs)[N], TContext& Context, const TStep& Step) {
    const TVerb<TContext>* Verb = FindVerb(Verbs, Step.Verb);
    if (!Verb || !Verb->Act) return {soMissing, "unknown action"};
    try {
        return {Verb->Act(Context, Step)};
    } catch (const TRefusal& R) {
        return {R.Outcome(), R.Message()};
    } catch (const platform::Exception& E) {
        switch (Verb->Raised) {
        case raRefused: return {soRefused, E.Message(), true, E.Message()};
        case raFailed: break;
        case raFailedOnValue:
            return {soFailed, (Step.Args.empty() ? Step.Verb : Step.Args[0]) + ": " + E.Message(), true, E.Message()};
        case raFailedOnVerb: return {soFailed, Step.Verb + ": " + E.Message(), true, E.Message()};
        }
        return {soFailed, E.Message(), true, E.Message()};
    }
}

} // namespace script
