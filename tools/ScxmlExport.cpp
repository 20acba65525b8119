// SCXML out: each state an SCXML state, each reference that leads out a
// transition; what the form needs beyond that in our own namespace, so that
// the import gives back the machine and its states as they were.

#include <map>
#include <set>
#include <sstream>

#include "platform/Reflection.h"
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
        if (E.Implicit || Said.count(E.Name())) continue;
        if (E.Name().size() > 2 && E.Name().compare(0, 2, "On") == 0) continue;  // an event: its handler is said above
        TFormProperty P;
        P.Name = E.Name();
        P.Value = E.Read();
        Out += " sm:" + E.Name() + "=\"" + XmlAttr(ValueText(P)) + "\"";
    }
    return Out;
}

// What SCXML says itself for every component, and for each kind: the
// bounds, the caption, the connectors, the references, the word attributes.
std::set<std::string> SaidFor(const TStateKind* Kind) {
    if (!Kind) return {"Left", "Top", "Width", "Height", "State"};  // the machine
    std::set<std::string> S = {"Left", "Top", "Width", "Height", "Hint", "Connectors"};
    for (const TStateReferenceInfo& R : Kind->References) S.insert(R.Property);
    for (const TWordAttribute& W : WordAttributes())
        if (std::string(W.Kind) == Kind->Name) S.insert(W.Property);
    return S;
}

// Whether the file gave C's property Name (or C came from no file).
bool Says(const TMachineView& M, const TComponent* C, const std::string& Name) {
    const TStoredComponent* R = M.Stored ? M.Stored->Find(C) : nullptr;
    if (!R) return true;
    for (const TStoredComponent::TEntry& E : R->Entries)
        if (E.Name() == Name && !E.Implicit) return true;
    return false;
}

// Whether the routes of C's connectors are worth saying: the file gave
// them, or they are not the default ones (each route its own, offset 0).
bool SaysConnectors(const TMachineView& M, TStateControl* C) {
    if (Says(M, C, "Connectors")) return true;
    for (int32_t I = 0; I < C->ConnectorCount(); ++I)
        if (C->Connectors(I)->Path() != spAuto || C->Connectors(I)->Offset() != 0) return true;
    return false;
}

} // namespace

const std::vector<TWordAttribute>& WordAttributes() {
    static const std::vector<TWordAttribute> All = {
        {"decision", "DefaultState", "default", {"no", "yes"}},
        {"link", "Direction", "direction", {"incoming", "outgoing"}},
    };
    return All;
}

std::string WriteScxml(TMachineView& M) {
    std::ostringstream S;
    TStateControl* Initial = M.Initial();
    S << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    S << "<scxml xmlns=\"" << ScxmlNamespace << "\" xmlns:sm=\"" << OurNamespace << "\" version=\"1.0\" name=\""
      << XmlAttr(M.Machine->Name()) << "\"";
    if (Initial) S << " initial=\"" << XmlAttr(Initial->Name()) << "\"";
    S << " sm:bounds=\"" << Bounds(M.Machine) << "\"";
    if (M.Machine->State() && M.Has(M.Machine->State()) && Says(M, M.Machine, "State"))
        S << " sm:state=\"" << XmlAttr(M.Machine->State()->Name()) << "\"";
    for (auto& [Name, Method] : M.Handlers(M.Machine))
        S << " sm:" << Name << "=\"" << XmlAttr(Method) << "\"";
    S << CarriedProperties(M, M.Machine, SaidFor(nullptr));
    // The form the machine sits on, by name and class, as the file spelled it.
    if (const TComponent* Form = M.Machine->Owner(); Form && !Form->Name().empty()) {
        const TStoredComponent* R = M.Stored ? M.Stored->Find(Form) : nullptr;
        S << " sm:form=\"" << XmlAttr(Form->Name()) << "\" sm:class=\""
          << XmlAttr(R && !R->ClassName.empty() ? R->ClassName : std::string(Form->ClassName())) << "\"";
    }
    S << ">\n";
    for (TStateControl* C : M.States) {
        std::string Kind = KindOf(C);
        const char* Element = C->Kind().Traits.Contains(stEndsRun) ? "final" : "state";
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
        for (const TStateReference& R : C->References())
            if (!R.LeadsOut() && R.Target() && M.Has(R.Target()))
                S << " sm:" << FromAttribute << "=\"" << XmlAttr(R.Target()->Name()) << "\"";
        for (const TWordAttribute& W : WordAttributes())
            if (Kind == W.Kind)
                if (const TPropInfo* P = C->ClassType().FindProperty(W.Property); P && P->GetOrd) {
                    const int64_t Ordinal = P->GetOrd(C);
                    if (Ordinal >= 0 && Ordinal < static_cast<int64_t>(W.Words.size()))
                        S << " sm:" << W.Attribute << "=\"" << W.Words[Ordinal] << "\"";
                }
        for (auto& [Name, Method] : M.Handlers(C))
            S << " sm:" << Name << "=\"" << XmlAttr(Method) << "\"";
        S << CarriedProperties(M, C, SaidFor(&C->Kind()));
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
