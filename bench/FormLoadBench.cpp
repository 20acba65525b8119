// Loading a generated form of N state controls (references and "Connectors"
// included) against only parsing the same bytes without creating components.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Stream/Filer.h"
#include "statmach/Statmach.h"

using namespace platform;
using namespace statmach;

namespace {

class TBenchForm : public TForm {
    PLATFORM_CLASS(TBenchForm, TForm)

protected:
    ~TBenchForm() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    using TForm::TForm;
};

PLATFORM_IMPLEMENT_CLASS(TBenchForm)

// A chain of nodes with a decision and a transition every tenth control.
std::string MakeForm(int32_t Count) {
    std::string T = "object BenchForm: TBenchForm\n  object Machine: TStateMachine\n";
    for (int32_t I = 0; I < Count; ++I) {
        std::string Name = "S" + std::to_string(I), Next = "S" + std::to_string((I + 1) % Count);
        std::string Pos = "      Left = " + std::to_string(I % 4000) + "\n      Top = " + std::to_string(I / 4000 * 50) +
                          "\n      Width = 69\n      Height = 41\n";
        if (I % 10 == 5) {
            T += "    object " + Name + ": TStateBoolean\n" + Pos + "      Hint = 'Decide " + Name + "'\n      TrueState = " +
                 Next + "\n      Connectors = (\n        4\n        0\n        0\n        12)\n    end\n";
        } else if (I % 10 == 7) {
            T += "    object " + Name + ": TStateTransition\n" + Pos + "      ToState = " + Next +
                 "\n      Connectors = (\n        0\n        0\n        0\n        0)\n    end\n";
        } else {
            T += "    object " + Name + ": TStateNode\n" + Pos + "      Hint = 'State " + Name +
                 "'\n      DefaultTransition = " + Next + "\n      Connectors = (\n        2\n        -30)\n    end\n";
        }
    }
    return T + "  end\nend\n";
}

const std::string& FormBytes(int32_t Count) {
    static std::string Small = TextFormToBinary(MakeForm(10000));
    static std::string Large = TextFormToBinary(MakeForm(100000));
    if (Count == 10000) return Small;
    if (Count == 100000) return Large;
    static std::string Other;
    Other = TextFormToBinary(MakeForm(Count));
    return Other;
}

void LoadForm(benchmark::State& State) {
    RegisterStatmachClasses();
    const std::string& Bytes = FormBytes(static_cast<int32_t>(State.range(0)));
    for (auto _ : State) {
        auto* Form = new TBenchForm(nullptr);
        ReadComponentFromData(Form, Bytes);
        State.PauseTiming();
        TObject::Free(Form);
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Bytes.size()));
}
BENCHMARK(LoadForm)->Arg(10000)->Arg(30000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

void ParseOnly(benchmark::State& State) {
    const std::string& Bytes = FormBytes(static_cast<int32_t>(State.range(0)));
    for (auto _ : State) {
        TFormObject Form = ReadBinaryForm(Bytes);
        benchmark::DoNotOptimize(Form.Children.data());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
    State.SetBytesProcessed(State.iterations() * static_cast<int64_t>(Bytes.size()));
}
BENCHMARK(ParseOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// What one more state node with its connector costs in memory, as a form
// holds it: the object, its connector and everything either allocates, its
// name in the owner's index and its places in the owner's and the parent's
// lists, with a hint and a default transition to the next node. The figure
// is bytes_per_node (the heap's own rounding included); the time is that of
// making and wiring the nodes.
void StateNodeBytes(benchmark::State& State) {
    RegisterStatmachClasses();
    const int32_t Count = 10000;
    double PerNode = 0;
    for (auto _ : State) {
        auto* Form = new TForm(nullptr);
        auto* Machine = new TStateMachine(Form);
        Machine->SetParent(Form);
        Form->ReserveComponents(Count);
        std::vector<TStateNode*> Nodes(Count);
        const int64_t Before = bench::LiveHeapBytes();
        for (int32_t I = 0; I < Count; ++I) {
            Nodes[I] = new TStateNode(Form);
            Nodes[I]->SetName("S" + std::to_string(I));
            Nodes[I]->SetParent(Machine);
            Nodes[I]->SetBounds(10 + (I % 100) * 90, 10 + (I / 100) * 45, 69, 41);
            Nodes[I]->SetHint("State " + std::to_string(I));
        }
        for (int32_t I = 0; I < Count; ++I) Nodes[I]->SetDefaultTransition(Nodes[(I + 1) % Count]);
        PerNode = static_cast<double>(bench::LiveHeapBytes() - Before) / Count;
        State.PauseTiming();
        TObject::Free(Form);
        State.ResumeTiming();
    }
    State.counters["bytes_per_node"] = PerNode;
    State.counters["sizeof_node"] = static_cast<double>(sizeof(TStateNode));
    State.counters["sizeof_connector"] = static_cast<double>(sizeof(TStateConnector));
    State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(StateNodeBytes)->Unit(benchmark::kMillisecond);

} // namespace

