// A form with a sub-state, its base class written by statmach-formc: the
// sub-state and the sub-machine's states are typed fields like every
// component, their handlers bound by name, and the program runs both levels.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Nested_form.h"
#include "platform/Application.h"
#include "platform/backend/Headless.h"

using namespace platform;
using namespace statmach;

namespace {
// Shared by the form's handlers and the tests; SetUp empties it so that each test sees only its
// own run.
std::vector<std::string> Log;
} // namespace

class TNested : public TNestedBase {
public:
    using TNestedBase::TNestedBase;
    // The cast is unchecked: it holds only while this handler is bound to events whose sender is a
    // component.
    void Entered(TObject* Sender) override { Log.push_back("enter " + static_cast<TComponent*>(Sender)->Name()); }
    void Left(TObject* Sender) override { Log.push_back("exit " + static_cast<TComponent*>(Sender)->Name()); }

protected:
    ~TNested() override = default;
};

namespace {

class NestedForm : public ::testing::Test {
protected:
    // The classes are registered before CreateForm, which needs them to build the form's
    // components, and CreateForm fills in Form.
    void SetUp() override {
        Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
        Application->Reset();
        RegisterStatmachClasses();
        Log.clear();
        Application->CreateForm(Form);
    }
    // Messages still queued after the form is freed are processed before the application is reset.
    void TearDown() override {
        TObject::Free(Form);
        Application->ProcessMessages();
        Application->Reset();
    }
    TNested* Form = nullptr;
};

} // namespace

TEST_F(NestedForm, TheSubStateAndTheSubMachinesStatesAreTypedFields) {
    TStateSubmachine* Sub = Form->Checkout;
    // Stops the test here, since the next lines dereference Sub.
    ASSERT_NE(Sub, nullptr);
    EXPECT_EQ(Sub->Submachine(), Form->Payment);
    EXPECT_TRUE(Sub->History());
    TStateNode* Charge = Form->Charge;
    EXPECT_EQ(Charge->StateMachine(), Form->Payment);
}

TEST_F(NestedForm, TheProgramRunsBothLevels) {
    Form->Main->Execute();
    Application->ProcessMessages();
    // Checkout's exit comes after Charge's, so the outer state is left only once the inner run is
    // over. Paid and Finish leave no lines here, so the machines' final states are checked
    // separately.
    EXPECT_EQ(Log, (std::vector<std::string>{"enter Checkout", "enter PayStart", "enter Charge", "exit Charge",
                                             "exit Checkout"}));
    EXPECT_EQ(Form->Main->State(), Form->Finish);
    EXPECT_EQ(Form->Payment->State(), Form->Paid);
}
