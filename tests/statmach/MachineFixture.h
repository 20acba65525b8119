/*
 * Builds, for each test, a form on a headless window system with one state machine parented on it,
 * and takes the form down again afterwards. Handlers installed by the fixture's helpers append
 * lines to one shared log, so a test can compare the exact order of events with a list of strings.
 * The recorder keeps a separate log of what a run observer is told. Transitions travel as posted
 * messages, so a test has to pump the queue with Settle to get past the step that Execute performs
 * directly.
 */
#pragma once
// A form with one machine, controls added by name, and a log of what the run did.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/backend/Headless.h"
#include "statmach/Statmach.h"

namespace statmach::testing {

using namespace platform;

inline std::string NameOf(const TStateControl* C) { return C ? C->Name() : "nil"; }

// The reference cast throws std::bad_cast if another window system is installed; SetUp installs
// the headless one before a test body runs.
inline THeadlessWindowSystem& Headless() {
    return dynamic_cast<THeadlessWindowSystem&>(Application->WindowSystem());
}

// Records what observers see, as text.
class TRecorder : public TRunObserver {
public:
    std::vector<std::string> Log;
    void StateEntered(TStateMachine*, TStateControl* S) override { Log.push_back("entered " + NameOf(S)); }
    void StateLeft(TStateMachine*, TStateControl* S) override { Log.push_back("left " + NameOf(S)); }
    void TransitionRequested(TStateMachine*, TStateControl* From, TStateControl* To) override {
        Log.push_back("requested " + NameOf(From) + "->" + NameOf(To));
    }
    void RunEnded(TStateMachine*, TRunEndReason Why, TStateControl* S) override {
        // Indexed by the numeric value of TRunEndReason, so the strings must stay in the order of
        // its enumerators.
        static const char* Names[] = {"stopped", "single step", "nowhere to go", "exception"};
        Log.push_back(std::string("ended ") + Names[Why] + " at " + NameOf(S));
    }
    void ExceptionRouted(TStateMachine*, TStateControl* Node, const Exception& E) override {
        Log.push_back("routed " + NameOf(Node) + ": " + E.Message());
    }
};

class MachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
        Application->Reset();
        Form = new TForm(Application);
        Machine = new TStateMachine(Form);
        Machine->SetName("StateMachine1");
        Machine->SetParent(Form);
    }
    void TearDown() override {
        // Only the form is freed here, which is why a test may free Machine early.
        TObject::Free(Form);
        Application->ProcessMessages();
        Application->Reset();
    }

    // The form is the owner whatever the parent is, so Form->FindComponent finds these controls
    // even when they sit on another machine.
    template <class T>
    T* Add(const std::string& Name, TWinControl* Parent = nullptr) {
        T* C = new T(Form);
        C->SetName(Name);
        C->SetParent(Parent ? Parent : Machine);
        return C;
    }

    // Logs enter and exit of a node, and every change of state, to Log.
    void Watch(TStateNode* N) {
        N->OnEnterState = [this](TObject* S) { Log.push_back("enter " + static_cast<TComponent*>(S)->Name()); };
        N->OnExitState = [this](TObject* S) { Log.push_back("exit " + static_cast<TComponent*>(S)->Name()); };
    }
    void WatchChanges() {
        Machine->OnChangeState = [this](TStateMachine*, TStateControl* From, TStateControl* To) {
            Log.push_back("change " + NameOf(From) + "->" + NameOf(To));
        };
    }
    void CatchExceptions() {
        Machine->OnException = [this](TStateMachine*, TStateControl* Node, Exception* E) {
            Log.push_back("exception " + NameOf(Node) + ": " + E->Message());
        };
    }
    // Runs the loop until the queue is empty.
    void Settle() { Application->ProcessMessages(); }

    // Only Exception and its descendants become text; anything else passes through to the caller.
    static std::string MessageOf(const std::function<void()>& F) {
        try {
            F();
        } catch (const Exception& E) {
            return E.Message();
        }
        return "(nothing raised)";
    }

    TForm* Form = nullptr;
    TStateMachine* Machine = nullptr;
    std::vector<std::string> Log;
};

} // namespace statmach::testing
