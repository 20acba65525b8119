#include "Cover.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <queue>
#include <stdexcept>

namespace paths {

namespace {

constexpr int64_t Unlimited = std::numeric_limits<int64_t>::max() / 4;

// A minimum-cost flow by the primal-dual method: Dijkstra over reduced costs
// for the potentials, then a blocking flow (Dinic) over the arcs whose
// reduced cost is 0. The phases are as many as the distinct lengths of the
// cheapest ways, so thousands of units move in a few passes.
class TFlow {
public:
    explicit TFlow(int32_t Nodes) : FFirst(Nodes, -1), FPot(Nodes, 0) {}

    int32_t Add(int32_t From, int32_t To, int64_t Cap, int64_t Cost) {
        FEdges.push_back({To, FFirst[From], Cap, Cost});
        FFirst[From] = static_cast<int32_t>(FEdges.size() - 1);
        FEdges.push_back({From, FFirst[To], 0, -Cost});
        FFirst[To] = static_cast<int32_t>(FEdges.size() - 1);
        return static_cast<int32_t>(FEdges.size() - 2);
    }
    int64_t Flow(int32_t Edge) const { return FEdges[Edge ^ 1].Cap; }

    // Sends Amount from S to T; returns what could be sent.
    int64_t Run(int32_t S, int32_t T, int64_t Amount) {
        const auto N = static_cast<int32_t>(FFirst.size());
        int64_t Sent = 0;
        std::vector<int64_t> Dist(N);
        std::vector<int32_t> Level(N), Next(N);
        while (Sent < Amount) {
            // Dijkstra with the potentials (reduced costs are never negative).
            std::fill(Dist.begin(), Dist.end(), Unlimited);
            using TItem = std::pair<int64_t, int32_t>;
            std::priority_queue<TItem, std::vector<TItem>, std::greater<>> Queue;
            Dist[S] = 0;
            Queue.push({0, S});
            while (!Queue.empty()) {
                auto [D, V] = Queue.top();
                Queue.pop();
                if (D != Dist[V]) continue;
                for (int32_t E = FFirst[V]; E >= 0; E = FEdges[E].Next) {
                    const TEdge& Ed = FEdges[E];
                    if (Ed.Cap <= 0) continue;
                    const int64_t ND = D + Ed.Cost + FPot[V] - FPot[Ed.To];
                    if (ND < Dist[Ed.To]) {
                        Dist[Ed.To] = ND;
                        Queue.push({ND, Ed.To});
                    }
                }
            }
            if (Dist[T] >= Unlimited) break;
            for (int32_t V = 0; V < N; ++V)
                if (Dist[V] < Unlimited) FPot[V] += Dist[V];
            // Blocking flow over the admissible arcs.
            for (;;) {
                std::fill(Level.begin(), Level.end(), -1);
                std::deque<int32_t> Q{S};
                Level[S] = 0;
                while (!Q.empty()) {
                    const int32_t V = Q.front();
                    Q.pop_front();
                    for (int32_t E = FFirst[V]; E >= 0; E = FEdges[E].Next) {
                        const TEdge& Ed = FEdges[E];
                        if (Ed.Cap > 0 && Level[Ed.To] < 0 && Admissible(V, Ed)) {
                            Level[Ed.To] = Level[V] + 1;
                            Q.push_back(Ed.To);
                        }
                    }
                }
                if (Level[T] < 0) break;
                for (int32_t V = 0; V < N; ++V) Next[V] = FFirst[V];
                const int64_t Pushed = Block(S, T, Amount - Sent, Level, Next);
                if (Pushed == 0) break;
                Sent += Pushed;
                if (Sent >= Amount) break;
            }
        }
        return Sent;
    }

private:
    struct TEdge {
        int32_t To, Next;
        int64_t Cap, Cost;
    };
    bool Admissible(int32_t V, const TEdge& E) const { return E.Cost + FPot[V] - FPot[E.To] == 0; }

    // Augmenting paths in the level graph, found without recursion.
    int64_t Block(int32_t S, int32_t T, int64_t Limit, std::vector<int32_t>& Level, std::vector<int32_t>& Next) {
        int64_t Total = 0;
        std::vector<int32_t> Path;  // edges from S
        int32_t V = S;
        while (Total < Limit) {
            if (V == T) {
                int64_t Amount = Limit - Total;
                for (int32_t E : Path) Amount = std::min(Amount, FEdges[E].Cap);
                size_t Back = Path.size();
                for (size_t I = 0; I < Path.size(); ++I) {
                    FEdges[Path[I]].Cap -= Amount;
                    FEdges[Path[I] ^ 1].Cap += Amount;
                    if (FEdges[Path[I]].Cap == 0 && Back == Path.size()) Back = I;
                }
                Total += Amount;
                Path.resize(Back);
                V = Path.empty() ? S : FEdges[Path.back()].To;
                continue;
            }
            int32_t& E = Next[V];
            while (E >= 0) {
                const TEdge& Ed = FEdges[E];
                if (Ed.Cap > 0 && Level[Ed.To] == Level[V] + 1 && Admissible(V, Ed)) break;
                E = FEdges[E].Next;
            }
            if (E >= 0) {
                Path.push_back(E);
                V = FEdges[E].To;
                continue;
            }
            // A dead end: never tried again in this phase.
            Level[V] = -1;
            if (Path.empty()) break;
            Path.pop_back();
            V = Path.empty() ? S : FEdges[Path.back()].To;
            Next[V] = FEdges[Next[V]].Next;
        }
        return Total;
    }

    std::vector<int32_t> FFirst;
    std::vector<TEdge> FEdges;
    std::vector<int64_t> FPot;
};

// The arcs left to walk, by node.
class TLeft {
public:
    TLeft(int32_t Nodes, const std::vector<TArc>& Arcs, std::vector<int64_t> Times)
        : FArcs(Arcs), FTimes(std::move(Times)), FOut(Nodes), FAt(Nodes, 0), FIn(Nodes, 0), FOutCount(Nodes, 0) {
        for (size_t A = 0; A < Arcs.size(); ++A)
            if (FTimes[A] > 0) {
                FOut[Arcs[A].From].push_back(static_cast<int32_t>(A));
                FOutCount[Arcs[A].From] += FTimes[A];
                FIn[Arcs[A].To] += FTimes[A];
            }
    }
    // An arc left out of V, taken; -1 when none.
    int32_t Take(int32_t V) {
        auto& Out = FOut[V];
        while (FAt[V] < Out.size() && FTimes[Out[FAt[V]]] == 0) ++FAt[V];
        if (FAt[V] == Out.size()) return -1;
        const int32_t A = Out[FAt[V]];
        --FTimes[A];
        --FOutCount[V];
        --FIn[FArcs[A].To];
        return A;
    }
    bool Any(int32_t V) const { return FOutCount[V] > 0; }
    int64_t OutCount(int32_t V) const { return FOutCount[V]; }
    int64_t InCount(int32_t V) const { return FIn[V]; }
    bool Empty() const {
        for (int64_t C : FOutCount)
            if (C) return false;
        return true;
    }

    // A closed walk from V taking every arc left in V's part (Hierholzer).
    std::vector<int32_t> Circuit(int32_t V) {
        std::vector<int32_t> Circuit;
        std::vector<std::pair<int32_t, int32_t>> Stack{{V, -1}};  // node, arc that reached it
        while (!Stack.empty()) {
            const int32_t U = Stack.back().first;
            const int32_t A = Take(U);
            if (A >= 0) {
                Stack.push_back({FArcs[A].To, A});
                continue;
            }
            if (Stack.back().second >= 0) Circuit.push_back(Stack.back().second);
            Stack.pop_back();
        }
        std::reverse(Circuit.begin(), Circuit.end());
        return Circuit;
    }

private:
    const std::vector<TArc>& FArcs;
    std::vector<int64_t> FTimes;
    std::vector<std::vector<int32_t>> FOut;
    std::vector<size_t> FAt;
    std::vector<int64_t> FIn, FOutCount;
};

// The walk with the arcs left at its nodes spliced in where it passes them
// (a circuit's own nodes included): each closed circuit is walked at once.
void Splice(std::vector<int32_t>& Walk, int32_t Source, const std::vector<TArc>& Arcs, TLeft& Left) {
    std::vector<int32_t> Out;
    Out.reserve(Walk.size());
    std::vector<std::pair<std::vector<int32_t>, size_t>> Stack;
    Stack.push_back({std::move(Walk), 0});
    auto Visit = [&](int32_t V) {
        if (Left.Any(V)) Stack.push_back({Left.Circuit(V), 0});
    };
    Visit(Source);
    while (!Stack.empty()) {
        auto& [Sequence, At] = Stack.back();
        if (At == Sequence.size()) {
            Stack.pop_back();
            continue;
        }
        const int32_t A = Sequence[At++];
        Out.push_back(A);
        Visit(Arcs[A].To);
    }
    Walk = std::move(Out);
}

} // namespace

TWalks CoverArcs(int32_t Nodes, const std::vector<TArc>& Arcs, int32_t Source) {
    TWalks Result;
    // Each required arc once; then what each node lacks or has over.
    std::vector<int64_t> Balance(Nodes, 0);  // in - out
    for (const TArc& A : Arcs)
        if (A.Required) {
            ++Balance[A.To];
            --Balance[A.From];
        }
    const int32_t Super = Nodes, Sink = Nodes + 1;
    TFlow Flow(Nodes + 2);
    std::vector<int32_t> EdgeOf(Arcs.size());
    for (size_t A = 0; A < Arcs.size(); ++A) EdgeOf[A] = Flow.Add(Arcs[A].From, Arcs[A].To, Unlimited, Arcs[A].Cost);
    // More runs start at Source whenever that is cheaper; a node with more
    // arriving than leaving sends the rest on, or ends runs.
    Flow.Add(Super, Source, Unlimited, 0);
    int64_t Lacking = 0;
    for (int32_t V = 0; V < Nodes; ++V) {
        if (V == Source) continue;
        if (Balance[V] > 0) Flow.Add(Super, V, Balance[V], 0);
        if (Balance[V] < 0) {
            Flow.Add(V, Sink, -Balance[V], 0);
            Lacking -= Balance[V];
        }
    }
    if (Flow.Run(Super, Sink, Lacking) < Lacking) throw std::logic_error("a required arc cannot be reached");
    std::vector<int64_t> Times(Arcs.size());
    for (size_t A = 0; A < Arcs.size(); ++A) {
        Times[A] = (Arcs[A].Required ? 1 : 0) + Flow.Flow(EdgeOf[A]);
        Result.Bound += Times[A] * Arcs[A].Cost;
    }

    // Walks from Source while more leave it than arrive; the rest is then
    // closed circuits, spliced into the walks where they touch them.
    TLeft Left(Nodes, Arcs, std::move(Times));
    while (Left.OutCount(Source) > Left.InCount(Source)) {
        std::vector<int32_t> Walk;
        for (int32_t V = Source, A; (A = Left.Take(V)) >= 0; V = Arcs[A].To) Walk.push_back(A);
        Result.Walks.push_back(std::move(Walk));
    }
    for (auto& Walk : Result.Walks) Splice(Walk, Source, Arcs, Left);
    // Circuits no walk touches (only where unrequired arcs lead to them): the
    // nearest walk's end (or a new walk) is carried there the cheapest way.
    std::vector<std::vector<int32_t>> Out(Nodes);
    if (!Left.Empty())
        for (size_t A = 0; A < Arcs.size(); ++A) Out[Arcs[A].From].push_back(static_cast<int32_t>(A));
    while (!Left.Empty()) {
        std::vector<int64_t> Dist(Nodes, Unlimited);
        std::vector<int32_t> Parent(Nodes, -1), Origin(Nodes, -1);
        std::deque<int32_t> Q;
        auto Seed = [&](int32_t V, int32_t Walk) {
            if (Dist[V] == 0) return;
            Dist[V] = 0;
            Origin[V] = Walk;
            Q.push_back(V);
        };
        Seed(Source, -1);
        for (size_t W = 0; W < Result.Walks.size(); ++W)
            if (!Result.Walks[W].empty()) Seed(Arcs[Result.Walks[W].back()].To, static_cast<int32_t>(W));
        int32_t Found = -1;
        while (!Q.empty() && Found < 0) {
            const int32_t V = Q.front();
            Q.pop_front();
            if (Left.Any(V)) Found = V;
            for (int32_t A : Out[V]) {
                const int64_t D = Dist[V] + Arcs[A].Cost;
                const int32_t To = Arcs[A].To;
                if (D < Dist[To]) {
                    Dist[To] = D;
                    Parent[To] = A;
                    Origin[To] = Origin[V];
                    if (Arcs[A].Cost == 0)
                        Q.push_front(To);
                    else
                        Q.push_back(To);
                }
            }
        }
        if (Found < 0) throw std::logic_error("a circuit cannot be reached");
        std::vector<int32_t> Way;
        for (int32_t V = Found; Parent[V] >= 0; V = Arcs[Parent[V]].From) Way.push_back(Parent[V]);
        std::reverse(Way.begin(), Way.end());
        if (Origin[Found] < 0) Result.Walks.push_back({});
        auto& Walk = Origin[Found] < 0 ? Result.Walks.back() : Result.Walks[Origin[Found]];
        Walk.insert(Walk.end(), Way.begin(), Way.end());
        Splice(Walk, Source, Arcs, Left);
    }
    return Result;
}

TShortestWalks::TShortestWalks(int32_t Nodes, const std::vector<TArc>& Arcs, int32_t Source)
    : FArcs(Arcs), FDist(Nodes, Unlimited), FParent(Nodes, -1) {
    std::vector<std::vector<int32_t>> Out(Nodes);
    for (size_t A = 0; A < Arcs.size(); ++A) Out[Arcs[A].From].push_back(static_cast<int32_t>(A));
    std::deque<int32_t> Q{Source};
    FDist[Source] = 0;
    while (!Q.empty()) {
        const int32_t V = Q.front();
        Q.pop_front();
        for (int32_t A : Out[V]) {
            const int64_t D = FDist[V] + Arcs[A].Cost;
            if (D < FDist[Arcs[A].To]) {
                FDist[Arcs[A].To] = D;
                FParent[Arcs[A].To] = A;
                if (Arcs[A].Cost == 0)
                    Q.push_front(Arcs[A].To);
                else
                    Q.push_back(Arcs[A].To);
            }
        }
    }
}

int64_t TShortestWalks::CostTo(int32_t Arc) const {
    const int64_t D = FDist[FArcs[Arc].From];
    return D >= Unlimited ? -1 : D + FArcs[Arc].Cost;
}

std::vector<int32_t> TShortestWalks::To(int32_t Arc) const {
    if (FDist[FArcs[Arc].From] >= Unlimited) return {};
    std::vector<int32_t> Walk{Arc};
    for (int32_t V = FArcs[Arc].From; FParent[V] >= 0; V = FArcs[FParent[V]].From)
        Walk.push_back(FParent[V]);
    std::reverse(Walk.begin(), Walk.end());
    return Walk;
}

} // namespace paths
