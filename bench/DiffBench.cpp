// The semantic diff and the three-way merge of two 10,000-state forms,
// beside what formconv does with one of them (text to binary): the figures
// to hold them against (within three times the conversion).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <future>
#include <string>

#include "FormDiff.h"
#include "FormMerge.h"
#include "LargeDiagram.h"
#include "platform/Application.h"
#include "platform/Stream/Filer.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace formdiff;

namespace {

struct TVersions {
    std::string Base, Ours, Theirs;
};

// The large diagram, and two sides that edit it all over: captions and
// moves on ours, other captions and moves on theirs.
const TVersions& Versions() {
    static const TVersions V = [] {
        statmach::RegisterStatmachClasses();
        TForm* Form = bench::MakeLargeDiagram(10000);
        TVersions Out;
        Out.Base = WriteComponentToText(Form);
        TObject::Free(Form);
        TFormObject Ours = ReadTextForm(Out.Base), Theirs = Ours;
        auto Edit = [](TFormObject& Root, int Every, int Offset, const char* Moved, const std::string& Caption) {
            int N = 0;
            for (TFormObject& Machine : Root.Children)
                for (TFormObject& C : Machine.Children) {
                    if (N++ % Every != Offset) continue;
                    for (TFormProperty& P : C.Properties) {
                        if (P.Name == Moved) P.Value.Int += 8;
                        if (P.Name == "Hint") P.Value.Bytes = Caption + std::to_string(N);
                    }
                }
        };
        Edit(Ours, 20, 3, "Left", "Ours ");
        Edit(Theirs, 20, 11, "Top", "Theirs ");
        Out.Ours = WriteTextForm(Ours);
        Out.Theirs = WriteTextForm(Theirs);
        // The three versions as files, for the programs (scripts/bench.sh).
        if (const char* Dir = std::getenv("STATMACH_DIFF_BENCH_FORMS")) {
            WriteFileReplacing(std::string(Dir) + "/base.dfm", Out.Base);
            WriteFileReplacing(std::string(Dir) + "/ours.dfm", Out.Ours);
            WriteFileReplacing(std::string(Dir) + "/theirs.dfm", Out.Theirs);
        }
        return Out;
    }();
    return V;
}

void FormconvConvertsOne(benchmark::State& State) {
    const TVersions& V = Versions();
    for (auto _ : State) benchmark::DoNotOptimize(TextFormToBinary(V.Ours));
}
BENCHMARK(FormconvConvertsOne)->Unit(benchmark::kMillisecond);

void DiffOfTwo(benchmark::State& State) {
    const TVersions& V = Versions();
    size_t Changes = 0;
    for (auto _ : State) {
        const TFormModel Old = TFormModel::Read(V.Base), New = TFormModel::Read(V.Ours);
        Changes = DiffForms(Old, New).Changes.size();
    }
    State.counters["changes"] = static_cast<double>(Changes);
}
BENCHMARK(DiffOfTwo)->Unit(benchmark::kMillisecond);

void MergeOfTwo(benchmark::State& State) {
    const TVersions& V = Versions();
    size_t Conflicts = 0;
    for (auto _ : State) {
        // Read side by side, as statmach-merge reads its three files.
        auto Read = [](const std::string& Data) { return std::async(std::launch::async, [&Data] { return TFormModel::Read(Data); }); };
        auto FB = Read(V.Base), FO = Read(V.Ours), FT = Read(V.Theirs);
        const TFormModel B = FB.get(), O = FO.get(), T = FT.get();
        const TMergeResult M = MergeForms(B, O, T);
        benchmark::DoNotOptimize(M.Bytes());
        Conflicts = M.Conflicts.size();
    }
    State.counters["conflicts"] = static_cast<double>(Conflicts);
}
BENCHMARK(MergeOfTwo)->Unit(benchmark::kMillisecond)->UseRealTime();  // its reads run on threads of their own

} // namespace
