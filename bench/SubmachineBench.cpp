// Sub-diagrams: entering and leaving a sub-state (whose sub-machine goes
// from its start straight to a stop) against a plain state, on hidden
// machines; and a 10,000-state form, flat or as 100 sub-diagrams of 100
// states, opened, checked and exported. The aims: a sub-state's round at
// most twice a plain one's; the nested form no slower than the flat one.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Stream/Filer.h"
#include "statmach/Statmach.h"
#include "tools/DiagramText.h"

using namespace platform;
using namespace statmach;

namespace {

// A ring A -> X -> A on a hidden machine, X a plain state or a sub-state
// running In1 -> InStop; one iteration is one round back to A.
void Round(benchmark::State& State, bool Sub) {
    auto* Form = new TForm(Application);
    auto* Machine = new TStateMachine(Form);
    Machine->SetParent(Form);
    auto* A = new TStateNode(Form);
    A->SetParent(Machine);
    TStateNode* X = Sub ? new TStateSubmachine(Form) : new TStateNode(Form);
    X->SetParent(Machine);
    A->SetDefaultTransition(X);
    X->SetDefaultTransition(A);
    if (Sub) {
        auto* Inner = new TStateMachine(Form);
        Inner->SetParent(Form);
        auto* In1 = new TStateStart(Form);
        In1->SetParent(Inner);
        auto* InStop = new TStateStop(Form);
        InStop->SetParent(Inner);
        In1->SetDefaultTransition(InStop);
        static_cast<TStateSubmachine*>(X)->SetSubmachine(Inner);
    }
    Machine->SetState(A);
    Machine->Execute();
    for (auto _ : State) {
        do
            Application->ProcessOneMessage();
        while (Machine->State() != A);
    }
    State.SetItemsProcessed(State.iterations());
    if (!Machine->Active()) State.SkipWithError("the run ended");
    Machine->Stop();
    TObject::Free(Form);
}

void PlainStateRound(benchmark::State& State) { Round(State, false); }
void SubStateRound(benchmark::State& State) { Round(State, true); }
BENCHMARK(PlainStateRound);
BENCHMARK(SubStateRound);

std::string Control(const std::string& Name, const std::string& Class, int I, const std::string& Extra) {
    return "    object " + Name + ": " + Class + "\n      Left = " + std::to_string(10 + 80 * (I % 100)) +
           "\n      Top = " + std::to_string(10 + 50 * (I / 100)) + "\n      Width = 60\n      Height = 30\n" + Extra +
           "    end\n";
}

// Count states Start -> P1 -> ... -> Stop on machine Name; with Subs, the
// states between run the machines Name_1... of Size states each.
std::string MachineText(const std::string& Name, int Count, bool Subs, bool Hidden) {
    std::string T = "  object " + Name + ": TStateMachine\n    Left = 0\n    Top = 0\n    Width = 8020\n    Height = " +
                    std::to_string((Count / 100 + 1) * 50 + 20) + "\n" +
                    (Hidden ? "    Options = [soVerifyTransitions]\n" : "    Options = [soInteractive, soVerifyTransitions]\n");
    for (int I = 0; I < Count; ++I) {
        const std::string Id = Name + "_" + std::to_string(I);
        const std::string Next = "      DefaultTransition = " + Name + "_" + std::to_string(I + 1) + "\n";
        if (I == 0)
            T += Control(Id, "TStateStart", I, Next);
        else if (I == Count - 1)
            T += Control(Id, "TStateStop", I, "");
        else if (Subs)
            T += Control(Id, "TStateSubmachine", I, Next + "      Submachine = " + Id + "m\n");
        else
            T += Control(Id, "TStateNode", I, Next);
    }
    return T + "  end\n";
}

std::string FlatForm() { return "object Form1: TForm\n" + MachineText("M", 10000, false, false) + "end\n"; }

std::string NestedForm() {
    std::string T = "object Form1: TForm\n" + MachineText("M", 100, true, false);
    for (int I = 1; I < 99; ++I) T += MachineText("M_" + std::to_string(I) + "m", 100, false, true);
    return T + "end\n";
}

enum TWork { wkOpen, wkCheck, wkExport };

void Whole(benchmark::State& State, const std::string& Text, TWork Work) {
    RegisterStatmachClasses();
    for (auto _ : State) {
        auto* Form = new TForm(nullptr);
        ReadComponentFromData(Form, Text);
        if (Work == wkCheck) benchmark::DoNotOptimize(CheckForm(Form).size());
        if (Work == wkExport) {
            std::vector<TStateMachine*> Machines;
            diagram_text::FindMachines(Form, Machines);
            diagram_text::DropSubmachines(Machines);
            std::vector<std::string> Warnings;
            for (TStateMachine* M : Machines)
                benchmark::DoNotOptimize(diagram_text::WriteMachine(diagram_text::fmScxml, M, nullptr, Warnings).size());
        }
        TObject::Free(Form);
    }
}

void FlatOpen(benchmark::State& S) { Whole(S, FlatForm(), wkOpen); }
void NestedOpen(benchmark::State& S) { Whole(S, NestedForm(), wkOpen); }
void FlatOpenCheck(benchmark::State& S) { Whole(S, FlatForm(), wkCheck); }
void NestedOpenCheck(benchmark::State& S) { Whole(S, NestedForm(), wkCheck); }
void FlatOpenExport(benchmark::State& S) { Whole(S, FlatForm(), wkExport); }
void NestedOpenExport(benchmark::State& S) { Whole(S, NestedForm(), wkExport); }
BENCHMARK(FlatOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(NestedOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(FlatOpenCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(NestedOpenCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(FlatOpenExport)->Unit(benchmark::kMillisecond);
BENCHMARK(NestedOpenExport)->Unit(benchmark::kMillisecond);

} // namespace
