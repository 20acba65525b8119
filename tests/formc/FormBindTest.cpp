// A form with every kind of component and every event signature, its base
// class written by statmach-formc and its bytes embedded by the build: the
// derived class only gives the handlers, and reading the form binds all of
// them, so running the machine and using the controls calls them.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AllKinds_form.h"
#include "platform/Application.h"
#include "platform/backend/Headless.h"

using namespace platform;
using namespace statmach;

namespace {

// Each handler appends one entry here, so the tests can check which events fired and in what
// order. It outlives a single test, so SetUp and RunFromStart both empty it.
std::vector<std::string> Log;

// The cast gives null for a null object as well as for one that is not a component, and both are
// logged as "?".
std::string NameOf(TObject* O) {
    auto* C = dynamic_cast<TComponent*>(O);
    return C ? C->Name() : "?";
}

} // namespace

// At global scope, where the generated header expects the form's class.
class TAllKinds : public TAllKindsBase {
public:
    using TAllKindsBase::TAllKindsBase;
    // AskEnterState hands this to the machine: true leads from Ask through the links to Work,
    // false straight to Done.
    bool AskAnswer = true;
    bool Bomb = false;

    void FormClose(TObject*, TCloseAction&) override { Log.push_back("close"); }
    void FormCloseQuery(TObject*, bool& CanClose) override {
        Log.push_back("close query");
        // The close only goes on to FormClose while this is true, which is why "close" follows
        // "close query" in the log.
        CanClose = true;
    }
    void FormHide(TObject*) override { Log.push_back("hide"); }
    void FormShow(TObject*) override { Log.push_back("show"); }
    void MachineChangeState(TStateMachine*, TStateControl* From, TStateControl* To) override {
        // Either end may be null and is then written as "-"; the first change of a run has no
        // state to come from and reads "change - > Start".
        Log.push_back("change " + (From ? From->Name() : std::string("-")) + " > " + (To ? To->Name() : std::string("-")));
    }
    void MachineException(TStateMachine*, TStateControl* Node, platform::Exception* Error) override {
        Log.push_back("exception at " + (Node ? Node->Name() : std::string("-")) + ": " + Error->Message());
    }
    void Entered(TObject* Sender) override {
        Log.push_back("enter " + NameOf(Sender));
        // Start shares this handler and is entered first, so the sender is compared to let only
        // Work throw. The entry is logged before the throw and stays in the log.
        if (Bomb && Sender == Work) throw platform::Exception("boom");
    }
    void StartExitState(TObject*) override { Log.push_back("exit Start"); }
    void GoTransition(TObject*) override { Log.push_back("transition Go"); }
    void AskEnterState(TStateBoolean* Sender, bool& Result) override {
        Log.push_back("ask " + Sender->Name());
        Result = AskAnswer;
    }
    void AskExitState(TObject*) override { Log.push_back("exit Ask"); }
    void WorkExitState(TObject*) override { Log.push_back("exit Work"); }
    void Clicked(TObject* Sender) override { Log.push_back("click " + NameOf(Sender)); }

protected:
    // With a protected destructor the form cannot be a local variable or be deleted directly from
    // a test; TearDown releases it through TObject::Free.
    ~TAllKinds() override = default;
};

namespace {

// Each test gets a new fixture and with it a new form, so a changed AskAnswer or Bomb does not
// carry over.
class FormBind : public ::testing::Test {
protected:
    void SetUp() override {
        Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
        Application->Reset();
        // The classes are registered before the form is created, because reading it has to find
        // them by name.
        statmach::RegisterStatmachClasses();
        Log.clear();
        Application->CreateForm(Form);
        Form->Machine->SetOptions({});
    }
    // The form goes first, then the messages still queued are handled, and only then is the
    // application reset for the next test.
    void TearDown() override {
        TObject::Free(Form);
        Application->ProcessMessages();
        Application->Reset();
    }
    // Execute alone does not finish the run: the machine goes on through queued messages, which
    // are pumped here one by one. The limit of 100 ends a machine that keeps posting instead of
    // hanging the test.
    std::vector<std::string> RunFromStart() {
        Log.clear();
        Form->Machine->SetState(Form->Start);
        Form->Machine->Execute();
        for (int I = 0; I < 100 && Application->PendingMessages() > 0; ++I) Application->ProcessOneMessage();
        return Log;
    }
    TAllKinds* Form = nullptr;
};

} // namespace

TEST_F(FormBind, EveryComponentFillsItsField) {
    const std::vector<std::pair<TComponent*, std::string>> Fields = {
        {Form->Machine, "TStateMachine"}, {Form->Start, "TStateStart"},   {Form->Go, "TStateTransition"},
        {Form->Ask, "TStateBoolean"},     {Form->LinkOut, "TStateLink"},  {Form->LinkIn, "TStateLink"},
        {Form->Work, "TStateNode"},       {Form->Done, "TStateStop"},     {Form->Panel, "TPanel"},
        {Form->Button, "TButton"},        {Form->Check, "TCheckBox"}};
    for (const auto& [Field, Class] : Fields) {
        ASSERT_NE(Field, nullptr) << Class;
        EXPECT_EQ(Field->ClassName(), Class) << Field->Name();
        // The field and the form's own lookup by name must give the same object, not merely one of
        // the same class.
        EXPECT_EQ(Form->FindComponent(Field->Name()), Field);
    }
    EXPECT_EQ(Form->ClassName(), "TAllKinds");
}

// Bound by name, a handler is the same event the program would bind itself.
TEST_F(FormBind, AnEventBoundByTheFormEqualsTheProgramsOwnBinding) {
    EXPECT_TRUE(Form->Work->OnEnterState == TNotifyEvent(Form, &TAllKinds::Entered));
    EXPECT_TRUE(Form->Ask->OnEnterState == TBooleanStateEvent(Form, &TAllKinds::AskEnterState));
    EXPECT_TRUE(Form->Check->OnClick == TNotifyEvent(Form, &TAllKinds::Clicked));
}

TEST_F(FormBind, TheMachineCallsEveryStateHandlerAndTheSharedOneForEachState) {
    // A change is logged before the old state's exit, and that before anything the new state logs.
    // The links and Done add no entries of their own, so they show up only in the changes.
    EXPECT_EQ(RunFromStart(),
              (std::vector<std::string>{"change - > Start", "enter Start", "change Start > Go", "exit Start", "transition Go",
                                        "change Go > Ask", "ask Ask", "change Ask > LinkOut", "exit Ask", "change LinkOut > LinkIn",
                                        "change LinkIn > Work", "enter Work", "change Work > Done", "exit Work"}));
}

TEST_F(FormBind, ABooleanHandlersResultChoosesTheWay) {
    Form->AskAnswer = false;
    std::vector<std::string> Run = RunFromStart();
    ASSERT_FALSE(Run.empty());
    // Done logs nothing on entry, so the exit of Ask, which comes after "change Ask > Done", is
    // the last entry.
    EXPECT_EQ(Run.back(), "exit Ask");
    EXPECT_NE(std::find(Run.begin(), Run.end(), "change Ask > Done"), Run.end());
    EXPECT_EQ(std::count(Run.begin(), Run.end(), "enter Work"), 0);
}

TEST_F(FormBind, AnExceptionInAHandlerReachesTheMachinesHandler) {
    Form->Bomb = true;
    std::vector<std::string> Run = RunFromStart();
    EXPECT_NE(std::find(Run.begin(), Run.end(), "exception at Work: boom"), Run.end()) << ::testing::PrintToString(Run);
}

TEST_F(FormBind, TheControlsAndTheFormCallTheirHandlers) {
    Form->Show();
    Form->Button->Click();
    Form->Check->Click();
    Form->Hide();
    Form->Close();
    // The log was last emptied before the form was created, so this also shows that reading the
    // form fires none of the handlers, and that closing a hidden form does not hide it again.
    EXPECT_EQ(Log, (std::vector<std::string>{"show", "click Button", "click Check", "hide", "close query", "close"}));
}
