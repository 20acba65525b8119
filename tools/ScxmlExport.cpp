// SCXML out: each state an SCXML state, each reference that leads out a
// transition; what the form needs beyond that in our own namespace, so that
// the import gives back the machine and its states as they were.

#include <map>
#include <memory>
#include <mutex>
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
// Made once per kind: a form has thousands of states of a few kinds.
const std::set<std::string>& SaidFor(const TStateKind* Kind) {
    static std::mutex Guard;
    static std::map<const TStateKind*, std::set<std::string>> Made;
    std::lock_guard Lock(Guard);
    auto [It, First] = Made.try_emplace(Kind);
    std::set<std::string>& S = It->second;
    if (!First) return S;
    if (!Kind) {  // the machine
        S = {"Left", "Top", "Width", "Height", "State"};
        return S;
    }
    S = {"Left", "Top", "Width", "Height", "Hint", "Connectors"};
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

namespace {

// Carried (" sm:NAME=..." each) with Prefix before each NAME.
std::string Prefixed(std::string Carried, const std::string& Prefix) {
    if (!Prefix.empty())
        for (size_t At = Carried.find(" sm:"); At != std::string::npos; At = Carried.find(" sm:", At + 4))
            Carried.insert(At + 4, Prefix);
    return Carried;
}

// Our attributes of a machine, each as " sm:PREFIXNAME=...": its bounds, its
// State as the file gave it, its handlers and its other properties.
std::string MachineAttributes(TMachineView& M, const std::string& Prefix) {
    std::ostringstream S;
    S << " sm:" << Prefix << "bounds=\"" << Bounds(M.Machine) << "\"";
    if (M.Machine->State() && M.Has(M.Machine->State()) && Says(M, M.Machine, "State"))
        S << " sm:" << Prefix << "state=\"" << XmlAttr(M.Machine->State()->Name()) << "\"";
    for (auto& [Name, Method] : M.Handlers(M.Machine))
        S << " sm:" << Prefix << Name << "=\"" << XmlAttr(Method) << "\"";
    return S.str() + Prefixed(CarriedProperties(M, M.Machine, SaidFor(nullptr)), Prefix);
}

// The id of the history of a sub-state: component names hold no dots, so it meets none of them.
std::string HistoryId(const TStateControl* C) { return C->Name() + ".history"; }

// Where a transition into C enters it: a sub-state with History at its history.
std::string EntryOf(const TStateControl* C) {
    auto* Sub = dynamic_cast<const TStateSubmachine*>(C);
    return Sub && Sub->History() && Sub->Submachine() ? HistoryId(C) : C->Name();
}

void WriteStates(std::ostringstream& S, TMachineView& M, const std::string& Indent) {
    for (TStateControl* C : M.States) {
        std::string Kind = KindOf(C);
        const char* Element = C->Kind().Traits.Contains(stEndsRun) ? "final" : "state";
        std::unique_ptr<TMachineView> Inner;
        if (C->SubMachine()) Inner = std::make_unique<TMachineView>(TMachineView::Of(C->SubMachine(), M.Stored));
        S << Indent << "<" << Element << " id=\"" << XmlAttr(C->Name()) << "\"";
        if (Inner && Inner->Initial()) S << " initial=\"" << XmlAttr(Inner->Initial()->Name()) << "\"";
        S << " sm:kind=\"" << Kind << "\" sm:caption=\"" << XmlAttr(M.Hint(C)) << "\" sm:bounds=\"" << Bounds(C)
          << "\"";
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
        const std::set<std::string>* Said = &SaidFor(&C->Kind());
        std::set<std::string> SaidOfSubState;
        if (Inner) {
            // The sub-machine, named and described here: it is written nowhere else.
            S << " sm:submachine=\"" << XmlAttr(Inner->Machine->Name()) << "\"" << MachineAttributes(*Inner, "machine-");
            SaidOfSubState = *Said;
            SaidOfSubState.insert({"Submachine", "History"});
            Said = &SaidOfSubState;
            if (auto* Sub = dynamic_cast<TStateSubmachine*>(C); Sub && Sub->History()) S << " sm:history=\"shallow\"";
        }
        S << CarriedProperties(M, C, *Said);
        std::vector<TEdge> Edges = M.Edges(C);
        if (Edges.empty() && !Inner) {
            S << "/>\n";
            continue;
        }
        S << ">\n";
        if (Inner) {
            auto* Sub = dynamic_cast<TStateSubmachine*>(C);
            if (Sub && Sub->History() && Inner->Initial())
                S << Indent << "  <history id=\"" << XmlAttr(HistoryId(C)) << "\" type=\"shallow\">\n"
                  << Indent << "    <transition target=\"" << XmlAttr(Inner->Initial()->Name()) << "\"/>\n"
                  << Indent << "  </history>\n";
            WriteStates(S, *Inner, Indent + "  ");
            M.Warnings.insert(M.Warnings.end(), Inner->Warnings.begin(), Inner->Warnings.end());
        }
        for (const TEdge& E : Edges) {
            S << Indent << "  <transition";
            // A sub-state goes on when its sub-machine is done.
            std::string Event = Inner ? "done.state." + C->Name() : E.Event;
            if (!Event.empty()) S << " event=\"" << XmlAttr(Event) << "\"";
            S << " target=\"" << XmlAttr(EntryOf(E.To)) << "\"/>\n";
        }
        S << Indent << "</" << Element << ">\n";
    }
}

} // namespace

std::string WriteScxml(TMachineView& M) {
    std::ostringstream S;
    TStateControl* Initial = M.Initial();
    S << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    S << "<scxml xmlns=\"" << ScxmlNamespace << "\" xmlns:sm=\"" << OurNamespace << "\" version=\"1.0\" name=\""
      << XmlAttr(M.Machine->Name()) << "\"";
    if (Initial) S << " initial=\"" << XmlAttr(EntryOf(Initial)) << "\"";
    S << MachineAttributes(M, "");
    // The form the machine sits on, by name and class, as the file spelled it.
    if (const TComponent* Form = M.Machine->Owner(); Form && !Form->Name().empty()) {
        const TStoredComponent* R = M.Stored ? M.Stored->Find(Form) : nullptr;
        S << " sm:form=\"" << XmlAttr(Form->Name()) << "\" sm:class=\""
          << XmlAttr(R && !R->ClassName.empty() ? R->ClassName : std::string(Form->ClassName())) << "\"";
        // And its own properties (its size, its handlers) as the file gave them, in its order.
        if (R)
            for (const TStoredComponent::TEntry& E : R->Entries) {
                if (E.Implicit) continue;
                TFormProperty P;
                P.Name = E.Name();
                P.Value = E.Read();
                const bool Handler = P.Name.size() > 2 && P.Name.compare(0, 2, "On") == 0 && P.Value.Type == vaIdent;
                S << " sm:form-" << P.Name << "=\"" << XmlAttr(Handler ? P.Value.Bytes : ValueText(P)) << "\"";
            }
    }
    S << ">\n";
    WriteStates(S, M, "  ");
    S << "</scxml>\n";
    return S.str();
}

} // namespace diagram_text
