// SCXML in, as a row of short passes: read the document and refuse what a
// flat diagram cannot say; resolve every name a state, a transition or the
// root gives; place the states; build each state's record from the table of
// kinds, its properties set by name and written in the order the form
// writer writes them.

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

// What the DOCTYPE hook saw: an internal subset, and on which line.
struct TDoctype {
    internalSubsetSAXFunc Next = nullptr;
    long Line = 0;
};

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
    Ctxt->_private = &Seen;
    TDocument Doc(xmlCtxtReadMemory(Ctxt.get(), Data.data(), static_cast<int>(Data.size()), "in.scxml", nullptr,
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                  xmlFreeDoc);
    if (Seen.Line)
        throw TImportError{Seen.Line, "a DOCTYPE with declarations of its own (an internal subset): SCXML is read "
                                      "without a DTD, its entities or its attribute defaults"};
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

std::vector<int64_t> Numbers(const xmlNode* N, const char* What, const std::string& Text, size_t Count,
                             bool Exact = true) {
    std::vector<int64_t> Out;
    std::istringstream S(Text);
    for (std::string W; S >> W;) {
        char* End = nullptr;
        errno = 0;
        long long V = std::strtoll(W.c_str(), &End, 10);
        if (*End || errno || V < -100000 || V > 100000)
            Fail(N, std::string("sm:") + What + " holds '" + Excerpt(W) + "', not a number a form can hold");
        Out.push_back(V);
    }
    if ((Exact && Out.size() != Count) || (!Exact && Out.size() % Count))
        Fail(N, std::string("sm:") + What + " holds " + std::to_string(Out.size()) + " numbers, not " +
                    (Exact ? std::to_string(Count) : "pairs"));
    return Out;
}

struct TBounds {
    int64_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// sm:bounds of N: four numbers, the size not negative.
std::optional<TBounds> BoundsOf(const xmlNode* N) {
    std::optional<std::string> Text = Ours(N, "bounds");
    if (!Text) return std::nullopt;
    std::vector<int64_t> B = Numbers(N, "bounds", *Text, 4);
    if (B[2] < 0 || B[3] < 0)
        Fail(N, "sm:bounds gives a size of " + std::to_string(B[2]) + " x " + std::to_string(B[3]) +
                    "; a width or a height is not negative");
    return TBounds{B[0], B[1], B[2], B[3]};
}

// ---- pass 1: read and validate --------------------------------------------

struct TTransitionIn {
    const xmlNode* Node;
    std::string Event;  // empty: eventless
    std::string Target;
};

struct TStateIn {
    const xmlNode* Node;
    std::string Id;
    bool Final;
    std::vector<TTransitionIn> Transitions;
    bool Eventless() const { return !Transitions.empty() && Transitions[0].Event.empty(); }
    std::optional<std::string> TargetOn(const std::string& Event) const {
        for (const TTransitionIn& T : Transitions)
            if (T.Event == Event) return T.Target;
        return std::nullopt;
    }
};

struct TMachineIn {
    const xmlNode* Root = nullptr;
    std::string FormName = "Form1", FormClass = "TForm";
    std::string Name;
    std::optional<std::string> Initial;
    std::vector<TStateIn> States;
    std::map<std::string, size_t> IndexOf;  // by id
};

void ReadTransitions(TStateIn& S, const std::string& Element) {
    for (const xmlNode* T = S.Node->children; T; T = T->next) {
        if (!IsElement(T)) continue;
        std::string TE = Name(T);
        if (TE != "transition")
            Fail(T, "<" + TE + "> in <" + Element + " id=\"" + S.Id + "\"> does not map to a flat state diagram" +
                        (TE == "state" || TE == "final" || TE == "initial"
                             ? std::string(" (--flatten lifts the states of a compound state out)")
                             : std::string()));
        if (S.Final) Fail(T, "a transition out of the final state '" + S.Id + "'");
        if (Attribute(T, "cond")) Fail(T, "a transition with a condition does not map to a diagram");
        std::optional<std::string> Target = Attribute(T, "target");
        if (!Target || !IsIdentifier(*Target))
            Fail(T, "a transition needs one target state, not '" + Excerpt(Target.value_or("")) + "'");
        S.Transitions.push_back({T, Attribute(T, "event").value_or(""), *Target});
    }
}

TMachineIn Read(const xmlNode* Root) {
    TMachineIn M;
    M.Root = Root;
    if (auto F = Ours(Root, "form")) M.FormName = *F;
    if (!IsIdentifier(M.FormName)) Fail(Root, "sm:form '" + Excerpt(M.FormName) + "' cannot name a form" + WhyNot(M.FormName));
    if (auto C = Ours(Root, "class")) M.FormClass = *C;
    if (!IsIdentifier(M.FormClass))
        Fail(Root, "sm:class '" + Excerpt(M.FormClass) + "' cannot name a form's class" + WhyNot(M.FormClass));
    M.Name = Attribute(Root, "name").value_or("StateMachine1");
    if (!IsIdentifier(M.Name)) Fail(Root, "the name '" + Excerpt(M.Name) + "' cannot name a state machine" + WhyNot(M.Name));
    if (Lower(M.Name) == Lower(M.FormName))
        Fail(Root, "the machine's name '" + M.Name + "' is the form's; a form's components have names of their own");
    M.Initial = Attribute(Root, "initial");
    // Names compared as the form's components are: case aside.
    std::set<std::string> Taken = {Lower(M.FormName), Lower(M.Name)};
    for (const xmlNode* N = Root->children; N; N = N->next) {
        if (N->type != XML_ELEMENT_NODE || !InScxml(N)) continue;  // other tools' elements
        std::string E = Name(N);
        if (E == "initial") {
            for (const xmlNode* T = N->children; T; T = T->next)
                if (T->type == XML_ELEMENT_NODE && Name(T) == "transition") M.Initial = Attribute(T, "target");
            continue;
        }
        if (E != "state" && E != "final") Fail(N, "<" + E + "> does not map to a flat state diagram");
        TStateIn S{N, Attribute(N, "id").value_or(""), E == "final", {}};
        if (!IsIdentifier(S.Id))
            Fail(N, "<" + E + "> has the id '" + Excerpt(S.Id) + "', which cannot name a state control" + WhyNot(S.Id));
        if (M.IndexOf.count(S.Id)) Fail(N, "a second state with the id '" + S.Id + "'");
        if (!Taken.insert(Lower(S.Id)).second)
            Fail(N, "the id '" + S.Id + "' is already the name of " +
                        (Lower(S.Id) == Lower(M.FormName) ? "the form"
                         : Lower(S.Id) == Lower(M.Name)   ? "the state machine"
                                                          : "another state (names are compared case aside)"));
        ReadTransitions(S, E);
        M.IndexOf[S.Id] = M.States.size();
        M.States.push_back(std::move(S));
    }
    return M;
}

// ---- pass 2: resolve names --------------------------------------------------

void Resolve(TMachineIn& M) {
    if (M.Initial && !M.IndexOf.count(*M.Initial))
        Fail(M.Root, "the initial state '" + Excerpt(*M.Initial) + "' is not there");
    if (!M.Initial && !M.States.empty()) M.Initial = M.States.front().Id;  // SCXML's own rule
    for (const TStateIn& S : M.States)
        for (const TTransitionIn& T : S.Transitions)
            if (!M.IndexOf.count(T.Target)) Fail(T.Node, "the target '" + Excerpt(T.Target) + "' is not a state");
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
    const int32_t StepX = BoxWidth + 32, StepY = BoxHeight + 32;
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
        for (size_t Index = 0; Index < M.States.size(); ++Index)
            At.push_back({16 + static_cast<int32_t>(Index % 4) * 112, 16 + static_cast<int32_t>(Index / 4) * 64});
        return At;
    }
    std::vector<diagram_layout::TBox> Boxes;
    std::vector<diagram_layout::TLink> Links;
    for (const TStateIn& S : M.States) {
        std::optional<std::string> Kind = Ours(S.Node, "kind");
        const TStateKind* Said = Kind ? FindStateKind(*Kind) : nullptr;
        bool Start = Kind ? Said && Said->Traits.Contains(stStartsRun)
                          : !S.Final && S.Id == M.Initial && S.Transitions.size() <= 1;
        Boxes.push_back({BoxWidth, BoxHeight,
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
    if (!Ours(M.Root, "bounds")) {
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
void AddOwnProperties(TRecord& R, const xmlNode* N, bool Handlers, const std::set<std::string>& Said) {
    for (const xmlAttr* A = N->properties; A; A = A->next) {
        if (!A->ns || !xmlStrEqual(A->ns->href, X(OurNamespace))) continue;
        std::string Local = reinterpret_cast<const char*>(A->name);
        if (Local.empty() || !std::isupper(static_cast<unsigned char>(Local[0]))) continue;  // ours: bounds, kind...
        std::string Text = *Ours(N, Local.c_str());
        if (Local.size() > 2 && Local.compare(0, 2, "On") == 0) {
            if (!Handlers) continue;  // a kind without events of its own
            if (!IsValidIdent(Local)) Fail(N, "sm:" + Excerpt(Local) + " cannot name an event");
            if (!IsIdentifier(Text))
                Fail(N, "sm:" + Local + " names '" + Excerpt(Text) + "', which is not a method name" + WhyNot(Text));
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
        if (!Shape) Fail(N, "sm:" + Excerpt(Local) + " cannot name a property");
        if (Said.count(Local) || R.Has(Local)) Fail(N, "sm:" + Local + " says what the SCXML says otherwise");
        std::string Indented;
        for (char C : Text) Indented += C == '\n' ? std::string("\n  ") : std::string(1, C);
        try {
            TFormObject One = ReadTextForm("object X: T\n  " + Local + " = " + Indented + "\nend\n");
            if (One.Properties.size() != 1 || !One.Children.empty()) throw Exception("not one value");
            R.Set(Local, One.Properties[0].Value);
        } catch (const Exception& E) {
            Fail(N, "sm:" + Local + " holds '" + Excerpt(Text) + "', not a value a form can hold");
        }
    }
}

TFormObject BuildState(const TMachineIn& M, const TStateIn& S, const TStateKind& Kind, TPoint At) {
    const xmlNode* N = S.Node;
    const std::string Name = Kind.Name;
    TRecord R(Kind.Class->Name(), S.Id, Kind.Class);
    R.SetBounds(BoundsOf(N).value_or(TBounds{At.X, At.Y, BoxWidth, BoxHeight}));
    std::optional<std::string> Caption = Ours(N, "caption");
    const bool Described = Ours(N, "kind").has_value();
    std::vector<const TStateReferenceInfo*> Out;
    std::set<std::string> Said = {"Left", "Top", "Width", "Height", "Hint", "Connectors"};
    for (const TStateReferenceInfo& Ref : Kind.References) {
        Said.insert(Ref.Property);
        if (Ref.Direction == rdOut) Out.push_back(&Ref);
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

bool IsStateElement(const xmlNode* N) { return IsElement(N) && (Name(N) == "state" || Name(N) == "final"); }

bool IsCompound(const xmlNode* N) {
    if (!IsElement(N) || Name(N) != "state") return false;
    for (const xmlNode* C = N->children; C; C = C->next)
        if (IsElement(C) && (IsStateElement(C) || Name(C) == "parallel" || Name(C) == "history" || Name(C) == "initial"))
            return true;
    return false;
}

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

    TMachineIn M = Read(Root);
    TBounds MachineBounds{0, 0, 400, 300};
    if (auto B = BoundsOf(Root)) MachineBounds = *B;
    if (MachineBounds.Left < 0 || MachineBounds.Top < 0 || MachineBounds.Width == 0 || MachineBounds.Height == 0)
        Fail(Root, "sm:bounds puts the machine where its form cannot show it (at " + std::to_string(MachineBounds.Left) +
                       ", " + std::to_string(MachineBounds.Top) + ", " + std::to_string(MachineBounds.Width) + " x " +
                       std::to_string(MachineBounds.Height) + ")");
    Resolve(M);
    std::vector<const TStateKind*> KindsOf;
    for (const TStateIn& S : M.States) KindsOf.push_back(&KindOf(M, S));
    std::vector<TPoint> At = Place(M, Layout, MachineBounds, Notes);

    TRecord Machine("TStateMachine", M.Name, &TStateMachine::StaticClass());
    Machine.SetBounds(MachineBounds);
    // Our own files say the current state where the form gave one; another
    // tool's start in the initial state.
    const bool Ourselves = Ours(Root, "bounds").has_value();
    if (auto St = Ours(Root, "state"); St && M.IndexOf.count(*St))
        Machine.Set("State", Ident(*St));
    else if (M.Initial && !Ourselves)
        Machine.Set("State", Ident(*M.Initial));
    AddOwnProperties(Machine, Root, true, {"Left", "Top", "Width", "Height", "State"});
    for (size_t I = 0; I < M.States.size(); ++I) Machine.Add(BuildState(M, M.States[I], *KindsOf[I], At[I]));

    TRecord Form(M.FormClass, M.FormName, nullptr);
    Form.Set("ClientWidth", Int(MachineBounds.Left + MachineBounds.Width));
    Form.Set("ClientHeight", Int(MachineBounds.Top + MachineBounds.Height));
    Form.Add(Machine.Take());
    return WriteTextForm(Form.Take());
}

} // namespace diagram_text
