// statmach-export: a form's state diagrams for other tools.
//   statmach-export FORM -o OUT.scxml|OUT.dot|OUT.mmd [--machine NAME] [--format scxml|dot|mmd]
//   statmach-export --from-scxml IN.scxml -o FORM.dfm [--flatten]
//   statmach-export FORM -o VIEW.html [--recording RUN.trace]   (tools/HtmlView.cpp)
// SCXML (W3C state charts, with our geometry in a namespace of our own),
// Graphviz DOT and Mermaid stateDiagram-v2. One machine goes to OUT; a form
// with several gives OUT-NAME.ext for each, unless --machine names one.
// "-" is standard output (one machine only). Exit status 0 when all was
// written, 1 when the form could not be read or exported, 2 for a wrong
// command line.

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Controls/Placeholder.h"
#include "platform/Stream/File.h"
#include "platform/Stream/Filer.h"
#include "platform/Stream/StoredForm.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"
#include "tools/DiagramLayout.h"
#include "tools/DiagramText.h"
#include "cli/CommandLine.h"
#include "tools/HtmlView.h"
#include "tools/SameFile.h"

using namespace platform;
using namespace statmach;
using namespace diagram_text;

namespace {

// Two directions share one command line: main checks the arguments before it touches a file, then
// either hands over to ImportMain, which turns SCXML into form text, or exports a form itself. For
// both, a headless window system is set and the statmach classes are registered before a form is
// loaded through WithDesignedForm. On export all work on the machines happens inside the callback
// given to it, which reports through the captured Status. Application is freed once that work is
// over, and the status then passes through StatusAfterStandardOutput.
const cli::TProgram Program{
    .Name = "statmach-export",
    .Summary = "writes a form's state diagrams as SCXML, Graphviz DOT or Mermaid, and reads SCXML",
    .Synopsis = {"FORM -o OUT [--machine NAME] [--format scxml|dot|mmd|html]", "--from-scxml IN.scxml -o FORM.dfm [--flatten]",
                 "FORM -o VIEW.html [--recording RUN.trace]"},
    .Description =
        "Writes the state machines of the form file FORM as SCXML (W3C state charts, with the diagram's "
        "geometry in a namespace of our own), Graphviz DOT or Mermaid stateDiagram-v2. One machine goes to OUT; "
        "a form with several gives OUT-NAME.ext for each, unless --machine names one.\n"
        "\n"
        "With --from-scxml it reads SCXML (<state>, <final>, <initial>, <transition event target>) into a "
        "form; each compound state becomes a sub-state running a machine of its own (its <final> states stop "
        "states, its done.state.ID transition the sub-state's way on, a shallow <history> its History). States "
        "without our geometry are laid out by Graphviz's dot, machine by machine.\n"
        "\n"
        "With OUT ending in .html it writes one web page of the diagram that needs nothing else; with "
        "--recording, a player of the recorded run over it.",
    .Options = {{"-o", "OUT", "OUT.scxml, OUT.dot or OUT.mmd; '-' is standard output"},
                {"--machine", "NAME", "only the state machine NAME (needed for '-' when there are several)"},
                {"--format", "F", "scxml, dot, mmd or html when OUT's extension does not say"},
                {"--recording", "RUN.trace", "with an .html OUT: the recorded run, played over the diagram"},
                {"--from-scxml", "", "reads the SCXML file IN.scxml into the form file FORM.dfm"},
                {"--flatten", "", "lifts the states of compound states (without history) to the top level: one machine"},
                {"--", "", "the arguments after it are files, even when they begin with '-'"}},
    .Exits = {{0, "all was written"},
              {1, "the form or the SCXML could not be read, exported or written"},
              {2, "a wrong command line"}},
    .SeeAlso = {"statmach-render(1)", "statmach-designer(1)", "dot(1)"},
};

// Returns 2 so that main can report a command line fault and leave in one statement. The usage
// text follows the message, so faults in the form or the SCXML are reported elsewhere, without it.
int Refuse(const std::string& What) {
    std::cerr << "statmach-export: " << What << "\n" << cli::Usage(Program);
    return 2;
}

// Serves both the --format value and the extension of OUT, and compares exactly, so "DOT" is not
// known. An empty string gives nullopt, which lets main fall back to the extension when --format
// was not given. "html" is no TFormat and is tested apart by main.
std::optional<TFormat> FormatNamed(const std::string& S) {
    if (S == "scxml") return fmScxml;
    if (S == "dot" || S == "gv") return fmDot;
    if (S == "mmd" || S == "mermaid") return fmMermaid;
    return std::nullopt;
}

std::string ExtensionOf(const std::string& Path) {
    size_t Slash = Path.find_last_of('/');
    size_t Dot = Path.find_last_of('.');
    // A dot before the last slash belongs to a directory: in "a.b/c" the dot is at 1 and the slash
    // at 3, so there is no extension. A dot at the very end, as in "out.", gives none either.
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash) || Dot + 1 == Path.size())
        return {};
    return Path.substr(Dot + 1);
}

// OUT.ext -> OUT-NAME.ext
std::string PathFor(const std::string& Out, const std::string& Machine) {
    // For "out/all.dot" and the machine Door the extension has 3 characters, so the first 11 - 3 -
    // 1 = 7 are kept, "out/all", and the result is "out/all-Door.dot". Without an extension the
    // name is put at the end: "all" becomes "all-Door".
    std::string Ext = ExtensionOf(Out);
    if (Ext.empty()) return Out + "-" + Machine;
    return Out.substr(0, Out.size() - Ext.size() - 1) + "-" + Machine + "." + Ext;
}

// Makes the form text in memory, proves that it loads, and then writes it; a failure at any step
// before the write leaves Out as it was. Failures here give 1, since main has already refused the
// wrong command lines.
int ImportMain(const std::string& In, const std::string& Out, bool Flat) {
    // Asked before anything is read, so that the import cannot write its form over the SCXML it
    // was made from.
    if (auto Why = tools::OutputIsAnInput(Out, {In})) {
        std::cerr << "statmach-export: " << *Why << "\n";
        return 1;
    }
    std::string Data;
    try {
        Data = ReadWholeFile(In);
    } catch (const Exception& E) {
        std::cerr << "statmach-export: " << E.Message() << "\n";
        return 1;
    }
    // The import builds each state from the registered kinds' descriptions.
    Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    RegisterStatmachClasses();
    std::string Text;
    try {
        std::vector<std::string> Notes;
        // LayeredLayout is passed in as the way to place states that bring no geometry. Notes are
        // remarks on an import that succeeded: they go to standard error and leave the exit status
        // alone.
        Text = ImportScxml(Data, diagram_layout::LayeredLayout, Flat, &Notes);
        for (const std::string& N : Notes) std::cerr << "statmach-export: " << Excerpt(In, 200) << ":" << N << " (note)\n";
    } catch (const TImportError& E) {
        // This error carries the line in the SCXML, so the message reads file:line: text; the
        // handler after it has no line to give.
        std::cerr << "statmach-export: " << Excerpt(In, 200) << ":" << E.Line << ": " << E.Message << "\n";
        return 1;
    } catch (const Exception& E) {
        std::cerr << "statmach-export: " << Excerpt(In, 200) << ": " << E.Message() << "\n";
        return 1;
    }
    // From here on a failure sets Status instead of returning, so that Application is still freed
    // below.
    int Status = 0;
    try {
        // The form must load as a designer loads it before it is written.
        WithDesignedForm(Application, Text, [](TComponent*, const TStoredForm*) {});
        // Reached only when the load above raised nothing; its callback is empty because loading
        // is itself the test.
        WriteOutputFile(Out, Text);
    } catch (const Exception& E) {
        std::cerr << "statmach-export: " << Excerpt(In, 200)
                  << ": the form made of it does not load: " << E.Message() << "\n";
        Status = 1;
    }
    TObject::Free(Application);
    Application = nullptr;
    return StatusAfterStandardOutput(Status, "statmach-export");
}

} // namespace

int main(int argc, char** argv) {
    std::string Form, Out, MachineName, FormatName, Recording;
    // The Have flags tell an option given with an empty value from one not given: "--machine="
    // sets HaveMachine with an empty name. FormatName and Recording need no flag, since their
    // empty values are refused during parsing.
    bool HaveForm = false, HaveOut = false, HaveMachine = false, FromScxml = false, Flat = false;
    // Cleared by the first "--"; every later argument, a second "--" included, then counts as a
    // file.
    bool Options = true;
    for (int I = 1; I < argc; ++I) {
        std::string A = argv[I];
        auto Value = [&](const std::string& Option, std::string& Into) -> bool {
            if (A == Option) {
                if (I + 1 >= argc) return false;
                Into = argv[++I];
                return true;
            }
            Into = A.substr(Option.size() + 1);
            return true;
        };
        if (Options && A == "--") {
            Options = false;
        } else if (auto Status = Options ? cli::AnswerStandard(Program, A) : std::nullopt) {
            return *Status;
        } else if (Options && A == "--from-scxml") {
            FromScxml = true;
        } else if (Options && A == "--flatten") {
            Flat = true;
        } else if (Options && A == "-o") {
            if (!Value("-o", Out)) return Refuse("-o needs a file");
            HaveOut = true;
        } else if (Options && (A == "--machine" || A.rfind("--machine=", 0) == 0)) {
            if (!Value("--machine", MachineName)) return Refuse("--machine needs a name");
            HaveMachine = true;
        } else if (Options && (A == "--recording" || A.rfind("--recording=", 0) == 0)) {
            if (!Value("--recording", Recording) || Recording.empty()) return Refuse("--recording needs a file");
        } else if (Options && (A == "--format" || A.rfind("--format=", 0) == 0)) {
            if (!Value("--format", FormatName)) return Refuse("--format needs a value: scxml, dot, mmd or html");
            // Checked while parsing, so a FormatName that is not empty is known to be valid from
            // here on.
            if (!FormatNamed(FormatName) && FormatName != "html")
                return Refuse("the format is scxml, dot, mmd or html, not '" + Excerpt(FormatName) + "'");
        } else if (Options && A.size() > 1 && A[0] == '-') {
            return Refuse("unknown argument '" + Excerpt(A) + "'");
        } else {
            // A lone "-" also arrives here, because the test for unknown options asks for more
            // than one character.
            if (HaveForm) return Refuse("one form at a time, not also '" + Excerpt(A) + "'");
            Form = A;
            HaveForm = true;
        }
    }
    if (!HaveForm) return Refuse(FromScxml ? "no SCXML file to read" : "no form to export");
    if (FromScxml) {
        if (!HaveOut || Out.empty()) return Refuse("no output: give -o FORM.dfm");
        // Export options are refused rather than silently ignored when importing.
        if (HaveMachine || !FormatName.empty() || !Recording.empty())
            return Refuse("--machine, --format and --recording are for export only");
        // In this mode Form holds the path of the SCXML file.
        return ImportMain(Form, Out, Flat);
    }
    if (Flat) return Refuse("--flatten is for --from-scxml only");
    if (!HaveOut || Out.empty()) return Refuse("no output: give -o OUT.scxml, OUT.dot or OUT.mmd");
    // --format wins over the extension: "--format dot -o page.html" writes DOT, not a web page.
    const bool Html = FormatName == "html" || (FormatName.empty() && ExtensionOf(Out) == "html");
    if (Html && HaveMachine) return Refuse("--machine is not for a web page: it shows every machine");
    if (!Html && !Recording.empty()) return Refuse("--recording is for a web page (-o VIEW.html) only");
    std::optional<TFormat> Format = FormatNamed(FormatName);
    if (!Format) Format = FormatNamed(ExtensionOf(Out));
    // Past this test Format holds a value whenever Html is false, which the *Format in the
    // callback depends on. With "-o -" there is no extension to go by, so --format is required.
    if (!Format && !Html)
        return Refuse("cannot tell the format of '" + Excerpt(Out) +
                      "': end it in .scxml, .dot or .mmd, or give --format");

    std::string Data;
    std::optional<html_view::TRecording> Run;
    try {
        // A web page goes to Out itself, so the clash can be looked for before reading. The other
        // formats may take their paths from machine names, so their check waits until the form is
        // loaded. Without a recording the list holds "-" in its place.
        if (Html)
            if (auto Why = tools::OutputIsAnInput(Out, {Form, Recording.empty() ? std::string("-") : Recording})) {
                std::cerr << "statmach-export: " << *Why << "\n";
                return 1;
            }
        Data = ReadWholeFile(Form);
        // Run stays empty when no recording was asked for, and WritePage is then given a null
        // pointer.
        if (!Recording.empty()) Run = html_view::LoadRecording(Recording);
    } catch (const Exception& E) {
        std::cerr << "statmach-export: " << E.Message() << "\n";
        return 1;
    }

    Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    RegisterStatmachClasses();
    // The callback returns nothing, so it reports through this variable; a return inside it leaves
    // the callback alone, and the cleanup below still runs.
    int Status = 0;
    try {
        WithDesignedForm(Application, Data, [&](TComponent* Root, const TStoredForm* Stored) {
            if (Html) {
                Status = html_view::WritePage(Root, Form, Out, Run ? &*Run : nullptr, Recording);
                return;
            }
            std::vector<TStateMachine*> Machines;
            FindMachines(Root, Machines);
            // With --machine the submachines stay in the list, so that the machine inside a
            // sub-state can be exported by its own name.
            if (!HaveMachine) DropSubmachines(Machines);  // each is written inside its sub-state
            if (HaveMachine) {
                std::erase_if(Machines, [&](TStateMachine* M) { return M->Name() != MachineName; });
                if (Machines.empty()) {
                    std::cerr << "statmach-export: " << Excerpt(Form, 200) << ": no state machine named '"
                              << Excerpt(MachineName) << "'\n";
                    Status = 1;
                    return;
                }
            }
            if (Machines.empty()) {
                std::cerr << "statmach-export: " << Excerpt(Form, 200)
                          << ": the form holds no state machine\n";
                Status = 1;
                return;
            }
            // Counts as a command line fault, hence 2, though it shows only once the form is
            // loaded.
            if (Machines.size() > 1 && Out == "-") {
                std::cerr << "statmach-export: " << Excerpt(Form, 200) << " holds " << Machines.size()
                          << " state machines: name one with --machine to write to standard output\n";
                Status = 2;
                return;
            }
            // Every output is another file than the form, or nothing is written.
            for (TStateMachine* Machine : Machines)
                if (auto Why = tools::OutputIsAnInput(Machines.size() > 1 ? PathFor(Out, Machine->Name()) : Out, {Form})) {
                    // The check has a loop of its own ahead of the writing: with machines A and B,
                    // a clash at B found while writing would come after A's file was already out.
                    std::cerr << "statmach-export: " << *Why << "\n";
                    Status = 1;
                    return;
                }
            for (TStateMachine* Machine : Machines) {
                std::vector<std::string> Warnings;
                // Warnings are printed but do not change the exit status; the text is still
                // written.
                std::string Text = WriteMachine(*Format, Machine, Stored, Warnings);
                for (const std::string& W : Warnings)
                    std::cerr << "statmach-export: " << Excerpt(Form, 200) << ": warning: " << W << "\n";
                // With several machines the name becomes part of a file name, so an empty one or
                // one with a slash or backslash is refused: "Door/Left" would lead into another
                // directory. A single machine goes to Out, and its name does not matter.
                if (Machines.size() > 1 &&
                    (Machine->Name().empty() || Machine->Name().find_first_of("/\\") != std::string::npos)) {
                    std::cerr << "statmach-export: " << Excerpt(Form, 200) << ": the machine name '"
                              << Excerpt(Machine->Name()) << "' cannot name a file; give --machine\n";
                    Status = 1;
                    // The other machines are still written; Status stays at 1.
                    continue;
                }
                std::string Path = Machines.size() > 1 ? PathFor(Out, Machine->Name()) : Out;
                // Caught for each machine, so one failed write does not stop the rest: if the
                // second of three fails, the first and third are written and the status is 1.
                try {
                    WriteOutputFile(Path, Text);
                } catch (const Exception& E) {
                    std::cerr << "statmach-export: " << E.Message() << "\n";
                    Status = 1;
                }
            }
        });
    } catch (const EReadError& E) {
        // Handlers are tried in order, so the one that knows the place in the form stands first.
        // Where() is a line or a byte offset, as IsLine() tells.
        std::cerr << "statmach-export: " << Excerpt(Form, 200) << ": "
                  << (E.IsLine() ? "line " : "byte offset ") << E.Where() << ": " << E.Message() << "\n";
        Status = 1;
    } catch (const Exception& E) {
        std::cerr << "statmach-export: " << Excerpt(Form, 200) << ": " << E.Message() << "\n";
        Status = 1;
    }
    TObject::Free(Application);
    // Cleared so that the global does not go on pointing at the freed object.
    Application = nullptr;
    return StatusAfterStandardOutput(Status, "statmach-export");
}
