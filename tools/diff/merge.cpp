// statmach-merge: a three-way merge of forms, per component and property.
//   statmach-merge BASE OURS THEIRS -o OUT
//   as git's merge driver:  statmach-merge %O %A %B -o %A
// Exit status: 0 merged, 1 conflicts (listed; OUT holds our side for them),
// 2 trouble (an unreadable file, a result that does not read back, a wrong
// command line). OUT is written only after the result has been read back as
// a form whose references resolve, and replaced whole or not at all.

#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "FormMerge.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Controls/Placeholder.h"
#include "platform/Stream/File.h"
#include "platform/Stream/Filer.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace formdiff;

namespace {

const char* const Usage =
    "usage: statmach-merge BASE OURS THEIRS -o OUT\n"
    "  exit status: 0 merged, 1 conflicts (listed; OUT holds OURS for them), 2 trouble\n"
    "  git: merge driver 'statmach-merge %O %A %B -o %A'\n";

int Fail(const std::string& What, bool ShowUsage = false) {
    std::cerr << "statmach-merge: " << What << "\n";
    if (ShowUsage) std::cerr << Usage;
    return 2;
}

TFormModel ReadForm(const std::string& Path) {
    const std::string Data = ReadWholeFile(Path);
    try {
        return TFormModel::Read(Data);
    } catch (const EReadError& E) {
        throw Exception(Excerpt(Path, 200) + ": " + E.PlaceText() + ": " + E.Message());
    }
}

// The merged form read back as the designer reads it; raises when it does not.
void ReadBack(const std::string& Data) {
    auto* Root = new TForm(Application);
    try {
        Root->SetDesigning(true);
        TStoredForm Stored = DesignReadContext();
        ReadComponentFromData(Root, Data, &Stored);
    } catch (...) {
        TObject::Free(Root);
        throw;
    }
    TObject::Free(Root);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> Files;
    std::string Out;
    for (int I = 1; I < argc; ++I) {
        const std::string A = argv[I];
        if (A == "--help" || A == "-h") {
            std::cout << Usage;
            return 0;
        }
        if (A == "--version") {
            std::cout << "statmach-merge " << STATMACH_VERSION << '\n';
            return 0;
        }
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
        const TFormModel Base = ReadForm(Files[0]), Ours = ReadForm(Files[1]), Theirs = ReadForm(Files[2]);
        const TMergeResult M = MergeForms(Base, Ours, Theirs);
        const std::string Data = M.Bytes();
        const TFormModel Merged = TFormModel::Read(Data);
        if (const auto Loose = UnresolvedReferences(Merged); !Loose.empty())
            throw Exception("the merge would leave " + Loose[0] + " naming no component; " + Excerpt(Out, 200) + " was not written");
        try {
            ReadBack(Data);
        } catch (const Exception& E) {
            throw Exception("the merged form does not read back (" + E.Message() + "); " + Excerpt(Out, 200) + " was not written");
        }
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
