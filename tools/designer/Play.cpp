#include "Play.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "Arrange.h"
#include "FileKinds.h"
#include "QuickFix.h"
#include "Simulation.h"
#include "Wiring.h"
#include "platform/Application.h"
#include "platform/DesignerEdits.h"
#include "platform/Graphics/Png.h"
#include "platform/Stream/File.h"

namespace designer {

using namespace platform;

namespace {

std::vector<std::string> SplitColons(const std::string& S) {
    std::vector<std::string> Out;
    size_t Start = 0;
    for (size_t I = 0; I <= S.size(); ++I)
        if (I == S.size() || S[I] == ':') {
            Out.push_back(S.substr(Start, I - Start));
            Start = I + 1;
        }
    return Out;
}

bool IsNumber(const std::string& S) {
    if (S.empty()) return false;
    char* End = nullptr;
    std::strtol(S.c_str(), &End, 10);
    return *End == 0;
}

struct TKeyName {
    const char* Name;
    WPARAM Key;
};
const TKeyName Keys[] = {{"Delete", VK_DELETE}, {"Left", VK_LEFT},     {"Right", VK_RIGHT}, {"Up", VK_UP},
                         {"Down", VK_DOWN},     {"Escape", VK_ESCAPE}, {"Tab", VK_TAB},     {"Enter", VK_RETURN},
                         {"Space", VK_SPACE}};

// "Shift+Right", "Ctrl+Z": the key and its modifiers.
bool ParseKey(const std::string& Text, WPARAM& Key, TShiftState& Shift) {
    std::string Rest = Text;
    Shift = {};
    for (;;) {
        if (Rest.rfind("Shift+", 0) == 0) {
            Shift.Include(ssShift);
            Rest = Rest.substr(6);
        } else if (Rest.rfind("Ctrl+", 0) == 0) {
            Shift.Include(ssCtrl);
            Rest = Rest.substr(5);
        } else if (Rest.rfind("Alt+", 0) == 0) {
            Shift.Include(ssAlt);
            Rest = Rest.substr(4);
        } else {
            break;
        }
    }
    for (const TKeyName& K : Keys)
        if (Rest == K.Name) {
            Key = K.Key;
            return true;
        }
    if (Rest.size() == 1 && std::isalnum(static_cast<unsigned char>(Rest[0]))) {
        Key = static_cast<WPARAM>(std::toupper(static_cast<unsigned char>(Rest[0])));
        return true;
    }
    return false;
}

THeadlessWindowSystem& Headless() { return dynamic_cast<THeadlessWindowSystem&>(Application->WindowSystem()); }

// ---- the verbs

// What follows a verb's colon.
enum TArgs {
    taNone,     // nothing
    taValue,    // anything but nothing (a file, a name, an assignment)
    taKey,      // a key with its modifiers: Shift+Right, Ctrl+Z
    taPoint,    // NAME:X:Y, a point of a control in its client coordinates
    taDrop,     // CLASS:PARENT:X:Y
    taAnswer,   // yes or no
    taCount,    // a number from 1
};

// How an action ended.
enum TOutcome {
    poDone,
    poRefused,  // the form would not take it; playing goes on, the run ends with 1
    poFailed,   // a file could not be read or written; playing stops with 1
    poMissing,  // it names what is not there; playing stops with 2
    poClose,    // the script ends here
};

struct TPlayer {
    TSession& Session;
    std::ostream& Errors;
    size_t Position = 0;  // of the action being played, from 1, for the messages

    TCustomForm* Form() const { return Session.Form(); }
    void Settle() {
        Application->ProcessMessages();
        Session.Poll();
    }
    TOutcome Missing(const TAction& A, const std::string& What) {
        Errors << "statmach-designer: action " << Position << " (" << Excerpt(A.Text) << "): " << What << "\n";
        return poMissing;
    }
    TOutcome Refused(const TAction& A, const std::string& Why) {
        Errors << "statmach-designer: action " << Position << ": refused '" << Excerpt(A.Text) << "': " << Excerpt(Why, 200)
               << "\n";
        return poRefused;
    }
    TOutcome Failed(const std::string& Where, const std::string& Why) {
        Errors << "statmach-designer: action " << Position << ": " << Where << Why << "\n";
        return poFailed;
    }
    // The action's NAME:X:Y at form coordinates; false (said) when NAME is no control.
    bool Point(const TAction& A, TPoint& Out) {
        auto* Control = dynamic_cast<TControl*>(Session.Find(A.Args[0]));
        if (!Control) return false;
        TPoint Local{std::atoi(A.Args[1].c_str()), std::atoi(A.Args[2].c_str())};
        Out = Control == Form() ? Local : Control->ClientToForm(Local);
        return true;
    }
    TSimulation* Simulation() const { return Session.Simulation(); }
    // Where a pointer aimed at form point P lands: the window pixel that
    // shows P, taken back to the form as the window takes its input.
    TPoint Pointed(TPoint P) const { return Session.View().ToForm(Session.View().ToWindow(P)); }
};

using TAct = TOutcome (*)(TPlayer&, const TAction&);

struct TVerb {
    const char* Name;
    TArgs Args;
    const char* Value;  // what the help calls a taValue argument
    const char* Help;   // what the help says it does
    TAct Act;
};

// The mouse gestures: a press, a move with the left button held, a release,
// and the clicks (a press and a release at one point).
TOutcome Mouse(TPlayer& P, const TAction& A) {
    TPoint At;
    if (!P.Point(A, At)) return P.Missing(A, "there is no control " + A.Args[0]);
    At = P.Pointed(At);
    const std::string& V = A.Verb;
    const TMouseButton Button = V == "rightclick" ? mbRight : V == "middleclick" ? mbMiddle : mbLeft;
    const TShiftState Shift = V == "shiftclick" ? TShiftState{ssShift} : TShiftState{};
    const bool Click = V == "click" || V == "shiftclick" || V == "rightclick" || V == "middleclick";
    if (V == "press" || Click) {
        Headless().MouseDown(P.Form(), At.X, At.Y, Button, Shift);
        P.Settle();
    }
    if (V == "move") {
        Headless().MouseMove(P.Form(), At.X, At.Y, {ssLeft});
        P.Settle();
    }
    if (V == "release" || Click) {
        Headless().MouseUp(P.Form(), At.X, At.Y, Button, Shift);
        P.Settle();
    }
    return poDone;
}

TOutcome Key(TPlayer& P, const TAction& A) {
    WPARAM K = 0;
    TShiftState S;
    ParseKey(A.Args[0], K, S);
    Headless().Key(P.Form(), K, S);
    P.Settle();
    return poDone;
}

TOutcome Select(TPlayer& P, const TAction& A) {
    TComponent* C = P.Session.Find(A.Args[0]);
    if (!C) return P.Missing(A, "there is no component " + A.Args[0]);
    P.Session.Designer().Select(C);
    P.Settle();
    return poDone;
}

TOutcome Drop(TPlayer& P, const TAction& A) {
    auto* Parent = dynamic_cast<TWinControl*>(P.Session.Find(A.Args[1]));
    if (!Parent) return P.Missing(A, "there is no window " + A.Args[1]);
    const size_t Said = P.Session.ErrorCount();
    TComponent* Made =
        P.Session.Designer().AddComponent(A.Args[0], Parent, {std::atoi(A.Args[2].c_str()), std::atoi(A.Args[3].c_str())});
    P.Settle();
    if (!Made) return P.Refused(A, P.Session.ErrorCount() != Said ? P.Session.LastError() : "nothing was added");
    return poDone;
}

TOutcome Set(TPlayer& P, const TAction& A) {
    TOutcome Out = poDone;
    try {
        P.Session.SetProperty(A.Args[0]);
    } catch (const Exception& E) {
        P.Session.Error(E.Message());
        Out = P.Refused(A, E.Message());
    }
    P.Settle();
    return Out;
}

TOutcome Rename(TPlayer& P, const TAction& A) {
    const size_t Colon = A.Args[0].find(':');
    if (Colon == std::string::npos) return P.Missing(A, "not rename:OLD:NEW");
    TComponent* C = P.Session.Find(A.Args[0].substr(0, Colon));
    if (!C) return P.Missing(A, "there is no component " + A.Args[0].substr(0, Colon));
    TOutcome Out = poDone;
    try {
        P.Session.Rename(C, A.Args[0].substr(Colon + 1));
    } catch (const Exception& E) {
        P.Session.Error(E.Message());
        Out = P.Refused(A, E.Message());
    }
    P.Settle();
    return Out;
}

TOutcome FormClass(TPlayer& P, const TAction& A) {
    TOutcome Out = poDone;
    try {
        P.Session.SetFormClass(A.Args[0]);
    } catch (const Exception& E) {
        P.Session.Error(E.Message());
        Out = P.Refused(A, E.Message());
    }
    P.Settle();
    return Out;
}

TOutcome ArrangeStates(TPlayer& P, const TAction& A) {
    TOutcome Out = poDone;
    try {
        Arrange(P.Session.Designer());
    } catch (const Exception& E) {
        P.Session.Error(E.Message());
        Out = P.Refused(A, E.Message());
    }
    P.Settle();
    return Out;
}

TOutcome Align(TPlayer& P, const TAction& A) {
    TAlignKind Kind = akLeft;
    if (!AlignKindFromName(A.Args[0], Kind))
        return P.Missing(A, "align takes left, right, top, bottom, hcenter, vcenter, across, down, width or height");
    TOutcome Out = poDone;
    try {
        AlignSelection(P.Session.Designer(), Kind);
    } catch (const Exception& E) {
        P.Session.Error(E.Message());
        Out = P.Refused(A, E.Message());
    }
    P.Settle();
    return Out;
}

TOutcome Find(TPlayer& P, const TAction& A) {
    std::vector<TComponent*> Found = FindComponents(P.Form(), A.Args[0]);
    if (Found.empty()) {
        const std::string Why = "no component's name or caption holds '" + A.Args[0] + "'";
        P.Session.Error(Why);
        P.Settle();
        return P.Refused(A, Why);
    }
    P.Session.Designer().Select(Found[0]);
    P.Settle();
    return poDone;
}

// The whole wiring gesture through the input path: the source selected, a
// press on its port, a move, and the release over the target's centre
// (Shift held for the other branch).
TOutcome Wire(TPlayer& P, const TAction& A) {
    const std::vector<std::string> Parts = SplitColons(A.Args[0]);
    if (Parts.size() < 2 || Parts.size() > 3 || (Parts.size() == 3 && Parts[2] != "other"))
        return P.Missing(A, "not wire:FROM:TO or wire:FROM:TO:other");
    auto* From = dynamic_cast<statmach::TStateControl*>(P.Session.Find(Parts[0]));
    if (!From) return P.Missing(A, "there is no state " + Parts[0]);
    auto* To = dynamic_cast<TControl*>(P.Session.Find(Parts[1]));
    if (!To || To == P.Form()) return P.Missing(A, "there is no control " + Parts[1]);
    const TShiftState Shift = Parts.size() == 3 ? TShiftState{ssShift} : TShiftState{};
    P.Session.Designer().Select(From);
    P.Settle();
    const size_t Said = P.Session.ErrorCount();
    const TPoint Port = P.Pointed(TWiring::PortOf(From));
    const TPoint Centre =
        P.Pointed(To->Parent()->ClientToForm({To->Left() + To->Width() / 2, To->Top() + To->Height() / 2}));
    Headless().MouseDown(P.Form(), Port.X, Port.Y, mbLeft, {});
    P.Settle();
    Headless().MouseMove(P.Form(), (Port.X + Centre.X) / 2, (Port.Y + Centre.Y) / 2, TShiftState{ssLeft} + Shift);
    P.Settle();
    Headless().MouseMove(P.Form(), Centre.X, Centre.Y, TShiftState{ssLeft} + Shift);
    P.Settle();
    Headless().MouseUp(P.Form(), Centre.X, Centre.Y, mbLeft, Shift);
    P.Settle();
    if (P.Session.ErrorCount() != Said) return P.Refused(A, P.Session.LastError());
    return poDone;
}

// A quick fix, as the problems panel offers it. A decision's missing branch:
// the wiring gesture starts from it and, given TARGET, ends with a click on
// TARGET's centre through the input path (without, the gesture waits for the
// script's own click). A link without destination: TARGET is the state
// chosen from the menu; without, the menu's states are traced ("offer LINK STATE").
TOutcome Fix(TPlayer& P, const TAction& A) {
    const std::vector<std::string> Parts = SplitColons(A.Args[0]);
    if (Parts.size() > 2 || Parts[0].empty()) return P.Missing(A, "not fix:NAME or fix:NAME:TARGET");
    if (!P.Session.Find(Parts[0])) return P.Missing(A, "there is no component " + Parts[0]);
    if (P.Simulation()) return P.Refused(A, "Run mode edits nothing (design first)");
    const TQuickFix Quick = QuickFixOn(P.Session, Parts[0]);
    if (Quick.Kind == fkNone) {
        const std::string Why = Parts[0] + " has no problem with a quick fix";
        P.Session.Error(Why);
        return P.Refused(A, Why);
    }
    auto* Target = Parts.size() == 2 ? dynamic_cast<TControl*>(P.Session.Find(Parts[1])) : nullptr;
    if (Parts.size() == 2 && (!Target || Target == P.Form())) return P.Missing(A, "there is no control " + Parts[1]);
    if (Quick.Kind == fkChooseDestination) {
        if (!Target) {
            for (statmach::TStateControl* S : Quick.Offers) P.Session.Note("offer\t" + Quick.Subject->Name() + "\t" + S->Name());
            return poDone;
        }
        TOutcome Out = poDone;
        try {
            ChooseDestination(P.Session, Quick, dynamic_cast<statmach::TStateControl*>(Target));
        } catch (const Exception& E) {
            P.Session.Error(E.Message());
            Out = P.Refused(A, E.Message());
        }
        P.Settle();
        return Out;
    }
    BeginFix(P.Session, Quick);
    P.Settle();
    if (!Target) return poDone;
    const size_t Said = P.Session.ErrorCount();
    const TPoint Centre = Target->Parent()->ClientToForm({Target->Left() + Target->Width() / 2, Target->Top() + Target->Height() / 2});
    Headless().MouseMove(P.Form(), Centre.X, Centre.Y, {});
    P.Settle();
    Headless().MouseDown(P.Form(), Centre.X, Centre.Y, mbLeft, {});
    P.Settle();
    Headless().MouseUp(P.Form(), Centre.X, Centre.Y, mbLeft, {});
    P.Settle();
    if (P.Session.ErrorCount() != Said) return P.Refused(A, P.Session.LastError());
    return poDone;
}

// The form area of the window as it first opens: what fit fits the form to headless.
constexpr int32_t FitAreaWidth = 640, FitAreaHeight = 720;

// Zooms the view the other verbs point through; their coordinates stay the
// form's, as a person's do at every zoom. Traces the zoom it came to.
TOutcome Zoom(TPlayer& P, const TAction& A) {
    const std::string& V = A.Args[0];
    if (V != "fit" && (!IsNumber(V) || std::atol(V.c_str()) < MinZoom || std::atol(V.c_str()) > MaxZoom))
        return P.Missing(A, "zoom takes a percentage from 25 to 400, or fit");
    TView& View = P.Session.View();
    View.Zoom = V == "fit" ? FitZoom(FitAreaWidth, FitAreaHeight, P.Form()->ClientWidth(), P.Form()->ClientHeight())
                           : static_cast<int32_t>(std::atol(V.c_str()));
    P.Session.Note("zoom\t" + std::to_string(View.Zoom));
    return poDone;
}

TOutcome Undo(TPlayer& P, const TAction&) {
    P.Session.Designer().Undo();
    P.Settle();
    return poDone;
}

TOutcome Redo(TPlayer& P, const TAction&) {
    P.Session.Designer().Redo();
    P.Settle();
    return poDone;
}

TOutcome Open(TPlayer& P, const TAction& A) {
    try {
        P.Session.Open(A.Args[0]);
    } catch (const Exception& E) {
        P.Session.Error(E.Message());
        return P.Failed(A.Args[0] + ": ", E.Message());
    }
    P.Settle();
    return poDone;
}

TOutcome Save(TPlayer& P, const TAction& A) {
    try {
        P.Session.Save(A.Args[0]);
    } catch (const Exception& E) {
        P.Session.Error(E.Message());
        return P.Failed(A.Args[0] + ": ", E.Message());
    }
    P.Settle();
    return poDone;
}

TOutcome Header(TPlayer& P, const TAction&) {
    try {
        P.Session.GenerateHeader();
    } catch (const Exception& E) {
        P.Session.Error(E.Message());
        return P.Failed("", E.Message());
    }
    return poDone;
}

TOutcome Snapshot(TPlayer& P, const TAction& A) {
    P.Form()->Invalidate();
    try {
        CheckSaveTarget(A.Args[0], fkPicture);
        SavePng(P.Session.Picture(), A.Args[0]);
    } catch (const Exception& E) {
        return P.Failed(A.Args[0] + ": ", E.Message());
    }
    return poDone;
}

TOutcome OpenCoverage(TPlayer& P, const TAction& A) {
    try {
        P.Session.ShowCoverage(statmach::TCoverage::Load(A.Args[0]));
    } catch (const Exception& E) {
        P.Session.Error(E.Message());
        return P.Failed(A.Args[0] + ": ", E.Message());
    }
    return poDone;
}

TOutcome Close(TPlayer&, const TAction&) { return poClose; }

TOutcome Run(TPlayer& P, const TAction&) {
    // Where the window asks whether to run a diagram with errors, a script
    // is told and runs it.
    if (const size_t Errors = P.Session.ProblemCount(statmach::psError))
        P.Session.Note("warning\t" + std::to_string(Errors) + (Errors == 1 ? " error" : " errors"));
    try {
        P.Session.Run();
    } catch (const Exception& E) {
        P.Session.Error(E.Message());
        return P.Failed("run: ", E.Message());
    }
    P.Settle();
    return poDone;
}

// Headless, time does not pass between states: they follow at once.
void Drive(TSimulation* Sim, uint64_t States) {
    const uint64_t Goal = Sim->Entered() + States;
    while (Sim->Status() == rsRunning && Sim->Entered() < Goal)
        if (Sim->Tick(UINT64_MAX, static_cast<int>(std::min<uint64_t>(Goal - Sim->Entered(), 1000))) == 0 &&
            Sim->Status() == rsRunning)
            break;
}

// The verbs of Run mode, refused outside it.
TOutcome Simulate(TPlayer& P, const TAction& A) {
    TSimulation* Sim = P.Simulation();
    if (!Sim) return P.Missing(A, "not in Run mode (run first)");
    const std::string& V = A.Verb;
    if (V == "start") {
        Sim->Start();
    } else if (V == "stop") {
        Sim->Stop();
    } else if (V == "continue") {
        Sim->Continue();
    } else if (V == "step") {
        Sim->SingleStep = true;
        if (Sim->Status() == rsIdle || Sim->Status() == rsEnded) Sim->Start();
        Sim->Continue();
        Drive(Sim, 1);
    } else if (V == "answer") {
        Sim->Answer(A.Args[0] == "yes");
    } else if (V == "break") {
        auto* State = dynamic_cast<statmach::TStateControl*>(Sim->Form()->FindComponent(A.Args[0]));
        if (!State) return P.Missing(A, "there is no state " + A.Args[0]);
        Sim->ToggleBreakpoint(State->Name());
    } else {
        Drive(Sim, std::strtoull(A.Args[0].c_str(), nullptr, 10));
    }
    P.Settle();
    return poDone;
}

TOutcome Design(TPlayer& P, const TAction&) {
    P.Session.Design();
    P.Settle();
    return poDone;
}

TOutcome SaveCoverage(TPlayer& P, const TAction& A) {
    const statmach::TCoverage* C = P.Simulation() ? &P.Simulation()->Coverage() : P.Session.ShownCoverage();
    if (!C) return P.Missing(A, "there is no coverage (run the diagram, or open one)");
    try {
        CheckSaveTarget(A.Args[0], fkCoverage);
        C->Save(A.Args[0]);
    } catch (const Exception& E) {
        return P.Failed("", E.Message());
    }
    return poDone;
}

const TVerb Verbs[] = {
    {"press", taPoint, "", "presses the left button at X,Y of control NAME", Mouse},
    {"move", taPoint, "", "moves there with the left button held", Mouse},
    {"release", taPoint, "", "releases the left button there", Mouse},
    {"click", taPoint, "", "presses and releases the left button there", Mouse},
    {"shiftclick", taPoint, "", "the same with Shift held", Mouse},
    {"rightclick", taPoint, "", "the same with the right button", Mouse},
    {"middleclick", taPoint, "", "the same with the middle button", Mouse},
    {"key", taKey, "", "presses and releases KEY, after any of Shift+, Ctrl+, Alt+", Key},
    {"select", taValue, "NAME", "selects the component NAME", Select},
    {"drop", taDrop, "", "adds a CLASS on PARENT at X,Y", Drop},
    {"set", taValue, "NAME.PROPERTY=VALUE", "sets a property, the value in the form file's syntax", Set},
    {"rename", taValue, "OLD:NEW", "renames component OLD to NEW; references and default handler names follow", Rename},
    {"class", taValue, "NAME", "sets the form's class (what statmach-formc derives the program's form from)", FormClass},
    {"align", taValue, "KIND", "aligns the selection to its first: left|right|top|bottom|hcenter|vcenter|across|down|width|height", Align},
    {"arrange", taNone, "", "lays out the selected states, the selected machines or every machine (Graphviz's dot)", ArrangeStates},
    {"find", taValue, "TEXT", "selects the first component whose name or caption holds TEXT", Find},
    {"wire", taValue, "FROM:TO[:other]", "drags from state FROM's port to control TO (other: the other branch)", Wire},
    {"fix", taValue, "NAME[:TARGET]",
     "the quick fix of NAME's problem: a decision's missing branch wired to TARGET (without: the gesture waits "
     "for a click), a link's Destination set to TARGET (without: the states offered, traced)",
     Fix},
    {"zoom", taValue, "PERCENT|fit", "zooms the view (25 to 400); coordinates stay the form's", Zoom},
    {"undo", taNone, "", "undoes the last change", Undo},
    {"redo", taNone, "", "does it again", Redo},
    {"open", taValue, "FILE", "opens the form FILE", Open},
    {"save", taValue, "FILE", "saves to FILE", Save},
    {"header", taNone, "", "writes the form's C++ header, NAME_form.h, beside its file", Header},
    {"snapshot", taValue, "FILE.png", "writes the picture of the form to FILE.png", Snapshot},
    {"opencoverage", taValue, "FILE", "shows the coverage FILE over the diagram", OpenCoverage},
    {"close", taNone, "", "ends the script", Close},
    {"run", taNone, "", "enters Run mode", Run},
    {"start", taNone, "", "Run mode: starts the machine", Simulate},
    {"stop", taNone, "", "Run mode: stops it", Simulate},
    {"continue", taNone, "", "Run mode: goes on from a pause", Simulate},
    {"step", taNone, "", "Run mode: one state", Simulate},
    {"answer", taAnswer, "", "Run mode: answers the question asked", Simulate},
    {"break", taValue, "NAME", "Run mode: sets or clears a breakpoint on state NAME", Simulate},
    {"wait", taCount, "", "Run mode: lets N states pass", Simulate},
    {"coverage", taValue, "FILE", "saves the coverage to FILE", SaveCoverage},
    {"design", taNone, "", "back to design from Run mode", Design},
};

const TVerb* FindVerb(const std::string& Name) {
    for (const TVerb& V : Verbs)
        if (Name == V.Name) return &V;
    return nullptr;
}

const char* ArgsText(TArgs Args) {
    switch (Args) {
    case taNone: return "";
    case taValue: return ":VALUE";
    case taKey: return ":KEY";
    case taPoint: return ":NAME:X:Y";
    case taDrop: return ":CLASS:PARENT:X:Y";
    case taAnswer: return ":yes|no";
    case taCount: return ":N";
    }
    return "";
}

} // namespace

std::string PlayHelp() {
    std::string Out = "ACTIONS, separated by commas:\n";
    for (const TVerb& V : Verbs) {
        std::string Form = std::string("  ") + V.Name + (V.Args == taValue ? std::string(":") + V.Value : ArgsText(V.Args));
        if (Form.size() < 30) Form.resize(30, ' ');
        Out += Form + V.Help + "\n";
    }
    Out += "KEY: a letter, a digit";
    for (const TKeyName& K : Keys) Out += std::string(", ") + K.Name;
    return Out + "\n";
}

bool ParseActions(const std::string& Script, std::vector<TAction>& Out, std::string& Error) {
    std::vector<std::string> Parts;
    std::string Current;
    int Depth = 0;
    bool Quoted = false;
    for (char C : Script) {
        if (C == '\'') Quoted = !Quoted;
        if (!Quoted && (C == '(' || C == '[' || C == '<' || C == '{')) ++Depth;
        if (!Quoted && (C == ')' || C == ']' || C == '>' || C == '}')) --Depth;
        if (C == ',' && !Quoted && Depth <= 0) {
            Parts.push_back(Current);
            Current.clear();
            continue;
        }
        Current += C;
    }
    Parts.push_back(Current);
    for (const std::string& P : Parts) {
        TAction A;
        A.Text = P;
        size_t Colon = P.find(':');
        A.Verb = P.substr(0, Colon);
        std::string Rest = Colon == std::string::npos ? "" : P.substr(Colon + 1);
        const TVerb* Verb = FindVerb(A.Verb);
        if (!Verb) {
            Error = "unknown action '" + P + "'";
            return false;
        }
        switch (Verb->Args) {
        case taNone:
            if (!Rest.empty()) {
                Error = "the action '" + A.Verb + "' takes no value";
                return false;
            }
            break;
        case taValue:
        case taKey:
            if (Rest.empty()) {
                Error = "the action '" + P + "' needs a value";
                return false;
            }
            A.Args = {Rest};
            if (Verb->Args == taKey) {
                WPARAM K;
                TShiftState S;
                if (!ParseKey(Rest, K, S)) {
                    Error = "unknown key in '" + P + "'";
                    return false;
                }
            }
            break;
        case taPoint:
        case taDrop: {
            A.Args = SplitColons(Rest);
            const size_t Numbers = Verb->Args == taPoint ? 1 : 2;
            if (A.Args.size() != Numbers + 2 || !IsNumber(A.Args[Numbers]) || !IsNumber(A.Args[Numbers + 1])) {
                Error = "'" + P + "' is not " + A.Verb + ArgsText(Verb->Args);
                return false;
            }
            break;
        }
        case taAnswer:
            if (Rest != "yes" && Rest != "no") {
                Error = "'" + P + "' is not answer:yes or answer:no";
                return false;
            }
            A.Args = {Rest};
            break;
        case taCount:
            if (!IsNumber(Rest) || std::atol(Rest.c_str()) < 1) {
                Error = "'" + P + "' is not wait:N with N a number of states from 1";
                return false;
            }
            A.Args = {Rest};
            break;
        }
        Out.push_back(std::move(A));
    }
    return true;
}

int Play(TSession& Session, const std::vector<TAction>& Actions, std::ostream& Errors, size_t* Refused,
         size_t FirstPosition) {
    TPlayer Player{Session, Errors};
    size_t Refusals = 0;
    Player.Position = FirstPosition - 1;
    for (const TAction& A : Actions) {
        ++Player.Position;
        const TVerb* Verb = FindVerb(A.Verb);
        if (!Verb) {
            Player.Missing(A, "unknown action");
            return 2;
        }
        const TOutcome Outcome = Verb->Act(Player, A);
        if (Outcome == poRefused) ++Refusals;
        if (Outcome == poFailed) return 1;
        if (Outcome == poMissing) return 2;
        if (Outcome == poClose) break;
    }
    if (Refused) {
        *Refused += Refusals;
        return 0;
    }
    return Refusals ? 1 : 0;
}

} // namespace designer
