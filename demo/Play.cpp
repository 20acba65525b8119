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

bool ParseActions(const std::string& Text, std::vector<TAction>& Actions, std::string& Error) {
    std::stringstream In(Text);
    std::string Item;
    while (std::getline(In, Item, ',')) {
        std::string Name = Item, Argument;
        size_t Colon = Item.find(':');
        if (Colon != std::string::npos) {
            Name = Item.substr(0, Colon);
            Argument = Item.substr(Colon + 1);
        }
        TAction A{TAction::akStart, Argument, 0, Item};
        bool NeedsArgument = false;
        if (Name == "start") A.Kind = TAction::akStart;
        else if (Name == "continue") A.Kind = TAction::akContinue;
        else if (Name == "stop") A.Kind = TAction::akStop;
        else if (Name == "idle") A.Kind = TAction::akIdle;
        else if (Name == "close") A.Kind = TAction::akClose;
        else if (Name == "tick") A.Kind = TAction::akTick, NeedsArgument = true;
        else if (Name == "untick") A.Kind = TAction::akUntick, NeedsArgument = true;
        else if (Name == "snapshot") A.Kind = TAction::akSnapshot, NeedsArgument = true;
        else if (Name == "wait") {
            A.Kind = TAction::akWait;
            NeedsArgument = true;
            char* End = nullptr;
            long N = std::strtol(Argument.c_str(), &End, 10);
            if (Argument.empty() || *End || N < 0 || N > 1000000000) {
                Error = "wait needs a count of states, as in wait:20 (got '" + Excerpt(Item) + "')";
                return false;
            }
            A.Count = static_cast<int32_t>(N);
        } else {
            Error = "unknown action '" + Excerpt(Item) + "' (start, continue, stop, tick:NAME, untick:NAME, wait:N, idle, snapshot:FILE.png, close)";
            return false;
        }
        if (NeedsArgument && Argument.empty()) {
            Error = "the action '" + Excerpt(Name) + "' needs an argument, as in " + Excerpt(Name) + ":...";
            return false;
        }
        if (!NeedsArgument && Colon != std::string::npos) {
            Error = "the action '" + Excerpt(Name) + "' takes no argument (got '" + Excerpt(Item) + "')";
            return false;
        }
        Actions.push_back(A);
    }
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
    Application->OnMessageHandled = nullptr;
    Application->OnIdle = nullptr;
}

void TPlayer::Click(TControl* Control) {
    TPoint Centre = Control->ClientToForm({Control->Width() / 2, Control->Height() / 2});
    dynamic_cast<THeadlessWindowSystem&>(Application->WindowSystem()).Click(FForm, Centre.X, Centre.Y);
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
    const TAction& A = FActions[FNext - 1];
    bool Idle = !FForm->StateMachine1->Active();
    if (A.Kind == TAction::akIdle ? Idle : (FEntered >= FWaitUntil || Idle)) {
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
        const TAction& A = FActions[FNext++];
        try {
            Do(A);
        } catch (const Exception& E) {
            // Said at once, among the trace's lines.
            FRefusals.push_back("action " + std::to_string(FNext) + " (" + Excerpt(A.Text) + "): " + E.Message());
            std::cerr << "statmach-demo: " << FRefusals.back() << std::endl;
            if (A.Kind != TAction::akSnapshot) continue;
            Close();
            return;
        }
        if (A.Kind == TAction::akClose) return;
    }
}

void TPlayer::Close() {
    FClosing = true;
    dynamic_cast<THeadlessWindowSystem&>(Application->WindowSystem()).CloseWindow(FForm);
}

void TPlayer::Do(const TAction& A) {
    switch (A.Kind) {
    case TAction::akStart: Click(FForm->Button1); break;
    case TAction::akContinue: Click(FForm->Button2); break;
    case TAction::akStop: Click(FForm->Button3); break;
    case TAction::akTick:
    case TAction::akUntick: {
        TCheckBox* Box = CheckBox(A.Argument);
        if (!Box) throw Exception("there is no check box of that caption");
        if (Box->Checked() != (A.Kind == TAction::akTick)) Click(Box);
        break;
    }
    case TAction::akWait:
        FWaiting = true;
        FWaitUntil = FEntered + static_cast<uint64_t>(A.Count);
        break;
    case TAction::akIdle: FWaiting = true; break;
    case TAction::akSnapshot:
        Application->PaintDirtyForms();
        SavePng(*FForm->Surface(), A.Argument);  // raises when the picture could not be written
        break;
    case TAction::akClose: Close(); break;
    }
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
    FOut << live::TraceLine({live::reEnter, State->Name(), State->Label()})
         << std::endl;
}

void TTracer::ExceptionRouted(statmach::TStateMachine*, statmach::TStateControl* Node, const Exception& E) {
    namespace live = statmach::live;
    FOut << live::TraceLine({live::reException, Node ? Node->Name() : std::string("nil"), E.Message()}) << std::endl;
}
