// A traffic light as a state machine built in code: red, red and amber,
// green, amber and back to red, with one decision on the way. Handlers are
// lambdas and bound methods; a run observer prints every state entered. Then a
// second diagram is read from a form file and run to its stop.
//   traffic-light [--headless] [--coverage FILE] [--live]
// --live opens the live endpoint and holds the first state until a designer
// has attached (statmach-designer --attach PID) and said continue.

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Stream/Filer.h"
#include "platform/backend/Headless.h"
#include "platform/backend/Sdl.h"
#include "statmach/Statmach.h"
#include "statmach/live/Live.h"

using namespace platform;
using namespace statmach;

// Prints each state as the machine enters it.
class TPrinter : public TRunObserver {
public:
    void StateEntered(TStateMachine*, TStateControl* State) override { std::cout << State->Hint() << '\n'; }
};

// The controller's bound methods: the light goes round twice, then stops.
class TController : public TObject {
public:
    explicit TController(TStateMachine* M) : FMachine(M) {}
    void AmberLeft(TObject*) {
        if (++FRounds == 2) FMachine->Stop();
    }
    void PedestrianWaiting(TStateBoolean*, bool& Result) { Result = FRounds == 1; }

private:
    TStateMachine* FMachine;
    int FRounds = 0;
};

template <class T>
T* Place(TForm* Form, TStateMachine* M, const char* Name, const char* Caption, int X, int Y) {
    auto* S = new T(Form);
    S->SetName(Name);
    S->SetParent(M);
    S->SetBounds(X, Y, 90, 35);
    S->SetHint(Caption);
    return S;
}

int main(int argc, char** argv) {
    bool Headless = false, Live = false;
    std::string CoverageFile;  // --coverage FILE: what the first diagram's run took
    for (int I = 1; I < argc; ++I) {
        if (std::strcmp(argv[I], "--headless") == 0) Headless = true;
        if (std::strcmp(argv[I], "--live") == 0) Live = true;
        if (std::strcmp(argv[I], "--coverage") == 0 && I + 1 < argc) CoverageFile = argv[++I];
    }
    std::string Why;
    std::unique_ptr<TWindowSystem> Window = Headless ? nullptr : OpenSdlWindowSystem(Why);
    if (Window)
        Application->SetWindowSystem(std::move(Window));
    else
        Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    RegisterStatmachClasses();

    auto* Form = new TForm(Application);
    Form->SetName("TrafficLight");  // the coverage file says which form it is of
    Form->SetCaption("Traffic light");
    Form->SetBounds(0, 0, 520, 200);
    auto* M = new TStateMachine(Form);
    M->SetParent(Form);
    M->SetAlign(alClient);
    M->SetOptions({soInteractive, soVerifyTransitions});
    M->Show();

    auto* Red = Place<TStateStart>(Form, M, "Red", "Red", 10, 20);
    auto* Ask = Place<TStateBoolean>(Form, M, "Ask", "Pedestrian waiting?", 130, 10);
    auto* Walk = Place<TStateNode>(Form, M, "Walk", "Walk signal", 130, 120);
    auto* RedAmber = Place<TStateNode>(Form, M, "RedAmber", "Red and amber", 250, 20);
    auto* Green = Place<TStateNode>(Form, M, "Green", "Green", 370, 20);
    auto* Amber = Place<TStateNode>(Form, M, "Amber", "Amber", 370, 120);
    Red->SetDefaultTransition(Ask);
    Ask->SetTrueState(Walk);
    Ask->SetFalseState(RedAmber);
    Ask->SetDefault(false);
    Walk->SetDefaultTransition(RedAmber);
    RedAmber->SetDefaultTransition(Green);
    Green->SetDefaultTransition(Amber);
    Amber->SetDefaultTransition(Red);

    TController Controller(M);
    Ask->OnEnterState = TBooleanStateEvent(&Controller, &TController::PedestrianWaiting);  // a bound method
    Amber->OnExitState = TNotifyEvent(&Controller, &TController::AmberLeft);
    Green->OnEnterState = [](TObject*) { Sleep(100); };  // a lambda: green lasts a while
    TPrinter Printer;
    M->AddObserver(&Printer);
    // Which states and connectors the run took, for the designer or statmach-render --coverage.
    TCoverageObserver Coverage(M);

    // A designer may watch the run: asked for here, or by STATMACH_LIVE=1.
    try {
        statmach::live::TLiveOptions Watched;
        Watched.WaitForPeer = true;
        if (Live)
            std::cerr << "traffic-light: live at " << statmach::live::StartLiveEndpoint(Watched) << '\n';
        else
            statmach::live::StartLiveEndpointFromEnvironment();
    } catch (const Exception& E) {
        std::cerr << "traffic-light: " << E.Message() << '\n';
        return 1;
    }

    Form->Show();
    M->SetState(Red);
    M->Execute();
    Application->ProcessMessages();

    // A second diagram, read from a form file at run time.
    std::ifstream In(CROSSING_FORM, std::ios::binary);
    std::string Data{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    auto* Crossing = new TForm(Application);
    try {
        ReadComponentFromData(Crossing, Data);
    } catch (const Exception& E) {
        std::cerr << "traffic-light: " << CROSSING_FORM << ": " << E.Message() << '\n';
        statmach::live::StopLiveEndpoint();
        return 1;
    }
    auto* Machine = static_cast<TStateMachine*>(Crossing->FindComponent("Machine"));
    Machine->AddObserver(&Printer);
    Machine->Execute();
    Application->ProcessMessages();

    if (!CoverageFile.empty()) {
        try {
            Coverage.Save(CoverageFile);
        } catch (const Exception& E) {
            std::cerr << "traffic-light: " << E.Message() << '\n';
            return 1;
        }
        std::cerr << Summarize(Form, Coverage.Coverage()).Text() << '\n';
    }

    statmach::live::StopLiveEndpoint();
    M->RemoveObserver(&Printer);
    Machine->RemoveObserver(&Printer);
    TObject::Free(Crossing);
    TObject::Free(Form);
    return 0;
}
