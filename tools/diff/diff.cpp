// statmach-diff: what changed between two versions of a form, one line per
// change, in form order. Exit status as diff's: 0 no change, 1 changes,
// 2 trouble (an unreadable file, a wrong command line).
//   statmach-diff [--layout] [--format text|json] [-o OUT.png|OUT.svg] OLD NEW
//   statmach-diff --textconv FORM          (git's textconv: the form as lines)
//   statmach-diff PATH OLD HEX MODE NEW HEX MODE   (git's external diff)

#include <future>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "DiffPicture.h"
#include "FormDiff.h"
#include "cli/CommandLine.h"
#include "platform/Application.h"
#include "platform/Stream/File.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace formdiff;

namespace {

// Usage errors print their help from this table. The parsing in main is written separately, so an
// option added or renamed here has to be changed there too.
const cli::TProgram Program{
    .Name = "statmach-diff",
    .Summary = "shows what changed between two versions of a form",
    .Synopsis = {"[--layout] [--format text|json] [-o OUT.png|OUT.svg] OLD NEW", "--textconv FORM",
                 "PATH OLD-FILE OLD-HEX OLD-MODE NEW-FILE NEW-HEX NEW-MODE"},
    .Description =
        "Compares the form files OLD and NEW component by component and property by property, and prints one "
        "line per change in form order: components added or removed, properties changed. Changes of layout alone are counted, and listed with --layout.",
    .Options = {{"--layout", "", "also the layout changes (moved, resized, connector routes), one line per component"},
                {"--format", "text|json", "the changes as lines (text) or as JSON (json)"},
                {"-o", "OUT", "NEW drawn with the changes marked and listed beside it (OUT.png or OUT.svg)"},
                {"--textconv", "FORM", "the form as one line per component and property (for git's textconv)"}},
    .Sections = {{"Use with git",
                  "As git's external diff (seven arguments) it prints the changes of the path and exits 0. "
                  "To use it, name it in .gitattributes (*.dfm diff=statmach) and set "
                  "git config diff.statmach.command statmach-diff, or for a plain text diff "
                  "git config diff.statmach.textconv 'statmach-diff --textconv'."}},
    .Exits = {{0, "no change (as git's external diff: always, when the forms could be read)"},
              {1, "changes"},
              {2, "trouble: an unreadable file, a wrong command line"}},
    .SeeAlso = {"statmach-merge(1)", "git(1)", "gitattributes(5)"},
};

// Returns the status for trouble, so callers can write "return Fail(...)". The message goes to
// standard error and leaves standard output to the changes themselves.
int Fail(const std::string& What, bool ShowUsage = false) {
    std::cerr << "statmach-diff: " << What << "\n";
    if (ShowUsage) std::cerr << cli::Usage(Program);
    return 2;
}


// Every component and property on a line of its own, references and
// handlers as names: a text diff of two of these reads as the changes.
std::string Listing(const TFormModel& F) {
    std::string Out;
    for (const TPart& P : F.Parts()) {
        // The form itself has parent -1 and gets no " in" part. A child reads like "Button1:
        // TButton in Form1".
        const std::string Parent = P.Parent >= 0 ? " in " + F.Parts()[static_cast<size_t>(P.Parent)].Name : "";
        Out += P.Name + ": " + P.ClassName + Parent + "\n";
        // The component's name is repeated on every line, so a changed line in a text diff tells
        // by itself where it belongs.
        for (const TFormProperty& Prop : P.Record->Properties) Out += P.Name + ": " + Prop.Name + " = " + ValueText(Prop.Value) + "\n";
    }
    return Out;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> Files;
    bool Layout = false, Json = false;
    std::string Picture, TextConv;
    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        // Asked before the program's own options. When it returns a status, the argument has been
        // dealt with and the program ends with that status.
        if (auto Status = cli::AnswerStandard(Program, A)) return *Status;
        if (A == "--layout") {
            Layout = true;
        } else if (A == "--format" && I + 1 < argc) {
            const std::string F = argv[++I];
            if (F != "text" && F != "json") return Fail("the format is text or json, not '" + Excerpt(F) + "'", true);
            Json = F == "json";
        } else if (A == "-o" && I + 1 < argc) {
            Picture = argv[++I];
            // Checked while parsing, so a wrong ending is reported before any form is read.
            if (!EndsWith(Picture, ".png") && !EndsWith(Picture, ".svg"))
                return Fail("the picture's name must end in .png or .svg ('" + Excerpt(Picture) + "')", true);
        } else if (A == "--textconv" && I + 1 < argc) {
            TextConv = argv[++I];
        } else if (A.size() > 1 && A[0] == '-') {
            // A lone "-" is one character long and passes as a file name.
            return Fail("unknown argument '" + Excerpt(A) + "'", true);
        } else {
            Files.push_back(A);
        }
    }
    // Done before the first form is read, and needed by every mode below.
    statmach::RegisterStatmachClasses();
    try {
        if (!TextConv.empty()) {
            if (!Files.empty()) return Fail("--textconv takes one form", true);
            std::cout << Listing(ReadFormFile(TextConv));
            return StatusAfterStandardOutput(0, "statmach-diff");
        }
        // git's external diff: PATH OLD-FILE OLD-HEX OLD-MODE NEW-FILE NEW-HEX NEW-MODE.
        const bool Git = Files.size() == 7;
        // With seven names, index 1 is OLD-FILE and index 4 is NEW-FILE; the hashes and modes are
        // not used. From here both ways of calling take the same path.
        if (Git) Files = {Files[1], Files[4]};
        if (Files.size() != 2) return Fail("two forms are needed, OLD and NEW", true);
        // The two read side by side.
        auto Reading = std::async(std::launch::async, [&] { return ReadFormFile(Files[0]); });
        const TFormModel New = ReadFormFile(Files[1]);
        const TFormModel Old = Reading.get();
        const TFormDiff D = DiffForms(Old, New);
        // Files holds just the two form files by now, so the path is taken from the command line.
        if (Git) std::cout << "statmach-diff " << argv[1] << "\n";
        if (Json) {
            std::cout << ChangesJson(D, Layout);
        } else {
            for (const TChange& C : D.Changes)
                if (Layout || C.Kind != ckLayout) std::cout << C.Text() << "\n";
            // Hidden layout changes are still counted, so the output is not empty when layout is
            // all that changed. One gives "(1 component laid out anew; ...)".
            if (!Layout && D.LayoutCount() > 0)
                std::cout << "(" << D.LayoutCount() << (D.LayoutCount() == 1 ? " component" : " components")
                          << " laid out anew; --layout shows how)\n";
        }
        if (!Picture.empty()) {
            // Lets the picture be drawn without a display, so it has to be set before the drawing
            // starts.
            Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
            // The old form is passed as read, while NEW is handed over as the bytes of its file,
            // read once more.
            WriteDiffPicture(Old, ReadWholeFile(Files[1]), D, Layout, Picture);
        }
        // Layout changes are in D.Changes too, so they give status 1 even when they are not
        // listed. Under git the status is 0 whether or not there are changes.
        const int Status = Git ? 0 : D.Changes.empty() ? 0 : 1;
        const int Written = StatusAfterStandardOutput(Status, "statmach-diff");
        // A different status coming back from the output check is turned into 2, so it cannot be
        // mistaken for "changes" or "no change".
        return Written == Status ? Status : 2;
    } catch (const Exception& E) {
        // Exceptions from reading, comparing or drawing end here, including those passed on from
        // the reading thread, and give status 2.
        return Fail(E.Message());
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    }
}
