// statmach-merge: a three-way merge of forms, per component and property.
//   statmach-merge BASE OURS THEIRS -o OUT
//   as git's merge driver:  statmach-merge %O %A %B -o %A
// Exit status: 0 merged, 1 conflicts (listed; OUT holds our side for them),
// 2 trouble (an unreadable file, a result that does not read back, a wrong
// command line). OUT is written only after the result has been read back as
// a form whose references resolve, and replaced whole or not at all.

#include <iostream>
#include <memory>
#include <future>
#include <new>
#include <string>
#include <vector>

#include "FormMerge.h"
#include "cli/CommandLine.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Controls/Placeholder.h"
#include "platform/Encoding.h"
#include "platform/Stream/File.h"
#include "platform/Stream/Filer.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace formdiff;

namespace {

const cli::TProgram Program{
    .Name = "statmach-merge",
    .Summary = "merges two versions of a form with their common base",
    .Synopsis = {"BASE OURS THEIRS -o OUT"},
    .Description =
        "A three-way merge of the form files BASE, OURS and THEIRS, per component and property: what only one "
        "side changed is taken, what both changed alike is taken once, and what both changed differently is a "
        "conflict, listed on standard output, for which OUT holds OURS.\n"
        "\n"
        "OUT is written only after the result has been read back as a form whose references resolve, and is "
        "replaced whole or not at all.",
    .Options = {{"-o", "OUT", "the merged form (may be OURS itself)"}},
    .Sections = {{"Use with git",
                  "As git's merge driver: name it in .gitattributes (*.dfm merge=statmach) and set "
                  "git config merge.statmach.driver 'statmach-merge %O %A %B -o %A'."}},
    .Exits = {{0, "merged"},
              {1, "conflicts (listed; OUT holds OURS for them)"},
              {2, "trouble: an unreadable file, a result that does not read back, a wrong command line"}},
    .SeeAlso = {"statmach-diff(1)", "git(1)", "gitattributes(5)"},
};

int Fail(const std::string& What, bool ShowUsage = false) {
    std::cerr << "statmach-merge: " << What << "\n";
    if (ShowUsage) std::cerr << cli::Usage(Program);
    return 2;
}


// The merged form read back as the designer reads it; raises when it does
// not. Read in place, looking only: nothing is taken from it or written back,
// and a form that shows itself gets no picture, since nothing paints here.
// What was read stays to the end of the process, as the versions do.
void ReadBack(const TFormObject& Merged) {
    [[maybe_unused]] static TForm* Read = nullptr;
    auto* Root = new TForm(nullptr);
    try {
        Root->SetDesigning(true);
        TStoredForm Stored = DesignReadContext();
        Stored.LookOnly();
        TReader(Merged, false, &Stored).ReadRootComponent(Root);
    } catch (...) {
        TObject::Free(Root);
        throw;
    }
    Read = Root;
}

// The three versions, read side by side.
std::vector<TFormModel> ReadForms(const std::vector<std::string>& Paths) {
    std::vector<std::future<TFormModel>> Reading;
    for (const std::string& P : Paths) Reading.push_back(std::async(std::launch::async, [P] { return ReadFormFile(P); }));
    std::vector<TFormModel> Out;
    for (auto& R : Reading) Out.push_back(R.get());
    return Out;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> Files;
    std::string Out;
    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        if (auto Status = cli::AnswerStandard(Program, A)) return *Status;
        if (A == "-o" && I + 1 < argc) {
            Out = argv[++I];
        } else if (A.size() > 1 && A[0] == '-') {
            return Fail("unknown argument '" + Excerpt(A) + "'", true);
        } else {
            Files.push_back(A);
        }
    }
    if (Files.size() != 3 || Out.empty()) return Fail("BASE, OURS, THEIRS and -o OUT are needed", true);
    Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    statmach::RegisterStatmachClasses();
    int Status = 0;
    try {
        // The three versions and the result stay to the end of the process:
        // freeing their records one by one cost a tenth of the merge, and the
        // system takes the memory back whole. (Held from here, not lost.)
        static std::vector<TFormModel>* Forms = nullptr;
        static TMergeResult* Merged = nullptr;
        Forms = new std::vector<TFormModel>(ReadForms(Files));
        Merged = new TMergeResult(MergeForms((*Forms)[0], (*Forms)[1], (*Forms)[2]));
        const TMergeResult& M = *Merged;
        // The result is written out and its references looked up beside
        // reading it back (all three only look at it).
        auto Writing = std::async(std::launch::async, [&M] { return std::pair(M.Bytes(), UnresolvedReferences(M.Form)); });
        std::string ReadBackRefused;
        try {
            ReadBack(M.Form);
        } catch (const Exception& E) {
            ReadBackRefused = E.Message();
        }
        const auto [Data, Loose] = Writing.get();
        if (!Loose.empty())
            throw Exception("the merge would leave " + Loose[0] + " naming no component; " + Excerpt(Out, 200) + " was not written");
        if (!ReadBackRefused.empty())
            throw Exception("the merged form does not read back (" + ReadBackRefused + "); " + Excerpt(Out, 200) + " was not written");
        WriteFileReplacing(Out, Data);
        for (const TConflict& C : M.Conflicts) std::cout << "conflict: " << C.Text() << "\n";
        Status = M.Conflicts.empty() ? 0 : 1;
    } catch (const Exception& E) {
        Status = Fail(E.Message());
    } catch (const std::bad_alloc&) {
        Status = Fail("out of memory");
    }
    const int Written = StatusAfterStandardOutput(Status, "statmach-merge");
    TObject::Free(Application);
    Application = nullptr;
    return Written == Status ? Status : 2;
}
