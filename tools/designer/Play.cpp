#include "Play.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "Arrange.h"
#include "CoverRest.h"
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

std::string CheckKey(const std::string& Text) {
    WPARAM K;
    TShiftState S;
    return ParseKey(Text, K, S) ? "" : "unknown key";
}

// ---- the verbs

using script::Missing;
using script::Refuse;
using script::soClose;
using script::soDone;
using TOutcome = script::TOutcome;

struct TPlayer {
    TSession& Session;
    std::ostream& Errors;
    size_t Position = 0;  // of the action being played, from 1, for the messages

    TCustomForm* Form() const { return Session.Form(); }
    void Settle() {
        Application->ProcessMessages();
        Session.Poll();
    }
    // Says how the action ended, the session hearing of what the form raised.
    void Said(const TAction& A, const script::TResult& R) {
        if (R.Raised) Session.Error(R.Message);
        switch (R.Outcome) {
        case script::soMissing:
            Errors << "statmach-designer: action " << Position << " (" << Excerpt(A.Text) << "): " << R.Why << "\n";
            break;
        case script::soRefused:
            Errors << "statmach-designer: action " << Position << ": refused '" << Excerpt(A.Text)
                   << "': " << Excerpt(R.Why, 200) << "\n";
            break;
        case script::soFailed: Errors << "statmach-designer: action " << Position << ": " << R.Why << "\n"; break;
        case script::soDone:
        case script::soClose: break;
        }
    }
    // The action's NAME:X:Y at form coordinates; false (said) when NAME is no control.
    bool Point(const TAction& A, TPoint& Out) {
        auto* Control = dynamic_cast<TControl*>(Session.Find(A.Args[0]));
        if (!Control) return false;
        TPoint Local{std::atoi(A.Args[1].c_str()), std::atoi(A.Args[2].c_str())};
        Out = Control == Form() ? Local : Control->ClientToForm(Local);
        return true;
    }
    TRunSource* Running() const { return Session.RunSource(); }
    // A person points only at what the page shows: a point of a level not
    // shown is refused, naming the page.
    void OnPage(const TAction& A, TPoint At) const {
        if (!Session.Page()) return;  // the whole form: as far as the pointer reaches
        const TRect R = Session.PageRect();
        if (At.X < R.Left || At.Y < R.Top || At.X >= R.Right || At.Y >= R.Bottom)
            Refuse((A.Args.empty() ? A.Text : A.Args[0]) + " is not on the page shown (" + Session.Breadcrumb() + ")");
    }
    // Where a pointer aimed at form point P lands: the window pixel that
    // shows P, taken back to the form as the window takes its input.
    TPoint Pointed(TPoint P) const { return Session.View().ToForm(Session.View().ToWindow(P)); }
};

// The mouse gestures: a press, a move with the left button held, a release,
// and the clicks (a press and a release at one point).
TOutcome Mouse(TPlayer& P, const TAction& A) {
    TPoint At;
    if (!P.Point(A, At)) Missing("there is no control " + A.Args[0]);
    const std::string& V = A.Verb;
    // A drag may go past the page's edge; a press cannot begin there.
    if (V != "move" && V != "release") P.OnPage(A, At);
    At = P.Pointed(At);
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
    return soDone;
}

TOutcome Key(TPlayer& P, const TAction& A) {
    WPARAM K = 0;
    TShiftState S;
    ParseKey(A.Args[0], K, S);
    Headless().Key(P.Form(), K, S);
    P.Settle();
    return soDone;
}

TOutcome Select(TPlayer& P, const TAction& A) {
    TComponent* C = P.Session.Find(A.Args[0]);
    if (!C) Missing("there is no component " + A.Args[0]);
    P.Session.Designer().Select(C);
    P.Session.ShowLevelOf(C);
    P.Settle();
    return soDone;
}

TOutcome Drop(TPlayer& P, const TAction& A) {
    auto* Parent = dynamic_cast<TWinControl*>(P.Session.Find(A.Args[1]));
    if (!Parent) Missing("there is no window " + A.Args[1]);
    const size_t Said = P.Session.ErrorCount();
    TComponent* Made =
        P.Session.Designer().AddComponent(A.Args[0], Parent, {std::atoi(A.Args[2].c_str()), std::atoi(A.Args[3].c_str())});
    P.Settle();
    if (!Made) Refuse(P.Session.ErrorCount() != Said ? P.Session.LastError() : "nothing was added");
    return soDone;
}

TOutcome Set(TPlayer& P, const TAction& A) {
    P.Session.SetProperty(A.Args[0]);
    P.Settle();
    return soDone;
}

TOutcome Rename(TPlayer& P, const TAction& A) {
    const size_t Colon = A.Args[0].find(':');
    if (Colon == std::string::npos) Missing("not rename:OLD:NEW");
    TComponent* C = P.Session.Find(A.Args[0].substr(0, Colon));
    if (!C) Missing("there is no component " + A.Args[0].substr(0, Colon));
    P.Session.Rename(C, A.Args[0].substr(Colon + 1));
    P.Settle();
    return soDone;
}

TOutcome FormClass(TPlayer& P, const TAction& A) {
    P.Session.SetFormClass(A.Args[0]);
    P.Settle();
    return soDone;
}

TOutcome ArrangeStates(TPlayer& P, const TAction&) {
    Arrange(P.Session.Designer());
    P.Settle();
    return soDone;
}

TOutcome Align(TPlayer& P, const TAction& A) {
    TAlignKind Kind = akLeft;
    if (!AlignKindFromName(A.Args[0], Kind))
        Missing("align takes left, right, top, bottom, hcenter, vcenter, across, down, width or height");
    AlignSelection(P.Session.Designer(), Kind);
    P.Settle();
    return soDone;
}

TOutcome Find(TPlayer& P, const TAction& A) {
    std::vector<TComponent*> Found = FindComponents(P.Form(), A.Args[0]);
    if (Found.empty()) {
        const std::string Why = "no component's name or caption holds '" + A.Args[0] + "'";
        P.Session.Error(Why);
        P.Settle();
        Refuse(Why);
    }
    P.Session.Designer().Select(Found[0]);
    P.Session.ShowLevelOf(Found[0]);
    P.Settle();
    return soDone;
}

// The whole wiring gesture through the input path: the source selected, a
// press on its port, a move, and the release over the target's centre
// (Shift held for the other branch).
TOutcome Wire(TPlayer& P, const TAction& A) {
    const std::vector<std::string> Parts = script::SplitColons(A.Args[0]);
    if (Parts.size() < 2 || Parts.size() > 3 || (Parts.size() == 3 && Parts[2] != "other"))
        Missing("not wire:FROM:TO or wire:FROM:TO:other");
    auto* From = dynamic_cast<statmach::TStateControl*>(P.Session.Find(Parts[0]));
    if (!From) Missing("there is no state " + Parts[0]);
    auto* To = dynamic_cast<TControl*>(P.Session.Find(Parts[1]));
    if (!To || To == P.Form()) Missing("there is no control " + Parts[1]);
    const TShiftState Shift = Parts.size() == 3 ? TShiftState{ssShift} : TShiftState{};
    P.OnPage(A, From->Parent()->ClientToForm({From->Left(), From->Top()}));
    P.OnPage(A, To->Parent()->ClientToForm({To->Left() + To->Width() / 2, To->Top() + To->Height() / 2}));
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
    if (P.Session.ErrorCount() != Said) Refuse(P.Session.LastError());
    return soDone;
}

// A quick fix, as the problems panel offers it. A decision's missing branch:
// the wiring gesture starts from it and, given TARGET, ends with a click on
// TARGET's centre through the input path (without, the gesture waits for the
// script's own click). A link without destination: TARGET is the state
// chosen from the menu; without, the menu's states are traced ("offer LINK STATE").
// PROPERTY picks the problem about that reference (a decision's FalseState
// when both branches are missing); without, the first problem with a fix.
TOutcome Fix(TPlayer& P, const TAction& A) {
    const std::vector<std::string> Parts = script::SplitColons(A.Args[0]);
    const char* Grammar = "not fix:NAME or fix:NAME:TARGET (or fix:NAME:[TARGET]:PROPERTY, a reference of NAME)";
    if (Parts.size() > 3 || Parts[0].empty()) Missing(Grammar);
    if (!P.Session.Find(Parts[0])) Missing("there is no component " + Parts[0]);
    if (Parts.size() == 3) {
        auto* S = dynamic_cast<statmach::TStateControl*>(P.Session.Find(Parts[0]));
        if (!S || !S->FindReference(Parts[2])) Missing(Grammar);
    }
    if (P.Running()) Refuse("Run mode edits nothing (design first)");
    const std::string Property = Parts.size() == 3 ? Parts[2] : std::string();
    const TQuickFix Quick = QuickFixOn(P.Session, Parts[0], Property);
    if (Quick.Kind == fkNone) {
        const std::string Why = Parts[0] + " has no problem" + (Property.empty() ? "" : " with " + Property) +
                                " with a quick fix";
        P.Session.Error(Why);
        Refuse(Why);
    }
    const bool Named = Parts.size() >= 2 && !Parts[1].empty();
    auto* Target = Named ? dynamic_cast<TControl*>(P.Session.Find(Parts[1])) : nullptr;
    if (Named && (!Target || Target == P.Form())) Missing("there is no control " + Parts[1]);
    if (Quick.Kind == fkChooseDestination) {
        if (!Target) {
            for (statmach::TStateControl* S : Quick.Offers) P.Session.Note("offer\t" + Quick.Subject->Name() + "\t" + S->Name());
            return soDone;
        }
        ChooseDestination(P.Session, Quick, dynamic_cast<statmach::TStateControl*>(Target));
        P.Settle();
        return soDone;
    }
    BeginFix(P.Session, Quick);
    P.Settle();
    if (!Target) return soDone;
    const size_t Said = P.Session.ErrorCount();
    const TPoint Centre = Target->Parent()->ClientToForm({Target->Left() + Target->Width() / 2, Target->Top() + Target->Height() / 2});
    Headless().MouseMove(P.Form(), Centre.X, Centre.Y, {});
    P.Settle();
    Headless().MouseDown(P.Form(), Centre.X, Centre.Y, mbLeft, {});
    P.Settle();
    Headless().MouseUp(P.Form(), Centre.X, Centre.Y, mbLeft, {});
    P.Settle();
    if (P.Session.ErrorCount() != Said) Refuse(P.Session.LastError());
    return soDone;
}

// The form area of the window as it first opens: what fit fits the form to headless.
constexpr int32_t FitAreaWidth = 640, FitAreaHeight = 720;

// Zooms the view the other verbs point through; their coordinates stay the
// form's, as a person's do at every zoom. Traces the zoom it came to.
TOutcome Zoom(TPlayer& P, const TAction& A) {
    const std::string& V = A.Args[0];
    uint64_t Percent = 0;
    if (V != "fit" && (!script::ParseCount(V, Percent) || Percent < MinZoom || Percent > MaxZoom))
        Missing("zoom takes a percentage from 25 to 400, or fit");
    TView& View = P.Session.View();
    View.Zoom = V == "fit" ? FitZoom(FitAreaWidth, FitAreaHeight, P.Form()->ClientWidth(), P.Form()->ClientHeight())
                           : static_cast<int32_t>(Percent);
    P.Session.Note("zoom\t" + std::to_string(View.Zoom));
    return soDone;
}

TOutcome Undo(TPlayer& P, const TAction&) {
    P.Session.Designer().Undo();
    P.Settle();
    return soDone;
}

TOutcome Redo(TPlayer& P, const TAction&) {
    P.Session.Designer().Redo();
    P.Settle();
    return soDone;
}

// A sub-state or a machine of the form (an identifier, never a path) is
// opened as a level; anything else is a form file.
bool NamesALevel(TPlayer& P, const std::string& Name) {
    if (!IsValidIdent(Name)) return false;
    TComponent* C = P.Session.RunSource() ? P.Session.RunSource()->Form()->FindComponent(Name) : P.Session.Find(Name);
    auto* S = dynamic_cast<statmach::TStateControl*>(C);
    return dynamic_cast<statmach::TStateMachine*>(C) || (S && S->Kind().Traits.Contains(statmach::stRunsMachine));
}

TOutcome Open(TPlayer& P, const TAction& A) {
    if (NamesALevel(P, A.Args[0])) {
        // Refused, not failed: the script goes on, as for an edit that would not take.
        try {
            P.Session.OpenLevel(A.Args[0]);
        } catch (const Exception& E) {
            P.Session.Error(E.Message());
            Refuse(E.Message());
        }
        P.Settle();
        return soDone;
    }
    P.Session.Open(A.Args[0]);
    P.Settle();
    return soDone;
}

TOutcome Up(TPlayer& P, const TAction&) {
    const size_t Depth = P.Session.Levels().size();
    if (Depth == 0) Refuse("the whole form is shown: there is no level above it");
    P.Session.LevelUp(Depth - 1);
    P.Settle();
    return soDone;
}

TOutcome Save(TPlayer& P, const TAction& A) {
    P.Session.Save(A.Args[0]);
    P.Settle();
    return soDone;
}

TOutcome Header(TPlayer& P, const TAction&) {
    P.Session.GenerateHeader();
    return soDone;
}

TOutcome Snapshot(TPlayer& P, const TAction& A) {
    P.Form()->Invalidate();
    CheckSaveTarget(A.Args[0], fkPicture);
    SavePng(P.Session.PagePicture(), A.Args[0]);
    return soDone;
}

TOutcome OpenCoverage(TPlayer& P, const TAction& A) {
    P.Session.ShowCoverage(statmach::TCoverage::Load(A.Args[0]));
    return soDone;
}

TOutcome Compare(TPlayer& P, const TAction& A) {
    P.Session.Compare(A.Args[0]);
    return soDone;
}

TOutcome Close(TPlayer&, const TAction&) { return soClose; }

TOutcome Run(TPlayer& P, const TAction&) {
    // Where the window asks whether to run a diagram with errors, a script
    // is told and runs it.
    if (const size_t Errors = P.Session.ProblemCount(statmach::psError))
        P.Session.Note("warning\t" + std::to_string(Errors) + (Errors == 1 ? " error" : " errors"));
    P.Session.Run();
    P.Settle();
    return soDone;
}

// Headless, time does not pass between states: they follow at once.
void Drive(TRunSource& Run, uint64_t States) {
    const TSimulation& Shown = Run.Shown();
    const uint64_t Goal = Shown.Entered() + States;
    while (Run.Status() == rsRunning && Shown.Entered() < Goal)
        if (Run.Poll(UINT64_MAX, static_cast<int>(std::min<uint64_t>(Goal - Shown.Entered(), 1000))) == 0 &&
            Run.Status() == rsRunning)
            break;
}

// An answer waits for its question, as a person does: the run shown goes on
// (headless, time does not pass between states) until a decision asks. It is
// refused, saying why, where no decision can ask: the run is not under way,
// is held, has ended, or goes round without a decision (with no code running,
// the diagram alone says where a run goes: a stretch without a decision
// longer than the form has states goes round for ever).
void AwaitQuestion(TRunSource& Run) {
    const bool Own = static_cast<TRunSource*>(&Run.Shown()) == &Run;  // a program or a recording asks nothing here
    int32_t Bound = Run.Form()->ComponentCount() + 1;
    while (Own && Run.Status() == rsRunning && Bound-- > 0)
        if (Run.Poll(UINT64_MAX, 1) == 0 && Run.Status() == rsRunning) break;
    const std::string Last = Run.TraceEvents() ? Run.TraceEvent(Run.TraceEvents() - 1) : std::string();
    // Where the run is: the state it enters next.
    const std::vector<TCurrentState> Now = Run.CurrentStates();
    const std::string Next = Now.empty() ? std::string() : Now[0].State;
    switch (Run.Status()) {
    case rsAsking: return;
    case rsIdle: Refuse("no decision asks: the run has not started (start first)");
    case rsEnded:
        Refuse("no decision asks: the run has ended" +
               (Last.rfind("ended\t", 0) == 0 ? " (" + Last.substr(6) + ")" : std::string()));
    case rsPaused:
        Refuse("no decision asks: the run is held" + (Next.empty() ? "" : " before " + Next) + " (continue or step first)");
    case rsRunning:
        Refuse(Own ? "no decision asks: the run goes round" + (Next.empty() ? "" : " through " + Next) + " without one"
                   : "no decision asks here: the program answers its own");
    }
}

// The verbs of Run mode, refused outside it.
TOutcome Simulate(TPlayer& P, const TAction& A) {
    TRunSource* Run = P.Running();
    if (!Run) Missing("not in Run mode (run first)");
    const std::string& V = A.Verb;
    if (V == "start") {
        Run->Start();
    } else if (V == "stop") {
        Run->Hold();
    } else if (V == "continue") {
        Run->Continue();
    } else if (V == "step") {
        Run->Step();
        Drive(*Run, 1);
    } else if (V == "answer") {
        AwaitQuestion(*Run);
        Run->Shown().Answer(A.Args[0] == "yes");
    } else if (V == "break") {
        auto* State = dynamic_cast<statmach::TStateControl*>(Run->Form()->FindComponent(A.Args[0]));
        if (!State) Missing("there is no state " + A.Args[0]);
        Run->ToggleBreakpoint(State->Name());
    } else {
        Drive(*Run, std::strtoull(A.Args[0].c_str(), nullptr, 10));
    }
    P.Settle();
    return soDone;
}

// Run > Cover the rest, headless: the runs that take what the coverage has
// not taken, played to their ends (through breakpoints). Refused when
// something a run reaches is left untaken (a step the engine refuses).
TOutcome CoverRest(TPlayer& P, const TAction&) {
    if (!P.Running())
        if (const size_t Errors = P.Session.ProblemCount(statmach::psError))
            P.Session.Note("warning\t" + std::to_string(Errors) + (Errors == 1 ? " error" : " errors"));
    TCoverRest& Cover = P.Session.CoverTheRest();
    Cover.PlayAll();
    P.Settle();
    for (const TCoverItem& It : Cover.Items())
        if (It.Refused) Refuse("cannot cover " + It.Text + ": " + It.Why);
    if (const size_t Left = Cover.Left())
        Refuse(std::to_string(Left) + (Left == 1 ? " connector a run reaches is" : " connectors a run reaches are") +
               " still untaken");
    return soDone;
}

TOutcome Design(TPlayer& P, const TAction&) {
    P.Session.Design();
    P.Settle();
    return soDone;
}

TOutcome SaveCoverage(TPlayer& P, const TAction& A) {
    const statmach::TCoverage* C = P.Running() ? &P.Running()->Coverage() : P.Session.ShownCoverage();
    if (!C) Missing("there is no coverage (run the diagram, or open one)");
    CheckSaveTarget(A.Args[0], fkCoverage);
    C->Save(A.Args[0]);
    return soDone;
}

using script::akChoice;
using script::akCount;
using script::akFields;
using script::akNone;
using script::akText;
using script::raFailed;
using script::raFailedOnValue;
using script::raFailedOnVerb;

constexpr script::TArgument Point{akFields, "NAME:X:Y", 3, 2};

const script::TVerb<TPlayer> Verbs[] = {
    {{"press", Point, "presses the left button at X,Y of control NAME"}, Mouse},
    {{"move", Point, "moves there with the left button held"}, Mouse},
    {{"release", Point, "releases the left button there"}, Mouse},
    {{"click", Point, "presses and releases the left button there"}, Mouse},
    {{"shiftclick", Point, "the same with Shift held"}, Mouse},
    {{"rightclick", Point, "the same with the right button"}, Mouse},
    {{"middleclick", Point, "the same with the middle button"}, Mouse},
    {{"key", {akText, "KEY", 0, 0, 0, UINT64_MAX, CheckKey}, "presses and releases KEY, after any of Shift+, Ctrl+, Alt+"}, Key},
    {{"select", {akText, "NAME"}, "selects the component NAME"}, Select},
    {{"drop", {akFields, "CLASS:PARENT:X:Y", 4, 2}, "adds a CLASS on PARENT at X,Y"}, Drop},
    {{"set", {akText, "NAME.PROPERTY=VALUE"}, "sets a property, the value in the form file's syntax"}, Set},
    {{"rename", {akText, "OLD:NEW"}, "renames component OLD to NEW; references and default handler names follow"}, Rename},
    {{"class", {akText, "NAME"}, "sets the form's class (what statmach-formc derives the program's form from)"}, FormClass},
    {{"align", {akText, "KIND"}, "aligns the selection to its first: left|right|top|bottom|hcenter|vcenter|across|down|width|height"}, Align},
    {{"arrange", {}, "lays out the selected states, the selected machines or every machine (Graphviz's dot)"}, ArrangeStates},
    {{"find", {akText, "TEXT"}, "selects the first component whose name or caption holds TEXT"}, Find},
    {{"wire", {akText, "FROM:TO[:other]"}, "drags from state FROM's port to control TO (other: the other branch)"}, Wire},
    {{"fix", {akText, "NAME[:TARGET][:PROPERTY]"},
      "the quick fix of NAME's problem (PROPERTY: the one about that reference, e.g. FalseState): a decision's "
      "missing branch wired to TARGET (without: the gesture waits for a click), a link's Destination set to "
      "TARGET (without: the states offered, traced)"},
     Fix},
    {{"zoom", {akText, "PERCENT|fit"}, "zooms the view (25 to 400); coordinates stay the form's"}, Zoom},
    {{"undo", {}, "undoes the last change"}, Undo},
    {{"redo", {}, "does it again"}, Redo},
    {{"open", {akText, "FILE|NAME"},
      "opens the form FILE; NAME, a sub-state or machine of the form: shows its sub-diagram, or the machine alone"},
     Open, raFailedOnValue},
    {{"up", {}, "shows the level above the one shown (Alt+Up in the window)"}, Up},
    {{"save", {akText, "FILE"}, "saves to FILE"}, Save, raFailedOnValue},
    {{"header", {}, "writes the form's C++ header, NAME_form.h, beside its file"}, Header, raFailed},
    {{"snapshot", {akText, "FILE.png"}, "writes the picture of the form to FILE.png"}, Snapshot, raFailedOnValue},
    {{"opencoverage", {akText, "FILE"}, "shows the coverage FILE over the diagram"}, OpenCoverage, raFailedOnValue},
    {{"compare", {akText, "FILE"}, "traces what changed from the form FILE to the form as it stands, and marks it over the diagram"},
     Compare, raFailed},
    {{"close", {}, "ends the script"}, Close},
    {{"run", {}, "enters Run mode"}, Run, raFailedOnVerb},
    {{"start", {}, "Run mode: starts the machine"}, Simulate},
    {{"stop", {}, "Run mode: stops it"}, Simulate},
    {{"continue", {}, "Run mode: goes on from a pause"}, Simulate},
    {{"step", {}, "Run mode: one state"}, Simulate},
    {{"answer", {akChoice, "yes|no"}, "Run mode: answers the next decision that asks (the run goes on until one does)"}, Simulate},
    {{"break", {akText, "NAME"}, "Run mode: sets or clears a breakpoint on state NAME"}, Simulate},
    {{"wait", {akCount, "N", 0, 0, 1}, "Run mode: lets N states pass"}, Simulate},
    {{"cover", {}, "Run > Cover the rest: plays the runs that take what the coverage has not taken"}, CoverRest},
    {{"coverage", {akText, "FILE"}, "saves the coverage to FILE"}, SaveCoverage, raFailed},
    {{"design", {}, "back to design from Run mode"}, Design},
};

std::string KeyNames() {
    std::string Out = "KEY: a letter, a digit";
    for (const TKeyName& K : Keys) Out += std::string(", ") + K.Name;
    return Out + "\n";
}

const std::string KeyHelp = KeyNames();
const script::TLanguage Language{"ACTIONS, separated by commas:", "", 30, KeyHelp.c_str()};

} // namespace

std::string PlayHelp() { return script::Help(Verbs, Language); }

script::TMode PlayMode() { return {Language, script::Syntaxes(Verbs)}; }

bool ParseActions(const std::string& Script, std::vector<TAction>& Out, std::string& Error) {
    return script::Parse(Verbs, Language, Script, Out, Error);
}

int Play(TSession& Session, const std::vector<TAction>& Actions, std::ostream& Errors, size_t* Refused,
         size_t FirstPosition) {
    TPlayer Player{Session, Errors};
    size_t Refusals = 0;
    Player.Position = FirstPosition - 1;
    for (const TAction& A : Actions) {
        ++Player.Position;
        const script::TResult R = script::Perform(Verbs, Player, A);
        Player.Said(A, R);
        if (R.Outcome == script::soRefused) {
            ++Refusals;
            if (R.Raised) Player.Settle();
        }
        if (R.Outcome == script::soFailed) return 1;
        if (R.Outcome == script::soMissing) return 2;
        if (R.Outcome == script::soClose) break;
    }
    if (Refused) {
        *Refused += Refusals;
        return 0;
    }
    return Refusals ? 1 : 0;
}

} // namespace designer
