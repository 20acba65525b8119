/*
 * Plays a parsed list of actions on the demo form through the headless window system and writes a
 * trace of the run. One verb table drives the parsing, the help text and the dispatch to handlers.
 * The application's message and idle hooks call Step, which performs actions for as long as Ready
 * allows, then returns to the message loop so that input and machine states can be handled. Player
 * and tracer both observe the form's machine and must not outlive the application hooks they set.
 */
#include "Play.h"

#include <iostream>
#include <ostream>
#include <sstream>

#include "platform/Application.h"
#include "platform/Encoding.h"
#include "platform/Graphics/Png.h"
#include "platform/Stream/File.h"
#include "platform/backend/Headless.h"
#include "statmach/live/RunTrace.h"

using namespace platform;

struct TPlayer::TVerbs {
    using TOutcome = script::TOutcome;
    static TOutcome Start(TPlayer& P, const TAction&) { return P.Press(P.FForm->Button1); }
    static TOutcome Continue(TPlayer& P, const TAction&) { return P.Press(P.FForm->Button2); }
    static TOutcome Stop(TPlayer& P, const TAction&) { return P.Press(P.FForm->Button3); }
    // Serves both tick and untick: it clicks only if the box differs from the wanted state, so
    // tick on a ticked box sends no input and the play goes straight on.
    static TOutcome Tick(TPlayer& P, const TAction& A) {
        TCheckBox* Box = P.CheckBox(A.Args[0]);
        if (!Box) script::Refuse("there is no check box of that caption");
        if (Box->Checked() != (A.Verb == "tick")) P.Click(Box);
        return script::soDone;
    }
    // Only arms the wait; Ready holds back the next action. The target is absolute: with 7 states
    // entered, wait:20 sets it to 27.
    static TOutcome Wait(TPlayer& P, const TAction& A) {
        P.FWaiting = true;
        P.FWaitUntil = P.FEntered + A.Count;
        return script::soDone;
    }
    static TOutcome Idle(TPlayer& P, const TAction&) {
        P.FWaiting = true;
        return script::soDone;
    }
    static TOutcome Snapshot(TPlayer& P, const TAction& A) {
        // Pending changes are painted first, or the picture could show the form as it was before
        // them.
        Application->PaintDirtyForms();
        SavePng(*P.FForm->Surface(), A.Args[0]);  // raises when the picture could not be written
        return script::soDone;
    }
    static TOutcome Close(TPlayer& P, const TAction&) {
        P.Close();
        return script::soClose;
    }
};

namespace {

using script::akCount;
using script::akNone;
using script::akText;

const script::TVerb<TPlayer> Verbs[] = {
    {{"start", {}, "clicks Start"}, TPlayer::TVerbs::Start},
    {{"continue", {}, "clicks Continue"}, TPlayer::TVerbs::Continue},
    {{"stop", {}, "clicks Stop"}, TPlayer::TVerbs::Stop},
    {{"tick", {akText, "NAME"}, "ticks the check box of caption NAME (refused when there is none)"}, TPlayer::TVerbs::Tick},
    {{"untick", {akText, "NAME"}, "unticks it"}, TPlayer::TVerbs::Tick},
    {{"wait", {akCount, "N", 0, 0, 0, 1000000000}, "waits until N more states were entered, or the machine stops"},
     TPlayer::TVerbs::Wait},
    {{"idle", {}, "waits until the machine stops"}, TPlayer::TVerbs::Idle},
    {{"snapshot", {akText, "FILE.png"}, "writes the form's picture to FILE.png (the play ends when it cannot)"},
     TPlayer::TVerbs::Snapshot, script::raFailed},
    {{"close", {}, "closes the form; the program ends"}, TPlayer::TVerbs::Close},
};

const script::TLanguage Language{"ACTIONS (--play), comma-separated:", " (see --help)", 24};

} // namespace

std::string PlayHelp() { return script::Help(Verbs, Language); }

bool ParseActions(const std::string& Text, std::vector<TAction>& Actions, std::string& Error) {
    if (!script::Parse(Verbs, Language, Text, Actions, Error)) return false;
    // Step would take an empty list as played to the end and close the form at once.
    if (Actions.empty()) {
        Error = "no actions to play";
        return false;
    }
    return true;
}

TPlayer::TPlayer(TFormDemo* Form, std::vector<TAction> Actions) : FForm(Form), FActions(std::move(Actions)) {
    FForm->StateMachine1->AddObserver(this);
    Application->OnMessageHandled = [this](TObject*) { Step(); };
    Application->OnIdle = [this](TObject*, bool&) { Step(); };
}

TPlayer::~TPlayer() {
    // The hooks capture this player, so they must be gone before it is.
    Application->OnMessageHandled = nullptr;
    Application->OnIdle = nullptr;
}

script::TOutcome TPlayer::Press(TButton* Button) {
    Click(Button);
    return script::soDone;
}

void TPlayer::Click(TControl* Control) {
    TPoint Centre = Control->ClientToForm({Control->Width() / 2, Control->Height() / 2});
    // The cast throws std::bad_cast under another window system, so playing needs the headless
    // one.
    dynamic_cast<THeadlessWindowSystem&>(Application->WindowSystem()).Click(FForm, Centre.X, Centre.Y);
    // A click counts as two deliveries; Ready lets nothing further run until the counter has grown
    // by both.
    FInputSent = Application->InputDelivered() + 2;
}

TCheckBox* TPlayer::CheckBox(const std::string& Caption) const {
    for (TCheckBox* C : {FForm->CheckBoxStep, FForm->CheckBoxReset, FForm->CheckBoxBomb})
        if (C->Caption() == Caption) return C;
    return nullptr;
}

bool TPlayer::Ready() {
    if (Application->InputDelivered() < FInputSent) return false;
    if (!FWaiting) return true;
    // Step has already moved FNext on, so the action being waited for is the one before it.
    const TAction& A = FActions[FNext - 1];
    bool Idle = !FForm->StateMachine1->Active();
    // A stopped machine also ends a wait, since the count might otherwise never be reached.
    if (A.Verb == "idle" ? Idle : (FEntered >= FWaitUntil || Idle)) {
        FWaiting = false;
        return true;
    }
    return false;
}

void TPlayer::Step() {
    while (!FClosing && Ready()) {
        if (FNext == FActions.size()) {
            // Played to the end: the form closes, as a person would close it.
            Close();
            return;
        }
        // FNext moves on before the action runs, which also makes it the position counted from one
        // in a refusal: index 2 is reported as action 3.
        const TAction& A = FActions[FNext++];
        const script::TResult R = script::Perform(Verbs, *this, A);
        if (R.Outcome == script::soClose) return;
        if (R.Outcome == script::soDone) continue;
        // Said at once, among the trace's lines.
        FRefusals.push_back("action " + std::to_string(FNext) + " (" + Excerpt(A.Text) + "): " + R.Why);
        std::cerr << "statmach-demo: " << FRefusals.back() << std::endl;
        if (R.Outcome == script::soRefused) continue;
        Close();
        return;
    }
}

void TPlayer::Close() {
    // Set before the window is closed, so that a Step called from a hook during or after the
    // closing plays nothing more.
    FClosing = true;
    dynamic_cast<THeadlessWindowSystem&>(Application->WindowSystem()).CloseWindow(FForm);
}

TTracer::TTracer(TFormDemo* Form, std::ostream& Out) : FForm(Form), FOut(Out) {
    FForm->StateMachine1->AddObserver(this);
    Application->OnShowMessage = [this](TObject*, const std::string& Text) {
        FOut << "message\t" << platform::TraceField(Text) << std::endl;
    };
}

TTracer::~TTracer() { Application->OnShowMessage = nullptr; }

void TTracer::StateEntered(statmach::TStateMachine*, statmach::TStateControl* State) {
    namespace live = statmach::live;
    FOut << live::TraceLine({live::evEnter, State->Name(), State->Label()})
         << std::endl;
}

void TTracer::ExceptionRouted(statmach::TStateMachine*, statmach::TStateControl* Node, const Exception& E) {
    namespace live = statmach::live;
    // An exception may arrive without a node; the field then reads nil, so the line keeps its
    // number of fields.
    FOut << live::TraceLine({live::evException, Node ? Node->Name() : std::string("nil"), E.Message()}) << std::endl;
}
