// SCXML, DOT and Mermaid out; flat SCXML in.

#include "tools/DiagramText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "platform/Stream/File.h"
#include "platform/Stream/FormData.h"

using namespace platform;
using namespace statmach;

namespace diagram_text {

namespace {

// Our own namespace in SCXML: what a state-chart engine does not need but
// the form does (captions, bounds, connector routes, event handlers).
const char* const OurNamespace = "urn:statmach:form:1";

std::string OneLineOf(const char* S) {
    std::string Out = S;
    while (!Out.empty() && (Out.back() == '\n' || Out.back() == '\r'))
        Out.pop_back();
    return Excerpt(Out, 200);
}

// Text as valid UTF-8 without the control characters XML cannot carry;
// Changed tells when anything had to be replaced by '?'.
std::string CleanText(const std::string& S, bool& Changed) {
    std::string Out;
    for (size_t I = 0; I < S.size();) {
        unsigned char C = static_cast<unsigned char>(S[I]);
        size_t Length = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 0;
        bool Good = Length > 0 && I + Length <= S.size() && !(Length == 2 && C < 0xC2);
        for (size_t K = 1; Good && K < Length; ++K)
            Good = (static_cast<unsigned char>(S[I + K]) >> 6) == 2;
        if (Good && Length == 1 && C < 0x20 && C != '\t' && C != '\n' && C != '\r') Good = false;
        if (Good && Length == 1 && C == 0x7F) Good = false;
        if (!Good) {
            Out += '?';
            Changed = true;
            ++I;
            continue;
        }
        Out.append(S, I, Length);
        I += Length;
    }
    return Out;
}

std::string XmlAttr(const std::string& S) {
    std::string Out;
    for (char C : S) {
        switch (C) {
        case '&':
            Out += "&amp;";
            break;
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        case '"':
            Out += "&quot;";
            break;
        case '\t':
            Out += "&#9;";
            break;
        case '\n':
            Out += "&#10;";
            break;
        case '\r':
            Out += "&#13;";
            break;
        default:
            Out += C;
        }
    }
    return Out;
}

std::string DotString(const std::string& S) {
    std::string Out = "\"";
    for (size_t I = 0; I < S.size(); ++I) {
        char C = S[I];
        if (C == '"' || C == '\\') {
            Out += '\\';
            Out += C;
        } else if (C == '\r') {
            if (I + 1 < S.size() && S[I + 1] == '\n') ++I;
            Out += "\\n";
        } else if (C == '\n') {
            Out += "\\n";
        } else {
            Out += C;
        }
    }
    return Out + "\"";
}

// A caption for Mermaid's state "..." form: one line, its quotes and
// statement separators as Mermaid's entity codes.
std::string MermaidText(const std::string& S) {
    std::string Out;
    for (size_t I = 0; I < S.size(); ++I) {
        char C = S[I];
        if (C == '"')
            Out += "#quot;";
        else if (C == ';')
            Out += "#59;";
        else if (C == '#')
            Out += "#35;";
        else if (C == '\r' || C == '\n' || C == '\t') {
            if (C == '\r' && I + 1 < S.size() && S[I + 1] == '\n') ++I;
            Out += ' ';
        } else
            Out += C;
    }
    return Out;
}

struct TEdge {
    TStateControl* From;
    TStateControl* To;
    std::string Event; // empty: eventless
};

// The kind of a state control as the exports name it.
std::string KindOf(const TStateControl* C) {
    if (dynamic_cast<const TStateStart*>(C)) return "start";
    if (dynamic_cast<const TStateNode*>(C)) return "node";
    if (dynamic_cast<const TStateStop*>(C)) return "stop";
    if (dynamic_cast<const TStateBoolean*>(C)) return "decision";
    if (dynamic_cast<const TStateTransition*>(C)) return "transition";
    if (dynamic_cast<const TStateLink*>(C)) return "link";
    return "other";
}

// Where the run goes from C: in the order the engine tries them.
std::vector<TEdge> EdgesOf(TStateControl* C) {
    std::vector<TEdge> Edges;
    if (auto* N = dynamic_cast<TStateNode*>(C)) {
        if (N->DefaultTransition()) Edges.push_back({C, N->DefaultTransition(), {}});
    } else if (auto* B = dynamic_cast<TStateBoolean*>(C)) {
        if (B->TrueState()) Edges.push_back({C, B->TrueState(), "yes"});
        if (B->FalseState()) Edges.push_back({C, B->FalseState(), "no"});
    } else if (auto* T = dynamic_cast<TStateTransition*>(C)) {
        if (T->ToState()) Edges.push_back({C, T->ToState(), {}});
    } else if (auto* L = dynamic_cast<TStateLink*>(C)) {
        if (L->Destination()) Edges.push_back({C, L->Destination(), {}});
    }
    return Edges;
}

struct TMachineView {
    TStateMachine* Machine;
    std::vector<TStateControl*> States; // in the form's order
    const TStoredForm* Stored;
    std::vector<std::string> Warnings;

    bool Has(const TStateControl* C) const {
        for (const TStateControl* S : States)
            if (S == C) return true;
        return false;
    }
    TStateControl* Initial() const {
        for (TStateControl* S : States)
            if (dynamic_cast<TStateStart*>(S)) return S;
        if (Machine->State() && Has(Machine->State())) return Machine->State();
        return nullptr;
    }
    std::string Caption(const TStateControl* C) {
        bool Changed = false;
        std::string Text = CleanText(C->GetHint(), Changed);
        if (Changed)
            Warnings.push_back("the caption of " + C->Name() +
                               " has bytes the export cannot carry; they are written as '?'");
        return Text;
    }
    std::vector<TEdge> Edges(TStateControl* C) const {
        std::vector<TEdge> Out;
        for (TEdge& E : EdgesOf(C))
            if (Has(E.To)) Out.push_back(E);
        return Out;
    }
    // The event handlers the file names for C, as (property, method).
    std::vector<std::pair<std::string, std::string>> Handlers(const TComponent* C) const {
        std::vector<std::pair<std::string, std::string>> Out;
        const TStoredComponent* R = Stored ? Stored->Find(C) : nullptr;
        if (!R) return Out;
        for (const TStoredComponent::TEntry& E : R->Entries)
            if (E.Name().size() > 2 && E.Name().compare(0, 2, "On") == 0 && E.Read().Type == vaIdent)
                Out.emplace_back(E.Name(), E.Read().Bytes);
        return Out;
    }
};

std::string Bounds(const TControl* C) {
    return std::to_string(C->Left()) + " " + std::to_string(C->Top()) + " " + std::to_string(C->Width()) +
           " " + std::to_string(C->Height());
}

std::string WriteScxml(TMachineView& M) {
    std::ostringstream S;
    TStateControl* Initial = M.Initial();
    S << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    S << "<scxml xmlns=\"http://www.w3.org/2005/07/scxml\" xmlns:sm=\"" << OurNamespace
      << "\" version=\"1.0\" name=\"" << XmlAttr(M.Machine->Name()) << "\"";
    if (Initial) S << " initial=\"" << XmlAttr(Initial->Name()) << "\"";
    S << " sm:bounds=\"" << Bounds(M.Machine) << "\"";
    if (M.Machine->State() && M.Has(M.Machine->State()))
        S << " sm:state=\"" << XmlAttr(M.Machine->State()->Name()) << "\"";
    for (auto& [Name, Method] : M.Handlers(M.Machine))
        S << " sm:" << Name << "=\"" << XmlAttr(Method) << "\"";
    S << ">\n";
    for (TStateControl* C : M.States) {
        std::string Kind = KindOf(C);
        const char* Element = Kind == "stop" ? "final" : "state";
        S << "  <" << Element << " id=\"" << XmlAttr(C->Name()) << "\" sm:kind=\"" << Kind
          << "\" sm:caption=\"" << XmlAttr(M.Caption(C)) << "\" sm:bounds=\"" << Bounds(C) << "\"";
        if (C->ConnectorCount() > 0) {
            S << " sm:connectors=\"";
            for (int32_t I = 0; I < C->ConnectorCount(); ++I) {
                TStateConnector* K = C->Connectors(I);
                S << (I ? " " : "") << static_cast<int>(K->Path()) << " " << K->Offset();
            }
            S << "\"";
        }
        if (auto* B = dynamic_cast<TStateBoolean*>(C))
            S << " sm:default=\"" << (B->DefaultState() ? "yes" : "no") << "\"";
        if (auto* T = dynamic_cast<TStateTransition*>(C); T && T->FromState() && M.Has(T->FromState()))
            S << " sm:from=\"" << XmlAttr(T->FromState()->Name()) << "\"";
        if (auto* L = dynamic_cast<TStateLink*>(C))
            S << " sm:direction=\"" << (L->Direction() == ldIncoming ? "incoming" : "outgoing") << "\"";
        for (auto& [Name, Method] : M.Handlers(C))
            S << " sm:" << Name << "=\"" << XmlAttr(Method) << "\"";
        std::vector<TEdge> Edges = M.Edges(C);
        if (Edges.empty()) {
            S << "/>\n";
            continue;
        }
        S << ">\n";
        for (const TEdge& E : Edges) {
            S << "    <transition";
            if (!E.Event.empty()) S << " event=\"" << E.Event << "\"";
            S << " target=\"" << XmlAttr(E.To->Name()) << "\"/>\n";
        }
        S << "  </" << Element << ">\n";
    }
    S << "</scxml>\n";
    return S.str();
}

std::string DotAttributes(const std::string& Kind) {
    if (Kind == "start") return "shape=ellipse, style=\"filled,bold\", fillcolor=palegreen";
    if (Kind == "node") return "shape=box, style=rounded";
    if (Kind == "stop") return "shape=doublecircle, style=filled, fillcolor=lightpink";
    if (Kind == "decision") return "shape=diamond";
    if (Kind == "transition") return "shape=box, style=dashed";
    if (Kind == "link") return "shape=circle";
    return "shape=box";
}

std::string WriteDot(TMachineView& M) {
    std::ostringstream S;
    S << "digraph " << DotString(M.Machine->Name()) << " {\n";
    S << "  node [fontname=\"Arial\"];\n";
    for (TStateControl* C : M.States)
        S << "  " << DotString(C->Name()) << " [label=" << DotString(M.Caption(C)) << ", "
          << DotAttributes(KindOf(C)) << "];\n";
    for (TStateControl* C : M.States)
        for (const TEdge& E : M.Edges(C)) {
            S << "  " << DotString(E.From->Name()) << " -> " << DotString(E.To->Name());
            if (!E.Event.empty()) S << " [label=" << DotString(E.Event) << "]";
            S << ";\n";
        }
    S << "}\n";
    return S.str();
}

std::string WriteMermaid(TMachineView& M) {
    std::ostringstream S;
    S << "stateDiagram-v2\n";
    for (TStateControl* C : M.States)
        S << "    state \"" << MermaidText(M.Caption(C)) << "\" as " << C->Name() << "\n";
    if (TStateControl* Initial = M.Initial()) S << "    [*] --> " << Initial->Name() << "\n";
    for (TStateControl* C : M.States) {
        for (const TEdge& E : M.Edges(C)) {
            S << "    " << E.From->Name() << " --> " << E.To->Name();
            if (!E.Event.empty()) S << " : " << E.Event;
            S << "\n";
        }
        if (KindOf(C) == "stop") S << "    " << C->Name() << " --> [*]\n";
    }
    return S.str();
}

} // namespace

void FindMachines(TComponent* C, std::vector<TStateMachine*>& Out) {
    for (int32_t I = 0; I < C->ComponentCount(); ++I) {
        TComponent* Child = C->Components(I);
        if (auto* M = dynamic_cast<TStateMachine*>(Child)) Out.push_back(M);
        FindMachines(Child, Out);
    }
}

std::string WriteMachine(TFormat Format, TStateMachine* Machine, const TStoredForm* Stored,
                         std::vector<std::string>& Warnings) {
    TMachineView M{Machine, {}, Stored, {}};
    for (int32_t I = 0; I < Machine->ControlCount(); ++I)
        if (auto* C = dynamic_cast<TStateControl*>(Machine->Controls(I)); C && KindOf(C) != "other")
            M.States.push_back(C);
    std::string Text = Format == fmScxml ? WriteScxml(M) : Format == fmDot ? WriteDot(M) : WriteMermaid(M);
    Warnings.insert(Warnings.end(), M.Warnings.begin(), M.Warnings.end());
    return Text;
}

namespace {

// ---- SCXML in -----------------------------------------------------------

const xmlChar* X(const char* S) { return reinterpret_cast<const xmlChar*>(S); }

std::string Name(const xmlNode* N) { return reinterpret_cast<const char*>(N->name); }

bool InScxml(const xmlNode* N) {
    return N->ns && xmlStrEqual(N->ns->href, X("http://www.w3.org/2005/07/scxml"));
}

std::optional<std::string> Attribute(const xmlNode* N, const char* Local, const char* Namespace = nullptr) {
    xmlChar* V = Namespace ? xmlGetNsProp(N, X(Local), X(Namespace)) : xmlGetNoNsProp(N, X(Local));
    if (!V) return std::nullopt;
    std::string Out = reinterpret_cast<const char*>(V);
    xmlFree(V);
    return Out;
}

void Quiet(void*, const char*, ...) {}

[[noreturn]] void Fail(const xmlNode* N, const std::string& Message) {
    throw TImportError{N ? xmlGetLineNo(N) : 0, Message};
}

bool IsIdentifier(const std::string& S) {
    if (S.empty() || S.size() > 63 || std::isdigit(static_cast<unsigned char>(S[0]))) return false;
    for (char C : S)
        if (!(std::isalnum(static_cast<unsigned char>(C)) || C == '_')) return false;
    return true;
}

TFormProperty Prop(const std::string& Name, TValueType Type, int64_t Int = 0, std::string Bytes = {}) {
    TFormProperty P;
    P.Name = Name;
    P.Value.Type = Type;
    P.Value.Int = Int;
    P.Value.Bytes = std::move(Bytes);
    return P;
}

TFormProperty IntProp(const std::string& Name, int64_t V) {
    return Prop(Name, V >= -128 && V <= 127 ? vaInt8 : V >= -32768 && V <= 32767 ? vaInt16 : vaInt32, V);
}

TFormProperty Ident(const std::string& Name, const std::string& V) { return Prop(Name, vaIdent, 0, V); }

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

void AddBounds(TFormObject& O, const std::vector<int64_t>& B) {
    O.Properties.push_back(IntProp("Left", B[0]));
    O.Properties.push_back(IntProp("Top", B[1]));
    O.Properties.push_back(IntProp("Width", B[2]));
    O.Properties.push_back(IntProp("Height", B[3]));
}

void AddHandlers(TFormObject& O, const xmlNode* N) {
    for (const xmlAttr* A = N->properties; A; A = A->next) {
        if (!A->ns || !xmlStrEqual(A->ns->href, X(OurNamespace))) continue;
        std::string Local = reinterpret_cast<const char*>(A->name);
        if (Local.size() > 2 && Local.compare(0, 2, "On") == 0) {
            if (!IsIdentifier(Local)) Fail(N, "sm:" + Excerpt(Local) + " cannot name an event");
            std::string Method = *Attribute(N, Local.c_str(), OurNamespace);
            if (!IsIdentifier(Method))
                Fail(N, "sm:" + Local + " names '" + Excerpt(Method) + "', which is not a method name");
            O.Properties.push_back(Ident(Local, Method));
        }
    }
}


// ---- flattening compound states ------------------------------------------

bool IsStateElement(const xmlNode* N) {
    return N->type == XML_ELEMENT_NODE && InScxml(N) && (Name(N) == "state" || Name(N) == "final");
}

bool IsCompound(const xmlNode* N) {
    if (N->type != XML_ELEMENT_NODE || !InScxml(N) || Name(N) != "state") return false;
    for (const xmlNode* C = N->children; C; C = C->next)
        if (C->type == XML_ELEMENT_NODE && InScxml(C) &&
            (IsStateElement(C) || Name(C) == "parallel" || Name(C) == "history" || Name(C) == "initial"))
            return true;
    return false;
}

// The state a transition to compound N enters: its initial child, followed down.
std::string EntryOf(const xmlNode* N) {
    std::optional<std::string> Want = Attribute(N, "initial");
    for (const xmlNode* C = N->children; C && !Want; C = C->next)
        if (C->type == XML_ELEMENT_NODE && InScxml(C) && Name(C) == "initial")
            for (const xmlNode* T = C->children; T; T = T->next)
                if (T->type == XML_ELEMENT_NODE && InScxml(T) && Name(T) == "transition") Want = Attribute(T, "target");
    for (const xmlNode* C = N->children; C; C = C->next)
        if (IsStateElement(C)) {
            std::optional<std::string> Id = Attribute(C, "id");
            if (!Want || (Id && *Id == *Want)) return IsCompound(C) ? EntryOf(C) : Id.value_or("");
        }
    if (Want) Fail(N, "the initial state '" + Excerpt(*Want) + "' of '" + Attribute(N, "id").value_or("") +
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
                if (C->type == XML_ELEMENT_NODE && InScxml(C) && Name(C) == "history")
                    Fail(C, "<history> in <state id=\"" + Id + "\"> cannot be flattened: a flat diagram has no history");
            std::vector<xmlNode*> Own, Children;
            for (xmlNode* C = N->children; C; C = C->next) {
                if (C->type != XML_ELEMENT_NODE || !InScxml(C)) continue;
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
        if (N->type == XML_ELEMENT_NODE && InScxml(N))
            for (xmlNode* T = N->children; T; T = T->next)
                if (T->type == XML_ELEMENT_NODE && InScxml(T) && Name(T) == "transition")
                    if (auto Target = Attribute(T, "target"); Target && Entry.count(*Target))
                        xmlSetProp(T, X("target"), X(Follow(*Target).c_str()));
}

} // namespace

std::string ImportScxml(const std::string& Data, const TLayout& Layout, bool Flat, std::vector<std::string>* Notes) {
    // libxml2 prints some faults (encoding conversions) itself; ours is the one message.
    xmlSetGenericErrorFunc(nullptr, Quiet);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> Doc(
        xmlReadMemory(Data.data(), static_cast<int>(Data.size()), "in.scxml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        xmlFreeDoc);
    if (!Doc) {
        const xmlError* E = xmlGetLastError();
        throw TImportError{E ? E->line : 0, "not well-formed XML: " +
                                                (E && E->message ? OneLineOf(E->message) : std::string("?"))};
    }
    xmlNode* Root = xmlDocGetRootElement(Doc.get());
    if (!Root || Name(Root) != "scxml" || !InScxml(Root))
        Fail(Root, "the document is not SCXML (an <scxml> element in the W3C state-chart namespace)");
    std::vector<std::string> Said;
    if (Flat) Flatten(Root, Said);
    if (Notes) Notes->insert(Notes->end(), Said.begin(), Said.end());

    TFormObject Machine;
    Machine.ClassName = "TStateMachine";
    Machine.Name = Attribute(Root, "name").value_or("StateMachine1");
    if (!IsIdentifier(Machine.Name))
        Fail(Root, "the name '" + Excerpt(Machine.Name) + "' cannot name a state machine");
    std::vector<int64_t> MachineBounds = {0, 0, 400, 300};
    if (auto B = Attribute(Root, "bounds", OurNamespace)) MachineBounds = Numbers(Root, "bounds", *B, 4);
    std::optional<std::string> Initial = Attribute(Root, "initial");

    struct TIn {
        const xmlNode* Node;
        std::string Id;
        bool Final;
        std::vector<std::pair<std::string, std::string>> Transitions; // event, target
        std::vector<const xmlNode*> TransitionNodes;
    };
    std::vector<TIn> States;
    std::set<std::string> Ids;
    for (const xmlNode* N = Root->children; N; N = N->next) {
        if (N->type != XML_ELEMENT_NODE) continue;
        std::string E = Name(N);
        if (!InScxml(N)) continue; // other tools' elements
        if (E == "initial") {
            for (const xmlNode* T = N->children; T; T = T->next)
                if (T->type == XML_ELEMENT_NODE && Name(T) == "transition") Initial = Attribute(T, "target");
            continue;
        }
        if (E != "state" && E != "final") Fail(N, "<" + E + "> does not map to a flat state diagram");
        TIn S{N, Attribute(N, "id").value_or(""), E == "final", {}, {}};
        if (!IsIdentifier(S.Id))
            Fail(N, "<" + E + "> has the id '" + Excerpt(S.Id) + "', which cannot name a state control");
        if (!Ids.insert(S.Id).second) Fail(N, "a second state with the id '" + S.Id + "'");
        for (const xmlNode* T = N->children; T; T = T->next) {
            if (T->type != XML_ELEMENT_NODE || !InScxml(T)) continue;
            std::string TE = Name(T);
            if (TE != "transition")
                Fail(T, "<" + TE + "> in <" + E + " id=\"" + S.Id + "\"> does not map to a flat state diagram" +
                            (TE == "state" || TE == "final" || TE == "initial"
                                 ? std::string(" (--flatten lifts the states of a compound state out)")
                                 : std::string()));
            if (S.Final) Fail(T, "a transition out of the final state '" + S.Id + "'");
            if (Attribute(T, "cond")) Fail(T, "a transition with a condition does not map to a diagram");
            std::optional<std::string> Target = Attribute(T, "target");
            if (!Target || !IsIdentifier(*Target))
                Fail(T, "a transition needs one target state, not '" + Excerpt(Target.value_or("")) + "'");
            S.Transitions.emplace_back(Attribute(T, "event").value_or(""), *Target);
            S.TransitionNodes.push_back(T);
        }
        States.push_back(std::move(S));
    }
    if (Initial && !Ids.count(*Initial))
        Fail(Root, "the initial state '" + Excerpt(*Initial) + "' is not there");
    if (!Initial && !States.empty()) Initial = States.front().Id; // SCXML's own rule
    for (const TIn& S : States)
        for (size_t K = 0; K < S.Transitions.size(); ++K)
            if (!Ids.count(S.Transitions[K].second))
                Fail(S.TransitionNodes[K],
                     "the target '" + Excerpt(S.Transitions[K].second) + "' is not a state");

    // A file without our geometry is laid out by Layout (Graphviz's dot for
    // the program): start first, stop states last, the transitions as the links.
    std::vector<TPoint> LaidOut;
    bool Geometry = false;
    for (const TIn& S : States) Geometry |= Attribute(S.Node, "bounds", OurNamespace).has_value();
    if (!Geometry && !States.empty() && Layout) {
        std::vector<diagram_layout::TBox> Boxes;
        std::vector<diagram_layout::TLink> Links;
        std::map<std::string, size_t> IndexOf;
        for (const TIn& S : States) {
            std::optional<std::string> Kind = Attribute(S.Node, "kind", OurNamespace);
            bool Start = Kind ? *Kind == "start"
                              : !S.Final && S.Id == Initial && S.Transitions.size() <= 1;
            IndexOf[S.Id] = Boxes.size();
            Boxes.push_back({80, 32, S.Final ? diagram_layout::lyLast : Start ? diagram_layout::lyFirst
                                                                                : diagram_layout::lyAny});
        }
        for (size_t I = 0; I < States.size(); ++I)
            for (const auto& [Event, Target] : States[I].Transitions) Links.push_back({I, IndexOf[Target]});
        LaidOut = Layout(Boxes, Links, {16, 16});
        if (!Attribute(Root, "bounds", OurNamespace)) {
            int32_t Right = 0, Bottom = 0;
            for (size_t I = 0; I < LaidOut.size(); ++I) {
                Right = std::max(Right, LaidOut[I].X + Boxes[I].Width);
                Bottom = std::max(Bottom, LaidOut[I].Y + Boxes[I].Height);
            }
            MachineBounds[2] = std::max<int64_t>(MachineBounds[2], Right + 16);
            MachineBounds[3] = std::max<int64_t>(MachineBounds[3], Bottom + 16);
        }
    }

    AddBounds(Machine, MachineBounds);
    if (auto St = Attribute(Root, "state", OurNamespace); St && Ids.count(*St))
        Machine.Properties.push_back(Ident("State", *St));
    else if (Initial)
        Machine.Properties.push_back(Ident("State", *Initial));
    AddHandlers(Machine, Root);

    int Index = 0;
    for (const TIn& S : States) {
        const xmlNode* N = S.Node;
        std::string Kind = Attribute(N, "kind", OurNamespace).value_or("");
        bool Eventless = !S.Transitions.empty() && S.Transitions[0].first.empty();
        for (const auto& [Event, Target] : S.Transitions)
            if (Event.empty() != Eventless || (Eventless && S.Transitions.size() > 1))
                Fail(N, "the state '" + S.Id + "' mixes transitions that do not map to one diagram element");
        if (Kind.empty()) {
            if (S.Final)
                Kind = "stop";
            else if (S.Transitions.size() == 2)
                Kind = "decision";
            else if (S.Transitions.size() > 2)
                Fail(N, "the state '" + S.Id + "' has transitions on " +
                            std::to_string(S.Transitions.size()) + " events; at most two (a decision) map");
            else if (!S.Transitions.empty() && !Eventless)
                Fail(N, "the state '" + S.Id + "' leaves on the event '" + Excerpt(S.Transitions[0].first) +
                            "' alone; a diagram leaves a state without one or decides between two");
            else
                Kind = S.Id == Initial ? "start" : "node";
        }
        static const std::map<std::string, std::string> Classes = {{"start", "TStateStart"},
                                                                   {"node", "TStateNode"},
                                                                   {"stop", "TStateStop"},
                                                                   {"decision", "TStateBoolean"},
                                                                   {"transition", "TStateTransition"},
                                                                   {"link", "TStateLink"}};
        auto Class = Classes.find(Kind);
        if (Class == Classes.end()) Fail(N, "sm:kind '" + Excerpt(Kind) + "' is not a kind of state");
        if (S.Final != (Kind == "stop"))
            Fail(N, "sm:kind '" + Kind + "' does not agree with <" + Name(N) + ">");
        TFormObject O;
        O.ClassName = Class->second;
        O.Name = S.Id;
        if (auto B = Attribute(N, "bounds", OurNamespace)) {
            AddBounds(O, Numbers(N, "bounds", *B, 4));
        } else if (!LaidOut.empty()) {
            AddBounds(O, {LaidOut[Index].X, LaidOut[Index].Y, 80, 32});
        } else { // geometry for some states only: the others on a plain grid, four to a row
            AddBounds(O, {16 + (Index % 4) * 112, 16 + (Index / 4) * 64, 80, 32});
        }
        ++Index;
        std::string Caption = Attribute(N, "caption", OurNamespace).value_or(S.Id);
        bool Ascii = std::all_of(Caption.begin(), Caption.end(),
                                 [](char C) { return static_cast<unsigned char>(C) < 0x80; });
        O.Properties.push_back(Prop("Hint", Ascii ? vaString : vaUTF8String, 0, Caption));
        auto TargetOn = [&](const std::string& Event) -> std::optional<std::string> {
            for (const auto& [E, T] : S.Transitions)
                if (E == Event) return T;
            return std::nullopt;
        };
        if (Kind == "start" || Kind == "node") {
            AddHandlers(O, N);
            if (S.Transitions.size() == 1)
                O.Properties.push_back(Ident("DefaultTransition", S.Transitions[0].second));
            if (!Eventless && !S.Transitions.empty()) Fail(N, "a node leaves without an event");
        } else if (Kind == "decision") {
            AddHandlers(O, N);
            bool Ours = Attribute(N, "kind", OurNamespace).has_value();
            std::optional<std::string> Yes = Ours ? TargetOn("yes") : S.Transitions[0].second;
            std::optional<std::string> No = Ours ? TargetOn("no") : S.Transitions[1].second;
            if (Ours && S.Transitions.size() != (Yes ? 1u : 0u) + (No ? 1u : 0u))
                Fail(N, "a decision leaves on the events yes and no only");
            if (Yes) O.Properties.push_back(Ident("TrueState", *Yes));
            if (No) O.Properties.push_back(Ident("FalseState", *No));
            if (!Ours && !Attribute(N, "caption", OurNamespace)) { // the question is the first event
                O.Properties[4].Value.Bytes = S.Transitions[0].first + "?";
                O.Properties[4].Value.Type =
                    std::all_of(S.Transitions[0].first.begin(), S.Transitions[0].first.end(),
                                [](char C) { return static_cast<unsigned char>(C) < 0x80; })
                        ? vaString
                        : vaUTF8String;
            }
            if (Attribute(N, "default", OurNamespace).value_or("yes") == "no")
                O.Properties.push_back(Prop("DefaultState", vaFalse));
        } else if (Kind == "transition") {
            if (S.Transitions.size() > 1 || (!Eventless && !S.Transitions.empty()))
                Fail(N, "a transition element leaves without an event, to one state");
            if (auto F = Attribute(N, "from", OurNamespace)) {
                if (!Ids.count(*F)) Fail(N, "sm:from names '" + Excerpt(*F) + "', which is not a state");
                O.Properties.push_back(Ident("FromState", *F));
            }
            if (!S.Transitions.empty()) O.Properties.push_back(Ident("ToState", S.Transitions[0].second));
            AddHandlers(O, N);
        } else if (Kind == "link") {
            if (S.Transitions.size() > 1 || (!Eventless && !S.Transitions.empty()))
                Fail(N, "a link leaves without an event, to one state");
            if (!S.Transitions.empty()) O.Properties.push_back(Ident("Destination", S.Transitions[0].second));
            std::string Direction = Attribute(N, "direction", OurNamespace).value_or("outgoing");
            if (Direction != "incoming" && Direction != "outgoing")
                Fail(N, "sm:direction is incoming or outgoing, not '" + Excerpt(Direction) + "'");
            O.Properties.push_back(Ident("Direction", Direction == "incoming" ? "ldIncoming" : "ldOutgoing"));
        }
        if (auto C = Attribute(N, "connectors", OurNamespace)) {
            TFormProperty P = Prop("Connectors", vaList);
            for (int64_t V : Numbers(N, "connectors", *C, 2, false))
                P.Value.Items.push_back(IntProp("", V).Value);
            O.Properties.push_back(std::move(P));
        }
        Machine.Children.push_back(std::move(O));
    }

    TFormObject Form;
    Form.ClassName = "TForm";
    Form.Name = "Form1";
    Form.Properties.push_back(IntProp("ClientWidth", MachineBounds[0] + MachineBounds[2]));
    Form.Properties.push_back(IntProp("ClientHeight", MachineBounds[1] + MachineBounds[3]));
    Form.Children.push_back(std::move(Machine));
    return WriteTextForm(Form);
}
} // namespace diagram_text
