#include "Simulation.h"

#include <algorithm>

#include "Levels.h"

#include "platform/Controls/Placeholder.h"
#include "platform/Encoding.h"
#include "platform/Reflection.h"
#include "platform/Stream/Filer.h"
#include "statmach/live/RunTrace.h"

namespace designer {

using namespace platform;
using namespace statmach;
namespace live = statmach::live;

TSimulation::TSimulation(TCustomForm* Designed, const TStoredForm& Stored) : FDesigned(Designed), FStored(Stored) {
    FShownBy = this;
    const std::string Stream = WriteComponentToBinary(Designed, &FStored);
    FForm = new TForm(nullptr);
    try {
        // Read as the designer reads (classes it cannot build stay as their
        // records, events stay names), then out of design mode to run.
        FForm->SetDesigning(true);
        TStoredForm Context = DesignReadContext();
        ReadComponentFromData(FForm, Stream, &Context);
        FForm->SetDesigning(false);
    } catch (...) {
        TObject::Free(FForm);
        throw;
    }
    // A machine that a sub-state runs is run by it, not on its own.
    auto Runs = [this](TStateMachine* M) { return M->State() && !RunnerOf(FForm, M); };
    for (int32_t I = 0; I < FForm->ComponentCount(); ++I)
        if (auto* M = dynamic_cast<TStateMachine*>(FForm->Components(I)); M && (!FMachine || (!Runs(FMachine) && Runs(M))))
            FMachine = M;
    FNested = HasSubdiagrams(FForm);
    for (int32_t I = 0; I < FForm->ComponentCount(); ++I) {
        auto* M = dynamic_cast<TStateMachine*>(FForm->Components(I));
        if (!M) continue;
        // The diagram is shown and driven one state at a time; verification
        // stays as the diagram says.
        auto Options = M->Options();
        Options.Include(soInteractive).Include(soSingleStep);
        M->SetOptions(Options);
        M->SetVisible(true);
        M->SetActive(false);
    }
    // A form without a machine covers nothing, and says so by its name.
    FCoverage.Coverage().FormName = FForm->Name();
    if (FMachine) {
        FInitial = FMachine->State();
        FMachine->AddObserver(this);
        FCoverage.Watch(FMachine);
        FMachine->OnException = [this](TStateMachine*, TStateControl* Node, Exception* E) {
            if (FFault.empty()) FFault = (Node ? Node->Name() + ": " : std::string()) + E->Message();
        };
    }
    // The sub-diagrams the run enters are watched as its own machine is.
    if (FNested)
        for (int32_t I = 0; I < FForm->ComponentCount(); ++I)
            if (auto* M = dynamic_cast<TStateMachine*>(FForm->Components(I)); M && M != FMachine && RunnerOf(FForm, M)) {
                M->AddObserver(this);
                FCoverage.Watch(M);
                M->OnException = FMachine ? FMachine->OnException : TStateExceptionEvent();
            }
    // A state whose kind asks a question (a decision) asks the user instead of calling code.
    for (int32_t I = 0; I < FForm->ComponentCount(); ++I)
        if (auto* S = dynamic_cast<TStateControl*>(FForm->Components(I)))
            if (S->AskWith([this, Name = S->Name()](bool& Result) {
                    if (FHaveAnswer) Result = FAnswer;  // else: the default, as it came in
                    Say(live::TraceLine({live::evAnswer, Name, Result ? "yes" : "no"}));
                    FHaveAnswer = false;
                }))
                FAsks.insert(S);
    // What escapes a step (a request the machine does not route) ends the run
    // here rather than in a message box.
    FKeptOnException = Application->OnException;
    Application->OnException = [this](TObject*, Exception* E) {
        if (FFault.empty()) FFault = E->Message();
    };
    FForm->SetBounds(0, 0, FDesigned->Width(), FDesigned->Height());
    FForm->Show();
    Application->ProcessMessages();
}

TSimulation::~TSimulation() {
    Application->OnException = FKeptOnException;
    TObject::Free(FForm);  // the machine goes, and the observers hear of it
    Application->ProcessMessages();
}

void TSimulation::Say(const std::string& Line) {
    FTrace.push_back(Line);
    if (OnTrace) OnTrace(Line);
}

void TSimulation::End(const std::string& Why) {
    FStatus = rsEnded;
    if (FMachine) FMachine->SetActive(false);
    Say(live::TraceLine({live::evEnded, {}, Why}));
}

void TSimulation::StateEntered(TStateMachine* Machine, TStateControl* State) {
    ++FEntered;
    // A form with sub-diagrams names the machine of each state entered.
    Say(live::TraceLine({live::evEnter, State->Name(), State->Label(), FNested && Machine ? Machine->Name() : std::string()}));
}

// A state a sub-machine enters in the step that started it (its start
// state) has its breakpoint looked at here: the run stops before it.
void TSimulation::StateEntering(TStateMachine* Machine, TStateControl* State) {
    if (State == FPassing || FBreakAt || !HasBreakpoint(State->Name())) return;
    FBreakAt = State;
    Machine->Stop();
}

void TSimulation::RunEnded(TStateMachine* Machine, TRunEndReason Reason, TStateControl*) {
    // A sub-machine's end goes on to the machine around it, which says how the run goes.
    if (Machine != FMachine) return;
    FStepEnded = true;
    FStepEnd = Reason;
}

void TSimulation::Start() {
    if (!FMachine) {
        End("the form has no state machine");
        return;
    }
    if (!FInitial) {
        End("No initial state specified");
        return;
    }
    FMachine->SetActive(false);
    FMachine->SetState(FInitial);
    FStatus = rsRunning;
    FNextDue = 0;
    FHaveAnswer = FPassBreakpoint = false;
    FAsking.clear();
}

void TSimulation::Stop() {
    if (FStatus != rsRunning && FStatus != rsAsking) return;
    FStatus = rsPaused;
    FAsking.clear();
    Say(live::TraceLine({live::evEnded, {}, "stopped"}));
}

bool TSimulation::Continue() {
    if (FStatus != rsPaused || !FMachine || !FMachine->Innermost()->State()) return false;
    FPassBreakpoint = true;  // the state it paused before is entered now
    FStatus = rsRunning;
    FNextDue = 0;
    return true;
}

void TSimulation::Answer(bool Yes) {
    if (FStatus != rsAsking) return;
    FHaveAnswer = true;
    FAnswer = Yes;
    FAsking.clear();
    FStatus = rsRunning;
    FNextDue = 0;
}

void TSimulation::Step() {
    SingleStep = true;
    if (FStatus == rsIdle || FStatus == rsEnded) Start();
    Continue();
}

std::string TSimulation::EventNames(const TComponent* State) const {
    const TComponent* Designed = FDesigned->FindComponent(State->Name());
    if (!Designed) return {};
    std::string Out;
    for (const auto& P : Designed->ClassType().Properties()) {
        if (P->Kind != pkMethod) continue;
        const TStoredComponent* Stored = FStored.Find(Designed);
        if (!Stored) continue;
        for (const TStoredComponent::TEntry& E : Stored->Entries)
            if (SameText(E.Name(), P->Name) && E.Read().Type == vaIdent)
                Out += (Out.empty() ? "" : ", ") + P->Name + " = " + E.Read().Bytes;
    }
    return Out;
}

void TSimulation::ShowEntered(const std::string& Name) {
    auto* State = dynamic_cast<TStateControl*>(FForm->FindComponent(Name));
    if (!State || !State->StateMachine()) return;
    State->StateMachine()->SetState(State);  // not active: only the highlight moves
    // The sub-state that runs the machine shows its state in its miniature.
    if (FNested)
        for (int32_t I = 0; I < FForm->ComponentCount(); ++I)
            if (auto* S = dynamic_cast<TStateControl*>(FForm->Components(I)); S && S->SubMachine() == State->StateMachine())
                S->Invalidate();
}

int TSimulation::Tick(uint64_t NowMs, int Limit) {
    if (FLive) return 0;
    int Count = 0;
    while (Count < Limit && FStatus == rsRunning && NowMs >= FNextDue) {
        // Inside a sub-diagram the next state is the innermost machine's.
        TStateControl* Next = FMachine ? FMachine->Innermost()->State() : nullptr;
        if (!Next) {
            End("nowhere to go");
            break;
        }
        if (!FPassBreakpoint && HasBreakpoint(Next->Name())) {
            FStatus = rsPaused;
            Say(live::TraceLine({live::evPause, Next->Name(), {}}));
            break;
        }
        FPassBreakpoint = false;
        if (FAsks.count(Next) && !AnswerWithDefaults && !FHaveAnswer) {
            FStatus = rsAsking;
            FAsking = Next->Name();
            Say(live::TraceLine({live::evAsk, Next->Name(), {}}));
            break;
        }
        // One state: entered, its transition requested, the engine halts
        // before the next one (its single step).
        FStepEnded = false;
        FFault.clear();
        FPassing = Next;
        FBreakAt = nullptr;
        const uint64_t EnteredBefore = FEntered;
        try {
            FMachine->Execute();
            Application->ProcessMessages();
        } catch (const Exception& E) {
            if (FFault.empty()) FFault = E.Message();
        }
        FPassing = nullptr;
        // Entering a sub-state enters its sub-machine's start in the same step.
        Count += static_cast<int>(std::max<uint64_t>(FEntered - EnteredBefore, 1));
        FNextDue = NowMs > UINT64_MAX - PauseMs ? UINT64_MAX : NowMs + PauseMs;
        if (FBreakAt && FFault.empty()) {
            FStatus = rsPaused;
            Say(live::TraceLine({live::evPause, FBreakAt->Name(), {}}));
            FBreakAt = nullptr;
            break;
        }
        FBreakAt = nullptr;
        if (!FFault.empty()) {
            End("exception: " + FFault);
            break;
        }
        if (FStepEnded && FStepEnd == reNowhereToGo) {
            End("nowhere to go");
            break;
        }
        if (FStepEnded && FStepEnd == reException) {
            End("exception");
            break;
        }
        if (SingleStep) {
            FStatus = rsPaused;
            break;
        }
    }
    return Count;
}

} // namespace designer
