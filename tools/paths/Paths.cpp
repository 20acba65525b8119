/*
 * Finds covering runs by trying the machine itself: every state reached from the initial one is
 * entered, and the steps heard there form a numbered diagram. FindPaths drives it all: Explore
 * builds the diagram with a TProber, a problem function turns it into arcs, some of them required,
 * the walks come back as arc indices, and RunOf reads those as states and answers. States, steps
 * and arcs refer to each other by index, so their vectors must not be reordered between these
 * stages. The last two functions stand apart and look things up on a form.
 */
#include "Paths.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "Cover.h"
#include "platform/Application.h"
#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "platform/Reflection.h"
#include "platform/Stream/Filer.h"
#include "platform/Stream/StoredForm.h"
#include "statmach/Coverage.h"
#include "statmach/Statmach.h"

namespace paths {

using namespace statmach;
using platform::Application;
using platform::Exception;

// The match is exact and case-sensitive. Out keeps its old value when the word is unknown, so look
// at the result first.
bool CriterionFromName(const std::string& Name, TCriterion& Out) {
    if (Name == "connectors") Out = pcConnectors;
    else if (Name == "states") Out = pcStates;
    else if (Name == "pairs") Out = pcPairs;
    else return false;
    return true;
}

const char* CriterionName(TCriterion Criterion) {
    switch (Criterion) {
    case pcConnectors: return "connectors";
    case pcStates: return "states";
    case pcPairs: return "pairs";
    }
    // Met only with a value outside the enumeration.
    return "?";
}

// Only refusals count against it: items listed as unreachable leave it true, and so does an empty
// list.
bool TPathSet::Complete() const {
    return std::none_of(Uncoverable.begin(), Uncoverable.end(), [](const TUncoverable& U) { return U.Refused; });
}

namespace {

// One step the engine takes: From entered (with Answer at a decision), To requested.
struct TStep {
    // Indices into TDiagram::States, not into the machine's own controls.
    int32_t From = 0, To = 0;
    TAnswer Answer = anNone;
    // One step can carry several connectors; taking the step takes them all at once.
    std::vector<TConnectorKey> Keys;
};

struct TRefusal {
    int32_t From = 0;
    TAnswer Answer = anNone;
    TStateControl* To = nullptr;
    std::string Message;
};

// The steps a run can take, as the engine takes them, from the initial state.
struct TDiagram {
    // Raw pointers to the form's states. RunOf copies them into the runs, so a TPathSet is usable
    // only while those states live.
    std::vector<TStateControl*> States;  // those a run reaches; the initial one first
    std::unordered_map<const TStateControl*, int32_t> Index;
    std::vector<TStep> Steps;
    std::vector<TRefusal> Refused;
    // Parallel to States. For a decision it is set as soon as one answer goes nowhere, even if the
    // other leads on; RunOf settles that case.
    std::vector<bool> EndsByItself;  // a run entering it goes nowhere (with some answer)
};

bool IsDecision(const TStateControl* S) { return dynamic_cast<const TStateBoolean*>(S) != nullptr; }

// Gives anYes for a state that is no decision too, so callers ask IsDecision first.
TAnswer DefaultAnswer(const TStateControl* S) {
    auto* B = dynamic_cast<const TStateBoolean*>(S);
    return B && !B->DefaultState() ? anNo : anYes;
}

// Enters one state at a time on the machine, single-stepped, and hears where
// it goes. Everything it changes is given back when it goes.
class TProber : private TRunObserver {
public:
    // The initialisers read options, state and activity before the body changes them. An engine
    // error can surface through the machine's event, through the application's event or as a
    // thrown exception: the first two are led to Fault here, the third is caught in Probe.
    explicit TProber(TStateMachine* Machine)
        : FMachine(Machine), FOptions(Machine->Options()), FState(Machine->State()), FActive(Machine->Active()) {
        FOnException = std::move(Machine->OnException);
        FOnChangeState = std::move(Machine->OnChangeState);
        FAppException = std::move(Application->OnException);
        Machine->OnException = [this](TStateMachine*, TStateControl*, Exception* E) { Fault(E->Message()); };
        Application->OnException = [this](platform::TObject*, Exception* E) { Fault(E->Message()); };
        TStateMachineOptions Options = FOptions;
        Options.Include(soSingleStep);
        Machine->SetOptions(Options);
        platform::TComponent* Owner = Machine->Owner();
        for (int32_t I = 0; Owner && I < Owner->ComponentCount(); ++I)
            if (auto* B = dynamic_cast<TStateBoolean*>(Owner->Components(I)); B && B->StateMachine() == Machine) {
                FDecisions.push_back({B, std::move(B->OnEnterState)});
                // All hooked decisions share FAnswer, so Probe chooses the answer by setting one
                // field. With anNone, Result stays as the engine passed it in.
                B->OnEnterState = [this](TStateBoolean*, bool& Result) {
                    if (FAnswer != anNone) Result = FAnswer == anYes;
                };
            }
        Machine->AddObserver(this);
    }
    // The order matters. The observer goes first, so nothing below is heard as a step. The machine
    // is made inactive before events, options and state are put back, and gets its former activity
    // after them. The exception events come last, so a fault reported meanwhile still ends in
    // Fault. The replaced handlers capture this object and must not outlive it.
    ~TProber() override {
        FMachine->RemoveObserver(this);
        FMachine->SetActive(false);
        for (auto& [B, Event] : FDecisions) B->OnEnterState = std::move(Event);
        FMachine->SetOptions(FOptions);
        FMachine->SetState(FState);
        FMachine->SetActive(FActive);
        FMachine->OnException = std::move(FOnException);
        FMachine->OnChangeState = std::move(FOnChangeState);
        Application->OnException = std::move(FAppException);
    }
    // The handlers and the observer registration hold this object's address, and a copy would give
    // everything back a second time.
    TProber(const TProber&) = delete;
    TProber& operator=(const TProber&) = delete;

    // Where the machine goes from State given Answer: nil when nowhere, or
    // when refused (Refusal says why).
    TStateControl* Probe(TStateControl* State, TAnswer Answer, std::string& Refusal) {
        // Cleared for each probe: otherwise a state that goes nowhere would seem to repeat the
        // step heard before it.
        FTo = nullptr;
        FFault.clear();
        FAnswer = Answer;
        FMachine->SetActive(false);
        FMachine->SetState(State);
        try {
            FMachine->Execute();
        } catch (const Exception& E) {
            Fault(E.Message());
        }
        // The requested state arrives and the single step ends there.
        Application->ProcessMessages();
        FMachine->SetActive(false);
        Refusal = FFault;
        // A fault outweighs a request: even when a target was requested before the engine
        // objected, the caller gets nil and tells "refused" from "nowhere" by Refusal alone.
        return FFault.empty() ? FTo : nullptr;
    }

private:
    void TransitionRequested(TStateMachine*, TStateControl*, TStateControl* To) override { FTo = To; }
    void Fault(const std::string& Message) {
        // Several routes may report during one probe; the first message is kept.
        if (FFault.empty()) FFault = Message;
    }

    TStateMachine* FMachine;
    TStateMachineOptions FOptions;
    TStateControl* FState;
    bool FActive;
    TStateExceptionEvent FOnException;
    TChangeStateEvent FOnChangeState;
    platform::TExceptionEvent FAppException;
    std::vector<std::pair<TStateBoolean*, TBooleanStateEvent>> FDecisions;
    TAnswer FAnswer = anNone;
    TStateControl* FTo = nullptr;
    std::string FFault;
};

// A breadth-first search in which States doubles as the queue. If A goes to B, and B is a decision
// leading to A or C, States becomes A, B, C (0, 1, 2) and the steps are 0 to 1, 1 to 0 and 1 to 2.
// It ends because a state is appended only once.
TDiagram Explore(TStateMachine* Machine) {
    TDiagram D;
    // Read before the prober exists, since each probe sets the machine's State to the one it
    // tries.
    TStateControl* Initial = Machine->State();
    if (!Initial) throw Exception("the machine " + Machine->Name() + " has no State to start from");
    auto Reach = [&](TStateControl* S) {
        // The size before the push is the index a new state will get; for a known state emplace
        // ignores it and the old index is returned.
        auto [It, New] = D.Index.emplace(S, static_cast<int32_t>(D.States.size()));
        if (New) {
            D.States.push_back(S);
            D.EndsByItself.push_back(false);
        }
        return It->second;
    };
    Reach(Initial);
    TProber Prober(Machine);
    // Goes by index because Reach may append to States inside the loop, which would invalidate
    // iterators.
    for (size_t Q = 0; Q < D.States.size(); ++Q) {
        TStateControl* S = D.States[Q];
        std::vector<TAnswer> Answers{anNone};
        if (IsDecision(S)) {
            // The default answer is tried first, so when both answers lead to one state the single
            // step kept carries the default.
            const TAnswer First = DefaultAnswer(S);
            Answers = {First, First == anYes ? anNo : anYes};
        }
        std::vector<int32_t> Seen;
        for (TAnswer A : Answers) {
            std::string Refusal;
            TStateControl* To = Prober.Probe(S, A, Refusal);
            const auto From = static_cast<int32_t>(Q);
            if (!Refusal.empty()) {
                D.Refused.push_back({From, A, To, Refusal});
                // A refusal is not an end: the state is not marked as ending by itself, and the
                // other answer is still tried.
                continue;
            }
            if (!To) {
                D.EndsByItself[Q] = true;
                continue;
            }
            const int32_t T = Reach(To);
            if (std::find(Seen.begin(), Seen.end(), T) != Seen.end()) continue;  // both answers lead there
            Seen.push_back(T);
            D.Steps.push_back({From, T, A, ConnectorsOfStep(S, To)});
        }
    }
    return D;
}

std::string KeyText(const TConnectorKey& K) {
    return "connector " + K.Owner + " " + std::to_string(K.Index) + " -> " + K.Target;
}

// The graph whose arcs the runs must take, for one criterion, and how its
// walks turn back into steps.
struct TProblem {
    int32_t Nodes = 0, Source = 0;
    std::vector<TArc> Arcs;
    std::vector<int32_t> StepOf;          // the step an arc stands for; -1 for none
    std::vector<std::string> ItemOf;      // what a required arc takes, for the runs' labels
};

TProblem ConnectorProblem(const TDiagram& D, const TCoverage* Taken, size_t& Items) {
    TProblem P;
    P.Nodes = static_cast<int32_t>(D.States.size());
    std::set<TConnectorKey> Asked;
    for (size_t I = 0; I < D.Steps.size(); ++I) {
        const TStep& S = D.Steps[I];
        std::string Item;
        for (const TConnectorKey& K : S.Keys)
            if ((!Taken || !Taken->ConnectorCount(K.Owner, K.Index, K.Target)) && Asked.insert(K).second)
                Item += (Item.empty() ? "" : ", ") + KeyText(K);
        P.Arcs.push_back({S.From, S.To, 1, !Item.empty()});
        P.StepOf.push_back(static_cast<int32_t>(I));
        P.ItemOf.push_back(Item);
    }
    Items = Asked.size();
    return P;
}

// Each state split in two, joined by an arc that is required when the state is asked.
TProblem StateProblem(const TDiagram& D, const TCoverage* Taken, size_t& Items) {
    // State V is entered at node 2V and left at 2V + 1. State 3 is the arc 6 to 7, and a step from
    // state 3 to state 5 is the arc 7 to 10. The inner arcs cost 0, so a walk's cost is its number
    // of steps. Source stays 0, the entry side of the initial state.
    TProblem P;
    const auto N = static_cast<int32_t>(D.States.size());
    P.Nodes = 2 * N;
    Items = 0;
    for (int32_t V = 0; V < N; ++V) {
        const std::string& Name = D.States[V]->Name();
        // The initial state is entered by every run.
        const bool Asked = V != 0 && (!Taken || !Taken->StateCount(Name));
        // The initial state counts as an item although its arc is never required; when it is the
        // only one, FindPaths adds a run for it.
        Items += Asked || (V == 0 && (!Taken || !Taken->StateCount(Name)));
        P.Arcs.push_back({2 * V, 2 * V + 1, 0, Asked});
        P.StepOf.push_back(-1);
        P.ItemOf.push_back(Asked ? "state " + Name : "");
    }
    for (size_t I = 0; I < D.Steps.size(); ++I) {
        P.Arcs.push_back({2 * D.Steps[I].From + 1, 2 * D.Steps[I].To, 1, false});
        P.StepOf.push_back(static_cast<int32_t>(I));
        P.ItemOf.push_back("");
    }
    return P;
}

// Steps as nodes, two steps one after the other as arcs; an extra node
// before the first step.
TProblem PairProblem(const TDiagram& D, size_t& Items) {
    // With 3 steps, nodes 0 to 2 are the steps and node 3 is the start. Each arc stands for the
    // step it leads into, so the walk 3 to 0, 0 to 2 reads back as steps 0 and 2. The arcs from
    // the start are not required, as a first step alone makes no pair.
    TProblem P;
    const auto M = static_cast<int32_t>(D.Steps.size());
    P.Nodes = M + 1;
    P.Source = M;
    std::vector<std::vector<int32_t>> Out(D.States.size());
    // The steps leaving each state. Out[0] exists because Explore puts the initial state in before
    // anything else.
    for (int32_t I = 0; I < M; ++I) Out[D.Steps[I].From].push_back(I);
    for (int32_t I : Out[0]) {
        P.Arcs.push_back({M, I, 1, false});
        P.StepOf.push_back(I);
        P.ItemOf.push_back("");
    }
    Items = 0;
    for (int32_t I = 0; I < M; ++I)
        for (int32_t J : Out[D.Steps[I].To]) {
            P.Arcs.push_back({I, J, 1, true});
            P.StepOf.push_back(J);
            const TStep& A = D.Steps[I];
            P.ItemOf.push_back("pair " + D.States[A.From]->Name() + " -> " + D.States[A.To]->Name() + " -> " +
                               D.States[D.Steps[J].To]->Name());
            ++Items;
        }
    return P;
}

// An entry's answer is known only from the step that leaves it, so each is added with anNone and
// filled in by the next step. A, then decision B left by no, then C gives A, B=no, C. An empty
// walk gives the initial state alone.
TRun RunOf(const TDiagram& D, const TProblem& P, const std::vector<int32_t>& Walk) {
    TRun R;
    R.Entries.push_back({D.States[0], anNone});
    for (int32_t A : Walk) {
        const int32_t S = P.StepOf[A];
        // The inner arc of a split state moves the run nowhere.
        if (S < 0) continue;
        const TStep& Step = D.Steps[S];
        R.Entries.back().Answer = IsDecision(D.States[Step.From]) ? Step.Answer : anNone;
        R.Entries.push_back({D.States[Step.To], anNone});
    }
    TEntry& Last = R.Entries.back();
    const int32_t L = D.Index.at(Last.State);
    // A decision where the run ends is answered still (the run enters it):
    // as it would answer by itself.
    if (IsDecision(Last.State)) Last.Answer = DefaultAnswer(Last.State);
    R.EndsByItself = D.EndsByItself[L];
    // The diagram's mark may come from one answer only. If yes goes nowhere but no leads to C, the
    // mark is set, yet a step leaves the state, so the run does not count as ending by itself.
    for (const TStep& S : D.Steps)
        if (S.From == L) R.EndsByItself = false;
    return R;
}

// Refused steps are listed for every criterion and are what Complete looks at. The states or
// connectors after them are flagged false even when a refusal is the cause, since the refusal has
// its own entry. What a coverage has taken plays no part here.
void ListUncoverable(TStateMachine* Machine, const TDiagram& D, TCriterion Criterion, TPathSet& Out) {
    std::map<const TStateControl*, std::string> Refusals;  // by the state whose step is refused
    for (const TRefusal& R : D.Refused) {
        std::string Engine = R.Message;
        std::replace(Engine.begin(), Engine.end(), '\r', ' ');
        TStateControl* From = D.States[R.From];
        // When both answers are refused, emplace keeps the first message for the connector reasons
        // below; both steps are still listed.
        Refusals.emplace(From, Engine);
        Out.Uncoverable.push_back({"step " + From->Name() + (R.Answer == anNone ? "" : R.Answer == anYes ? "=yes" : "=no"),
                                   "the engine refuses it: " + Engine, true});
    }
    if (Criterion == pcPairs) return;
    std::set<TConnectorKey> Reached;
    for (const TStep& S : D.Steps) Reached.insert(S.Keys.begin(), S.Keys.end());
    const std::string Unreachable = "unreachable: no run from " + D.States[0]->Name() + " enters ";
    for (int32_t I = 0; I < Machine->ControlCount(); ++I) {
        auto* S = dynamic_cast<TStateControl*>(Machine->Controls(I));
        if (!S || S->StateMachine() != Machine) continue;
        if (Criterion == pcStates) {
            if (!D.Index.count(S)) Out.Uncoverable.push_back({"state " + S->Name(), Unreachable + "it", false});
            continue;
        }
        for (int32_t K = 0; K < S->ConnectorCount(); ++K) {
            TStateConnector* C = S->Connectors(K);
            // A connector lacking either end is no item, and the key below needs the target's
            // name.
            if (!C->Source() || !C->Target()) continue;
            // The key goes by the control that holds the connector and its index there, while the
            // reasons go by the connector's Source. It must be formed like the keys from
            // ConnectorsOfStep, or a connector that is taken would be listed as uncoverable.
            const TConnectorKey Key{S->Name(), K, C->Target()->Name()};
            if (Reached.count(Key)) continue;
            std::string Why;
            if (!D.Index.count(C->Source()))
                Why = Unreachable + C->Source()->Name();
            else if (auto It = Refusals.find(C->Source()); It != Refusals.end())
                Why = "the engine refuses a step from " + C->Source()->Name() + ": " + It->second;
            else
                Why = "no run takes it: from " + C->Source()->Name() + " the run goes elsewhere (only code can choose " +
                      C->Target()->Name() + ")";
            Out.Uncoverable.push_back({KeyText(Key), Why, false});
        }
    }
}

// Drops the ends of walks that take nothing a walk has not taken already.
void Trim(std::vector<std::vector<int32_t>>& Walks, const std::vector<TArc>& Arcs) {
    // Counted over all walks together, so a required arc is dropped only while another taking of
    // it remains: if two walks end in the same one, the first loses it, the count falls to 1 and
    // the second keeps it. Only ends are cut, because a gap in the middle would break the walk.
    std::vector<int32_t> Times(Arcs.size(), 0);
    for (const auto& W : Walks)
        for (int32_t A : W) ++Times[A];
    for (auto& W : Walks)
        while (!W.empty() && (!Arcs[W.back()].Required || Times[W.back()] > 1)) {
            --Times[W.back()];
            W.pop_back();
        }
    Walks.erase(std::remove_if(Walks.begin(), Walks.end(), [](const auto& W) { return W.empty(); }), Walks.end());
}

} // namespace

// The flow gives Bound in both modes, but becomes the runs only without Taken. With Taken each
// item gets its own shortest walk from the start, so Steps can come out well above Bound.
TPathSet FindPaths(TStateMachine* Machine, TCriterion Criterion, const TCoverage* Taken) {
    if (Taken && Criterion == pcPairs)
        throw Exception("a coverage file tells no pairs of steps: give --coverage with connectors or states");
    if (Taken && Machine->Owner()) Taken->CheckAgainst(Machine->Owner());
    const TDiagram D = Explore(Machine);
    TPathSet Out;
    Out.Criterion = Criterion;
    Out.Machine = Machine->Name();
    TProblem P = Criterion == pcConnectors ? ConnectorProblem(D, Taken, Out.Items)
                 : Criterion == pcStates   ? StateProblem(D, Taken, Out.Items)
                                           : PairProblem(D, Out.Items);
    const bool Anything = std::any_of(P.Arcs.begin(), P.Arcs.end(), [](const TArc& A) { return A.Required; });
    TWalks Walks = CoverArcs(P.Nodes, P.Arcs, P.Source);
    Trim(Walks.Walks, P.Arcs);
    Out.Bound = static_cast<uint64_t>(Walks.Bound);
    if (!Taken) {
        for (const auto& W : Walks.Walks) Out.Runs.push_back(RunOf(D, P, W));
    } else if (Anything) {
        // The shortest run for each item, longest first: an item that an
        // earlier run takes already (on its way) is told on that run.
        const TShortestWalks Shortest(P.Nodes, P.Arcs, P.Source);
        std::vector<int32_t> Asked;
        for (size_t A = 0; A < P.Arcs.size(); ++A)
            if (P.Arcs[A].Required) Asked.push_back(static_cast<int32_t>(A));
        // Ties keep the order of the arcs, so the same diagram gives the same runs.
        std::stable_sort(Asked.begin(), Asked.end(),
                         [&](int32_t X, int32_t Y) { return Shortest.CostTo(X) > Shortest.CostTo(Y); });
        // Maps an arc to the run that took it first, as emplace leaves an existing entry alone.
        // With items at costs 5 and 3, and the second on the walk to the first, one run of 5 steps
        // is made and carries both labels.
        std::unordered_map<int32_t, size_t> TakenBy;
        for (int32_t A : Asked) {
            if (auto It = TakenBy.find(A); It != TakenBy.end()) {
                Out.Runs[It->second].Takes.push_back(P.ItemOf[A]);
                continue;
            }
            const std::vector<int32_t> Walk = Shortest.To(A);
            for (int32_t B : Walk) TakenBy.emplace(B, Out.Runs.size());
            Out.Runs.push_back(RunOf(D, P, Walk));
            Out.Runs.back().Takes.push_back(P.ItemOf[A]);
        }
    }
    // Only the initial state asked (or a diagram of one state): the run that enters it.
    if (Out.Runs.empty() && Out.Items > 0) Out.Runs.push_back(RunOf(D, P, {}));
    for (const TRun& R : Out.Runs) Out.Steps += R.Steps();
    ListUncoverable(Machine, D, Criterion, Out);
    return Out;
}

// Without a name, a machine found earlier gives way only if it has no State and the later one has:
// of A without, B with and C with, B is chosen. With a name, Found stays nil, so a name that
// matches nothing ends in the error that lists what the form holds.
TStateMachine* ChooseMachine(platform::TComponent* Form, const std::string& Name) {
    TStateMachine* Found = nullptr;
    std::string All;
    for (int32_t I = 0; I < Form->ComponentCount(); ++I) {
        auto* M = dynamic_cast<TStateMachine*>(Form->Components(I));
        if (!M) continue;
        All += (All.empty() ? "" : ", ") + M->Name();
        if (!Name.empty()) {
            if (platform::SameText(M->Name(), Name)) return M;
        } else if (!Found || (!Found->State() && M->State())) {
            Found = M;
        }
    }
    if (Found) return Found;
    if (All.empty()) throw Exception("the form " + Form->Name() + " has no state machine");
    throw Exception("the form " + Form->Name() + " has no state machine " + Name + " (it has " + All + ")");
}

// Only an event stored as an identifier counts. A decision with no stored record or no such entry
// is left out of the map, not given an empty name.
std::map<std::string, std::string> DecisionHandlers(platform::TComponent* Form, const platform::TStoredForm& Stored) {
    std::map<std::string, std::string> Out;
    for (int32_t I = 0; I < Form->ComponentCount(); ++I) {
        auto* B = dynamic_cast<TStateBoolean*>(Form->Components(I));
        const platform::TStoredComponent* Record = B ? Stored.Find(B) : nullptr;
        if (!Record) continue;
        for (const platform::TStoredComponent::TEntry& E : Record->Entries)
            if (platform::SameText(E.Name(), "OnEnterState") && E.Read().Type == platform::vaIdent)
                Out[B->Name()] = E.Read().Bytes;
    }
    return Out;
}

} // namespace paths
