// statmach-check: the diagram checks over form files, for people and builds.
//   statmach-check [--werror] [--format text|json] FORM...
// One line per problem, FILE:LINE: error|warning|note: NAME: message [code],
// LINE being the line of the component's "object" line (a binary form has
// no lines: FILE: ...). Exit status 0 when there is no error (and, with
// --werror, no warning), 1 when there is, 2 for a wrong command line or a
// form that cannot be read.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Controls/Placeholder.h"
#include "platform/Stream/File.h"
#include "platform/Stream/Filer.h"
#include "platform/Stream/FormData.h"
#include "platform/Stream/StoredForm.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"
#include "cli/CommandLine.h"
#include "tools/SameFile.h"

using namespace platform;

namespace {

// Parses the command line, reads the forms one after another and prints the problems found in
// their diagrams, as text lines or as one JSON array. A form's bytes become a TFormObject tree,
// which gives both the line table and the designed form that statmach::CheckForm examines inside a
// callback. Its problems are gathered in one list of TFound, and printing waits for the last form,
// so the counts and the exit status cover the whole run. A form that cannot be read is told on
// standard error and makes the status 2, but the others are still checked.
const cli::TProgram Program{
    .Name = "statmach-check",
    .Summary = "checks the state diagrams of form files",
    .Synopsis = {"[--werror] [--format text|json] FORM...", "--codes"},
    .Description =
        "Reads each FORM (a text or binary form file) as the designer reads it and checks the state diagrams of "
        "its state machines; --codes lists every check and what it finds.\n"
        "\n"
        "Each problem is one line, FILE:LINE: error|warning|note: NAME: message [code], LINE being the line of "
        "the component's object line (a binary form has no lines: FILE: ...), which compilers' and editors' "
        "error parsers pick up. A count of the problems follows on standard error.",
    .Options = {{"--werror", "", "warnings fail the check as errors do"},
                {"--format", "text|json", "one line per problem (text), or one JSON array of the problems (json)"},
                {"--codes", "", "lists the problem codes and what each finds"},
                {"--", "", "the arguments after it are forms, even when they begin with '-'"}},
    .Exits = {{0, "no error (with --werror: no warning either)"},
              {1, "the forms have errors (with --werror: or warnings)"},
              {2, "a wrong command line, or a form that could not be read"}},
    .SeeAlso = {"statmach-designer(1)", "statmach-formc(1)", "statmach-render(1)"},
};

// Returns the status for a wrong command line, so that main can write "return Refuse(...)" and
// leave in one step.
int Refuse(const std::string& What) {
    std::cerr << "statmach-check: " << What << "\n" << cli::Usage(Program);
    return 2;
}

// Each component's "object" line in a text form, by name.
std::unordered_map<std::string, uint32_t> ObjectLines(const TFormObject& Form) {
    std::unordered_map<std::string, uint32_t> Lines;
    // An explicit stack takes the place of recursion, so deep nesting costs no call depth. It
    // holds pointers into Form, which must stay unchanged during the walk.
    std::vector<const TFormObject*> Pending{&Form};
    while (!Pending.empty()) {
        const TFormObject& O = *Pending.back();
        Pending.pop_back();
        if (!O.Name.empty()) Lines.emplace(O.Name, O.Where);  // the first of a name holds
        // Pushed last to first, so the first child is popped next and its whole subtree comes
        // before its sibling. That gives the order of the file, which emplace above relies on to
        // keep the first of two equal names.
        for (auto C = O.Children.rbegin(); C != O.Children.rend(); ++C) Pending.push_back(&*C);
    }
    return Lines;
}

// One problem, ready to print. It holds strings and no component pointers, so it can outlive the
// callback in which the form was checked. Line is empty for a binary form or for a name the line
// table lacks.
struct TFound {
    std::string File;
    std::optional<uint32_t> Line;
    statmach::TProblemSeverity Severity;
    std::string Name;
    std::string Message;
    std::string Code;
    std::vector<std::string> Components;
};

// A line of text: the carriage return of an engine message becomes a space.
std::string OneLine(const std::string& S) {
    std::string Out;
    for (size_t I = 0; I < S.size(); ++I) {
        if (S[I] == '\r' || S[I] == '\n') {
            // Skips the line feed of a CR LF pair, so "a\r\nb" becomes "a b" with one space, while
            // two bare line feeds give two.
            if (S[I] == '\r' && I + 1 < S.size() && S[I + 1] == '\n') ++I;
            Out += ' ';
        } else {
            Out += S[I];
        }
    }
    return Out;
}

std::string Json(const std::string& S) {
    std::string Out = "\"";
    // The bytes are taken as unsigned: where char is signed, a UTF-8 byte such as 0xC3 would be
    // negative, pass the test for C < 0x20 and be escaped as a control character.
    for (unsigned char C : S) {
        switch (C) {
        case '"':
            Out += "\\\"";
            break;
        case '\\':
            Out += "\\\\";
            break;
        case '\n':
            Out += "\\n";
            break;
        case '\r':
            Out += "\\r";
            break;
        case '\t':
            Out += "\\t";
            break;
        default:
            if (C < 0x20 || C == 0x7F) {
                char Hex[8];
                std::snprintf(Hex, sizeof Hex, "\\u%04x", C);
                Out += Hex;
            } else {
                Out += static_cast<char>(C);
            }
        }
    }
    return Out + "\"";
}

// A name as JSON may carry it: bytes that are not UTF-8 become '?'.
std::string Utf8(const std::string& S) {
    std::string Out;
    for (size_t I = 0; I < S.size();) {
        unsigned char C = static_cast<unsigned char>(S[I]);
        // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is
        // 14, so three; 0xF0 >> 3 is 30, so four. A continuation byte in the lead's place gets 0
        // and is refused.
        size_t Length = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 0;
        // The length is tested against the end of the string first, so the loop below never reads
        // past a sequence that is cut short.
        bool Good = Length > 0 && I + Length <= S.size();
        for (size_t K = 1; Good && K < Length; ++K)
            Good = (static_cast<unsigned char>(S[I + K]) >> 6) == 2;
        if (!Good) {
            Out += '?';
            // Steps over one byte, not the length the lead promised, so what follows is judged
            // afresh: 0xC3 followed by 'A' gives "?A", and the 'A' is not lost.
            ++I;
            continue;
        }
        Out.append(S, I, Length);
        I += Length;
    }
    return Out;
}

void PrintText(const TFound& F) {
    std::cout << F.File;
    if (F.Line) std::cout << ':' << *F.Line;
    std::cout << ": " << statmach::SeverityName(F.Severity) << ": " << F.Name << ": " << OneLine(F.Message)
              << " [" << F.Code << "]\n";
}

void PrintJson(const std::vector<TFound>& All) {
    std::cout << "[";
    // The separator goes before an element, so no comma trails the last one; with no problems the
    // loop is skipped and the output is "[]".
    for (size_t I = 0; I < All.size(); ++I) {
        const TFound& F = All[I];
        std::cout << (I ? ",\n " : "\n ") << "{\"file\": " << Json(Utf8(F.File))
                  << ", \"line\": " << (F.Line ? std::to_string(*F.Line) : "null")
                  << ", \"severity\": " << Json(statmach::SeverityName(F.Severity))
                  << ", \"name\": " << Json(Utf8(F.Name)) << ", \"message\": " << Json(Utf8(F.Message))
                  << ", \"code\": " << Json(F.Code) << ", \"components\": [";
        for (size_t K = 0; K < F.Components.size(); ++K)
            std::cout << (K ? ", " : "") << Json(Utf8(F.Components[K]));
        std::cout << "]}";
    }
    std::cout << (All.empty() ? "]\n" : "\n]\n");
}

} // namespace

int main(int argc, char** argv) {
    bool WError = false, AsJson = false;
    std::vector<std::string> Files;
    bool Options = true;
    for (int I = 1; I < argc; ++I) {
        std::string A = argv[I];
        // Once "--" has cleared Options, the tests below fail for whatever follows, so even
        // "--help" or a second "--" is taken as a form.
        if (Options && A == "--") {
            Options = false;
        } else if (auto Status = Options ? cli::AnswerStandard(Program, A) : std::nullopt) {
            return *Status;
        } else if (Options && A == "--codes") {
            for (const statmach::TProblemKind& K : statmach::ProblemKinds())
                std::cout << K.Code << " (" << statmach::SeverityName(K.Severity) << "): " << K.Finds << "\n";
            return 0;
        } else if (Options && A == "--werror") {
            WError = true;
        } else if (Options && (A == "--format" || A.rfind("--format=", 0) == 0)) {
            std::string Value;
            if (A == "--format") {
                if (I + 1 >= argc) return Refuse("--format needs a value: text or json");
                // The value is consumed here whatever it looks like, so "--format --werror" is
                // refused as a bad format and does not set WError.
                Value = argv[++I];
            } else {
                // "--format=" is 9 characters long, so "--format=json" leaves "json", and
                // "--format=" leaves an empty value that is refused below.
                Value = A.substr(9);
            }
            if (Value != "text" && Value != "json")
                return Refuse("the format is text or json, not '" + Excerpt(Value) + "'");
            AsJson = Value == "json";
        } else if (Options && A.size() > 1 && A[0] == '-') {
            return Refuse("unknown argument '" + Excerpt(A) + "'");
        } else {
            Files.push_back(A);
        }
    }
    if (Files.empty()) return Refuse("no form to check");
    // Standard output appended to a form it reads would grow the form as it is read.
    if (auto Why = tools::OutputIsAnInput("-", Files)) {
        std::cerr << "statmach-check: " << *Why << "\n";
        return 1;
    }

    // The window system and the class registration come before the first form is built, as forms
    // are made of real components.
    Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    statmach::RegisterStatmachClasses();
    std::vector<TFound> All;
    bool Unreadable = false;
    for (const std::string& File : Files) {
        std::string Data;
        // A try of its own, since a file that cannot be opened has nothing to parse: the message
        // is printed, the file skipped and the failure remembered for the exit status.
        try {
            Data = ReadWholeFile(File);
        } catch (const Exception& E) {
            std::cerr << "statmach-check: " << E.Message() << "\n";
            Unreadable = true;
            continue;
        }
        try {
            // Parsed once: the records give the lines, and the form is read from them.
            const bool Binary = IsBinaryForm(Data);
            const TFormObject Parsed = Binary ? ReadBinaryForm(StripResourceHeader(Data)) : ReadTextForm(Data);
            // Stays empty for a binary form, so the lookup in the callback finds nothing and the
            // problem is printed without a line.
            std::unordered_map<std::string, uint32_t> Lines;
            if (!Binary) Lines = ObjectLines(Parsed);
            WithDesignedForm(Application, Parsed, !Binary, [&](TComponent* Form, const TStoredForm* Stored) {
                // P is a mutable reference so that its message and code can be moved out; its
                // Components are still read afterwards.
                for (statmach::TProblem& P : statmach::CheckForm(Form, Stored)) {
                    TFound F{File, std::nullopt, P.Severity, {}, std::move(P.Message), std::move(P.Code), {}};
                    for (TComponent* C : P.Components)
                        F.Components.push_back(C->Name());
                    // A problem that names no component is put down to the form itself; otherwise
                    // the first component gives the name, and with it the line.
                    F.Name = F.Components.empty() ? Form->Name() : F.Components.front();
                    if (auto It = Lines.find(F.Name); It != Lines.end()) F.Line = It->second;
                    All.push_back(std::move(F));
                }
            });
        } catch (const EReadError& E) {
            std::cerr << "statmach-check: " << Excerpt(File, 200) << ": " << (E.IsLine() ? "line " : "byte offset ")
                      << E.Where() << ": " << E.Message() << "\n";
            Unreadable = true;
        } catch (const Exception& E) {
            std::cerr << "statmach-check: " << Excerpt(File, 200) << ": " << E.Message() << "\n";
            Unreadable = true;
        }
    }

    // The comparisons add 0 or 1. The counts feed both the summary and the exit status, so they
    // are taken in JSON mode too.
    size_t Errors = 0, Warnings = 0, Notes = 0;
    for (const TFound& F : All) {
        Errors += F.Severity == statmach::psError;
        Warnings += F.Severity == statmach::psWarning;
        Notes += F.Severity == statmach::psNote;
    }
    if (AsJson) {
        PrintJson(All);
    } else {
        for (const TFound& F : All)
            PrintText(F);
        // The summary goes to standard error, which keeps standard output to one problem per line
        // for the tools that parse it.
        if (!All.empty())
            std::cerr << "statmach-check: " << Errors << (Errors == 1 ? " error, " : " errors, ") << Warnings
                      << (Warnings == 1 ? " warning, " : " warnings, ") << Notes
                      << (Notes == 1 ? " note" : " notes") << "\n";
    }
    TObject::Free(Application);
    Application = nullptr;
    // Comes before the verdict on the problems: with one unreadable form the status is 2 even when
    // others have errors, since the check was not complete.
    if (Unreadable) return 2;
    return StatusAfterStandardOutput(Errors > 0 || (WError && Warnings > 0) ? 1 : 0, "statmach-check");
}
