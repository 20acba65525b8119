#include "statmach/Checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "platform/Identifier.h"
#include "platform/Reflection.h"
#include "platform/Stream/Filer.h"
#include "platform/Stream/StoredForm.h"
#include "statmach/Connector.h"
#include "statmach/StateControl.h"
#include "statmach/StateMachine.h"

namespace statmach {

using platform::TComponent;
using platform::TControl;

namespace {

const std::vector<TProblemKind> Kinds = {
    {"no-initial-state", psError, "a machine with states but no State to start from"},
    {"missing-branch", psError, "a decision without its true or its false branch"},
    {"missing-from", psError, "a transition element without FromState"},
    {"missing-to", psError, "a transition element without ToState"},
    {"no-destination", psError, "a link without a destination"},
    {"link-circle", psError, "links that lead only to links, round in a circle"},
    {"foreign-reference", psError, "a reference to a control on another machine"},
    {"refused-transition", psError, "a drawn step the engine refuses with soVerifyTransitions"},
    {"unverified-transition", psWarning,
     "a drawn step soVerifyTransitions would refuse, on a machine without it"},
    {"no-start", psWarning, "a machine without a start state"},
    {"unreachable", psWarning, "a state that no path from a start state (or the machine's State) reaches"},
    {"dead-end", psWarning, "a state, not a stop state, from which no reference leads on"},
    {"no-exit", psWarning,
     "a loop from which no stop state can be reached (a note when the machine has none)"},
    {"outside", psWarning, "a state control lying outside its machine's client area"},
    {"hidden", psWarning, "a state control lying wholly under another control"},
    {"event-name", psWarning, "an event's method name that is not an identifier"},
    {"unresolved-reference", psError,
     "a reference in the form file the component did not take: the program cannot read the form"},
    {"hidden-machine", psNote, "a machine without soInteractive, which its constructor hides at run time"},
    {"under-state", psWarning, "a connector that passes under a state it does not end at"},
    {"no-submachine", psError, "a sub-state without the Submachine it runs"},
    {"submachine-recursion", psError, "a sub-state whose sub-machine is, or holds at any depth, its own machine"},
    {"submachine-never-ends", psWarning,
     "a sub-state whose sub-machine reaches no stop state from its start: the run never leaves the sub-state"},
    {"submachine-runs-alone", psNote,
     "a machine run as a sub-diagram that is also shown to run on its own (soInteractive)"},
};

// A name a handler can have in the program: the one identifier rule.
bool IsIdentifier(std::string_view S) { return platform::IsProgramIdent(S); }

std::string Printable(std::string_view S) {
    std::string Out;
    for (char C : S.substr(0, 80))
        Out += (C >= 32 && C < 127) ? C : '?';
    if (S.size() > 80) Out += "...";
    return Out;
}

// Why a reference the file gives was not taken by C: the program's reader
// would refuse the form there.
std::string WhyNotTaken(TComponent* C, const platform::TPropInfo& P, const std::string& Name) {
    TComponent* Root = C->Owner();
    TComponent* Found = nullptr;
    if (Root) Found = platform::SameText(Name, Root->Name()) ? Root : Root->FindComponent(Name);
    if (!Found) return "which is not on the form";
    if (P.RefClass && !Found->InheritsFrom(*P.RefClass))
        return "a " + std::string(Found->ClassName()) + ", not a " + P.RefClass->Name();
    if (Found == C) return "the control itself, which it refuses";
    auto* From = dynamic_cast<TStateControl*>(C);
    auto* To = dynamic_cast<TStateControl*>(Found);
    if (From && To && From->StateMachine() != To->StateMachine())
        return "a control on another machine, which it refuses";
    return "which it refuses";
}

// What the form file gave C that a form read for design keeps as written
// but the running program cannot take: event names that no handler can
// have, references it could not bind. (A running form's handlers are
// methods its class publishes, named in C++ already, and its references are
// bound, or it would not have been read.)
void CheckStoredProperties(const platform::TStoredForm* Context, TComponent* C, std::vector<TProblem>& Out) {
    const platform::TStoredComponent* Stored = Context ? Context->Find(C) : nullptr;
    if (!Stored) return;
    for (const platform::TStoredComponent::TEntry& E : Stored->Entries) {
        if (E.Read().Type != platform::vaIdent) continue;
        const platform::TPropInfo* P = C->ClassType().FindProperty(E.Name());
        if (!P) continue;
        if (P->Kind == platform::pkMethod && !IsIdentifier(E.Read().Bytes)) {
            Out.push_back({psWarning,
                           "event-name",
                           {C},
                           E.Name() + " names the method '" + Printable(E.Read().Bytes) +
                               "', which is not an identifier: no handler can have that name",
                           {}});
        } else if (P->Kind == platform::pkComponent && !E.Known) {
            const std::string& Name = E.Read().Bytes;
            if (Name.find('.') != std::string::npos)
                Out.push_back(
                    {psWarning,
                     "unresolved-reference",
                     {C},
                     E.Name() + " names " + Printable(Name) +
                         ", on another form: the program can read this form only while that one exists",
                     E.Name()});
            else
                Out.push_back({psError,
                               "unresolved-reference",
                               {C},
                               E.Name() + " names " + Printable(Name) + ", " + WhyNotTaken(C, *P, Name) +
                                   ": the program cannot read this form",
                               E.Name()});
        }
    }
}

std::string NameList(const std::vector<TStateControl*>& States, size_t Shown) {
    std::string S;
    for (size_t I = 0; I < States.size() && I < Shown; ++I)
        S += (I ? ", " : "") + States[I]->Name();
    if (States.size() > Shown) S += " and " + std::to_string(States.size() - Shown) + " more";
    return S;
}

class TMachineCheck {
  public:
    TMachineCheck(TStateMachine* Machine, const platform::TStoredForm* Stored) : FMachine(Machine), FStored(Stored) {}

    std::vector<TProblem> Run() {
        Gather();
        Told(CheckStoredProperties, FStored, FMachine);
        if (FStates.empty()) return std::move(FOut);
        CheckKinds();
        CheckSteps();
        CheckLinkCircles();
        CheckStart();
        CheckReach();
        CheckLoops();
        CheckLayout();
        CheckRoutes();
        CheckShown();
        for (TStateControl* S : FStates)
            Told(CheckStoredProperties, FStored, S);
        Order();
        return std::move(FOut);
    }

  private:
    struct TEdge {
        int32_t From, To;
    };

    void Add(TProblemSeverity Severity, const char* Code, std::vector<TComponent*> Components,
             std::string Message, std::string Property = {}) {
        Add({Severity, Code, std::move(Components), std::move(Message), std::move(Property)});
    }
    void Add(TProblem Problem, bool Last = false) {
        // 0: the machine's own; after the states' for what is told last
        FPlaces.push_back(Last ? static_cast<int32_t>(FStates.size()) + 1 : IndexOf(Problem.Components.front()) + 1);
        FOut.push_back(std::move(Problem));
    }

    // Problems a free function finds, taken in as Add takes them.
    void Told(void (*Check)(const platform::TStoredForm*, TComponent*, std::vector<TProblem>&),
              const platform::TStoredForm* Stored, TComponent* C) {
        std::vector<TProblem> Found;
        Check(Stored, C, Found);
        for (TProblem& P : Found)
            Add(std::move(P));
    }

    int32_t IndexOf(const TComponent* C) const {
        auto It = FIndex.find(C);
        return It == FIndex.end() ? -1 : It->second;
    }

    void Gather() {
        const int32_t Count = FMachine->ControlCount();
        FStateAt.assign(Count, -1);
        FIndex.reserve(Count);
        for (int32_t I = 0; I < Count; ++I)
            if (auto* S = dynamic_cast<TStateControl*>(FMachine->Controls(I));
                S && S->StateMachine() == FMachine) {
                FStateAt[I] = static_cast<int32_t>(FStates.size());
                FIndex.emplace(S, static_cast<int32_t>(FStates.size()));
                FStates.push_back(S);
                FKinds.push_back(&S->Kind());
            }
    }

    // What each kind needs to go on, and references that leave the machine.
    void CheckKinds() {
        for (int32_t At = 0; At < static_cast<int32_t>(FStates.size()); ++At) {
            TStateControl* S = FStates[At];
            std::vector<TProblem> Missing;
            S->CheckReferences(Missing);
            for (TProblem& P : Missing)
                Add(std::move(P));
            for (const TStateReference& R : S->References()) {
                TStateControl* To = R.Target();
                if (!To) continue;
                if (To->StateMachine() != FMachine) {
                    TStateMachine* Other = To->StateMachine();
                    Add(psError, "foreign-reference", {S, To},
                        std::string(R.Property()) + " names " + To->Name() +
                            (Other ? ", a control on " + Other->Name() : ", a control on no machine") +
                            (R.LeadsOut() ? ": the run is refused there with \"Cannot change to state in other "
                                            "state machine\""
                                          : ": no step of this machine comes from there"),
                        R.Property());
                    continue;
                }
                const int32_t Target = IndexOf(To);
                FEdges.push_back(R.LeadsOut() ? TEdge{At, Target} : TEdge{Target, At});
            }
        }
        // A step drawn twice (a state's DefaultTransition that is a transition
        // whose FromState is that state) is one step.
        std::unordered_set<uint64_t> Seen;
        Seen.reserve(FEdges.size() * 2);
        std::vector<TEdge> Unique;
        Unique.reserve(FEdges.size());
        for (const TEdge& E : FEdges)
            if (Seen.insert(static_cast<uint64_t>(E.From) << 32 | static_cast<uint32_t>(E.To)).second)
                Unique.push_back(E);
        FEdges = std::move(Unique);
        // The steps out of each control, as offsets into one array.
        const size_t N = FStates.size();
        FOutStart.assign(N + 1, 0);
        for (const TEdge& E : FEdges)
            ++FOutStart[E.From + 1];
        for (size_t I = 0; I < N; ++I)
            FOutStart[I + 1] += FOutStart[I];
        FOutTo.resize(FEdges.size());
        std::vector<int32_t> Fill(FOutStart.begin(), FOutStart.end() - 1);
        for (const TEdge& E : FEdges)
            FOutTo[Fill[E.From]++] = E.To;
    }

    // Every step a run can request from the references alone, asked of both
    // ends as ChangeState asks them.
    void CheckSteps() {
        const bool Verified = FMachine->Options().Contains(soVerifyTransitions);
        for (const TEdge& E : FEdges) {
            TStateControl* From = FStates[E.From];
            TStateControl* To = FStates[E.To];
            try {
                From->CheckTransition(To, tdFrom);
                To->CheckTransition(From, tdTo);
            } catch (const platform::Exception& Refusal) {
                std::string Message = platform::Format("Invalid transition from %s to %s:\r%s", From->Name(),
                                                       To->Name(), Refusal.Message());
                // Told on the step's first state, whichever end draws it.
                std::vector<TComponent*> Concerned{From, To};
                if (Verified)
                    Add(psError, "refused-transition", std::move(Concerned), std::move(Message));
                else
                    Add(psWarning, "unverified-transition", std::move(Concerned),
                        Message + "\r(the machine does not verify transitions, so this step is taken)");
            }
        }
    }

    bool PassesOn(size_t I) const { return FKinds[I]->Traits.Contains(stPassesOn); }

    static TStateControl* FirstLeadingOut(const TStateControl* S) {
        for (const TStateReference& R : S->References())
            if (R.LeadsOut()) return R.Target();
        return nullptr;
    }

    static bool AnyLeadingOut(const TStateControl* S) {
        for (const TStateReference& R : S->References())
            if (R.LeadsOut() && R.Target()) return true;
        return false;
    }

    // States that pass the run on at once (links), leading from one to the
    // next back to the first.
    void CheckLinkCircles() {
        const size_t N = FStates.size();
        std::vector<int32_t> Next(N, -1);
        for (size_t I = 0; I < N; ++I)
            if (PassesOn(I))
                if (int32_t D = IndexOf(FirstLeadingOut(FStates[I])); D >= 0 && PassesOn(D)) Next[I] = D;
        std::vector<uint8_t> Mark(N, 0); // 0 not seen, 1 on the walk under way, 2 done
        std::vector<int32_t> Walk;
        for (size_t Start = 0; Start < N; ++Start) {
            if (Next[Start] < 0 || Mark[Start]) continue;
            Walk.clear();
            int32_t I = static_cast<int32_t>(Start);
            while (I >= 0 && Mark[I] == 0) {
                Mark[I] = 1;
                Walk.push_back(I);
                I = Next[I];
            }
            if (I >= 0 && Mark[I] == 1) {
                // The circle is the walk from I on; told from its first control.
                auto From = std::find(Walk.begin(), Walk.end(), I);
                std::vector<int32_t> Circle(From, Walk.end());
                std::rotate(Circle.begin(), std::min_element(Circle.begin(), Circle.end()), Circle.end());
                std::vector<TComponent*> Concerned;
                std::string Path;
                for (int32_t C : Circle) {
                    Concerned.push_back(FStates[C]);
                    Path += FStates[C]->Name() + " -> ";
                }
                Path += FStates[Circle.front()]->Name();
                Add(psError, "link-circle", std::move(Concerned),
                    "the links " + Path +
                        " lead only to one another: a run that enters them never reaches a state");
            }
            for (int32_t W : Walk)
                Mark[W] = 2;
        }
    }

    void CheckStart() {
        for (int32_t I = 0; I < static_cast<int32_t>(FStates.size()); ++I)
            if (FKinds[I]->Traits.Contains(stStartsRun)) FRoots.push_back(I);
        if (FRoots.empty())
            Add(psWarning, "no-start", {FMachine}, "the machine has no start state (TStateStart)");
        TStateControl* First = FMachine->State();
        if (!First) {
            Add(psError, "no-initial-state", {FMachine},
                "the machine has no State to start from: Execute raises \"No initial state specified\"");
        } else if (int32_t I = IndexOf(First);
                   I >= 0 && std::find(FRoots.begin(), FRoots.end(), I) == FRoots.end()) {
            FRoots.push_back(I); // Execute starts there
        }
    }

    // States no run reaches, and states where a run ends for want of a reference.
    void CheckReach() {
        const size_t N = FStates.size();
        FReached.assign(N, false);
        std::vector<int32_t> Queue(FRoots);
        for (int32_t R : FRoots)
            FReached[R] = true;
        for (size_t Q = 0; Q < Queue.size(); ++Q)
            for (int32_t K = FOutStart[Queue[Q]]; K < FOutStart[Queue[Q] + 1]; ++K)
                if (!FReached[FOutTo[K]]) {
                    FReached[FOutTo[K]] = true;
                    Queue.push_back(FOutTo[K]);
                }
        for (size_t I = 0; I < N; ++I) {
            TStateControl* S = FStates[I];
            if (!FRoots.empty() && !FReached[I])
                Add(psWarning, "unreachable", {S},
                    "no path from " +
                        std::string(FKinds[FRoots.front()]->Traits.Contains(stStartsRun) ? "a start state"
                                                                     : "the machine's State") +
                        " leads here");
            // Where code may choose, a state without a way on is told here;
            // other kinds tell a missing reference themselves.
            if (FKinds[I]->Traits.Contains(stCodeChooses) && !AnyLeadingOut(S) && FOutStart[I] == FOutStart[I + 1])
                Add(psWarning, "dead-end", {S},
                    "no reference leads on from this state: the run ends here unless code chooses where to "
                    "go");
        }
    }

    // Loops (strongly connected parts with a step inside) from which no stop
    // state can be reached. Iterative: a chain of 100,000 states is no deeper
    // than one.
    void CheckLoops() {
        const int32_t N = static_cast<int32_t>(FStates.size());
        std::vector<int32_t> InStart(N + 1, 0), InFrom(FEdges.size());
        for (const TEdge& E : FEdges)
            ++InStart[E.To + 1];
        for (int32_t I = 0; I < N; ++I)
            InStart[I + 1] += InStart[I];
        {
            std::vector<int32_t> Fill(InStart.begin(), InStart.end() - 1);
            for (const TEdge& E : FEdges)
                InFrom[Fill[E.To]++] = E.From;
        }
        std::vector<bool> ReachesStop(N, false);
        std::vector<int32_t> Queue;
        for (int32_t I = 0; I < N; ++I)
            if (FKinds[I]->Traits.Contains(stEndsRun)) {
                ReachesStop[I] = true;
                Queue.push_back(I);
            }
        const bool HasStop = !Queue.empty();
        for (size_t Q = 0; Q < Queue.size(); ++Q)
            for (int32_t K = InStart[Queue[Q]]; K < InStart[Queue[Q] + 1]; ++K)
                if (!ReachesStop[InFrom[K]]) {
                    ReachesStop[InFrom[K]] = true;
                    Queue.push_back(InFrom[K]);
                }

        // Tarjan's strongly connected components, with an explicit stack.
        std::vector<int32_t> Order(N, -1), Low(N, 0), Stack, Part;
        std::vector<bool> OnStack(N, false);
        struct TFrame {
            int32_t Node, Next;
        };
        std::vector<TFrame> Calls;
        int32_t Counter = 0;
        for (int32_t Root = 0; Root < N; ++Root) {
            if (Order[Root] >= 0 || ReachesStop[Root]) continue;
            Calls.push_back({Root, FOutStart[Root]});
            Order[Root] = Low[Root] = Counter++;
            Stack.push_back(Root);
            OnStack[Root] = true;
            while (!Calls.empty()) {
                TFrame& F = Calls.back();
                if (F.Next < FOutStart[F.Node + 1]) {
                    int32_t W = FOutTo[F.Next++];
                    if (ReachesStop[W]) continue; // a part that reaches a stop is of no interest
                    if (Order[W] < 0) {
                        Order[W] = Low[W] = Counter++;
                        Stack.push_back(W);
                        OnStack[W] = true;
                        Calls.push_back({W, FOutStart[W]});
                    } else if (OnStack[W]) {
                        Low[F.Node] = std::min(Low[F.Node], Order[W]);
                    }
                    continue;
                }
                const int32_t V = F.Node;
                Calls.pop_back();
                if (!Calls.empty()) Low[Calls.back().Node] = std::min(Low[Calls.back().Node], Low[V]);
                if (Low[V] != Order[V]) continue;
                Part.clear();
                int32_t W;
                do {
                    W = Stack.back();
                    Stack.pop_back();
                    OnStack[W] = false;
                    Part.push_back(W);
                } while (W != V);
                TellLoop(Part, HasStop);
            }
        }
    }

    void TellLoop(std::vector<int32_t>& Part, bool HasStop) {
        bool Cycle = Part.size() > 1;
        if (!Cycle)
            for (int32_t K = FOutStart[Part[0]]; K < FOutStart[Part[0] + 1]; ++K)
                Cycle |= FOutTo[K] == Part[0];
        if (!Cycle) return;
        // A loop no run gets into is told as unreachable already.
        if (!FRoots.empty() && std::none_of(Part.begin(), Part.end(), [&](int32_t I) { return FReached[I]; }))
            return;
        std::sort(Part.begin(), Part.end());
        std::vector<TStateControl*> States;
        for (int32_t I : Part)
            States.push_back(FStates[I]);
        std::string Loop = (States.size() == 1 ? "the state " : "the loop of ") + NameList(States, 5);
        std::vector<TComponent*> Concerned(States.begin(), States.end());
        if (HasStop)
            Add(psWarning, "no-exit", std::move(Concerned),
                "no stop state can be reached from " + Loop + ": once there, only code ends the run");
        else
            Add(psNote, "no-exit", std::move(Concerned),
                Loop + " never ends by itself (the machine has no stop state): only code ends the run");
    }

    // State controls the machine cannot show: outside its client area, or
    // wholly under another control. Under means covered by a windowed control
    // (painted after every windowless one) or by a later windowless one.
    void CheckLayout() {
        const TRect Client = FMachine->ClientRect();
        struct TItem {
            TControl* Control;
            TRect Bounds;
            int32_t Order;
            bool Windowed;
        };
        std::vector<TItem> Items;
        Items.reserve(FMachine->ControlCount());
        for (int32_t I = 0; I < FMachine->ControlCount(); ++I)
            if (TControl* C = FMachine->Controls(I); C->Visible())
                Items.push_back({C, C->BoundsRect(), I, C->IsWindowed()});
        // Candidates: the state controls, bucketed by their top-left corner on
        // a grid of about one cell per control; a coverer holds the corner.
        std::vector<int32_t> Candidates;
        for (int32_t I = 0; I < static_cast<int32_t>(Items.size()); ++I) {
            const TItem& It = Items[I];
            if (FStateAt[It.Order] < 0) continue;
            TStateControl* S = FStates[FStateAt[It.Order]];
            const TRect& B = It.Bounds;
            if (B.Right <= B.Left || B.Bottom <= B.Top) continue;
            TRect Inside;
            if (!platform::IntersectRect(Inside, B, Client))
                Add(psWarning, "outside", {S},
                    "the control lies outside the client area of " + FMachine->Name() + " (" +
                        std::to_string(Client.Width()) + " x " + std::to_string(Client.Height()) + ")");
            else if (Inside != B)
                Add(psWarning, "outside", {S},
                    "the control lies partly outside the client area of " + FMachine->Name() + " (" +
                        std::to_string(Client.Width()) + " x " + std::to_string(Client.Height()) + ")");
            Candidates.push_back(I);
        }
        if (Candidates.empty() || Items.size() < 2) return;
        int64_t MinX = INT64_MAX, MinY = INT64_MAX, MaxX = INT64_MIN, MaxY = INT64_MIN;
        for (int32_t I : Candidates) {
            MinX = std::min<int64_t>(MinX, Items[I].Bounds.Left);
            MaxX = std::max<int64_t>(MaxX, Items[I].Bounds.Left);
            MinY = std::min<int64_t>(MinY, Items[I].Bounds.Top);
            MaxY = std::max<int64_t>(MaxY, Items[I].Bounds.Top);
        }
        // Square cells of about one corner each; on a diagram that is long
        // and thin, wider (or taller) ones, so there are at most 5N + 1 cells.
        const int64_t N = static_cast<int64_t>(Candidates.size());
        const double Area = static_cast<double>(MaxX - MinX + 1) * static_cast<double>(MaxY - MinY + 1);
        const int64_t Cell = std::max<int64_t>(16, static_cast<int64_t>(std::ceil(std::sqrt(Area / N))));
        const int64_t CellW = std::max(Cell, (MaxX - MinX) / (2 * N) + 1);
        const int64_t CellH = std::max(Cell, (MaxY - MinY) / (2 * N) + 1);
        const int64_t Columns = (MaxX - MinX) / CellW + 1, Rows = (MaxY - MinY) / CellH + 1;
        auto CellOf = [&](int64_t X, int64_t Y) {
            return ((Y - MinY) / CellH) * Columns + (X - MinX) / CellW;
        };
        std::vector<int32_t> Start(static_cast<size_t>(Columns * Rows) + 1, 0), InCell(Candidates.size());
        for (int32_t I : Candidates)
            ++Start[CellOf(Items[I].Bounds.Left, Items[I].Bounds.Top) + 1];
        for (size_t K = 1; K < Start.size(); ++K)
            Start[K] += Start[K - 1];
        {
            std::vector<int32_t> Fill(Start.begin(), Start.end() - 1);
            for (int32_t I : Candidates)
                InCell[Fill[CellOf(Items[I].Bounds.Left, Items[I].Bounds.Top)]++] = I;
        }
        std::vector<int32_t> CoveredBy(Items.size(), -1);
        for (int32_t J = 0; J < static_cast<int32_t>(Items.size()); ++J) {
            const TRect& Over = Items[J].Bounds;
            if (Over.Right <= MinX || Over.Bottom <= MinY || Over.Left > MaxX || Over.Top > MaxY) continue;
            const int64_t X0 = (std::max<int64_t>(Over.Left, MinX) - MinX) / CellW;
            const int64_t X1 = (std::min<int64_t>(Over.Right - 1, MaxX) - MinX) / CellW;
            const int64_t Y0 = (std::max<int64_t>(Over.Top, MinY) - MinY) / CellH;
            const int64_t Y1 = (std::min<int64_t>(Over.Bottom - 1, MaxY) - MinY) / CellH;
            for (int64_t Y = Y0; Y <= Y1; ++Y)
                for (int64_t X = X0; X <= X1; ++X)
                    for (int32_t K = Start[Y * Columns + X]; K < Start[Y * Columns + X + 1]; ++K) {
                        const int32_t I = InCell[K];
                        const TItem& Under = Items[I];
                        if (I == J || CoveredBy[I] >= 0) continue;
                        const bool Above = Items[J].Windowed || Items[J].Order > Under.Order;
                        const TRect& B = Under.Bounds;
                        if (Above && Over.Left <= B.Left && Over.Top <= B.Top && Over.Right >= B.Right &&
                            Over.Bottom >= B.Bottom)
                            CoveredBy[I] = J;
                    }
        }
        for (int32_t I : Candidates)
            if (CoveredBy[I] >= 0)
                Add(psWarning, "hidden", {Items[I].Control, Items[CoveredBy[I]].Control},
                    "the control lies wholly under " + Items[CoveredBy[I]].Control->Name() +
                        ": it cannot be seen or clicked");
    }

    // A machine the program will not show: the constructor hides one without
    // soInteractive, and only code that calls Show() brings it back.
    void CheckShown() {
        if (FMachine->Options().Contains(soInteractive)) return;
        // Told after the diagram's own problems, which are what a designer works on.
        Add({psNote, "hidden-machine", {FMachine},
             "the machine has no soInteractive in Options: it is hidden at run time unless the program calls "
             "Show()",
             {}},
            true);
    }

    // Connectors whose route runs under a state other than its two ends:
    // the line and perhaps its arrow head are hidden there. The states are
    // put in a grid of about one cell per state; a segment looks only in the
    // cells along it.
    void CheckRoutes() {
        const int32_t N = static_cast<int32_t>(FStates.size());
        std::vector<TRect> Box(N);
        std::vector<bool> Shown(N, false);
        int64_t MinX = INT64_MAX, MinY = INT64_MAX, MaxX = INT64_MIN, MaxY = INT64_MIN;
        int32_t Count = 0;
        for (int32_t I = 0; I < N; ++I) {
            Box[I] = FStates[I]->BoundsRect();
            const TRect& B = Box[I];
            if (!FStates[I]->Visible() || B.Right - B.Left < 3 || B.Bottom - B.Top < 3) continue;
            Shown[I] = true;
            ++Count;
            MinX = std::min<int64_t>(MinX, B.Left);
            MinY = std::min<int64_t>(MinY, B.Top);
            MaxX = std::max<int64_t>(MaxX, B.Right);
            MaxY = std::max<int64_t>(MaxY, B.Bottom);
        }
        if (Count < 3) return; // a connector's two ends and one more, at least
        const double Area = static_cast<double>(MaxX - MinX + 1) * static_cast<double>(MaxY - MinY + 1);
        const int64_t Cell = std::max<int64_t>(16, static_cast<int64_t>(std::ceil(std::sqrt(Area / Count))));
        const int64_t Columns = (MaxX - MinX) / Cell + 1, Rows = (MaxY - MinY) / Cell + 1;
        auto CellOf = [&](int64_t V, int64_t Min) { return V < Min ? -1 : (V - Min) / Cell; };
        // The grid as one array: the states of cell C are Items[First[C]..First[C + 1]).
        // A state over more than 64 cells is tried against every segment instead.
        std::vector<int32_t> First(static_cast<size_t>(Columns * Rows) + 1, 0), Items, Big;
        auto EachCell = [&](int32_t I, auto&& Visit) {
            const TRect& B = Box[I];
            const int64_t X0 = CellOf(B.Left, MinX), X1 = CellOf(B.Right - 1, MinX);
            const int64_t Y0 = CellOf(B.Top, MinY), Y1 = CellOf(B.Bottom - 1, MinY);
            for (int64_t Y = Y0; Y <= Y1; ++Y)
                for (int64_t X = X0; X <= X1; ++X)
                    Visit(Y * Columns + X);
        };
        std::vector<bool> InGrid(N, false);
        for (int32_t I = 0; I < N; ++I) {
            if (!Shown[I]) continue;
            const TRect& B = Box[I];
            if ((CellOf(B.Right - 1, MinX) - CellOf(B.Left, MinX) + 1) * (CellOf(B.Bottom - 1, MinY) - CellOf(B.Top, MinY) + 1) > 64) {
                Big.push_back(I);
                continue;
            }
            InGrid[I] = true;
            EachCell(I, [&](int64_t C) { ++First[C + 1]; });
        }
        for (size_t C = 1; C < First.size(); ++C)
            First[C] += First[C - 1];
        Items.resize(First.back());
        {
            std::vector<int32_t> Fill(First.begin(), First.end() - 1);
            for (int32_t I = 0; I < N; ++I)
                if (InGrid[I]) EachCell(I, [&](int64_t C) { Items[Fill[C]++] = I; });
        }
        std::vector<int32_t> Seen(N, -1); // the last connector a state was tried for
        std::vector<int32_t> Under;
        TConnectorLines L;
        int32_t Stamp = 0;
        for (int32_t At = 0; At < N; ++At) {
            TStateControl* S = FStates[At];
            for (const TStateReference& R : S->References()) {
                TStateConnector* K = R.Connector();
                if (!K || !R.Target() || IndexOf(R.Target()) < 0 || !K->GetLines(L)) continue;
                ++Stamp;
                Under.clear();
                auto Try = [&](int32_t I) {
                    if (Seen[I] == Stamp) return;
                    Seen[I] = Stamp;
                    TStateControl* C = FStates[I];
                    if (C == K->Source() || C == K->Target() || C == S || C == R.Target()) return;
                    // A state over one of the ends (told as hidden or not) hides the
                    // line where it leaves or arrives anyway.
                    TRect Over;
                    if (platform::IntersectRect(Over, Box[I], Box[At]) ||
                        platform::IntersectRect(Over, Box[I], R.Target()->BoundsRect()))
                        return;
                    for (size_t P = 0; P + 1 < L.size(); ++P)
                        if (SegmentEnters(L[P], L[P + 1], Box[I])) {
                            Under.push_back(I);
                            return;
                        }
                };
                for (int32_t I : Big)
                    Try(I);
                // Every cell a segment passes through, column by column: a state
                // the segment enters has a cell in common with it.
                auto TryCells = [&](int64_t X, int64_t Y0, int64_t Y1) {
                    if (X < 0 || X >= Columns) return;
                    for (int64_t Y = std::max<int64_t>(Y0, 0); Y <= std::min(Y1, Rows - 1); ++Y)
                        for (int32_t J = First[Y * Columns + X]; J < First[Y * Columns + X + 1]; ++J)
                            Try(Items[J]);
                };
                for (size_t P = 0; P + 1 < L.size(); ++P) {
                    TPoint A = L[P], B = L[P + 1];
                    if (B.X < A.X) std::swap(A, B);
                    const int64_t CX0 = CellOf(A.X, MinX), CX1 = CellOf(B.X, MinX);
                    for (int64_t X = std::max<int64_t>(CX0, 0); X <= std::min(CX1, Columns - 1); ++X) {
                        // The part of the segment over column X, as a range of rows.
                        const int64_t Left = std::max<int64_t>(A.X, MinX + X * Cell);
                        const int64_t Right = std::min<int64_t>(B.X, MinX + (X + 1) * Cell);
                        double Low = std::min(A.Y, B.Y), High = std::max(A.Y, B.Y);
                        if (B.X != A.X) {
                            const double Slope = static_cast<double>(int64_t{B.Y} - A.Y) / (int64_t{B.X} - A.X);
                            const double YL = A.Y + Slope * static_cast<double>(Left - A.X);
                            const double YR = A.Y + Slope * static_cast<double>(Right - A.X);
                            Low = std::floor(std::min(YL, YR));
                            High = std::ceil(std::max(YL, YR));
                        }
                        TryCells(X, CellOf(static_cast<int64_t>(Low), MinY), CellOf(static_cast<int64_t>(High), MinY));
                    }
                }
                if (Under.empty()) continue;
                // One warning for the connector, told on its state and on every
                // state it passes under.
                std::sort(Under.begin(), Under.end());
                std::vector<TComponent*> Concerned{S};
                std::vector<TStateControl*> Over;
                for (int32_t I : Under) {
                    Concerned.push_back(FStates[I]);
                    Over.push_back(FStates[I]);
                }
                Add(psWarning, "under-state", std::move(Concerned),
                    std::string(R.Property()) + "'s connector to " + R.Target()->Name() + " passes under " +
                        NameList(Over, 3) + ": the line is hidden there; move a state or choose another route",
                    R.Property());
            }
        }
    }

    // Whether the segment from A to B enters the inside of R (its border
    // pixels excluded): a connector that only touches a state is not under it.
    static bool SegmentEnters(TPoint A, TPoint B, const TRect& R) {
        const double Left = R.Left + 1, Top = R.Top + 1, Right = R.Right - 2, Bottom = R.Bottom - 2;
        if (Right < Left || Bottom < Top) return false;
        double T0 = 0, T1 = 1;
        const double DX = B.X - A.X, DY = B.Y - A.Y;
        auto Clip = [&](double P, double Q) {
            if (P == 0) return Q >= 0;
            const double T = Q / P;
            if (P < 0) {
                if (T > T1) return false;
                T0 = std::max(T0, T);
            } else {
                if (T < T0) return false;
                T1 = std::min(T1, T);
            }
            return true;
        };
        return Clip(-DX, A.X - Left) && Clip(DX, Right - A.X) && Clip(-DY, A.Y - Top) && Clip(DY, Bottom - A.Y) &&
               T0 <= T1;
    }

    // The machine's own problems first, then by the first control concerned;
    // in the order found for each (a counting sort: linear).
    void Order() {
        std::vector<int32_t> Start(FStates.size() + 3, 0);
        for (int32_t P : FPlaces)
            ++Start[P + 1];
        for (size_t I = 1; I < Start.size(); ++I)
            Start[I] += Start[I - 1];
        // Where each problem goes, then the problems moved there in place,
        // one cycle of the permutation at a time.
        std::vector<int32_t> Dest(FOut.size());
        for (size_t I = 0; I < FOut.size(); ++I)
            Dest[I] = Start[FPlaces[I]]++;
        for (size_t I = 0; I < FOut.size(); ++I)
            while (Dest[I] != static_cast<int32_t>(I)) {
                const int32_t D = Dest[I];
                std::swap(FOut[I], FOut[D]);
                std::swap(Dest[I], Dest[D]);
            }
    }

    TStateMachine* FMachine;
    const platform::TStoredForm* FStored;
    std::vector<TStateControl*> FStates; // in the machine's control order
    std::vector<const TStateKind*> FKinds; // of each state control
    std::vector<int32_t> FStateAt; // a control's place in FStates, by its place on the machine; -1 for none
    std::unordered_map<const TComponent*, int32_t> FIndex;
    std::vector<TEdge> FEdges;
    std::vector<int32_t> FOutStart, FOutTo;
    std::vector<int32_t> FRoots;
    std::vector<bool> FReached;
    std::vector<TProblem> FOut;
    std::vector<int32_t> FPlaces; // of each problem in FOut: 0 for the machine, 1 + its index for a state,
                                  // 1 + the number of states for the machine's last
};

} // namespace

const char* SeverityName(TProblemSeverity Severity) {
    switch (Severity) {
    case psError:
        return "error";
    case psWarning:
        return "warning";
    case psNote:
        return "note";
    }
    return "error";
}

const std::vector<TProblemKind>& ProblemKinds() { return Kinds; }

std::vector<TProblem> CheckMachine(TStateMachine* Machine, const platform::TStoredForm* Stored) {
    if (!Machine) return {};
    return TMachineCheck(Machine, Stored).Run();
}

namespace {

// Whether a run of Machine from its start (its first start states, else its
// State) can reach a stop state along the drawn references.
bool ReachesStop(TStateMachine* Machine) {
    std::vector<TStateControl*> States;
    for (int32_t I = 0, N = Machine->ControlCount(); I < N; ++I)
        if (auto* S = dynamic_cast<TStateControl*>(Machine->Controls(I))) States.push_back(S);
    // Where the run can go from each state: references leading out, and the
    // transition elements whose FromState it is.
    std::unordered_map<const TStateControl*, std::vector<TStateControl*>> Next;
    for (TStateControl* S : States)
        for (const TStateReference& R : S->References()) {
            if (!R.Target()) continue;
            if (R.LeadsOut())
                Next[S].push_back(R.Target());
            else
                Next[R.Target()].push_back(S);
        }
    std::vector<TStateControl*> Work;
    for (TStateControl* S : States)
        if (S->Kind().Traits.Contains(stStartsRun)) Work.push_back(S);
    if (Work.empty() && Machine->State()) Work.push_back(Machine->State());
    std::unordered_set<const TStateControl*> Seen(Work.begin(), Work.end());
    while (!Work.empty()) {
        TStateControl* S = Work.back();
        Work.pop_back();
        if (S->Kind().Traits.Contains(stEndsRun)) return true;
        for (TStateControl* T : Next[S])
            if (T->StateMachine() == Machine && Seen.insert(T).second) Work.push_back(T);
    }
    return false;
}

// Whether the sub-state S, through its sub-machine and theirs, runs the machine it is on.
bool RunsItself(TStateControl* S) {
    std::vector<TStateMachine*> Work{S->SubMachine()};
    std::unordered_set<const TStateMachine*> Seen;
    while (!Work.empty()) {
        TStateMachine* M = Work.back();
        Work.pop_back();
        if (!M || !Seen.insert(M).second) continue;
        if (M == S->StateMachine()) return true;
        for (int32_t I = 0, N = M->ControlCount(); I < N; ++I)
            if (auto* C = dynamic_cast<TStateControl*>(M->Controls(I)); C && C->SubMachine())
                Work.push_back(C->SubMachine());
    }
    return false;
}

// The problems between machines: what each sub-state's sub-machine does to
// the run that enters it, and machines that serve as sub-diagrams.
void CheckSubmachines(TComponent* Form, std::vector<TProblem>& Out) {
    std::vector<TStateMachine*> Used;  // in the order first used
    for (int32_t I = 0; I < Form->ComponentCount(); ++I) {
        auto* S = dynamic_cast<TStateControl*>(Form->Components(I));
        if (!S || !S->SubMachine() || !S->StateMachine()) continue;
        TStateMachine* M = S->SubMachine();
        if (std::find(Used.begin(), Used.end(), M) == Used.end()) Used.push_back(M);
        if (RunsItself(S)) {
            Out.push_back({psError, "submachine-recursion", {S, M},
                           "the sub-state runs " + M->Name() + ", which is or holds the machine " +
                               S->StateMachine()->Name() + " it is on: entering it is refused at run time",
                           "Submachine"});
            continue;
        }
        if (!ReachesStop(M))
            Out.push_back({psWarning, "submachine-never-ends", {S, M},
                           "the sub-machine " + M->Name() +
                               " reaches no stop state from its start: the run never leaves the sub-state",
                           "Submachine"});
    }
    for (TStateMachine* M : Used)
        if (M->Options().Contains(soInteractive))
            Out.push_back({psNote, "submachine-runs-alone", {M},
                           "the machine runs as a sub-diagram and is shown to run on its own (soInteractive): "
                           "while it runs so, entering a sub-state that runs it is refused",
                           {}});
}

bool UsedAsSubmachine(TComponent* Form, const TStateMachine* M) {
    for (int32_t I = 0; I < Form->ComponentCount(); ++I)
        if (auto* S = dynamic_cast<TStateControl*>(Form->Components(I)); S && S->SubMachine() == M) return true;
    return false;
}

} // namespace

std::vector<TProblem> CheckForm(TComponent* Form, const platform::TStoredForm* Stored) {
    std::vector<TProblem> Out;
    if (!Form) return Out;
    CheckStoredProperties(Stored, Form, Out);
    for (int32_t I = 0; I < Form->ComponentCount(); ++I) {
        TComponent* C = Form->Components(I);
        if (auto* M = dynamic_cast<TStateMachine*>(C)) {
            std::vector<TProblem> Found = CheckMachine(M, Stored);
            // A sub-diagram's machine is meant to be hidden: its sub-state shows it.
            if (UsedAsSubmachine(Form, M))
                std::erase_if(Found, [](const TProblem& P) { return P.Code == "hidden-machine"; });
            Out.insert(Out.end(), std::make_move_iterator(Found.begin()),
                       std::make_move_iterator(Found.end()));
            continue;
        }
        // State controls are checked with their machine; the rest for what their file gave.
        auto* S = dynamic_cast<TStateControl*>(C);
        if (!S || !S->StateMachine()) CheckStoredProperties(Stored, C, Out);
    }
    CheckSubmachines(Form, Out);
    return Out;
}

} // namespace statmach
