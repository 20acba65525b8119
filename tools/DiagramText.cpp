// DOT and Mermaid out; the machine as the writers see it.

#include "tools/DiagramText.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

using namespace platform;
using namespace statmach;

namespace diagram_text {

// Copies S one character at a time: the lead byte gives the length, and the following bytes must
// each start with bits 10. For C3 A9 the lead gives 2 and A9 >> 6 is 2, so both bytes pass; a lone
// 80 gives 0 and becomes '?'. Changed is only ever set to true, so the caller must start it at
// false.
std::string CleanText(const std::string& S, bool& Changed) {
    std::string Out;
    for (size_t I = 0; I < S.size();) {
        unsigned char C = static_cast<unsigned char>(S[I]);
        size_t Length = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 0;
        // The size test comes before the continuation bytes are read, so a character cut off at
        // the end of S is not read past. C0 and C1 could only spell ASCII in two bytes, which
        // UTF-8 forbids.
        bool Good = Length > 0 && I + Length <= S.size() && !(Length == 2 && C < 0xC2);
        for (size_t K = 1; Good && K < Length; ++K)
            Good = (static_cast<unsigned char>(S[I + K]) >> 6) == 2;
        // Tab, line feed and carriage return stay; XML 1.0 allows no other character below 0x20.
        if (Good && Length == 1 && C < 0x20 && C != '\t' && C != '\n' && C != '\r') Good = false;
        if (Good && Length == 1 && C == 0x7F) Good = false;
        if (!Good) {
            Out += '?';
            Changed = true;
            // One byte is skipped, not Length, so a good character after a broken lead survives:
            // C3 41 becomes "?A".
            ++I;
            continue;
        }
        Out.append(S, I, Length);
        I += Length;
    }
    return Out;
}

std::string KindOf(const TStateControl* C) { return C->Kind().Name; }

namespace {

// Where the run goes from C: its references that lead out, in the order the
// engine tries them, each named by the event its kind gives it.
std::vector<TEdge> EdgesOf(TStateControl* C) {
    // A reference without a target is left out, so every edge has both ends and the writers can
    // take their names unchecked.
    std::vector<TEdge> Edges;
    for (const TStateReference& R : C->References())
        if (R.LeadsOut() && R.Target()) Edges.push_back({C, R.Target(), R.Info().Event});
    return Edges;
}

// Quotes S as a DOT string. Quotes and backslashes are escaped, and CR LF, a lone CR or a lone LF
// each become one \n escape, so a Windows line end does not leave an empty line in the label.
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
    // The text is built in a single pass, so the '#' of an entity code just written is not encoded
    // again, while a '#' from the caption becomes #35; and cannot start a code of its own.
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

// Values holding a comma are quoted because a bare DOT identifier cannot contain one. A kind not
// listed here falls back to a plain box.
std::string DotAttributes(const std::string& Kind) {
    if (Kind == "start") return "shape=ellipse, style=\"filled,bold\", fillcolor=palegreen";
    if (Kind == "node") return "shape=box, style=rounded";
    if (Kind == "stop") return "shape=doublecircle, style=filled, fillcolor=lightpink";
    if (Kind == "decision") return "shape=diamond";
    if (Kind == "transition") return "shape=box, style=dashed";
    if (Kind == "link") return "shape=circle";
    if (Kind == "submachine") return "shape=box, style=\"rounded,bold\"";
    return "shape=box";
}

// The states of M and where they lead; a sub-state is a cluster that holds
// its own node (where the lines to and from it end) and its sub-machine.
void WriteDotStates(std::ostringstream& S, TMachineView& M, const std::string& Indent) {
    // Nodes and clusters go out before the edges: DOT creates a node at its first mention, so an
    // edge written earlier would introduce its ends without their label and shape.
    for (TStateControl* C : M.States) {
        if (!C->SubMachine()) {
            S << Indent << DotString(C->Name()) << " [label=" << DotString(M.Caption(C)) << ", "
              << DotAttributes(KindOf(C)) << "];\n";
            continue;
        }
        // Graphviz draws a subgraph as a framed box only when its name begins with "cluster".
        S << Indent << "subgraph " << DotString("cluster_" + C->Name()) << " {\n";
        S << Indent << "  label=" << DotString(C->SubMachine()->Name()) << ";\n";
        S << Indent << "  " << DotString(C->Name()) << " [label=" << DotString(M.Caption(C)) << ", "
          << DotAttributes(KindOf(C)) << "];\n";
        // The recursion ends because TMachineView::Of has already refused any machine that
        // contains itself. Inner lives only for this pass, so its warnings are added to M's before
        // it goes.
        TMachineView Inner = TMachineView::Of(C->SubMachine(), M.Stored);
        WriteDotStates(S, Inner, Indent + "  ");
        M.Warnings.insert(M.Warnings.end(), Inner.Warnings.begin(), Inner.Warnings.end());
        S << Indent << "}\n";
    }
    for (TStateControl* C : M.States)
        for (const TEdge& E : M.Edges(C)) {
            S << Indent << DotString(E.From->Name()) << " -> " << DotString(E.To->Name());
            if (!E.Event.empty()) S << " [label=" << DotString(E.Event) << "]";
            S << ";\n";
        }
}

std::string WriteDot(TMachineView& M) {
    std::ostringstream S;
    S << "digraph " << DotString(M.Machine->Name()) << " {\n";
    // The states' captions and the decisions' yes and no in one face.
    S << "  node [fontname=\"Arial\"];\n";
    S << "  edge [fontname=\"Arial\"];\n";
    WriteDotStates(S, M, "  ");
    S << "}\n";
    return S.str();
}

// The states of M; a sub-state is a composite state holding its sub-machine's.
void WriteMermaidStates(std::ostringstream& S, TMachineView& M, const std::string& Indent) {
    for (TStateControl* C : M.States) {
        // The caption is bound to the state's name as an alias; the block and the arrows below
        // refer to the state by that name.
        S << Indent << "state \"" << MermaidText(M.Caption(C)) << "\" as " << C->Name() << "\n";
        if (!C->SubMachine()) continue;
        S << Indent << "state " << C->Name() << " {\n";
        TMachineView Inner = TMachineView::Of(C->SubMachine(), M.Stored);
        WriteMermaidStates(S, Inner, Indent + "    ");
        M.Warnings.insert(M.Warnings.end(), Inner.Warnings.begin(), Inner.Warnings.end());
        S << Indent << "}\n";
    }
    // Written at the machine's own indent, so inside a composite state [*] marks that composite's
    // entry, not the whole diagram's. A machine with no initial state gets no such line.
    if (TStateControl* Initial = M.Initial()) S << Indent << "[*] --> " << Initial->Name() << "\n";
    for (TStateControl* C : M.States) {
        for (const TEdge& E : M.Edges(C)) {
            S << Indent << E.From->Name() << " --> " << E.To->Name();
            if (!E.Event.empty()) S << " : " << E.Event;
            S << "\n";
        }
        if (C->Kind().Traits.Contains(stEndsRun)) S << Indent << C->Name() << " --> [*]\n";
    }
}

std::string WriteMermaid(TMachineView& M) {
    std::ostringstream S;
    S << "stateDiagram-v2\n";
    WriteMermaidStates(S, M, "    ");
    return S.str();
}

} // namespace

bool TMachineView::Has(const TStateControl* C) const {
    // States holds the machine's own controls of the kinds the exports write.
    return C && C->Parent() == Machine && std::strcmp(C->Kind().Name, "other") != 0;
}

// The first start state in form order wins when there are several. The current state is used only
// if it passes Has, so the result is a state the export writes.
TStateControl* TMachineView::Initial() const {
    for (TStateControl* S : States)
        if (S->Kind().Traits.Contains(stStartsRun)) return S;
    if (Machine->State() && Has(Machine->State())) return Machine->State();
    return nullptr;
}

// Each call that replaces something adds one warning, however many bytes were bad; asking twice
// for the same caption warns twice.
std::string TMachineView::Fit(const TStateControl* C, const std::string& Text) {
    bool Changed = false;
    std::string Out = CleanText(Text, Changed);
    if (Changed)
        Warnings.push_back("the caption of " + C->Name() + " has bytes the export cannot carry; they are written as '?'");
    return Out;
}

std::string TMachineView::Hint(const TStateControl* C) { return Fit(C, C->GetHint()); }

std::string TMachineView::Caption(const TStateControl* C) { return Fit(C, C->Label()); }

// Empty when there is no stored form or no record for C. An entry counts only if its name is
// longer than "On" itself and its stored value is an identifier, the method's name.
std::vector<std::pair<std::string, std::string>> TMachineView::Handlers(const TComponent* C) const {
    std::vector<std::pair<std::string, std::string>> Out;
    const TStoredComponent* R = Stored ? Stored->Find(C) : nullptr;
    if (!R) return Out;
    for (const TStoredComponent::TEntry& E : R->Entries)
        if (E.Name().size() > 2 && E.Name().compare(0, 2, "On") == 0 && E.Read().Type == vaIdent)
            Out.emplace_back(E.Name(), E.Read().Bytes);
    return Out;
}

// Walks the owned components depth first and appends to Out, a machine before those found beneath
// it. The component passed in is not itself tested.
void FindMachines(TComponent* C, std::vector<TStateMachine*>& Out) {
    for (int32_t I = 0; I < C->ComponentCount(); ++I) {
        TComponent* Child = C->Components(I);
        if (auto* M = dynamic_cast<TStateMachine*>(Child)) Out.push_back(M);
        FindMachines(Child, Out);
    }
}

// With A and B listed and a state of A running B, only A remains. A machine run by its own state
// does not count as inner on that account.
void DropSubmachines(std::vector<TStateMachine*>& Machines) {
    std::vector<TStateMachine*> Inner;
    for (TStateMachine* M : Machines)
        for (int32_t I = 0; I < M->ControlCount(); ++I)
            if (auto* C = dynamic_cast<TStateControl*>(M->Controls(I)); C && C->SubMachine() && C->SubMachine() != M)
                Inner.push_back(C->SubMachine());
    // A machine that only machines it runs itself run is kept: someone must write it.
    std::vector<TStateMachine*> Kept;
    for (TStateMachine* M : Machines)
        if (std::find(Inner.begin(), Inner.end(), M) == Inner.end()) Kept.push_back(M);
    // If A and B run each other, both are inner and Kept is empty; the list then stays as it was,
    // and writing either raises the recursion error instead of silently exporting nothing.
    if (!Kept.empty()) Machines = Kept;
}

// Collects the states, then walks the sub-machines with an explicit stack of machine and next
// control index. The whole depth is checked before a writer produces any text, since the writers
// recurse without a check of their own.
TMachineView TMachineView::Of(TStateMachine* Machine, const TStoredForm* Stored) {
    TMachineView M{Machine, {}, Stored, {}};
    for (int32_t I = 0; I < Machine->ControlCount(); ++I)
        if (auto* C = dynamic_cast<TStateControl*>(Machine->Controls(I)); C && KindOf(C) != "other")
            M.States.push_back(C);
    // Each machine below, once per path: a machine met again on its own path is a recursion,
    // and one met again on another path serves two sub-states, whose states would be
    // written twice (once inside each).
    std::vector<std::pair<TStateMachine*, size_t>> Path{{Machine, 0}};
    std::map<TStateMachine*, TStateControl*> RunBy;
    while (!Path.empty()) {
        auto& [At, Next] = Path.back();
        if (Next >= static_cast<size_t>(At->ControlCount())) {
            Path.pop_back();
            continue;
        }
        // Next advances before the sub-machine is pushed, so the walk resumes at the following
        // control once that machine is done.
        auto* C = dynamic_cast<TStateControl*>(At->Controls(static_cast<int32_t>(Next++)));
        if (!C || !C->SubMachine()) continue;
        for (auto& [Above, Unused] : Path)
            if (Above == C->SubMachine())
                throw Exception(C->Name() + " runs " + C->SubMachine()->Name() + ", which holds " + C->Name() +
                                ": a sub-state that runs itself cannot be written");
        // This must follow the path test: a machine below the top one that recurs is also in RunBy
        // and would be reported as shared. If S1 and S2 both run B, S1 is stored first, the second
        // emplace fails, and the message names both.
        if (auto [It, First] = RunBy.emplace(C->SubMachine(), C); !First)
            throw Exception(It->second->Name() + " and " + C->Name() + " both run " + C->SubMachine()->Name() +
                            ": a sub-diagram that serves two sub-states cannot be written (its states would be "
                            "written twice)");
        // May reallocate Path, which leaves At and Next dangling; they are bound afresh on the
        // next round.
        Path.emplace_back(C->SubMachine(), 0);
    }
    return M;
}

// Drops edges to another machine's states or to controls of kind "other", which this machine's
// text does not declare.
std::vector<TEdge> TMachineView::Edges(TStateControl* C) const {
    std::vector<TEdge> Out;
    for (TEdge& E : EdgesOf(C))
        if (Has(E.To)) Out.push_back(E);
    return Out;
}

std::string WriteMachine(TFormat Format, TStateMachine* Machine, const TStoredForm* Stored,
                         std::vector<std::string>& Warnings) {
    TMachineView M = TMachineView::Of(Machine, Stored);
    std::string Text = Format == fmScxml ? WriteScxml(M) : Format == fmDot ? WriteDot(M) : WriteMermaid(M);
    // Copied after the writing, because captions are checked only as they are written. Earlier
    // entries in Warnings are kept, and nothing is added when Of raises.
    Warnings.insert(Warnings.end(), M.Warnings.begin(), M.Warnings.end());
    return Text;
}

} // namespace diagram_text
