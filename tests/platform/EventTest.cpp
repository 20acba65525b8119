/*
 * Checks how an event holds its handler, either as an object with one of its methods or as a plain
 * callable, and how a published method is bound by name. THandlers supplies the handlers and notes
 * each click together with its own name, so a test can tell which method ran on which object.
 * FindMethod yields a published method, FromPublished binds it to an object, and FindMethodByCode
 * leads from the bound code back to the name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"

using namespace platform;

namespace {

using TAnswerEvent = TEvent<TObject*, bool&>;

class THandlers : public TComponent {
    PLATFORM_CLASS(THandlers, TComponent)

protected:
    ~THandlers() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    using TComponent::TComponent;
    std::vector<std::string> Seen;
    void Button1Click(TObject*) { Seen.push_back("Button1Click " + Name()); }
    void Button2Click(TObject*) { Seen.push_back("Button2Click " + Name()); }
    void DecideNo(TObject*, bool& Result) { Result = false; }
};

// The strings are the names that FindMethod searches, so a method has to be listed here to be
// bound by name.
PLATFORM_IMPLEMENT_CLASS(THandlers,
    C.Method("Button1Click", &THandlers::Button1Click);
    C.Method("Button2Click", &THandlers::Button2Click);
    C.Method("DecideNo", &THandlers::DecideNo);)

} // namespace

TEST(Event, UnassignedByDefault) {
    TNotifyEvent E;
    EXPECT_FALSE(E.Assigned());
    EXPECT_FALSE(E);
    // An event made from null equals one that was never set, so assigning null clears it.
    EXPECT_EQ(E, TNotifyEvent(nullptr));
}

TEST(Event, BoundMethodsCallAndCompareByObjectAndMethod) {
    auto HeldA = MakeOwned<THandlers>(nullptr), HeldB = MakeOwned<THandlers>(nullptr);
    THandlers& A = *HeldA;
    THandlers& B = *HeldB;
    A.SetName("A");
    TNotifyEvent E(&A, &THandlers::Button1Click);
    ASSERT_TRUE(E.Assigned());
    E(nullptr);
    EXPECT_EQ(A.Seen, (std::vector<std::string>{"Button1Click A"}));
    EXPECT_EQ(E, TNotifyEvent(&A, &THandlers::Button1Click));
    // The same method on another object is a different handler; both halves must match.
    EXPECT_NE(E, TNotifyEvent(&B, &THandlers::Button1Click));
    EXPECT_NE(E, TNotifyEvent(&A, &THandlers::Button2Click));
    EXPECT_TRUE(E.IsMethod());
    EXPECT_EQ(E.Data(), &A);
}

TEST(Event, ReferenceParametersReachTheHandler) {
    auto HeldH = MakeOwned<THandlers>(nullptr);
    THandlers& H = *HeldH;
    TAnswerEvent E(&H, &THandlers::DecideNo);
    bool Result = true;
    // Result goes through the event by reference. Were it copied on the way, the handler's false
    // would be lost and Result would stay true.
    E(nullptr, Result);
    EXPECT_FALSE(Result);
}

TEST(Event, PlainCallablesAreAccepted) {
    int Calls = 0;
    TNotifyEvent E = [&](TObject*) { ++Calls; };
    TNotifyEvent Copy = E;
    E(nullptr);
    Copy(nullptr);
    EXPECT_EQ(Calls, 2);
    EXPECT_EQ(E, Copy) << "a copy holds the same callable";
    // Two lambdas with the same text are still different callables; equality comes from copying an
    // event, not from what the code does.
    EXPECT_NE(E, TNotifyEvent([&](TObject*) { ++Calls; }));
    EXPECT_FALSE(E.IsMethod());
}

TEST(Event, PublishedMethodsBindByNameAndNameTheirBinding) {
    auto HeldForm = MakeOwned<THandlers>(nullptr);
    THandlers& Form = *HeldForm;
    Form.SetName("Form");
    const TPublishedMethod* M = Form.ClassType().FindMethod("button1click");
    ASSERT_NE(M, nullptr) << "method names are found regardless of case";
    TNotifyEvent E = TNotifyEvent::FromPublished(&Form, *M);
    ASSERT_TRUE(E.Assigned());
    E(nullptr);
    EXPECT_EQ(Form.Seen, (std::vector<std::string>{"Button1Click Form"}));
    EXPECT_EQ(E, TNotifyEvent(&Form, &THandlers::Button1Click)) << "bound by name equals bound in code";

    // The way back needs the thunk as well as the code pointer. This is how an assigned handler
    // can be given its published name again.
    const TPublishedMethod* Back = Form.ClassType().FindMethodByCode(E.Code(), M->Thunk);
    ASSERT_NE(Back, nullptr);
    EXPECT_EQ(Back->Name, "Button1Click");
}

TEST(Event, PublishedMethodOfAnotherSignatureDoesNotBind) {
    auto HeldForm = MakeOwned<THandlers>(nullptr);
    THandlers& Form = *HeldForm;
    const TPublishedMethod* M = Form.ClassType().FindMethod("DecideNo");
    ASSERT_NE(M, nullptr);
    // A handler of the wrong signature gives an unassigned event and raises nothing, so the caller
    // has to test Assigned. The same method does bind to TAnswerEvent, whose parameters match.
    EXPECT_FALSE(TNotifyEvent::FromPublished(&Form, *M).Assigned());
    EXPECT_TRUE(TAnswerEvent::FromPublished(&Form, *M).Assigned());
    EXPECT_EQ(Form.ClassType().FindMethod("Missing"), nullptr);
}
