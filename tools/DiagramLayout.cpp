// The layered layout by Graphviz's library (gvc, cgraph).

#include "tools/DiagramLayout.h"

#include <graphviz/gvc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "platform/Exception.h"

using namespace platform;
using namespace statmach;

namespace diagram_layout {

namespace {

// Graphviz measures in points and inches; a pixel is taken as a point.
constexpr double PointsPerInch = 72.0;
// Space between boxes in a layer and between layers, in pixels, room for
// the connectors to pass.
constexpr int32_t LayerGap = 48;
constexpr int32_t BoxGap = 24;
constexpr int32_t LaneWidth = 24;  // a long connector's lane beside a layer's boxes
constexpr size_t FullOrderingBoxes = 300;
// How far a connector's middle segment may be moved to pass beside states:
// this many steps of two grid squares to either side.
constexpr int32_t MaxOffsetSteps = 24;

std::string Inches(int32_t Pixels) { return std::to_string(std::max(Pixels, 1) / PointsPerInch); }

void Set(void* Object, const char* Name, const std::string& Value) {
    agsafeset(Object, const_cast<char*>(Name), const_cast<char*>(Value.c_str()), const_cast<char*>(""));
}

// What dot is asked for: its layers and the order of the boxes in each
// (its first two phases), or the whole of its own layout. The third phase,
// placing the boxes from side to side, is network simplex over every bend
// of every link; for a diagram of a thousand states with a few long links
// it takes seconds to minutes, so the layout places them itself.
enum TPhases { phLayersAndOrder, phAll };

// One graph laid out by dot; the library's context and the graph go with it.
class TDotGraph {
public:
    TDotGraph(const std::vector<TBox>& Boxes, const std::vector<TLink>& Links, TPhases Phases) {
        FContext = gvContext();
        if (!FContext) throw Exception("Graphviz cannot start");
        FGraph = agopen(const_cast<char*>("layout"), Agdirected, nullptr);
        Set(FGraph, "rankdir", "TB");
        Set(FGraph, "nodesep", Inches(BoxGap));
        Set(FGraph, "ranksep", Inches(LayerGap));
        Set(FGraph, "splines", "");  // only the positions are wanted
        if (Phases == phLayersAndOrder) Set(FGraph, "phase", "2");
        // Ordering the layers (dot's mincross) grows much faster than the
        // boxes where links are long: past a few hundred boxes it is given
        // fewer passes, so that a thousand states take seconds, not minutes.
        if (Boxes.size() > FullOrderingBoxes)
            Set(FGraph, "mclimit", std::to_string(static_cast<double>(FullOrderingBoxes) / Boxes.size()));
        Agraph_t* First = nullptr;
        Agraph_t* Last = nullptr;
        for (size_t I = 0; I < Boxes.size(); ++I) {
            Agnode_t* N = agnode(FGraph, const_cast<char*>(("s" + std::to_string(I)).c_str()), 1);
            Set(N, "shape", "box");
            Set(N, "fixedsize", "true");
            Set(N, "label", "");
            Set(N, "width", Inches(Boxes[I].Width));
            Set(N, "height", Inches(Boxes[I].Height));
            if (Boxes[I].Layer == lyFirst) {
                if (!First) {
                    First = agsubg(FGraph, const_cast<char*>("first"), 1);
                    Set(First, "rank", "source");
                }
                agsubnode(First, N, 1);
            } else if (Boxes[I].Layer == lyLast) {
                if (!Last) {
                    Last = agsubg(FGraph, const_cast<char*>("last"), 1);
                    Set(Last, "rank", "sink");
                }
                agsubnode(Last, N, 1);
            }
            FNodes.push_back(N);
        }
        for (const TLink& L : Links) {
            if (L.From >= FNodes.size() || L.To >= FNodes.size()) {
                Free();
                throw Exception("a link to a box that is not there");
            }
            agedge(FGraph, FNodes[L.From], FNodes[L.To], nullptr, 1);
        }
        if (gvLayout(FContext, FGraph, "dot") != 0) {
            Free();
            throw Exception("Graphviz's dot layout is not available");
        }
        FLaidOut = true;
    }
    ~TDotGraph() { Free(); }
    TDotGraph(const TDotGraph&) = delete;
    TDotGraph& operator=(const TDotGraph&) = delete;

    // The centre of box I, y downwards, in pixels from the drawing's top-left (phAll).
    std::pair<double, double> Centre(size_t I) const {
        const pointf P = ND_coord(FNodes[I]);
        return {P.x - GD_bb(FGraph).LL.x, GD_bb(FGraph).UR.y - P.y};
    }
    // The layer of box I, from 0, and its place in it (phLayersAndOrder).
    long Layer(size_t I) const { return Number(I, "rank"); }
    long Order(size_t I) const { return Number(I, "order"); }

private:
    long Number(size_t I, const char* Name) const {
        const char* V = agget(FNodes[I], const_cast<char*>(Name));
        return V && *V ? std::strtol(V, nullptr, 10) : 0;
    }
    void Free() {
        if (FLaidOut) gvFreeLayout(FContext, FGraph);
        FLaidOut = false;
        if (FGraph) agclose(FGraph);
        FGraph = nullptr;
        if (FContext) gvFreeContext(FContext);
        FContext = nullptr;
    }

    GVC_t* FContext = nullptr;
    Agraph_t* FGraph = nullptr;
    std::vector<Agnode_t*> FNodes;
    bool FLaidOut = false;
};

int32_t Snap(double V) { return static_cast<int32_t>(std::lround(V / Grid)) * Grid; }

int Side(TPoint A, TPoint B, TPoint C) {
    int64_t D = int64_t{B.X - A.X} * (C.Y - A.Y) - int64_t{B.Y - A.Y} * (C.X - A.X);
    return D > 0 ? 1 : D < 0 ? -1 : 0;
}

} // namespace

int32_t SnapUp(int32_t V) { return (V + Grid - 1) / Grid * Grid; }

std::vector<TPoint> LayeredLayout(const std::vector<TBox>& Boxes, const std::vector<TLink>& Links, TPoint Origin) {
    std::vector<TPoint> Out(Boxes.size());
    if (Boxes.empty()) return Out;
    TDotGraph G(Boxes, Links, phLayersAndOrder);
    // The layers, each in dot's order.
    std::map<long, std::vector<size_t>> Layers;
    for (size_t I = 0; I < Boxes.size(); ++I) Layers[G.Layer(I)].push_back(I);
    for (auto& [Layer, In] : Layers)
        std::stable_sort(In.begin(), In.end(), [&](size_t A, size_t B) { return G.Order(A) < G.Order(B); });
    std::vector<std::vector<size_t>> Neighbours(Boxes.size());
    for (const TLink& L : Links)
        if (L.From != L.To) {
            Neighbours[L.From].push_back(L.To);
            Neighbours[L.To].push_back(L.From);
        }
    // Layer by layer from the top: each box as near as it can be to the mean
    // centre of its neighbours placed above, else beside the one before it;
    // every box at least BoxGap right of the one before. All on the grid, from 0.
    std::vector<bool> Placed(Boxes.size(), false);
    int32_t Top = 0;
    for (auto& [Layer, In] : Layers) {
        int32_t Height = 0;
        std::vector<int32_t> Wanted;
        for (size_t I : In) {
            Height = std::max(Height, Boxes[I].Height);
            int64_t Sum = 0, Count = 0;
            for (size_t N : Neighbours[I])
                if (Placed[N]) {
                    Sum += Out[N].X + Boxes[N].Width / 2;
                    ++Count;
                }
            Wanted.push_back(Count ? Snap(static_cast<double>(Sum) / Count - Boxes[I].Width / 2.0) : INT32_MIN);
        }
        // dot orders the bends of long links among the boxes of a layer; each
        // gets a lane of its own, so that a long connector passes beside the
        // boxes it skips instead of through them.
        int32_t Right = 0;
        long Before = -1;
        int64_t Pushed = 0, Pulled = 0;
        int32_t FirstLeast = 0;
        for (size_t K = 0; K < In.size(); ++K) {
            const size_t I = In[K];
            const long Lanes = std::max<long>(G.Order(I) - Before - 1, 0);
            Before = G.Order(I);
            const int32_t Least =
                SnapUp(Right + (K ? BoxGap : 0) + static_cast<int32_t>(std::min<long>(Lanes, 1000)) * LaneWidth);
            if (K == 0) FirstLeast = Least;
            const int32_t Want = Wanted[K] == INT32_MIN ? Least : Wanted[K];
            Out[I] = {std::max(Want, Least), Top};
            if (Wanted[K] != INT32_MIN) {
                Pushed += Out[I].X - Want;
                ++Pulled;
            }
            Right = Out[I].X + Boxes[I].Width;
        }
        // A crowded layer spreads to both sides of where its boxes want to be.
        if (Pulled) {
            const int32_t Back = std::min(Snap(static_cast<double>(Pushed) / Pulled / 2), Out[In[0]].X - FirstLeast);
            for (size_t I : In) Out[I].X -= Back;
        }
        for (size_t I : In) Placed[I] = true;
        Top = SnapUp(Top + Height + LayerGap);
    }
    int32_t Left = INT32_MAX;
    for (const TPoint& P : Out) Left = std::min(Left, P.X);
    for (TPoint& P : Out) P = {Origin.X + P.X - Left, Origin.Y + P.Y};
    return Out;
}

// dot as it lays out by itself, without the bounds on its passes.
std::vector<TPoint> DotCentres(const std::vector<TBox>& Boxes, const std::vector<TLink>& Links) {
    std::vector<TPoint> Out;
    if (Boxes.empty()) return Out;
    TDotGraph G(Boxes, Links, phAll);
    for (size_t I = 0; I < Boxes.size(); ++I) {
        auto [X, Y] = G.Centre(I);
        Out.push_back({static_cast<int32_t>(std::lround(X)), static_cast<int32_t>(std::lround(Y))});
    }
    return Out;
}

size_t Crossings(const std::vector<TPoint>& Centres, const std::vector<TLink>& Links) {
    size_t Count = 0;
    for (size_t I = 0; I < Links.size(); ++I)
        for (size_t K = I + 1; K < Links.size(); ++K) {
            const TLink& A = Links[I];
            const TLink& B = Links[K];
            // Links that share an end meet there; that is not a crossing.
            if (A.From == B.From || A.From == B.To || A.To == B.From || A.To == B.To) continue;
            TPoint P = Centres[A.From], Q = Centres[A.To], R = Centres[B.From], S = Centres[B.To];
            if (Side(P, Q, R) * Side(P, Q, S) < 0 && Side(R, S, P) * Side(R, S, Q) < 0) ++Count;
        }
    return Count;
}

TBox BoxOf(const TStateControl* State) {
    TBox B{State->Width(), State->Height(), lyAny};
    if (State->Kind().Traits.Contains(stStartsRun))
        B.Layer = lyFirst;
    else if (State->Kind().Traits.Contains(stEndsRun))
        B.Layer = lyLast;
    return B;
}

namespace {

// Whether the segment from P to Q passes through the inside of R (its
// border, where connectors end, left out).
bool Crosses(TPoint P, TPoint Q, const TRect& R) {
    const double Left = R.Left + 1, Right = R.Right - 2, Top = R.Top + 1, Bottom = R.Bottom - 2;
    if (Left > Right || Top > Bottom) return false;
    double T0 = 0, T1 = 1;
    const double DX = Q.X - P.X, DY = Q.Y - P.Y;
    // Liang-Barsky: clip the segment's parameter range to each side in turn.
    auto Clip = [&](double Denominator, double Numerator) {
        if (Denominator == 0) return Numerator >= 0;
        const double T = Numerator / Denominator;
        if (Denominator > 0) {
            if (T < T0) return false;
            T1 = std::min(T1, T);
        } else {
            if (T > T1) return false;
            T0 = std::max(T0, T);
        }
        return T0 <= T1;
    };
    return Clip(-DX, P.X - Left) && Clip(DX, Right - P.X) && Clip(-DY, P.Y - Top) && Clip(DY, Bottom - P.Y);
}

TRect BoundsOf(const TControl* C) { return {C->Left(), C->Top(), C->Left() + C->Width(), C->Top() + C->Height()}; }

// The state controls of the machine S sits on.
std::vector<const TStateControl*> StatesBeside(const TStateControl* S) {
    std::vector<const TStateControl*> Out;
    if (const TWinControl* Machine = S->Parent())
        for (int32_t I = 0; I < Machine->ControlCount(); ++I)
            if (auto* C = dynamic_cast<const TStateControl*>(Machine->Controls(I))) Out.push_back(C);
    return Out;
}

// How many states of Others connector K's route passes through, its ends aside.
size_t StatesCrossed(TStateConnector* K, const std::vector<const TStateControl*>& Others) {
    TConnectorLines Lines;
    if (!K->GetLines(Lines)) return 0;
    size_t Count = 0;
    for (const TStateControl* S : Others) {
        if (S == K->Source() || S == K->Target()) continue;
        const TRect R = BoundsOf(S);
        for (size_t I = 0; I + 1 < Lines.size(); ++I)
            if (Crosses(Lines[I], Lines[I + 1], R)) {
                ++Count;
                break;
            }
    }
    return Count;
}

// Whether K's route stays right of and below the machine's top-left corner
// (the machine can grow to the right and down, never to the left or up).
bool InsideFromTopLeft(TStateConnector* K) {
    TConnectorLines Lines;
    if (!K->GetLines(Lines)) return true;
    return std::all_of(Lines.begin(), Lines.end(), [](TPoint P) { return P.X > 0 && P.Y > 0; });
}

// The right and bottom edges of every route of States' connectors.
TPoint RoutesExtent(const std::vector<TStateControl*>& States) {
    TPoint Far{0, 0};
    for (TStateControl* S : States)
        for (int32_t I = 0; I < S->ConnectorCount(); ++I) {
            TConnectorLines Lines;
            if (!S->Connectors(I)->GetLines(Lines)) continue;
            for (TPoint P : Lines) Far = {std::max(Far.X, P.X), std::max(Far.Y, P.Y)};
        }
    return Far;
}

} // namespace

size_t LinksThroughBoxes(const std::vector<TPoint>& Corners, const std::vector<TBox>& Boxes,
                         const std::vector<TLink>& Links) {
    size_t Count = 0;
    auto Centre = [&](size_t I) { return TPoint{Corners[I].X + Boxes[I].Width / 2, Corners[I].Y + Boxes[I].Height / 2}; };
    for (const TLink& L : Links) {
        if (L.From == L.To) continue;
        for (size_t I = 0; I < Boxes.size(); ++I) {
            if (I == L.From || I == L.To) continue;
            if (Crosses(Centre(L.From), Centre(L.To),
                        {Corners[I].X, Corners[I].Y, Corners[I].X + Boxes[I].Width, Corners[I].Y + Boxes[I].Height})) {
                ++Count;
                break;
            }
        }
    }
    return Count;
}

size_t ConnectorsThroughStates(const std::vector<TStateControl*>& States) {
    if (States.empty()) return 0;
    const std::vector<const TStateControl*> Others = StatesBeside(States[0]);
    size_t Count = 0;
    for (TStateControl* S : States)
        for (int32_t I = 0; I < S->ConnectorCount(); ++I) Count += StatesCrossed(S->Connectors(I), Others) > 0;
    return Count;
}

bool RouteAroundStates(const std::vector<TStateControl*>& States) {
    if (States.empty()) return false;
    const std::vector<const TStateControl*> Others = StatesBeside(States[0]);
    bool Changed = false;
    for (TStateControl* S : States)
        for (int32_t I = 0; I < S->ConnectorCount(); ++I) {
            TStateConnector* K = S->Connectors(I);
            size_t Best = StatesCrossed(K, Others);
            if (Best == 0) continue;
            const TStatePath Was = K->Path();
            const int32_t WasOffset = K->Offset();
            TStatePath BestPath = Was;
            int32_t BestOffset = WasOffset;
            // Nearest first: each route setting straight, then its middle
            // segment moved further and further to either side.
            for (int32_t Step = 0; Step <= MaxOffsetSteps && Best > 0; ++Step)
                for (TStatePath P : {spAuto, spLeftRight, spTopBottom, spDirect, spTopLeft, spRightBottom}) {
                    const bool Offsets = P == spLeftRight || P == spTopBottom;
                    if (Step > 0 && !Offsets) continue;
                    for (int32_t Side : {1, -1}) {
                        if (Step == 0 && Side < 0) continue;
                        const int32_t Offset = Side * Step * 2 * Grid;
                        if (P == Was && Offset == WasOffset) continue;
                        K->SetPath(P);
                        K->SetOffset(Offset);
                        if (!InsideFromTopLeft(K)) continue;
                        if (size_t Crossed = StatesCrossed(K, Others); Crossed < Best) {
                            Best = Crossed;
                            BestPath = P;
                            BestOffset = Offset;
                            if (Best == 0) break;
                        }
                    }
                    if (Best == 0) break;
                }
            K->SetPath(BestPath);
            K->SetOffset(BestOffset);
            Changed |= BestPath != Was || BestOffset != WasOffset;
        }
    return Changed;
}

bool GrowToHold(TControl* C, int32_t Width, int32_t Height) {
    Width = std::max(Width, C->Width());
    Height = std::max(Height, C->Height());
    if (Width == C->Width() && Height == C->Height()) return false;
    // The parent's client area first, so that an aligned control is given the room.
    if (TWinControl* Parent = C->Parent())
        GrowToHold(Parent, Parent->Width() + std::max(0, C->Left() + Width - Parent->ClientWidth()),
                   Parent->Height() + std::max(0, C->Top() + Height - Parent->ClientHeight()));
    if (C->Width() < Width || C->Height() < Height)
        C->SetBounds(C->Left(), C->Top(), std::max(Width, C->Width()), std::max(Height, C->Height()));
    return true;
}

bool ArrangeStates(const std::vector<TStateControl*>& States) {
    if (States.empty()) return false;
    std::vector<TBox> Boxes;
    int32_t Left = States[0]->Left(), Top = States[0]->Top();
    for (const TStateControl* S : States) {
        Boxes.push_back(BoxOf(S));
        Left = std::min(Left, S->Left());
        Top = std::min(Top, S->Top());
    }
    auto IndexOf = [&](const TStateControl* C) -> size_t {
        auto It = std::find(States.begin(), States.end(), C);
        return It == States.end() ? States.size() : static_cast<size_t>(It - States.begin());
    };
    std::vector<TLink> Links;
    std::set<std::pair<size_t, size_t>> Seen;
    for (size_t I = 0; I < States.size(); ++I)
        for (int32_t K = 0; K < States[I]->ConnectorCount(); ++K) {
            const TStateConnector* C = States[I]->Connectors(K);
            size_t From = IndexOf(C->Source()), To = IndexOf(C->Target());
            if (From < States.size() && To < States.size() && From != To && Seen.insert({From, To}).second)
                Links.push_back({From, To});
        }
    // Never left of or above the machine's client area.
    std::vector<TPoint> At = LayeredLayout(Boxes, Links, {std::max(Snap(Left), Grid), std::max(Snap(Top), Grid)});
    bool Moved = false;
    for (size_t I = 0; I < States.size(); ++I)
        if (At[I].X != States[I]->Left() || At[I].Y != States[I]->Top()) {
            States[I]->SetBounds(At[I].X, At[I].Y, States[I]->Width(), States[I]->Height());
            Moved = true;
        }
    Moved |= RouteAroundStates(States);
    // The machine grows to show every state it holds and every route between
    // them (it never shrinks), and the form with it.
    if (TControl* Machine = States[0]->Parent()) {
        const TPoint Routes = RoutesExtent(States);
        int32_t Right = Routes.X + Grid, Bottom = Routes.Y + Grid;
        for (const TStateControl* S : States) {
            Right = std::max(Right, S->Left() + S->Width() + Grid);
            Bottom = std::max(Bottom, S->Top() + S->Height() + Grid);
        }
        Moved |= GrowToHold(Machine, Right + Machine->Width() - Machine->ClientWidth(),
                            Bottom + Machine->Height() - Machine->ClientHeight());
    }
    return Moved;
}

} // namespace diagram_layout
