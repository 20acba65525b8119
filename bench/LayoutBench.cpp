// The automatic layout over generated diagrams of N states: a chain from a
// start state to a stop state with a decision in every three that branches
// near, and one in thirty far, as drawn diagrams do. 1,000 states should be
// laid out in at most 1 s. The counters compare the connector crossings
// (straight from centre to centre) of our layout with those of dot's own
// layout of the same graph: the layers and their order are dot's, the
// placement from side to side and the snapping to the grid are ours; and
// count the links that pass straight through a state they do not join.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tools/DiagramLayout.h"

using namespace diagram_layout;
using platform::TPoint;

namespace {

struct TGraph {
    std::vector<TBox> Boxes;
    std::vector<TLink> Links;
};

TGraph Diagram(size_t States) {
    std::mt19937 Rng(7);
    TGraph G;
    for (size_t I = 0; I < States; ++I)
        G.Boxes.push_back({I % 3 == 0 ? 64 : 80, I % 3 == 0 ? 48 : 32, I == 0 ? lyFirst : I + 1 == States ? lyLast : lyAny});
    std::uniform_int_distribution<long> Near(-12, 12);
    std::uniform_int_distribution<size_t> Any(0, States - 1);
    for (size_t I = 0; I + 1 < States; ++I) G.Links.push_back({I, I + 1});
    for (size_t I = 0; I + 1 < States; I += 3)
        G.Links.push_back(
            {I, I % 30 == 0 ? Any(Rng)
                            : static_cast<size_t>(std::clamp<long>(static_cast<long>(I) + Near(Rng), 0,
                                                                   static_cast<long>(States) - 1))});
    return G;
}

std::vector<TPoint> Centres(const TGraph& G, const std::vector<TPoint>& Corners) {
    std::vector<TPoint> Out;
    for (size_t I = 0; I < Corners.size(); ++I)
        Out.push_back({Corners[I].X + G.Boxes[I].Width / 2, Corners[I].Y + G.Boxes[I].Height / 2});
    return Out;
}

void BM_LayeredLayout(benchmark::State& State) {
    const TGraph G = Diagram(static_cast<size_t>(State.range(0)));
    std::vector<TPoint> At;
    for (auto _ : State) {
        At = LayeredLayout(G.Boxes, G.Links, {8, 8});
        benchmark::DoNotOptimize(At.data());
    }
    State.counters["crossings"] = static_cast<double>(Crossings(Centres(G, At), G.Links));
    // Links drawn straight through a state they do not join: the connectors
    // Arrange must route around (or cannot, where no route setting helps).
    State.counters["through_states"] = static_cast<double>(LinksThroughBoxes(At, G.Boxes, G.Links));
    // dot's own layout of a thousand states with long links takes minutes
    // (that is why the layout places the boxes itself): compared up to 300.
    if (G.Boxes.size() <= 300)
        State.counters["dot_crossings"] = static_cast<double>(Crossings(DotCentres(G.Boxes, G.Links), G.Links));
}
BENCHMARK(BM_LayeredLayout)->Arg(10)->Arg(100)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
