#pragma once
// Walks from one node that take required arcs of a graph, as few steps as a
// minimum-cost flow allows: the graph-side half of the paths, knowing
// nothing of states.

#include <cstdint>
#include <vector>

namespace paths {

struct TArc {
    int32_t From = 0, To = 0;
    int32_t Cost = 1;  // steps it counts for: 0 or more
    bool Required = false;
};

struct TWalks {
    // Each walk a list of arc indices, the first leaving Source.
    std::vector<std::vector<int32_t>> Walks;
    // The least total cost of any set of walks from Source taking every
    // required arc (a lower bound: the flow relaxation of the problem).
    int64_t Bound = 0;
};

// Every required arc must be reachable from Source (the caller asks only
// what a run can reach). Walks end wherever nothing more is needed.
TWalks CoverArcs(int32_t Nodes, const std::vector<TArc>& Arcs, int32_t Source);

// The cheapest walk from Source whose last arc is Arc, as arc indices (the
// parents of a 0-1 breadth-first search); empty when Arc cannot be reached.
class TShortestWalks {
public:
    TShortestWalks(int32_t Nodes, const std::vector<TArc>& Arcs, int32_t Source);
    std::vector<int32_t> To(int32_t Arc) const;
    // The cost of that walk; -1 when unreachable.
    int64_t CostTo(int32_t Arc) const;

private:
    const std::vector<TArc>& FArcs;
    std::vector<int64_t> FDist;
    std::vector<int32_t> FParent;  // the arc that reached each node first, -1 for none
};

} // namespace paths
