// statmach-paths: runs that cover a form's state diagram, and tests of the
// program's own form class that follow them.
//   statmach-paths [--machine NAME] [--cover connectors|states|pairs]
//                  [--coverage FILE] [--format text|json|play|gtest] FORM
// Its options are one table, written out as --help and as its manual page.
// Exit status 0 when everything a run reaches is covered, 1 when something
// reachable cannot be (a step the engine refuses), 2 for a wrong command
// line or a form that cannot be read.

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "Paths.h"
#include "cli/CommandLine.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Controls/Placeholder.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Graphics/Png.h"
#include "platform/Graphics/Surface.h"
#include "platform/Stream/File.h"
#include "platform/Stream/Filer.h"
#include "platform/Stream/StoredForm.h"
#include "platform/backend/Headless.h"
#include "statmach/Coverage.h"
#include "statmach/Statmach.h"

using namespace platform;

namespace {

const cli::TProgram Program{
    .Name = "statmach-paths",
    .Summary = "runs that cover a form's state diagram, and tests of the program's form class that follow them",
    .Synopsis = {"[--machine NAME] [--cover connectors|states|pairs] [--coverage FILE] [--format text|json|play|gtest] "
                 "[OPTIONS] FORM"},
    .Description =
        "Reads FORM (a text or binary form file) as the designer reads it and computes a few short runs from the "
        "machine's initial state, each one the answers to give at decisions, that together take every connector a "
        "run can take (or enter every state, or take every two steps one after the other). The steps are found by "
        "the engine itself, single-stepped and headless: links are followed, transition elements entered, and on a "
        "machine that verifies its transitions a step the engine refuses is never part of a run; it is listed with "
        "the engine's message instead.\n"
        "\n"
        "The text format gives one line a run (path 1 (12 steps): StateStart1, StateBoolean1=yes, ..., and end "
        "where the run ends by itself), what cannot be covered and why, and the total number of steps beside the "
        "fewest any set of runs needs (a minimum-cost flow).",
    .Options = {{"--machine", "NAME", "the machine to cover (default: the first with a State)"},
                {"--cover", "connectors|states|pairs",
                 "what the runs take together (default connectors; pairs: every two steps one after the other)"},
                {"--coverage", "FILE",
                 "only what this coverage file left untaken, each with the shortest run that takes it"},
                {"--format", "text|json|play|gtest",
                 "play: one statmach-designer --play script a line, each saving its coverage to PREFIXN.cov; "
                 "gtest: a GoogleTest source (needs --class and --header)"},
                {"--prefix", "PREFIX", "where the play scripts save their coverage (default path)"},
                {"--class", "CLASS", "the program's form class, derived from the generated base"},
                {"--header", "HEADER", "the header that declares it"},
                {"-o", "FILE", "write there instead of standard output"},
                {"--picture", "FILE.png", "also draws a run over the diagram, its steps numbered"},
                {"--run", "N", "the run --picture draws (default 1)"}},
    .Exits = {{0, "everything a run reaches is covered"},
              {1, "something reachable cannot be covered (a step the engine refuses)"},
              {2, "a wrong command line, or a form that cannot be read"}},
    .SeeAlso = {"statmach-designer(1)", "statmach-check(1)", "statmach-formc(1)"},
};

int Refuse(const std::string& What) {
    std::cerr << "statmach-paths: " << What << "\n" << cli::Usage(Program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string Machine, Coverage, Format = "text", Class, Header, Prefix = "path", Output = "-", Picture, RunText = "1";
    std::optional<std::string> File;
    paths::TCriterion Criterion = paths::pcConnectors;
    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        auto Value = [&](std::string& Out) {
            if (I + 1 >= argc) return false;
            Out = argv[++I];
            return true;
        };
        if (auto Status = cli::AnswerStandard(Program, A)) return *Status;
        std::string* Target = A == "--machine"    ? &Machine
                              : A == "--coverage" ? &Coverage
                              : A == "--format"   ? &Format
                              : A == "--class"    ? &Class
                              : A == "--header"   ? &Header
                              : A == "--prefix"   ? &Prefix
                              : A == "-o"         ? &Output
                              : A == "--picture"  ? &Picture
                              : A == "--run"      ? &RunText
                                                  : nullptr;
        if (Target) {
            if (!Value(*Target)) return Refuse(A + " needs a value");
            continue;
        }
        if (A == "--cover") {
            std::string Name;
            if (!Value(Name)) return Refuse("--cover needs a value: connectors, states or pairs");
            if (!paths::CriterionFromName(Name, Criterion))
                return Refuse("--cover takes connectors, states or pairs, not '" + Excerpt(Name) + "'");
            continue;
        }
        if (A.size() > 1 && A[0] == '-') return Refuse("unknown argument '" + Excerpt(A) + "'");
        if (File) return Refuse("one form at a time ('" + Excerpt(*File) + "' and '" + Excerpt(A) + "')");
        File = A;
    }
    if (!File) return Refuse("no form given");
    if (Format != "text" && Format != "json" && Format != "play" && Format != "gtest")
        return Refuse("the format is text, json, play or gtest, not '" + Excerpt(Format) + "'");
    if (Format == "gtest" && (Class.empty() || Header.empty())) return Refuse("--format gtest needs --class and --header");
    size_t Run = 0;
    if (RunText.empty() || RunText.size() > 6 || RunText.find_first_not_of("0123456789") != std::string::npos ||
        (Run = std::stoul(RunText)) == 0)
        return Refuse("--run takes the number of a run, from 1, not '" + Excerpt(RunText) + "'");
    if (!Coverage.empty() && Criterion == paths::pcPairs)
        return Refuse("a coverage file tells no pairs of steps: --coverage goes with connectors or states");

    Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    statmach::RegisterStatmachClasses();
    int Status = 2;
    try {
        const std::string Data = ReadWholeFile(*File);
        std::optional<statmach::TCoverage> Taken;
        if (!Coverage.empty()) Taken = statmach::TCoverage::Load(Coverage);
        WithDesignedForm(Application, Data, [&](TComponent* Form, const TStoredForm* Stored) {
            // Read as the designer reads it (no handler bound), then run.
            Form->SetDesigning(false);
            statmach::TStateMachine* M = paths::ChooseMachine(Form, Machine);
            const paths::TPathSet Paths = paths::FindPaths(M, Criterion, Taken ? &*Taken : nullptr);
            std::string Text;
            if (Format == "text") Text = paths::WriteText(Paths);
            if (Format == "json") Text = paths::WriteJson(Paths);
            if (Format == "play") Text = paths::WritePlay(Paths, Prefix);
            if (Format == "gtest")
                Text = paths::WriteGTest(Paths, {*File, Header, Class, paths::DecisionHandlers(Form, *Stored)});
            WriteOutputFile(Output, Text);
            if (!Picture.empty()) {
                if (Run > Paths.Runs.size())
                    throw Exception("there is no run " + std::to_string(Run) + " to draw (there are " +
                                    std::to_string(Paths.Runs.size()) + ")");
                // Drawn as the designer shows it.
                Form->SetDesigning(true);
                auto* Shown = dynamic_cast<TCustomForm*>(Form);
                if (!Shown) throw Exception("the form cannot be drawn");
                Shown->Show();
                TSurface Surface(Shown->ClientWidth(), Shown->ClientHeight(), clBtnFace);
                Shown->PaintTo(Surface.Target());
                TCanvas Over(Surface);
                paths::PaintRun(Over, Paths.Runs[Run - 1]);
                SavePng(Surface, Picture);
            }
            if (Format != "text")
                for (const paths::TUncoverable& U : Paths.Uncoverable)
                    if (U.Refused) std::cerr << "statmach-paths: cannot cover " << U.Item << ": " << U.Why << "\n";
            Status = Paths.Complete() ? 0 : 1;
        });
    } catch (const EReadError& E) {
        std::cerr << "statmach-paths: " << Excerpt(*File, 200) << ": " << (E.IsLine() ? "line " : "byte offset ") << E.Where()
                  << ": " << E.Message() << "\n";
    } catch (const Exception& E) {
        std::cerr << "statmach-paths: " << Excerpt(*File, 200) << ": " << E.Message() << "\n";
    }
    TObject::Free(Application);
    Application = nullptr;
    return StatusAfterStandardOutput(Status, "statmach-paths");
}
