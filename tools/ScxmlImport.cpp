// SCXML in, as a row of short passes: read the document level by level (the
// top level a machine, each compound state a sub-state and a machine of its
// own) and refuse what a diagram cannot say; resolve every name a state, a
// transition, a history or the root gives, within its machine; place the
// states of each machine, then the machines; build each state's record from
// the table of kinds, its properties set by name and written in the order
// the form writer writes them.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include "platform/Identifier.h"
#include "platform/Reflection.h"
#include "platform/Stream/File.h"
#include "platform/Stream/FormData.h"
#include "tools/Scxml.h"

using namespace platform;
using namespace statmach;

namespace diagram_text {

namespace {

// ---- the document -------------------------------------------------------

const xmlChar* X(const char* S) { return reinterpret_cast<const xmlChar*>(S); }

std::string Name(const xmlNode* N) { return reinterpret_cast<const char*>(N->name); }

bool InScxml(const xmlNode* N) { return N->ns && xmlStrEqual(N->ns->href, X(ScxmlNamespace)); }

bool IsElement(const xmlNode* N) { return N->type == XML_ELEMENT_NODE && InScxml(N); }

std::optional<std::string> Attribute(const xmlNode* N, const char* Local, const char* Namespace = nullptr) {
    xmlChar* V = Namespace ? xmlGetNsProp(N, X(Local), X(Namespace)) : xmlGetNoNsProp(N, X(Local));
    if (!V) return std::nullopt;
    std::string Out = reinterpret_cast<const char*>(V);
    xmlFree(V);
    return Out;
}

std::optional<std::string> Ours(const xmlNode* N, const char* Local) { return Attribute(N, Local, OurNamespace); }

[[noreturn]] void Fail(const xmlNode* N, const std::string& Message) {
    throw TImportError{N ? xmlGetLineNo(N) : 0, Message};
}

void Quiet(void*, const char*, ...) {}

std::string OneLineOf(const char* S) {
    std::string Out = S;
    while (!Out.empty() && (Out.back() == '\n' || Out.back() == '\r'))
        Out.pop_back();
    return Excerpt(Out, 200);
}

// What the parser's hooks saw: an internal subset, and on which line; how
// deep the elements are, and where they went too deep.
struct TDoctype {
    internalSubsetSAXFunc Next = nullptr;
    long Line = 0;
    startElementNsSAX2Func NextStart = nullptr;
    endElementNsSAX2Func NextEnd = nullptr;
    size_t Depth = 0;
    long DeepLine = 0;
};

// The deepest element a diagram's file needs: <scxml>, a state on each level
// of sub-diagrams, a history, its transition.
constexpr size_t MaxElementDepth = MaxNesting + 4;

// Called at "<!DOCTYPE name ids" before anything in brackets is read: a
// subset there would declare entities and attribute defaults, so the parse
// stops before one is read.
void OnDoctype(void* Context, const xmlChar* Root, const xmlChar* ExternalId, const xmlChar* SystemId) {
    auto* Ctxt = static_cast<xmlParserCtxtPtr>(Context);
    auto* Seen = static_cast<TDoctype*>(Ctxt->_private);
    if (Ctxt->input && Ctxt->input->cur && *Ctxt->input->cur == '[') {
        Seen->Line = Ctxt->input->line;
        xmlStopParser(Ctxt);
        return;
    }
    if (Seen->Next) Seen->Next(Context, Root, ExternalId, SystemId);
}

// Each element, counted on the way in: the parse stops at the first one
// deeper than a diagram nests, before a tree that deep is built.
void OnStart(void* Context, const xmlChar* Local, const xmlChar* Prefix, const xmlChar* Uri, int Namespaces,
             const xmlChar** NamespaceList, int Attributes, int Defaulted, const xmlChar** AttributeList) {
    auto* Ctxt = static_cast<xmlParserCtxtPtr>(Context);
    auto* Seen = static_cast<TDoctype*>(Ctxt->_private);
    if (++Seen->Depth > MaxElementDepth) {
        if (!Seen->DeepLine) Seen->DeepLine = Ctxt->input ? Ctxt->input->line : 0;
        xmlStopParser(Ctxt);
        return;
    }
    if (Seen->NextStart)
        Seen->NextStart(Context, Local, Prefix, Uri, Namespaces, NamespaceList, Attributes, Defaulted, AttributeList);
}

void OnEnd(void* Context, const xmlChar* Local, const xmlChar* Prefix, const xmlChar* Uri) {
    auto* Ctxt = static_cast<xmlParserCtxtPtr>(Context);
    auto* Seen = static_cast<TDoctype*>(Ctxt->_private);
    if (Seen->Depth) --Seen->Depth;
    if (Seen->NextEnd) Seen->NextEnd(Context, Local, Prefix, Uri);
}

using TDocument = std::unique_ptr<xmlDoc, void (*)(xmlDoc*)>;

// The document, or a refusal: not well-formed, or a DOCTYPE with an internal
// subset. Nothing is fetched and no entity is expanded.
TDocument Parse(const std::string& Data) {
    // libxml2 prints some faults (encoding conversions) itself; ours is the one message.
    xmlSetGenericErrorFunc(nullptr, Quiet);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> Ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!Ctxt) throw TImportError{0, "no memory to read the document"};
    TDoctype Seen;
    Seen.Next = Ctxt->sax->internalSubset;
    Ctxt->sax->internalSubset = OnDoctype;
    Seen.NextStart = Ctxt->sax->startElementNs;
    Seen.NextEnd = Ctxt->sax->endElementNs;
    Ctxt->sax->startElementNs = OnStart;
    Ctxt->sax->endElementNs = OnEnd;
    Ctxt->_private = &Seen;
    TDocument Doc(xmlCtxtReadMemory(Ctxt.get(), Data.data(), static_cast<int>(Data.size()), "in.scxml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                  xmlFreeDoc);
    if (Seen.Line)
        throw TImportError{Seen.Line, "a DOCTYPE with declarations of its own (an internal subset): SCXML is read "
                                      "without a DTD, its entities or its attribute defaults"};
    if (Seen.DeepLine)
        throw TImportError{Seen.DeepLine, "elements nested more than " + std::to_string(MaxElementDepth) +
                                              " deep: sub-diagrams nest at most " + std::to_string(MaxNesting) +
                                              " levels"};
    if (!Doc) {
        const xmlError* E = xmlCtxtGetLastError(Ctxt.get());
        throw TImportError{E ? E->line : 0,
                           "not well-formed XML: " + (E && E->message ? OneLineOf(E->message) : std::string("?"))};
    }
    return Doc;
}

// ---- names and numbers ----------------------------------------------------

// A name the form's program can use: the one identifier rule (what the
// checks and the form compiler take), and short enough to be said.
bool IsIdentifier(const std::string& S) { return S.size() <= 63 && IsProgramIdent(S); }

// Why S is not such a name, for the message after it.
std::string WhyNot(const std::string& S) {
    if (S.size() > 63) return " (longer than 63 characters)";
    const TIdentFault Fault = IdentFault(S);
    return Fault == ifNone || Fault == ifNotIdent ? std::string() : std::string(" (it ") + IdentFaultText(Fault) + ")";
}

std::string Lower(std::string S) {
    for (char& C : S) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return S;
}

std::vector<int64_t> Numbers(const xmlNode* N, const std::string& What, const std::string& Text, size_t Count,
                             bool Exact = true) {
    std::vector<int64_t> Out;
    std::istringstream S(Text);
    for (std::string W; S >> W;) {
        char* End = nullptr;
        errno = 0;
        long long V = std::strtoll(W.c_str(), &End, 10);
        if (*End || errno || V < -100000 || V > 100000)
            Fail(N, "sm:" + What + " holds '" + Excerpt(W) + "', not a number a form can hold");
        Out.push_back(V);
    }
    if ((Exact && Out.size() != Count) || (!Exact && Out.size() % Count))
        Fail(N, "sm:" + What + " holds " + std::to_string(Out.size()) + " numbers, not " +
                    (Exact ? std::to_string(Count) : "pairs"));
    return Out;
}

struct TBounds {
    int64_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// sm:bounds of N (or the attribute Local): four numbers, the size not negative.
std::optional<TBounds> BoundsOf(const xmlNode* N, const std::string& Local = "bounds") {
    std::optional<std::string> Text = Ours(N, Local.c_str());
    if (!Text) return std::nullopt;
    std::vector<int64_t> B = Numbers(N, Local, *Text, 4);
    if (B[2] < 0 || B[3] < 0)
        Fail(N, "sm:" + Local + " gives a size of " + std::to_string(B[2]) + " x " + std::to_string(B[3]) +
                    "; a width or a height is not negative");
    return TBounds{B[0], B[1], B[2], B[3]};
}

// ---- pass 1: read and validate --------------------------------------------

bool IsStateElement(const xmlNode* N) { return IsElement(N) && (Name(N) == "state" || Name(N) == "final"); }

// A <state> that holds states of its own (or the elements that only such a
// state holds): a sub-state, its states a machine of their own.
bool IsCompound(const xmlNode* N) {
    if (!IsElement(N) || Name(N) != "state") return false;
    for (const xmlNode* C = N->children; C; C = C->next)
        if (IsElement(C) && (IsStateElement(C) || Name(C) == "parallel" || Name(C) == "history" || Name(C) == "initial"))
            return true;
    return false;
}

constexpr size_t NoMachine = SIZE_MAX;

struct TTransitionIn {
    const xmlNode* Node;
    std::string Event;  // empty: eventless (a sub-state's done.state transition is read as one)
    std::string Target; // after pass 2: a state of the same machine
    bool ViaHistory = false;
};

struct TStateIn {
    const xmlNode* Node;
    std::string Id;
    bool Final;
    std::vector<TTransitionIn> Transitions;
    size_t Inner = NoMachine;  // a compound state: the machine made of its states
    bool Eventless() const { return !Transitions.empty() && Transitions[0].Event.empty(); }
    std::optional<std::string> TargetOn(const std::string& Event) const {
        for (const TTransitionIn& T : Transitions)
            if (T.Event == Event) return T.Target;
        return std::nullopt;
    }
};

// One machine of the form: the document's top level, or the states of a
// compound state (its sub-state runs it).
struct TMachineIn {
    const xmlNode* Root = nullptr;  // <scxml>, or the compound <state>
    size_t Level = 0;
    // Our attributes of the machine on Root: sm:bounds at the top,
    // sm:machine-bounds on a compound (whose own sm:bounds are its sub-state's).
    std::string Prefix;
    std::string Name;
    bool Named = false;  // the file gave the name
    std::optional<std::string> Initial;
    const xmlNode* InitialAt = nullptr;
    // The compound's <history>, its id and where its default transition leads.
    const xmlNode* History = nullptr;
    std::string HistoryId;
    const xmlNode* HistoryDefault = nullptr;
    std::vector<TStateIn> States;
    std::map<std::string, size_t> IndexOf;  // by id
    std::string Attr(const char* Local) const { return Prefix + Local; }
};

struct TDocumentIn {
    std::string FormName = "Form1", FormClass = "TForm";
    std::vector<TMachineIn> Machines;  // the top machine first, then level by level, each in the file's order
    std::map<std::string, std::pair<size_t, size_t>> StateAt;  // id -> machine, state
    std::map<std::string, std::pair<size_t, size_t>> HistoryAt;  // a history's id -> its sub-state
    std::map<std::string, std::string> Taken;  // names of the form's components, case aside -> what they name
};

// Where in the document N is, for a message: "in <state id="a">" or "in <scxml>".
std::string Where(const xmlNode* Parent) {
    if (!Parent || Name(Parent) == "scxml") return "in <scxml>";
    return "in <" + Name(Parent) + " id=\"" + Excerpt(Attribute(Parent, "id").value_or("")) + "\">";
}

// Refuses an element of Parent that no diagram says, each with why.
[[noreturn]] void Unmapped(const xmlNode* C, const xmlNode* Parent) {
    const std::string E = Name(C), At = "<" + E + "> " + Where(Parent);
    if (E == "parallel")
        Fail(C, At + " does not map to a state diagram: its regions run at once, a diagram's states one at a time");
    if (E == "invoke")
        Fail(C, At + " does not map to a state diagram: a sub-diagram is a machine of the form, not a service it calls");
    if (E == "script" || E == "onentry" || E == "onexit" || E == "datamodel" || E == "donedata")
        Fail(C, At + " does not map to a state diagram: what a state does is the program's (sm:OnEnterState), "
                     "not a script of the file's");
    Fail(C, At + " does not map to a state diagram");
}

// Takes Name for a component of the form, or refuses it naming what has it.
void Claim(TDocumentIn& D, const xmlNode* N, const std::string& Name, const std::string& What,
           const std::string& Said = "the id") {
    auto [It, New] = D.Taken.emplace(Lower(Name), What);
    if (!New) Fail(N, Said + " '" + Excerpt(Name) + "' is already the name of " + It->second);
}

// What a target may be: a state's id, or a history's (which needs no
// component's name: ours end in ".history").
bool IsTargetName(const std::string& S) {
    return !S.empty() && S.size() <= 255 &&
           std::none_of(S.begin(), S.end(), [](char C) { return std::isspace(static_cast<unsigned char>(C)); });
}

TTransitionIn ReadTransition(const xmlNode* T) {
    if (Attribute(T, "cond")) Fail(T, "a transition with a condition does not map to a diagram");
    std::optional<std::string> Target = Attribute(T, "target");
    if (!Target || !IsTargetName(*Target))
        Fail(T, "a transition needs one target state, not '" + Excerpt(Target.value_or("")) + "'");
    return {T, Attribute(T, "event").value_or(""), *Target};
}

// The transitions of a state that holds no states.
void ReadTransitions(TStateIn& S) {
    for (const xmlNode* T = S.Node->children; T; T = T->next) {
        if (!IsElement(T)) continue;
        if (Name(T) != "transition") Unmapped(T, S.Node);
        if (S.Final) Fail(T, "a transition out of the final state '" + S.Id + "'");
        S.Transitions.push_back(ReadTransition(T));
    }
}

// A compound's own transitions: the one its sub-state takes when its
// sub-machine is done, read as the sub-state's eventless DefaultTransition.
void ReadCompoundTransitions(TStateIn& S) {
    const std::string Done = "done.state." + S.Id;
    for (const xmlNode* T = S.Node->children; T; T = T->next) {
        if (!IsElement(T) || Name(T) != "transition") continue;
        TTransitionIn In = ReadTransition(T);
        if (In.Event != Done)
            Fail(T, "a transition out of the compound state '" + S.Id + "' on " +
                        (In.Event.empty() ? std::string("no event") : "the event '" + Excerpt(In.Event) + "'") +
                        ": a sub-state leaves when its sub-diagram is done, on " + Done +
                        " only (--flatten gives such transitions to each of its states)");
        if (!S.Transitions.empty()) Fail(T, "a second transition on " + Done + ": a sub-state leaves to one state");
        In.Event.clear();
        S.Transitions.push_back(std::move(In));
    }
}

// The <history> of compound K: shallow, one default transition at most.
void ReadHistory(TDocumentIn& D, size_t K, const xmlNode* N) {
    TMachineIn& M = D.Machines[K];
    if (M.History) Fail(N, "a second <history> " + Where(M.Root) + ": a sub-state has one history or none");
    const std::string Type = Attribute(N, "type").value_or("shallow");
    if (Type == "deep")
        Fail(N, "deep history " + Where(M.Root) + " does not map to a diagram: a sub-state's History goes on in "
                "its sub-diagram's state, not in the states of the sub-diagrams below it");
    if (Type != "shallow") Fail(N, "<history type> is shallow or deep, not '" + Excerpt(Type) + "'");
    M.History = N;
    if (auto Id = Attribute(N, "id")) {
        if (!IsTargetName(*Id)) Fail(N, "<history> has the id '" + Excerpt(*Id) + "', which nothing can target");
        if (D.StateAt.count(*Id) || D.HistoryAt.count(*Id)) Fail(N, "a second state with the id '" + Excerpt(*Id) + "'");
        M.HistoryId = *Id;
        // The history's id names its sub-state as a target: entered through it.
        D.HistoryAt[*Id] = D.StateAt.at(Attribute(M.Root, "id").value_or(""));
    }
    for (const xmlNode* T = N->children; T; T = T->next) {
        if (!IsElement(T)) continue;
        if (Name(T) != "transition") Unmapped(T, N);
        if (M.HistoryDefault) Fail(T, "a second default transition of the history " + Where(M.Root));
        TTransitionIn In = ReadTransition(T);
        if (!In.Event.empty()) Fail(T, "a history's default transition has no event");
        M.HistoryDefault = T;
    }
}

// The states of machine K (its Root's children): each compound among them a
// machine of its own, appended to be read after this level.
void ReadMachine(TDocumentIn& D, size_t K) {
    const xmlNode* Container = D.Machines[K].Root;
    const bool Top = K == 0;
    bool InitialElement = false;
    for (const xmlNode* N = Container->children; N; N = N->next) {
        if (!IsElement(N)) continue;  // other tools' elements
        const std::string E = Name(N);
        if (E == "initial") {
            if (InitialElement) Fail(N, "a second <initial> " + Where(Container));
            InitialElement = true;
            for (const xmlNode* T = N->children; T; T = T->next) {
                if (!IsElement(T)) continue;
                if (Name(T) != "transition") Unmapped(T, N);
                D.Machines[K].Initial = ReadTransition(T).Target;
                D.Machines[K].InitialAt = T;
            }
            continue;
        }
        if (E == "transition" && !Top) continue;  // the compound's own: read with its state
        if (E == "history" && !Top) {
            ReadHistory(D, K, N);
            continue;
        }
        if (E != "state" && E != "final") Unmapped(N, Container);
        TStateIn S{N, Attribute(N, "id").value_or(""), E == "final", {}};
        if (!IsIdentifier(S.Id))
            Fail(N, "<" + E + "> has the id '" + Excerpt(S.Id) + "', which cannot name a state control" + WhyNot(S.Id));
        if (D.StateAt.count(S.Id) || D.HistoryAt.count(S.Id)) Fail(N, "a second state with the id '" + S.Id + "'");
        Claim(D, N, S.Id, "another state (names are compared case aside)");
        if (IsCompound(N)) {
            if (D.Machines[K].Level + 1 > MaxNesting)
                Fail(N, "the compound state '" + S.Id + "' nests sub-diagrams more than " + std::to_string(MaxNesting) +
                            " deep");
            ReadCompoundTransitions(S);
            TMachineIn Sub;
            Sub.Root = N;
            Sub.Level = D.Machines[K].Level + 1;
            Sub.Prefix = "machine-";
            Sub.Initial = Attribute(N, "initial");
            if (Sub.Initial) Sub.InitialAt = N;
            if (auto Said = Ours(N, "submachine")) {
                if (!IsIdentifier(*Said))
                    Fail(N, "sm:submachine '" + Excerpt(*Said) + "' cannot name a state machine" + WhyNot(*Said));
                Claim(D, N, *Said, "another component (names are compared case aside)", "sm:submachine");
                Sub.Name = *Said;
                Sub.Named = true;
            }
            S.Inner = D.Machines.size();
            D.Machines.push_back(std::move(Sub));
        } else {
            ReadTransitions(S);
        }
        TMachineIn& M = D.Machines[K];
        D.StateAt[S.Id] = {K, M.States.size()};
        M.IndexOf[S.Id] = M.States.size();
        M.States.push_back(std::move(S));
    }
    if (!Top && D.Machines[K].States.empty())
        Fail(Container, "the compound state '" + Excerpt(Attribute(Container, "id").value_or("")) +
                            "' holds no state to enter");
}

TDocumentIn Read(const xmlNode* Root) {
    TDocumentIn D;
    if (auto F = Ours(Root, "form")) D.FormName = *F;
    if (!IsIdentifier(D.FormName)) Fail(Root, "sm:form '" + Excerpt(D.FormName) + "' cannot name a form" + WhyNot(D.FormName));
    if (auto C = Ours(Root, "class")) D.FormClass = *C;
    if (!IsIdentifier(D.FormClass))
        Fail(Root, "sm:class '" + Excerpt(D.FormClass) + "' cannot name a form's class" + WhyNot(D.FormClass));
    TMachineIn Top;
    Top.Root = Root;
    Top.Name = Attribute(Root, "name").value_or("StateMachine1");
    Top.Named = true;
    Top.Initial = Attribute(Root, "initial");
    if (Top.Initial) Top.InitialAt = Root;
    if (!IsIdentifier(Top.Name)) Fail(Root, "the name '" + Excerpt(Top.Name) + "' cannot name a state machine" + WhyNot(Top.Name));
    if (Lower(Top.Name) == Lower(D.FormName))
        Fail(Root, "the machine's name '" + Top.Name + "' is the form's; a form's components have names of their own");
    // Names compared as the form's components are: case aside.
    D.Taken[Lower(D.FormName)] = "the form";
    D.Taken[Lower(Top.Name)] = "the state machine";
    D.Machines.push_back(std::move(Top));
    // Level by level: the list grows by the compounds of each machine read.
    for (size_t K = 0; K < D.Machines.size(); ++K) ReadMachine(D, K);
    return D;
}

// ---- pass 2: resolve names --------------------------------------------------

// The state of machine K that Target enters (a history's id: its sub-state,
// entered through it), or a refusal at N.
std::string Resolve(const TDocumentIn& D, size_t K, const std::string& Target, const xmlNode* N, bool& ViaHistory,
                    const std::string& What) {
    ViaHistory = false;
    std::optional<std::pair<size_t, size_t>> At;
    if (auto It = D.StateAt.find(Target); It != D.StateAt.end()) At = It->second;
    if (auto It = D.HistoryAt.find(Target); It != D.HistoryAt.end()) {
        At = It->second;
        ViaHistory = true;
    }
    if (!At) Fail(N, What + " '" + Excerpt(Target) + "' is not a state");
    if (At->first != K)
        Fail(N, What + " '" + Excerpt(Target) + "' is a state of " +
                    (At->first == 0 ? std::string("the top level") : "the compound state '" + Excerpt(Attribute(D.Machines[At->first].Root, "id").value_or("")) + "'") +
                    ", not " + (K == 0 ? std::string("of the top level") : "of '" + Excerpt(Attribute(D.Machines[K].Root, "id").value_or("")) + "'") +
                    ": a diagram's transitions stay in their machine (--flatten lifts compound states out)");
    return D.Machines[K].States[At->second].Id;
}

// A name for the machine of a compound the file does not name: the
// compound's id and "Machine", numbered when that is taken.
std::string MachineName(TDocumentIn& D, const std::string& Id) {
    const std::string Base = Id.substr(0, 48) + "Machine";
    std::string Name = Base;
    for (int N = 2; D.Taken.count(Lower(Name)); ++N) Name = Base + std::to_string(N);
    D.Taken[Lower(Name)] = "the machine of '" + Id + "'";
    return Name;
}

void Resolve(TDocumentIn& D) {
    for (size_t K = 0; K < D.Machines.size(); ++K) {
        TMachineIn& M = D.Machines[K];
        const std::string Id = K ? Attribute(M.Root, "id").value_or("") : std::string();
        if (K && !M.Named) M.Name = MachineName(D, Id);
        bool Via = false;
        if (M.Initial) {
            if (K == 0) {
                std::optional<std::pair<size_t, size_t>> At;
                if (auto It = D.StateAt.find(*M.Initial); It != D.StateAt.end()) At = It->second;
                if (auto It = D.HistoryAt.find(*M.Initial); It != D.HistoryAt.end()) At = It->second;
                if (!At || At->first != 0) Fail(M.Root, "the initial state '" + Excerpt(*M.Initial) + "' is not there");
                M.Initial = M.States[At->second].Id;
            } else if (!M.IndexOf.count(*M.Initial)) {
                Fail(M.InitialAt, "the initial state '" + Excerpt(*M.Initial) + "' of '" + Excerpt(Id) +
                                      "' is not one of its states");
            }
        }
        if (!M.Initial && !M.States.empty()) M.Initial = M.States.front().Id;  // SCXML's own rule
        if (M.HistoryDefault) {
            std::string To = Resolve(D, K, *Attribute(M.HistoryDefault, "target"), M.HistoryDefault, Via,
                                     "the history's default");
            if (Via || To != M.Initial)
                Fail(M.HistoryDefault, "the history of '" + Excerpt(Id) + "' leads first to '" + Excerpt(To) +
                                           "', not to where '" + Excerpt(Id) + "' starts ('" + *M.Initial +
                                           "'): a sub-state's first entry starts its sub-diagram at its start");
        }
        for (TStateIn& S : M.States)
            for (TTransitionIn& T : S.Transitions) {
                T.Target = Resolve(D, K, T.Target, T.Node, T.ViaHistory, "the target");
                const TStateIn& To = M.States[M.IndexOf.at(T.Target)];
                if (To.Inner != NoMachine && D.Machines[To.Inner].History && !T.ViaHistory)
                    Fail(T.Node, "the transition to '" + To.Id + "' enters it at its start, but it keeps a history" +
                                     (D.Machines[To.Inner].HistoryId.empty()
                                          ? std::string()
                                          : " ('" + Excerpt(D.Machines[To.Inner].HistoryId) + "')") +
                                     ": a sub-state with history is always entered through it");
            }
    }
}

// ---- the kinds ----------------------------------------------------------

// Whether the kind's class has events of its own (sm:OnEvent attributes).
bool HasEvents(const TStateKind& Kind) {
    for (const auto& P : Kind.Class->Properties())
        if (P->Kind == pkMethod) return true;
    return false;
}

// The kind of S: ours when the file says it, else what its transitions make it.
const TStateKind& KindOf(const TMachineIn& M, const TStateIn& S) {
    const xmlNode* N = S.Node;
    std::optional<std::string> Said = Ours(N, "kind");
    if (S.Inner != NoMachine) {
        const TStateKind* Sub = FindStateKind("submachine");
        if (!Sub) Fail(N, "a compound state is a sub-state, a kind this program does not have");
        if (Said && *Said != Sub->Name)
            Fail(N, "sm:kind '" + Excerpt(*Said) + "' does not agree with a compound <state>, which is a sub-state");
        return *Sub;
    }
    for (const TTransitionIn& T : S.Transitions)
        if (T.Event.empty() != S.Eventless() || (S.Eventless() && S.Transitions.size() > 1))
            Fail(N, "the state '" + S.Id + "' mixes transitions that do not map to one diagram element");
    std::string Kind;
    if (Said) {
        Kind = *Said;
    } else if (S.Final) {
        Kind = "stop";
    } else if (S.Transitions.size() == 2) {
        Kind = "decision";
    } else if (S.Transitions.size() > 2) {
        Fail(N, "the state '" + S.Id + "' has transitions on " + std::to_string(S.Transitions.size()) +
                    " events; at most two (a decision) map");
    } else if (!S.Transitions.empty() && !S.Eventless()) {
        Fail(N, "the state '" + S.Id + "' leaves on the event '" + Excerpt(S.Transitions[0].Event) +
                    "' alone; a diagram leaves a state without one or decides between two");
    } else {
        Kind = S.Id == M.Initial ? "start" : "node";
    }
    const TStateKind* Found = FindStateKind(Kind);
    if (!Found || Found->Class == &TStateControl::StaticClass())
        Fail(N, "sm:kind '" + Excerpt(Kind) + "' is not a kind of state");
    if (S.Final != Found->Traits.Contains(stEndsRun))
        Fail(N, "sm:kind '" + Kind + "' does not agree with <" + Name(N) + ">");
    return *Found;
}

// ---- pass 3: place ----------------------------------------------------------

constexpr int32_t BoxWidth = 80, BoxHeight = 32;
// A sub-state's box: room for its caption and the miniature of its sub-diagram under it.
constexpr int32_t SubBoxWidth = 104, SubBoxHeight = 72;

// The size of S's box where the file gives none.
TPoint BoxOf(const TStateIn& S) {
    return S.Inner != NoMachine ? TPoint{SubBoxWidth, SubBoxHeight} : TPoint{BoxWidth, BoxHeight};
}

// Past MaxLaidOutStates: layers by the shortest way from the initial state
// (the stop states below them all), each layer wrapped into rows as wide as
// the whole is tall, so a long chain does not make a page a mile high.
std::vector<TPoint> PlainLayers(const TMachineIn& M, const std::vector<diagram_layout::TBox>& Boxes,
                                const std::vector<diagram_layout::TLink>& Links, TPoint Origin) {
    const size_t Count = Boxes.size();
    std::vector<std::vector<size_t>> Out(Count);
    for (const diagram_layout::TLink& L : Links) Out[L.From].push_back(L.To);
    std::vector<size_t> Depth(Count, SIZE_MAX);
    std::vector<size_t> Queue;
    for (size_t I = 0; I < Count; ++I)
        if (Boxes[I].Layer == diagram_layout::lyFirst || M.States[I].Id == M.Initial) {
            Depth[I] = 0;
            Queue.push_back(I);
        }
    for (size_t Head = 0; Head < Queue.size(); ++Head)
        for (size_t To : Out[Queue[Head]])
            if (Depth[To] == SIZE_MAX) {
                Depth[To] = Depth[Queue[Head]] + 1;
                Queue.push_back(To);
            }
    size_t Deepest = 0;
    for (size_t I = 0; I < Count; ++I)
        if (Depth[I] != SIZE_MAX && Boxes[I].Layer != diagram_layout::lyLast) Deepest = std::max(Deepest, Depth[I]);
    // What no path reaches sits one layer below the deepest; stop states below that.
    for (size_t I = 0; I < Count; ++I) {
        if (Boxes[I].Layer == diagram_layout::lyLast)
            Depth[I] = Deepest + 2;
        else if (Depth[I] == SIZE_MAX)
            Depth[I] = Deepest + 1;
    }
    std::map<size_t, std::vector<size_t>> Layers;
    for (size_t I = 0; I < Count; ++I) Layers[Depth[I]].push_back(I);
    size_t Columns = 1;
    while (Columns * Columns < Count) ++Columns;
    int32_t StepX = 0, StepY = 0;
    for (const diagram_layout::TBox& B : Boxes) {
        StepX = std::max(StepX, B.Width + 32);
        StepY = std::max(StepY, B.Height + 32);
    }
    std::vector<TPoint> At(Count);
    int32_t Row = 0;
    for (auto& [Layer, In] : Layers) {
        for (size_t K = 0; K < In.size(); ++K)
            At[In[K]] = {Origin.X + static_cast<int32_t>(K % Columns) * StepX,
                         Origin.Y + (Row + static_cast<int32_t>(K / Columns)) * StepY};
        Row += static_cast<int32_t>((In.size() + Columns - 1) / Columns);
    }
    return At;
}

// The top-left corner of each state without our geometry. A file without
// any is laid out by Layout (Graphviz's dot for the program): start first,
// stop states last, the transitions as the links; the machine grows to
// hold it unless the file gives its bounds.
std::vector<TPoint> Place(const TMachineIn& M, const TLayout& Layout, TBounds& MachineBounds,
                          std::vector<std::string>* Notes) {
    bool Geometry = false;
    for (const TStateIn& S : M.States) Geometry |= Ours(S.Node, "bounds").has_value();
    std::vector<TPoint> At;
    if (Geometry || M.States.empty() || !Layout) {
        // Geometry for some states only: the others on a plain grid, four to a row.
        int32_t StepY = 64;
        for (const TStateIn& S : M.States) StepY = std::max(StepY, BoxOf(S).Y + 16);
        for (size_t Index = 0; Index < M.States.size(); ++Index)
            At.push_back({16 + static_cast<int32_t>(Index % 4) * 112, 16 + static_cast<int32_t>(Index / 4) * StepY});
        return At;
    }
    std::vector<diagram_layout::TBox> Boxes;
    std::vector<diagram_layout::TLink> Links;
    for (const TStateIn& S : M.States) {
        std::optional<std::string> Kind = Ours(S.Node, "kind");
        const TStateKind* Said = Kind ? FindStateKind(*Kind) : nullptr;
        bool Start = Kind ? Said && Said->Traits.Contains(stStartsRun)
                          : !S.Final && S.Id == M.Initial && S.Transitions.size() <= 1;
        Boxes.push_back({BoxOf(S).X, BoxOf(S).Y,
                         S.Final ? diagram_layout::lyLast : Start ? diagram_layout::lyFirst : diagram_layout::lyAny});
    }
    for (size_t I = 0; I < M.States.size(); ++I)
        for (const TTransitionIn& T : M.States[I].Transitions) Links.push_back({I, M.IndexOf.at(T.Target)});
    if (M.States.size() > MaxLaidOutStates) {
        At = PlainLayers(M, Boxes, Links, {16, 16});
        if (Notes)
            Notes->push_back(std::to_string(xmlGetLineNo(M.Root)) + ": " + std::to_string(M.States.size()) +
                             " states are more than the automatic layout takes (" +
                             std::to_string(MaxLaidOutStates) +
                             "): they are placed in plain layers from the initial state");
    } else {
        At = Layout(Boxes, Links, {16, 16});
    }
    if (!Ours(M.Root, M.Attr("bounds").c_str())) {
        int64_t Right = 0, Bottom = 0;
        for (size_t I = 0; I < At.size(); ++I) {
            Right = std::max<int64_t>(Right, At[I].X + Boxes[I].Width);
            Bottom = std::max<int64_t>(Bottom, At[I].Y + Boxes[I].Height);
        }
        MachineBounds.Width = std::max<int64_t>(MachineBounds.Width, Right + 16);
        MachineBounds.Height = std::max<int64_t>(MachineBounds.Height, Bottom + 16);
    }
    return At;
}

// ---- pass 4: build --------------------------------------------------------

TFormValue Value(TValueType Type, int64_t Int = 0, std::string Bytes = {}) {
    TFormValue V;
    V.Type = Type;
    V.Int = Int;
    V.Bytes = std::move(Bytes);
    return V;
}

TFormValue Int(int64_t V) {
    return Value(V >= -128 && V <= 127 ? vaInt8 : V >= -32768 && V <= 32767 ? vaInt16 : vaInt32, V);
}

TFormValue Ident(const std::string& V) { return Value(vaIdent, 0, V); }

TFormValue Text(const std::string& S) {
    bool Ascii = std::all_of(S.begin(), S.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; });
    return Value(Ascii ? vaString : vaUTF8String, 0, S);
}

// One component's record, its properties set by name; written in the order
// the form writer writes its class's properties (what the class does not
// publish, such as the connectors, after them, as given).
class TRecord {
public:
    TRecord(std::string ClassName, std::string Name, const TClassInfo* Class) : FClass(Class) {
        FObject.ClassName = std::move(ClassName);
        FObject.Name = std::move(Name);
    }
    void Set(const std::string& Property, TFormValue V) {
        for (TFormProperty& P : FObject.Properties)
            if (P.Name == Property) {
                P.Value = std::move(V);
                return;
            }
        TFormProperty P;
        P.Name = Property;
        P.Value = std::move(V);
        FObject.Properties.push_back(std::move(P));
    }
    bool Has(const std::string& Property) const {
        return std::any_of(FObject.Properties.begin(), FObject.Properties.end(),
                           [&](const TFormProperty& P) { return P.Name == Property; });
    }
    void SetBounds(const TBounds& B) {
        Set("Left", Int(B.Left));
        Set("Top", Int(B.Top));
        Set("Width", Int(B.Width));
        Set("Height", Int(B.Height));
    }
    void Add(TFormObject Child) { FObject.Children.push_back(std::move(Child)); }
    TFormObject Take() {
        if (FClass) {
            auto Rank = [&](const TFormProperty& P) {
                const std::string Head = P.Name.substr(0, P.Name.find('.'));
                const auto& All = FClass->Properties();
                for (size_t I = 0; I < All.size(); ++I)
                    if (All[I]->Name == Head) return I;
                return All.size();
            };
            std::stable_sort(FObject.Properties.begin(), FObject.Properties.end(),
                             [&](const TFormProperty& A, const TFormProperty& B) { return Rank(A) < Rank(B); });
        }
        return std::move(FObject);
    }

private:
    TFormObject FObject;
    const TClassInfo* FClass;
};

// Our attributes of N that are the component's own: its event handlers
// (sm:OnEvent="Method") and the other properties the export carried
// (sm:Name="value as the text form writes it"). Said: the properties the
// SCXML says otherwise, which an attribute may not say again.
void AddOwnProperties(TRecord& R, const xmlNode* N, bool Handlers, const std::set<std::string>& Said,
                      const std::string& Prefix = "") {
    for (const xmlAttr* A = N->properties; A; A = A->next) {
        if (!A->ns || !xmlStrEqual(A->ns->href, X(OurNamespace))) continue;
        const std::string Attr = reinterpret_cast<const char*>(A->name);
        if (Attr.compare(0, Prefix.size(), Prefix) != 0) continue;
        std::string Local = Attr.substr(Prefix.size());
        if (Local.empty() || !std::isupper(static_cast<unsigned char>(Local[0]))) continue;  // ours: bounds, kind...
        std::string Text = *Ours(N, Attr.c_str());
        if (Local.size() > 2 && Local.compare(0, 2, "On") == 0) {
            if (!Handlers) continue;  // a kind without events of its own
            if (!IsValidIdent(Local)) Fail(N, "sm:" + Excerpt(Attr) + " cannot name an event");
            if (!IsIdentifier(Text))
                Fail(N, "sm:" + Attr + " names '" + Excerpt(Text) + "', which is not a method name" + WhyNot(Text));
            R.Set(Local, Ident(Text));
            continue;
        }
        // A property's name, or an owned object's and its property's ("Font.Height").
        bool Shape = Local.size() <= 127;
        for (size_t From = 0; Shape && From <= Local.size();) {
            size_t Dot = std::min(Local.find('.', From), Local.size());
            Shape = IsValidIdent(std::string_view(Local).substr(From, Dot - From));
            From = Dot + 1;
        }
        if (!Shape) Fail(N, "sm:" + Excerpt(Attr) + " cannot name a property");
        if (Said.count(Local) || R.Has(Local)) Fail(N, "sm:" + Attr + " says what the SCXML says otherwise");
        std::string Indented;
        for (char C : Text) Indented += C == '\n' ? std::string("\n  ") : std::string(1, C);
        try {
            TFormObject One = ReadTextForm("object X: T\n  " + Local + " = " + Indented + "\nend\n");
            if (One.Properties.size() != 1 || !One.Children.empty()) throw Exception("not one value");
            R.Set(Local, One.Properties[0].Value);
        } catch (const Exception& E) {
            Fail(N, "sm:" + Attr + " holds '" + Excerpt(Text) + "', not a value a form can hold");
        }
    }
}

TFormObject BuildState(const TDocumentIn& D, const TMachineIn& M, const TStateIn& S, const TStateKind& Kind,
                       TPoint At) {
    const xmlNode* N = S.Node;
    const std::string Name = Kind.Name;
    TRecord R(Kind.Class->Name(), S.Id, Kind.Class);
    R.SetBounds(BoundsOf(N).value_or(TBounds{At.X, At.Y, BoxOf(S).X, BoxOf(S).Y}));
    std::optional<std::string> Caption = Ours(N, "caption");
    const bool Described = Ours(N, "kind").has_value();
    std::vector<const TStateReferenceInfo*> Out;
    std::set<std::string> Said = {"Left", "Top", "Width", "Height", "Hint", "Connectors"};
    for (const TStateReferenceInfo& Ref : Kind.References) {
        Said.insert(Ref.Property);
        if (Ref.Direction == rdOut) Out.push_back(&Ref);
    }
    // The machine a sub-state runs is the compound's own states; no attribute names another.
    if (Kind.Class->FindProperty("Submachine")) Said.insert("Submachine");
    if (S.Inner != NoMachine) {
        // The machine of its states, and whether it goes on where it was left.
        Said.insert("History");
        R.Set("Submachine", Ident(D.Machines[S.Inner].Name));
        if (D.Machines[S.Inner].History) R.Set("History", Value(vaTrue));
    }
    std::string Hint = Caption.value_or(S.Id);
    if (Out.size() == 2) {
        // Ours name the branches by their events; another tool's give them in
        // order, and the question is the first event.
        if (!Described && !Caption) Hint = S.Transitions[0].Event + "?";
        size_t Taken = 0;
        for (size_t K = 0; K < Out.size(); ++K) {
            std::optional<std::string> Target = Described ? S.TargetOn(Out[K]->Event) : S.Transitions[K].Target;
            if (Target) R.Set(Out[K]->Property, Ident(*Target));
            Taken += Target.has_value();
        }
        if (Described && S.Transitions.size() != Taken)
            Fail(N, "a " + Name + " leaves on the events " + Out[0]->Event + " and " + Out[1]->Event + " only");
    } else if (Out.size() == 1) {
        if (S.Transitions.size() > 1 || (!S.Eventless() && !S.Transitions.empty()))
            Fail(N, Kind.Traits.Contains(stCodeChooses) ? std::string("a node leaves without an event")
                    : Name == "transition" ? std::string("a transition element leaves without an event, to one state")
                                           : "a " + Name + " leaves without an event, to one state");
        if (!S.Transitions.empty()) R.Set(Out[0]->Property, Ident(S.Transitions[0].Target));
    }
    for (const TStateReferenceInfo& Ref : Kind.References)
        if (Ref.Direction == rdIn)
            if (auto From = Ours(N, FromAttribute)) {
                if (!M.IndexOf.count(*From))
                    Fail(N, std::string("sm:") + FromAttribute + " names '" + Excerpt(*From) + "', which is not a state");
                R.Set(Ref.Property, Ident(*From));
            }
    if (!Hint.empty() || !Caption) R.Set("Hint", Text(Hint));
    for (const TWordAttribute& W : WordAttributes()) {
        if (Name != W.Kind) continue;
        Said.insert(W.Property);
        const TPropInfo* P = Kind.Class->FindProperty(W.Property);
        if (!P) continue;
        std::optional<std::string> Word = Ours(N, W.Attribute);
        int64_t Ordinal = P->DefaultOrd.value_or(static_cast<int64_t>(W.Words.size()) - 1);
        if (Word) {
            auto It = std::find_if(W.Words.begin(), W.Words.end(), [&](const char* A) { return *Word == A; });
            if (It == W.Words.end()) {
                std::string Choices;
                for (size_t K = 0; K < W.Words.size(); ++K)
                    Choices += std::string(K ? (K + 1 == W.Words.size() ? " or " : ", ") : "") + W.Words[K];
                Fail(N, std::string("sm:") + W.Attribute + " is " + Choices + ", not '" + Excerpt(*Word) + "'");
            }
            Ordinal = It - W.Words.begin();
        }
        if (P->DefaultOrd && Ordinal == *P->DefaultOrd) continue;  // the writer leaves a default out
        if (P->Kind == pkBool)
            R.Set(W.Property, Value(Ordinal ? vaTrue : vaFalse));
        else if (P->Enum && Ordinal < static_cast<int64_t>(P->Enum->Names.size()))
            R.Set(W.Property, Ident(P->Enum->Names[static_cast<size_t>(Ordinal)]));
    }
    AddOwnProperties(R, N, HasEvents(Kind), Said);
    if (auto C = Ours(N, "connectors")) {
        TFormValue List = Value(vaList);
        for (int64_t V : Numbers(N, "connectors", *C, 2, false)) List.Items.push_back(Int(V));
        R.Set("Connectors", std::move(List));
    }
    return R.Take();
}

// ---- flattening compound states ------------------------------------------

// The state a transition to compound N enters: its initial child, followed down.
std::string EntryOf(const xmlNode* N) {
    std::optional<std::string> Want = Attribute(N, "initial");
    for (const xmlNode* C = N->children; C && !Want; C = C->next)
        if (IsElement(C) && Name(C) == "initial")
            for (const xmlNode* T = C->children; T; T = T->next)
                if (IsElement(T) && Name(T) == "transition") Want = Attribute(T, "target");
    for (const xmlNode* C = N->children; C; C = C->next)
        if (IsStateElement(C)) {
            std::optional<std::string> Id = Attribute(C, "id");
            if (!Want || (Id && *Id == *Want)) return IsCompound(C) ? EntryOf(C) : Id.value_or("");
        }
    if (Want)
        Fail(N, "the initial state '" + Excerpt(*Want) + "' of '" + Attribute(N, "id").value_or("") +
                    "' is not one of its states");
    return {};
}

// Lifts the states of every compound state of Root to the top level, a note
// each: a transition to the compound goes to its initial state; the
// compound's own transitions go to each state lifted out of it, after that
// state's own (a state's transitions come before its parent's). History
// cannot be said by a flat diagram and is refused, as is a final state
// inside a compound (it would end the compound, not the machine) unless the
// compound leaves on its done.state event.
void Flatten(xmlNode* Root, std::vector<std::string>& Notes) {
    std::map<std::string, std::string> Entry;  // compound id -> the state a transition to it enters
    for (bool Again = true; Again;) {
        Again = false;
        for (xmlNode* N = Root->children; N; N = N->next) {
            if (!IsCompound(N)) continue;
            Again = true;
            const std::string Id = Attribute(N, "id").value_or("");
            for (const xmlNode* C = N->children; C; C = C->next)
                if (IsElement(C) && Name(C) == "history")
                    Fail(C, "<history> in <state id=\"" + Id + "\"> cannot be flattened: a flat diagram has no history");
            std::vector<xmlNode*> Own, Children;
            for (xmlNode* C = N->children; C; C = C->next) {
                if (!IsElement(C)) continue;
                if (IsStateElement(C))
                    Children.push_back(C);
                else if (Name(C) == "transition")
                    Own.push_back(C);
                else if (Name(C) != "initial")
                    Fail(C, "<" + Name(C) + "> in <state id=\"" + Id + "\"> does not map to a flat state diagram");
            }
            Entry[Id] = EntryOf(N);
            if (Entry[Id].empty()) Fail(N, "the compound state '" + Id + "' holds no state to enter");
            std::optional<std::string> DoneTarget;
            size_t Given = 0;
            for (xmlNode* T : Own)
                if (Attribute(T, "event").value_or("") == "done.state." + Id)
                    DoneTarget = Attribute(T, "target");
                else if (Attribute(T, "event").value_or("").rfind("done.state.", 0) != 0)
                    ++Given;
            // Refused before anything is unlinked, so nothing is left outside the document.
            for (xmlNode* C : Children)
                if (Name(C) == "final" && !DoneTarget)
                    Fail(C, "<final> in <state id=\"" + Id + "\"> ends the compound, which no transition on done.state." +
                                Id + " leaves");
            xmlNode* After = N;
            for (xmlNode* C : Children) {
                xmlUnlinkNode(C);
                if (Name(C) == "final") {
                    xmlNodeSetName(C, X("state"));
                    xmlNode* T = xmlNewChild(C, C->ns, X("transition"), nullptr);
                    xmlSetProp(T, X("target"), X(DoneTarget->c_str()));
                } else {
                    for (xmlNode* T : Own) {
                        if (Attribute(T, "event").value_or("").rfind("done.state.", 0) == 0) continue;
                        xmlAddChild(C, xmlCopyNode(T, 1));
                    }
                }
                After = xmlAddNextSibling(After, C);
            }
            Notes.push_back(std::to_string(xmlGetLineNo(N)) + ": the compound state '" + Id + "' is flattened: its " +
                            std::to_string(Children.size()) + " states are lifted out, a transition to it enters '" +
                            Entry[Id] + "'" +
                            (Given == 0 ? std::string()
                                        : ", and its " + std::to_string(Given) +
                                              (Given == 1 ? " transition is" : " transitions are") +
                                              " given to each of them"));
            xmlUnlinkNode(N);
            xmlFreeNode(N);
            break;  // the list changed: start again
        }
    }
    if (Entry.empty()) return;
    // Transitions (and the initial state) that named a compound name its entry now.
    auto Follow = [&](std::string Target) {
        for (int Hops = 0; Entry.count(Target) && Hops < 10000; ++Hops) Target = Entry[Target];
        return Target;
    };
    if (auto I = Attribute(Root, "initial"); I && Entry.count(*I)) xmlSetProp(Root, X("initial"), X(Follow(*I).c_str()));
    for (xmlNode* N = Root->children; N; N = N->next)
        if (IsElement(N))
            for (xmlNode* T = N->children; T; T = T->next)
                if (IsElement(T) && Name(T) == "transition")
                    if (auto Target = Attribute(T, "target"); Target && Entry.count(*Target))
                        xmlSetProp(T, X("target"), X(Follow(*Target).c_str()));
}

} // namespace

std::string ImportScxml(const std::string& Data, const TLayout& Layout, bool Flat, std::vector<std::string>* Notes) {
    TDocument Doc = Parse(Data);
    xmlNode* Root = xmlDocGetRootElement(Doc.get());
    if (!Root || Name(Root) != "scxml" || !InScxml(Root))
        Fail(Root, "the document is not SCXML (an <scxml> element in the W3C state-chart namespace)");
    std::vector<std::string> Said;
    if (Flat) Flatten(Root, Said);
    if (Notes) Notes->insert(Notes->end(), Said.begin(), Said.end());

    TDocumentIn D = Read(Root);
    Resolve(D);
    const size_t Count = D.Machines.size();
    std::vector<std::vector<const TStateKind*>> KindsOf(Count);
    for (size_t K = 0; K < Count; ++K) {
        const TMachineIn& M = D.Machines[K];
        bool Starts = false;
        for (const TStateIn& S : M.States) {
            KindsOf[K].push_back(&KindOf(M, S));
            Starts |= KindsOf[K].back()->Traits.Contains(stStartsRun);
        }
        // A sub-machine runs from a start state; ours say what they hold, another tool's must have one.
        if (K && !Starts && !Ours(M.Root, "kind"))
            Fail(M.Root, "the compound state '" + Excerpt(Attribute(M.Root, "id").value_or("")) + "' starts at '" +
                             *M.Initial + "', which is not a start state (one that leaves without an event, to one "
                             "state at most): a sub-diagram starts at one");
    }

    // Each machine's states placed, then the machines on the form: where the
    // file says, else level by level, each level in a column right of the last.
    std::vector<TBounds> Bounds(Count);
    std::vector<std::vector<TPoint>> At(Count);
    for (size_t K = 0; K < Count; ++K) {
        const TMachineIn& M = D.Machines[K];
        const std::string Attr = M.Attr("bounds");
        Bounds[K] = BoundsOf(M.Root, Attr).value_or(TBounds{0, 0, 400, 300});
        const TBounds& B = Bounds[K];
        if (B.Left < 0 || B.Top < 0 || B.Width == 0 || B.Height == 0)
            Fail(M.Root, "sm:" + Attr + " puts the machine where its form cannot show it (at " +
                             std::to_string(B.Left) + ", " + std::to_string(B.Top) + ", " + std::to_string(B.Width) +
                             " x " + std::to_string(B.Height) + ")");
        At[K] = Place(M, Layout, Bounds[K], Notes);
    }
    int64_t Column = 0, Right = 0, Below = 0;
    for (size_t K = 0; K < Count; ++K) {
        const TMachineIn& M = D.Machines[K];
        if (K && M.Level != D.Machines[K - 1].Level) {
            Column = Right;
            Below = 0;
        }
        if (K && !Ours(M.Root, M.Attr("bounds").c_str())) {
            Bounds[K].Left = Column;
            Bounds[K].Top = Below;
        }
        Below = std::max(Below, Bounds[K].Top + Bounds[K].Height);
        Right = std::max(Right, Bounds[K].Left + Bounds[K].Width);
    }

    TRecord Form(D.FormClass, D.FormName, nullptr);
    bool FormSaid = false;
    for (const xmlAttr* A = Root->properties; A && !FormSaid; A = A->next)
        FormSaid = A->ns && xmlStrEqual(A->ns->href, X(OurNamespace)) &&
                   xmlStrncmp(A->name, X("form-"), 5) == 0;
    if (FormSaid) {
        // Ours: the form's own properties as the file gave them.
        AddOwnProperties(Form, Root, true, {}, "form-");
    } else {
        int64_t Bottom = 0;
        for (const TBounds& B : Bounds) Bottom = std::max(Bottom, B.Top + B.Height);
        Form.Set("ClientWidth", Int(Right));
        Form.Set("ClientHeight", Int(Bottom));
    }
    for (size_t K = 0; K < Count; ++K) {
        const TMachineIn& M = D.Machines[K];
        TRecord Machine("TStateMachine", M.Name, &TStateMachine::StaticClass());
        Machine.SetBounds(Bounds[K]);
        // Our own files say the current state where the form gave one; another
        // tool's start in the initial state.
        const bool Ourselves = Ours(M.Root, M.Attr("bounds").c_str()).has_value();
        if (auto St = Ours(M.Root, M.Attr("state").c_str()); St && M.IndexOf.count(*St))
            Machine.Set("State", Ident(*St));
        else if (M.Initial && !Ourselves)
            Machine.Set("State", Ident(*M.Initial));
        AddOwnProperties(Machine, M.Root, true, {"Left", "Top", "Width", "Height", "State"}, M.Prefix);
        for (size_t I = 0; I < M.States.size(); ++I)
            Machine.Add(BuildState(D, M, M.States[I], *KindsOf[K][I], At[K][I]));
        Form.Add(Machine.Take());
    }
    return WriteTextForm(Form.Take());
}

} // namespace diagram_text
