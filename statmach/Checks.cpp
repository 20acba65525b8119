#include "statmach/Checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "platform/Reflection.h"
#include "platform/Stream/Filer.h"
#include "platform/Stream/StoredForm.h"
#include "statmach/StateBoolean.h"
#include "statmach/StateLink.h"
#include "statmach/StateMachine.h"
#include "statmach/StateNodes.h"
#include "statmach/StateTransition.h"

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
};

// One reference of a state control to another, as the run uses it.
struct TReference {
    const char* Property;
    TStateControl* Target;
    // The run goes from the control to Target (DefaultTransition, TrueState,
    // ...); otherwise it comes from Target into the control (FromState).
    bool Leads;
};

// At most two per control: every kind holds at most two references.
struct TReferences {
    TReference Items[2];
    int Count = 0;
    void Add(const char* Property, TStateControl* Target, bool Leads) {
        Items[Count++] = {Property, Target, Leads};
    }
    const TReference* begin() const { return Items; }
    const TReference* end() const { return Items + Count; }
};

// The kinds the checks know, each told apart once per control.
enum TKind : uint8_t { kOther, kStart, kNode, kBoolean, kTransition, kLink, kStop };

TKind KindOf(TStateControl* S) {
    if (dynamic_cast<TStateNode*>(S)) return dynamic_cast<TStateStart*>(S) ? kStart : kNode;
    if (dynamic_cast<TStateBoolean*>(S)) return kBoolean;
    if (dynamic_cast<TStateTransition*>(S)) return kTransition;
    if (dynamic_cast<TStateLink*>(S)) return kLink;
    if (dynamic_cast<TStateStop*>(S)) return kStop;
    return kOther;
}

TReferences ReferencesOf(TStateControl* S, TKind Kind) {
    TReferences R;
    switch (Kind) {
    case kBoolean: {
        auto* B = static_cast<TStateBoolean*>(S);
        R.Add("TrueState", B->TrueState(), true);
        R.Add("FalseState", B->FalseState(), true);
        break;
    }
    case kStart:
    case kNode:
        R.Add("DefaultTransition", static_cast<TStateNode*>(S)->DefaultTransition(), true);
        break;
    case kTransition: {
        auto* T = static_cast<TStateTransition*>(S);
        R.Add("ToState", T->ToState(), true);
        R.Add("FromState", T->FromState(), false);
        break;
    }
    case kLink:
        R.Add("Destination", static_cast<TStateLink*>(S)->Destination(), true);
        break;
    default:
        break;
    }
    return R;
}

bool IsKeyword(std::string_view S) {
    // clang-format off
    static const std::unordered_set<std::string_view> Words = {
        "alignas",   "alignof",      "and",          "and_eq",    "asm",       "auto",        "bitand",
        "bitor",     "bool",         "break",        "case",      "catch",     "char",        "char8_t",
        "char16_t",  "char32_t",     "class",        "compl",     "concept",   "const",       "consteval",
        "constexpr", "constinit",    "const_cast",   "continue",  "co_await",  "co_return",   "co_yield",
        "decltype",  "default",      "delete",       "do",        "double",    "dynamic_cast", "else",
        "enum",      "explicit",     "export",       "extern",    "false",     "float",       "for",
        "friend",    "goto",         "if",           "inline",    "int",       "long",        "mutable",
        "namespace", "new",          "noexcept",     "not",       "not_eq",    "nullptr",     "operator",
        "or",        "or_eq",        "private",      "protected", "public",    "register",    "reinterpret_cast",
        "requires",  "return",       "short",        "signed",    "sizeof",    "static",      "static_assert",
        "static_cast", "struct",     "switch",       "template",  "this",      "thread_local", "throw",
        "true",      "try",          "typedef",      "typeid",    "typename",  "union",       "unsigned",
        "using",     "virtual",      "void",         "volatile",  "wchar_t",   "while",       "xor",
        "xor_eq"};
    // clang-format on
    return Words.count(S) > 0;
}

// A name a handler can have in the program: a C++ identifier, not a keyword.
bool IsIdentifier(std::string_view S) {
    if (S.empty()) return false;
    auto Letter = [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; };
    if (!Letter(S[0])) return false;
    for (char C : S)
        if (!Letter(C) && !(C >= '0' && C <= '9')) return false;
    return !IsKeyword(S);
}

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
                               "', which is not an identifier: no handler can have that name"});
        } else if (P->Kind == platform::pkComponent && !E.Known) {
            const std::string& Name = E.Read().Bytes;
            if (Name.find('.') != std::string::npos)
                Out.push_back(
                    {psWarning,
                     "unresolved-reference",
                     {C},
                     E.Name() + " names " + Printable(Name) +
                         ", on another form: the program can read this form only while that one exists"});
            else
                Out.push_back({psError,
                               "unresolved-reference",
                               {C},
                               E.Name() + " names " + Printable(Name) + ", " + WhyNotTaken(C, *P, Name) +
                                   ": the program cannot read this form"});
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
             std::string Message) {
        FPlaces.push_back(IndexOf(Components.front()) + 1); // 0: the machine's own
        FOut.push_back({Severity, Code, std::move(Components), std::move(Message)});
    }

    // Problems a free function finds, taken in as Add takes them.
    void Told(void (*Check)(const platform::TStoredForm*, TComponent*, std::vector<TProblem>&),
              const platform::TStoredForm* Stored, TComponent* C) {
        std::vector<TProblem> Found;
        Check(Stored, C, Found);
        for (TProblem& P : Found)
            Add(P.Severity, P.Code.c_str(), std::move(P.Components), std::move(P.Message));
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
                FKinds.push_back(KindOf(S));
            }
    }

    // What each kind needs to go on, and references that leave the machine.
    void CheckKinds() {
        for (int32_t At = 0; At < static_cast<int32_t>(FStates.size()); ++At) {
            TStateControl* S = FStates[At];
            if (FKinds[At] == kBoolean) {
                auto* B = static_cast<TStateBoolean*>(S);
                for (bool Branch : {true, false}) {
                    if ((Branch ? B->TrueState() : B->FalseState())) continue;
                    std::string Name = Branch ? "true" : "false", Other = Branch ? "false" : "true";
                    std::string Property = Branch ? "TrueState" : "FalseState";
                    if (B->DefaultState() == Branch)
                        Add(psError, "missing-branch", {S},
                            "the decision has no " + Name + " branch (" + Property +
                                "), its default one: the run ends "
                                "here when the answer is " +
                                Name + " or no handler answers");
                    else
                        Add(psError, "missing-branch", {S},
                            "the decision has no " + Name + " branch (" + Property + "): a " + Name +
                                " answer takes the default " + Other + " branch instead");
                }
            } else if (FKinds[At] == kTransition) {
                auto* T = static_cast<TStateTransition*>(S);
                if (!T->FromState())
                    Add(psError, "missing-from", {S},
                        "the transition has no FromState: it can be entered from any state");
                if (!T->ToState())
                    Add(psError, "missing-to", {S},
                        "the transition has no ToState: the run ends after OnTransition");
            } else if (FKinds[At] == kLink) {
                if (!static_cast<TStateLink*>(S)->Destination())
                    Add(psError, "no-destination", {S}, "the link has no Destination: the run ends here");
            }
            for (const TReference& R : ReferencesOf(S, FKinds[At])) {
                if (!R.Target) continue;
                if (R.Target->StateMachine() != FMachine) {
                    TStateMachine* Other = R.Target->StateMachine();
                    Add(psError, "foreign-reference", {S, R.Target},
                        std::string(R.Property) + " names " + R.Target->Name() +
                            (Other ? ", a control on " + Other->Name() : ", a control on no machine") +
                            (R.Leads ? ": the run is refused there with \"Cannot change to state in other "
                                       "state machine\""
                                     : ": no step of this machine comes from there"));
                    continue;
                }
                const int32_t Target = IndexOf(R.Target);
                FEdges.push_back(R.Leads ? TEdge{At, Target} : TEdge{Target, At});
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

    // Links whose destinations lead from link to link back to the first.
    void CheckLinkCircles() {
        const size_t N = FStates.size();
        std::vector<int32_t> Next(N, -1);
        for (size_t I = 0; I < N; ++I)
            if (FKinds[I] == kLink)
                if (int32_t D = IndexOf(static_cast<TStateLink*>(FStates[I])->Destination());
                    D >= 0 && FKinds[D] == kLink)
                    Next[I] = D;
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
            if (FKinds[I] == kStart) FRoots.push_back(I);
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
                        std::string(FKinds[FRoots.front()] == kStart ? "a start state"
                                                                     : "the machine's State") +
                        " leads here");
            const bool Node = FKinds[I] == kStart || FKinds[I] == kNode;
            if (Node && !static_cast<TStateNode*>(S)->DefaultTransition() && FOutStart[I] == FOutStart[I + 1])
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
            if (FKinds[I] == kStop) {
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

    // The machine's own problems first, then by the first control concerned;
    // in the order found for each (a counting sort: linear).
    void Order() {
        std::vector<int32_t> Start(FStates.size() + 2, 0);
        for (int32_t P : FPlaces)
            ++Start[P + 1];
        for (size_t I = 1; I < Start.size(); ++I)
            Start[I] += Start[I - 1];
        std::vector<TProblem> Sorted(FOut.size());
        for (size_t I = 0; I < FOut.size(); ++I)
            Sorted[Start[FPlaces[I]]++] = std::move(FOut[I]);
        FOut = std::move(Sorted);
    }

    TStateMachine* FMachine;
    const platform::TStoredForm* FStored;
    std::vector<TStateControl*> FStates; // in the machine's control order
    std::vector<TKind> FKinds;           // of each state control
    std::vector<int32_t> FStateAt; // a control's place in FStates, by its place on the machine; -1 for none
    std::unordered_map<const TComponent*, int32_t> FIndex;
    std::vector<TEdge> FEdges;
    std::vector<int32_t> FOutStart, FOutTo;
    std::vector<int32_t> FRoots;
    std::vector<bool> FReached;
    std::vector<TProblem> FOut;
    std::vector<int32_t> FPlaces; // of each problem in FOut: 0 for the machine, 1 + its index for a state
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

std::vector<TProblem> CheckForm(TComponent* Form, const platform::TStoredForm* Stored) {
    std::vector<TProblem> Out;
    if (!Form) return Out;
    CheckStoredProperties(Stored, Form, Out);
    for (int32_t I = 0; I < Form->ComponentCount(); ++I) {
        TComponent* C = Form->Components(I);
        if (auto* M = dynamic_cast<TStateMachine*>(C)) {
            std::vector<TProblem> Found = CheckMachine(M, Stored);
            Out.insert(Out.end(), std::make_move_iterator(Found.begin()),
                       std::make_move_iterator(Found.end()));
            continue;
        }
        // State controls are checked with their machine; the rest for what their file gave.
        auto* S = dynamic_cast<TStateControl*>(C);
        if (!S || !S->StateMachine()) CheckStoredProperties(Stored, C, Out);
    }
    return Out;
}

} // namespace statmach
