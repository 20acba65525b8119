/*
 * Checks how components own, name, notify and describe one another. The tests build small trees of
 * watchers that append what they hear, and their own destruction, to one shared Log, then compare
 * that Log with the expected sequence. Building a tree can fill the Log too, so it is cleared
 * again just before the step under test. Freeing a root also frees what it still owns, so the
 * tests release the roots and leave the rest to them.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "platform/Component.h"
#include "platform/Exception.h"

using namespace platform;

namespace {

std::vector<std::string> Log;

// Records every notification it hears, and what the removed component still
// knew about itself at that moment.
class TWatcher : public TComponent {
    PLATFORM_CLASS(TWatcher, TComponent)

public:
    using TComponent::TComponent;
    TComponent* Ref = nullptr;
    // Lives in the derived part of the object, so it is readable only until ~TWatcher has run;
    // seeing it in a log line proves the removal was announced before destruction began.
    std::string Payload = "whole";

protected:
    ~TWatcher() override { Log.push_back("destroy " + Name()); }
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        std::string What = Operation == opRemove ? "remove " : "insert ";
        // Gives null for a plain component, and also for a watcher whose TWatcher part is not yet
        // built or already destroyed; the log line then has no payload.
        auto* W = dynamic_cast<TWatcher*>(AComponent);
        Log.push_back(Name() + " hears " + What + AComponent->Name() + (W ? " (" + W->Payload + ")" : ""));
        // Ref does not own its target, so it must be dropped here or it would dangle; the removal
        // of some other component leaves it alone.
        if (Operation == opRemove && AComponent == Ref) Ref = nullptr;
    }
};

PLATFORM_IMPLEMENT_CLASS(TWatcher)

TWatcher* MakeWatcher(TComponent* Owner, const std::string& Name) {
    auto* W = new TWatcher(Owner);
    // The name is set after construction, so a notification sent from within the constructor
    // carries an empty one.
    W->SetName(Name);
    return W;
}

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override { Log.clear(); }
};

} // namespace

TEST_F(ComponentTest, OwnerHearsInsertAndDestroysWhatItOwns) {
    auto* Form = MakeWatcher(nullptr, "Form");
    auto* A = MakeWatcher(Form, "A");
    MakeWatcher(Form, "B");
    EXPECT_EQ(Form->ComponentCount(), 2);
    EXPECT_EQ(Form->Components(0), A);
    EXPECT_EQ(A->Owner(), Form);
    EXPECT_EQ(A->ComponentIndex(), 0);
    Log.clear();
    TObject::Free(Form);
    // "destroy Form" is logged by ~TWatcher, which runs before the base destructor. For the
    // children to come first, newest before oldest, they must be gone before the Form's own
    // destructor starts. No removal is heard on the way.
    EXPECT_EQ(Log, (std::vector<std::string>{"destroy B", "destroy A", "destroy Form"}));
}

TEST_F(ComponentTest, RemovalIsHeardByOwnerAndEverySiblingWhileTheComponentIsWhole) {
    auto* Form = MakeWatcher(nullptr, "Form");
    auto* A = MakeWatcher(Form, "A");
    auto* B = MakeWatcher(Form, "B");
    auto* C = MakeWatcher(Form, "C");
    B->Ref = C;
    Log.clear();
    TObject::Free(C);
    // The owner passes the news on, newest component first, before its own override speaks.
    EXPECT_EQ(Log, (std::vector<std::string>{"C hears remove C (whole)", "B hears remove C (whole)",
                                             "A hears remove C (whole)", "Form hears remove C (whole)", "destroy C"}));
    EXPECT_EQ(B->Ref, nullptr) << "the reference was cleared on removal";
    EXPECT_EQ(Form->ComponentCount(), 2);
    EXPECT_EQ(Form->FindComponent("C"), nullptr);
    (void)A;
    TObject::Free(Form);
}

TEST_F(ComponentTest, FreeNotificationReachesAcrossOwners) {
    auto* Form1 = MakeWatcher(nullptr, "Form1");
    auto* Form2 = MakeWatcher(nullptr, "Form2");
    auto* Holder = MakeWatcher(Form1, "Holder");
    auto* Target = MakeWatcher(Form2, "Target");
    Holder->Ref = Target;
    // Holder belongs to Form1, so the news Form2 passes to its own components would not reach it
    // without this registration.
    Target->FreeNotification(Holder);
    Log.clear();
    TObject::Free(Target);
    EXPECT_EQ(Holder->Ref, nullptr);
    // Other listeners log the removal as well, so this looks for one entry instead of comparing
    // the whole Log.
    EXPECT_NE(std::find(Log.begin(), Log.end(), "Holder hears remove Target (whole)"), Log.end());
    TObject::Free(Form1);
    TObject::Free(Form2);
}

TEST_F(ComponentTest, FreeNotificationIsForgottenWhenTheListenerGoesFirst) {
    auto* Listener = MakeWatcher(nullptr, "Listener");
    auto* Target = MakeWatcher(nullptr, "Target");
    Target->FreeNotification(Listener);
    TObject::Free(Listener);
    Log.clear();
    TObject::Free(Target);  // must not call the freed listener
    EXPECT_EQ(Log, (std::vector<std::string>{"destroy Target"}));
}

// Free is the one way to destroy a component: neither delete nor the stack can.
static_assert(!std::is_destructible_v<TComponent>);
// Checked separately because a descendant could declare its destructor public again.
static_assert(!std::is_destructible_v<TWatcher>);

namespace {
// A descendant whose constructor fails after the base has joined the owner.
class TFailing : public TComponent {
public:
    // The base is complete when the throw comes, so ~TComponent runs but no TFailing destructor
    // does; undoing the ownership, the name and the notification link falls to the base alone.
    TFailing(TComponent* AOwner, TComponent* Watched) : TComponent(AOwner) {
        SetName("Failing");
        FreeNotification(Watched);
        throw Exception("cannot be made");
    }
};
} // namespace

TEST_F(ComponentTest, AConstructorThatFailsLeavesNoTraceInItsOwnerOrItsPartners) {
    auto* Form = MakeWatcher(nullptr, "Form");
    auto* Other = MakeWatcher(nullptr, "Other");
    EXPECT_THROW(new TFailing(Form, Other), Exception);
    EXPECT_EQ(Form->ComponentCount(), 0);
    EXPECT_EQ(Form->FindComponent("Failing"), nullptr);
    Log.clear();
    TObject::Free(Other);  // its partner list must not name the half-made component
    EXPECT_EQ(Log, (std::vector<std::string>{"destroy Other"}));
    TObject::Free(Form);
}

TEST_F(ComponentTest, NamesMustBeIdentifiers) {
    auto* Owned = new TComponent(nullptr);
    TComponent& C = *Owned;
    // One name for each broken rule: a leading digit, a space, a hyphen, and bytes outside ASCII.
    const char* Bad[] = {"1Node", "State Node", "Node-1", "Zustand\xc3\xa4"};
    for (const char* Name : Bad) {
        try {
            C.SetName(Name);
            ADD_FAILURE() << Name;
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), std::string("'") + Name + "' is not a valid component name");
        }
    }
    EXPECT_EQ(C.Name(), "");
    C.SetName("_State1");
    EXPECT_EQ(C.Name(), "_State1");
    // The empty name is exempt from the identifier rule and makes the component nameless again.
    C.SetName("");
    EXPECT_EQ(C.Name(), "");
    TObject::Free(Owned);
}

TEST_F(ComponentTest, NamesAreUniqueAmongTheOwnersComponentsRegardlessOfCase) {
    auto* Owner = new TComponent(nullptr);
    TComponent& Form = *Owner;
    auto* A = new TComponent(&Form);
    auto* B = new TComponent(&Form);
    A->SetName("StateNode1");
    B->SetName("StateNode2");
    try {
        B->SetName("STATENODE1");
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "A component named STATENODE1 already exists");
    }
    EXPECT_EQ(B->Name(), "StateNode2") << "a refused rename keeps the old name";
    A->SetName("STATENODE1");  // a change of case of one's own name is fine
    EXPECT_EQ(Form.FindComponent("statenode1"), A);
    EXPECT_EQ(Form.FindComponent("StateNode2"), B);
    // Lookup must forget the old name as well as learn the new one.
    A->SetName("Renamed");
    EXPECT_EQ(Form.FindComponent("StateNode1"), nullptr);
    EXPECT_EQ(Form.FindComponent("renamed"), A);
    auto* Other = new TComponent(nullptr);
    Other->SetName("StateNode2");  // another owner's names don't clash
    TObject::Free(Other);
    TObject::Free(Owner);
}

TEST_F(ComponentTest, StateFlagsAndLoaded) {
    auto* Owner = new TComponent(nullptr);
    TComponent& Form = *Owner;
    auto* A = new TComponent(&Form);
    // The flag passes down to components already owned; Late, below, picks it up on joining.
    Form.SetDesigning(true);
    EXPECT_TRUE(A->ComponentState().Contains(csDesigning));
    auto* Late = new TComponent(&Form);
    EXPECT_TRUE(Late->ComponentState().Contains(csDesigning)) << "inserted into a designed owner";
    A->SetComponentStateFlag(csLoading, true);
    A->Loaded();
    EXPECT_FALSE(A->ComponentState().Contains(csLoading));
    TObject::Free(Owner);
}

TEST_F(ComponentTest, ClassInformation) {
    auto* W = MakeWatcher(nullptr, "W");
    EXPECT_EQ(W->ClassName(), "TWatcher");
    EXPECT_TRUE(W->InheritsFrom(TComponent::StaticClass()));
    EXPECT_FALSE(TComponent::StaticClass().InheritsFrom(TWatcher::StaticClass()));
    ASSERT_NE(TWatcher::StaticClass().Factory(), nullptr);
    // The factory takes the owner and returns a base pointer, so W owns Made and frees it at the
    // end.
    TComponent* Made = TWatcher::StaticClass().Factory()(W);
    EXPECT_EQ(Made->ClassName(), "TWatcher");
    EXPECT_EQ(Made->Owner(), W);
    EXPECT_EQ(TObject::StaticClass().Factory(), nullptr);
    TObject::Free(W);
}
