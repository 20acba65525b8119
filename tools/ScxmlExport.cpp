// SCXML out: each state an SCXML state, each reference that leads out a
// transition; what the form needs beyond that in our own namespace, so that
// the import gives back the machine and its states as they were.

#include <map>
#include <set>
#include <sstream>

#include "platform/Stream/FormData.h"
#include "tools/DiagramText.h"

using namespace platform;
using namespace statmach;

namespace diagram_text {

namespace {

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

std::string Bounds(const TControl* C) {
    return std::to_string(C->Left()) + " " + std::to_string(C->Top()) + " " + std::to_string(C->Width()) + " " +
           std::to_string(C->Height());
}

// A property's value as the text form writes it after "NAME = " (lines after
// the first without the property's indentation), as the import reads it back.
std::string ValueText(const TFormProperty& P) {
    TFormObject O;
    O.ClassName = "T";
    O.Name = "X";
    O.Properties.push_back(P);
    std::string Text = WriteTextForm(O);
    const std::string Head = "object X: T\n  " + P.Name + " = ";
    const std::string Tail = "end\n";
    if (Text.compare(0, Head.size(), Head) != 0 || Text.size() < Head.size() + Tail.size()) return {};
    std::string Body = Text.substr(Head.size(), Text.size() - Head.size() - Tail.size());
    if (!Body.empty() && Body.back() == '\n') Body.pop_back();
    std::string Out;
    for (size_t I = 0; I < Body.size(); ++I) {
        Out += Body[I];
        if (Body[I] == '\n' && Body.compare(I + 1, 2, "  ") == 0) I += 2;
    }
    return Out;
}

// The properties of C's record that the SCXML does not say otherwise, as
// sm:NAME="value" in the file's order: what the import needs to give the
// record back whole.
std::string CarriedProperties(const TMachineView& M, const TComponent* C, const std::set<std::string>& Said) {
    const TStoredComponent* R = M.Stored ? M.Stored->Find(C) : nullptr;
    if (!R) return {};
    std::string Out;
    for (const TStoredComponent::TEntry& E : R->Entries) {
        if (E.Implicit || Said.count(E.Name)) continue;
        if (E.Name.size() > 2 && E.Name.compare(0, 2, "On") == 0 && E.Read.Type == vaIdent) continue;  // a handler
        TFormProperty P;
        P.Name = E.Name;
        P.Value = E.Read;
        Out += " sm:" + E.Name + "=\"" + XmlAttr(ValueText(P)) + "\"";
    }
    return Out;
}

// What SCXML says itself for every component, and for each kind.
const std::set<std::string>& SaidFor(const std::string& Kind) {
    static const std::set<std::string> Machine = {"Left", "Top", "Width", "Height", "State"};
    static const std::map<std::string, std::set<std::string>> States = {
        {"start", {"DefaultTransition"}},           {"node", {"DefaultTransition"}},
        {"stop", {}},
        {"decision", {"TrueState", "FalseState", "DefaultState"}},
        {"transition", {"FromState", "ToState"}},   {"link", {"Destination", "Direction"}},
    };
    static std::map<std::string, std::set<std::string>> All;
    if (Kind == "machine") return Machine;
    auto It = All.find(Kind);
    if (It != All.end()) return It->second;
    std::set<std::string> S = {"Left", "Top", "Width", "Height", "Hint", "Connectors"};
    if (auto K = States.find(Kind); K != States.end()) S.insert(K->second.begin(), K->second.end());
    return All[Kind] = S;
}

// Whether the routes of C's connectors are worth saying: the file gave
// them, or they are not the default ones (each route its own, offset 0).
bool SaysConnectors(const TMachineView& M, TStateControl* C) {
    const TStoredComponent* R = M.Stored ? M.Stored->Find(C) : nullptr;
    if (!R) return true;
    for (const TStoredComponent::TEntry& E : R->Entries)
        if (E.Name == "Connectors" && !E.Implicit) return true;
    for (int32_t I = 0; I < C->ConnectorCount(); ++I)
        if (C->Connectors(I)->Path() != spAuto || C->Connectors(I)->Offset() != 0) return true;
    return false;
}

} // namespace

std::string WriteScxml(TMachineView& M) {
    std::ostringstream S;
    TStateControl* Initial = M.Initial();
    S << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    S << "<scxml xmlns=\"" << ScxmlNamespace << "\" xmlns:sm=\"" << OurNamespace << "\" version=\"1.0\" name=\""
      << XmlAttr(M.Machine->Name()) << "\"";
    if (Initial) S << " initial=\"" << XmlAttr(Initial->Name()) << "\"";
    S << " sm:bounds=\"" << Bounds(M.Machine) << "\"";
    if (M.Machine->State() && M.Has(M.Machine->State()))
        S << " sm:state=\"" << XmlAttr(M.Machine->State()->Name()) << "\"";
    for (auto& [Name, Method] : M.Handlers(M.Machine))
        S << " sm:" << Name << "=\"" << XmlAttr(Method) << "\"";
    S << CarriedProperties(M, M.Machine, SaidFor("machine"));
    // The form the machine sits on, by name and class, as the file spelled it.
    if (const TComponent* Form = M.Machine->Owner(); Form && !Form->Name().empty()) {
        const TStoredComponent* R = M.Stored ? M.Stored->Find(Form) : nullptr;
        S << " sm:form=\"" << XmlAttr(Form->Name()) << "\" sm:class=\""
          << XmlAttr(R && !R->ClassName.empty() ? R->ClassName : std::string(Form->ClassName())) << "\"";
    }
    S << ">\n";
    for (TStateControl* C : M.States) {
        std::string Kind = KindOf(C);
        const char* Element = Kind == "stop" ? "final" : "state";
        S << "  <" << Element << " id=\"" << XmlAttr(C->Name()) << "\" sm:kind=\"" << Kind << "\" sm:caption=\""
          << XmlAttr(M.Hint(C)) << "\" sm:bounds=\"" << Bounds(C) << "\"";
        if (C->ConnectorCount() > 0 && SaysConnectors(M, C)) {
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
        S << CarriedProperties(M, C, SaidFor(Kind));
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

} // namespace diagram_text
