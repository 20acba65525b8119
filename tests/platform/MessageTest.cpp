/*
 * Drives the application's message loop with windows that log what reaches them, then compares the
 * log with the expected order. Two receivers, A and a derived B, answer through their classes'
 * message tables. Perform and SendMessage reach a handler at once, while posted messages, direct
 * posts, calls and queued input wait until Application->ProcessMessages runs. The tests therefore
 * post first, check what is pending, run the loop and read Log. Hooks set on the Application are
 * taken off again before a test ends, since some refer to its local variables.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "platform/Application.h"
#include "platform/Controls/Control.h"
#include "platform/Controls/Form.h"
#include "platform/Exception.h"

using namespace platform;
using namespace platform::testing;

namespace {

constexpr uint32_t WM_FIRST = WM_USER + 1;
constexpr uint32_t WM_SECOND = WM_USER + 2;
constexpr uint32_t WM_RAISE = WM_USER + 3;
// No class here has a table entry for this one, so it ends in DefaultHandler.
constexpr uint32_t WM_OTHER = WM_USER + 4;

// One log for both windows and for posted calls, so it shows the order between them and not only
// within one window. It outlives a test, so SetUp clears it.
std::vector<std::string> Log;

// A window whose handlers write its name, the handler and LParam to Log. Tests number their posts
// through LParam, so an entry such as "A first 1" tells which post arrived where.
class TReceiver : public TWinControl {
    PLATFORM_CLASS(TReceiver, TWinControl)

protected:
    ~TReceiver() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    using TWinControl::TWinControl;
    // Runs inside WMFirst after the log line is written, so what it does, even running the loop
    // again, is logged after the message that caused it. Left empty, it is skipped.
    std::function<void(TMessage&)> OnFirst;

protected:
    void WMFirst(TMessage& M) {
        Log.push_back(Name() + " first " + std::to_string(M.LParam));
        if (OnFirst) OnFirst(M);
    }
    void WMSecond(TMessage& M) {
        Log.push_back(Name() + " second " + std::to_string(M.LParam));
        // Perform and SendMessage hand this back to the caller, which is how the tests know that
        // this handler answered.
        M.Result = 42;
    }
    // WParam chooses what is thrown: 0 gives the platform's Exception, which the loop handles, and
    // anything else a std::runtime_error, which leaves ProcessMessages.
    void WMRaise(TMessage& M) {
        if (M.WParam == 0) throw Exception("raised in a handler");
        throw std::runtime_error("not an Exception");
    }
    // Logs the message number, not LParam, and does not call the inherited handler, so an
    // unhandled message stops here.
    void DefaultHandler(TMessage& M) override { Log.push_back(Name() + " default " + std::to_string(M.Msg)); }
};

// Binds each message number to a method. Dispatch goes by this table, so a handler without an
// entry here is not reached by its message.
PLATFORM_IMPLEMENT_CLASS(TReceiver,
    C.Message<&TReceiver::WMFirst>(WM_FIRST);
    C.Message<&TReceiver::WMSecond>(WM_SECOND);
    C.Message<&TReceiver::WMRaise>(WM_RAISE);)

// Inherits WM_FIRST and WM_RAISE, answers WM_SECOND itself.
class TDerivedReceiver : public TReceiver {
    PLATFORM_CLASS(TDerivedReceiver, TReceiver)

protected:
    ~TDerivedReceiver() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    using TReceiver::TReceiver;

protected:
    // This hides TReceiver::WMSecond rather than overriding it, as neither is virtual. Only the
    // entry in this class's own table makes dispatch choose it, even through a TReceiver pointer.
    // It leaves Result alone.
    void WMSecond(TMessage& M) { Log.push_back(Name() + " derived second " + std::to_string(M.LParam)); }
};

PLATFORM_IMPLEMENT_CLASS(TDerivedReceiver, C.Message<&TDerivedReceiver::WMSecond>(WM_SECOND);)

class MessageTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Log.clear();
        // Made without an owner, so TearDown has to free both windows.
        A = new TReceiver(nullptr);
        A->SetName("A");
        B = new TDerivedReceiver(nullptr);
        B->SetName("B");
    }
    void TearDown() override {
        // The windows go before the base class tears down. A test that frees B itself must set B
        // to nullptr, or it would be freed twice here.
        TObject::Free(A);
        TObject::Free(B);
        AppTest::TearDown();
    }
    TReceiver* A = nullptr;
    // Holds a TDerivedReceiver behind the base type, so the tests show dispatch following the
    // object's real class.
    TReceiver* B = nullptr;
};

} // namespace

TEST_F(MessageTest, DispatchFindsTheHandlerOfTheClassOrItsAncestor) {
    EXPECT_EQ(A->Perform(WM_SECOND, 0, 1), 42);
    B->Perform(WM_SECOND, 0, 2);
    B->Perform(WM_FIRST, 0, 3);
    B->Perform(WM_OTHER, 0, 4);
    EXPECT_EQ(Log, (std::vector<std::string>{"A second 1", "B derived second 2", "B first 3",
                                             "B default " + std::to_string(WM_OTHER)}));
}

TEST_F(MessageTest, PostedMessagesArriveInOrderAndOnlyWhenTheLoopRuns) {
    ASSERT_TRUE(PostMessage(A->Handle(), WM_FIRST, 0, 1));
    ASSERT_TRUE(PostMessage(B->Handle(), WM_FIRST, 0, 2));
    ASSERT_TRUE(PostMessage(A->Handle(), WM_SECOND, 0, 3));
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Application->PendingMessages(), 3u);
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"A first 1", "B first 2", "A second 3"}));
    EXPECT_EQ(Application->PendingMessages(), 0u);
}

TEST_F(MessageTest, QueueGrowsPastItsFirstCapacityKeepingOrder) {
    // The loop does not run between the posts, so all thousand wait at once and the queue has to
    // grow.
    for (int I = 0; I < 1000; ++I) PostMessage(A->Handle(), WM_FIRST, 0, I);
    Application->ProcessMessages();
    ASSERT_EQ(Log.size(), 1000u);
    for (int I = 0; I < 1000; ++I) ASSERT_EQ(Log[I], "A first " + std::to_string(I));
}

TEST_F(MessageTest, MessageForAWindowThatIsGoneIsDropped) {
    // Kept as a value, because B is gone when the stale handle is tried again.
    HWND Wnd = B->Handle();
    PostMessage(Wnd, WM_FIRST, 0, 1);
    PostMessage(A->Handle(), WM_FIRST, 0, 2);
    TObject::Free(B);
    B = nullptr;
    EXPECT_FALSE(PostMessage(Wnd, WM_FIRST, 0, 3)) << "posting to a handle that is gone fails";
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"A first 2"}));

    // The slot is used again by a new window, under a handle of its own.
    auto* C = new TReceiver(nullptr);
    C->SetName("C");
    EXPECT_NE(C->Handle(), Wnd);
    EXPECT_FALSE(PostMessage(Wnd, WM_FIRST, 0, 4));
    TObject::Free(C);
}

TEST_F(MessageTest, HandlerMayRunTheLoopAgain) {
    // A's message 1 posts B's 3 behind B's 2, which is still waiting. The inner loop delivers both
    // before the handler returns, so "inner loop done" comes last and the outer loop finds nothing
    // left.
    A->OnFirst = [&](TMessage& M) {
        if (M.LParam != 1) return;
        PostMessage(B->Handle(), WM_FIRST, 0, 3);
        Application->ProcessMessages();
        Log.push_back("inner loop done");
    };
    PostMessage(A->Handle(), WM_FIRST, 0, 1);
    PostMessage(B->Handle(), WM_FIRST, 0, 2);
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"A first 1", "B first 2", "B first 3", "inner loop done"}));
}

TEST_F(MessageTest, RemovedMessagesAreNotDelivered) {
    PostMessage(A->Handle(), WM_FIRST, 0, 1);
    PostMessage(A->Handle(), WM_FIRST, 0, 2);
    PostMessage(A->Handle(), WM_SECOND, 0, 1);
    PostMessage(B->Handle(), WM_FIRST, 0, 1);
    // Window, message and LParam must all match. Of the four posts only the first does: the others
    // differ in LParam, in message and in window, so three remain.
    Application->RemoveMessages(A->Handle(), WM_FIRST, 1);
    EXPECT_EQ(Application->PendingMessages(), 3u);
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"A first 2", "A second 1", "B first 1"}));
}

TEST_F(MessageTest, ExceptionFromAHandlerGoesToTheDefaultDisplayAndTheLoopGoesOn) {
    PostMessage(A->Handle(), WM_RAISE, 0, 0);
    PostMessage(A->Handle(), WM_FIRST, 0, 1);
    Application->ProcessMessages();
    // The default display adds a full stop to the text. OnException, in the next test, gets the
    // message without it.
    EXPECT_EQ(Headless().Messages(), (std::vector<std::string>{"raised in a handler."}));
    EXPECT_EQ(Log, (std::vector<std::string>{"A first 1"}));
}

TEST_F(MessageTest, OnExceptionTakesTheApplicationsExceptions) {
    std::string Seen;
    Application->OnException = [&](TObject*, Exception* E) { Seen = E->Message(); };
    PostMessage(A->Handle(), WM_RAISE, 0, 0);
    Application->ProcessMessages();
    // The handler refers to Seen, so it must not stay set once the test returns.
    Application->OnException = nullptr;
    EXPECT_EQ(Seen, "raised in a handler");
    EXPECT_TRUE(Headless().Messages().empty());
}

TEST_F(MessageTest, OtherExceptionsPassThroughTheLoop) {
    PostMessage(A->Handle(), WM_RAISE, 1, 0);
    EXPECT_THROW(Application->ProcessMessages(), std::runtime_error);
    EXPECT_TRUE(Headless().Messages().empty());
}

TEST_F(MessageTest, SendMessageDeliversAtOnce) {
    EXPECT_EQ(SendMessage(A->Handle(), WM_SECOND, 0, 7), 42);
    EXPECT_EQ(Log, (std::vector<std::string>{"A second 7"}));
    // Handle 0 names no window, so nothing is logged and the result is 0 rather than 42.
    EXPECT_EQ(SendMessage(0, WM_SECOND, 0, 7), 0);
}

namespace {
// A clock that moves only when slept on: Sleep adds to Time and returns at once, so a test can
// check waits without spending them.
class TVirtualClock : public TClock {
public:
    uint64_t Time = 0;
    void Sleep(uint32_t Ms) override { Time += Ms; }
    uint64_t Now() const override { return Time; }
};
} // namespace

TEST_F(MessageTest, SleepWaitsOnTheApplicationsClock) {
    auto Clock = std::make_unique<TVirtualClock>();
    // SetClock takes over the clock, so this plain pointer is what reads it afterwards. It is good
    // only until the clock is replaced at the end of the test.
    TVirtualClock* Raw = Clock.get();
    Application->SetClock(std::move(Clock));
    Sleep(100);
    Sleep(500);
    EXPECT_EQ(Raw->Now(), 600u);
    Application->SetClock(std::make_unique<TVirtualClock>());
}

// ---------------------------------------------------------------- posted directly

namespace {

// The handler a window's hot message is posted straight to: logs as the
// table's handler would, and raises for WParam 1 (an Exception) and 2 (anything else).
void DirectArrived(TWinControl* Receiver, WPARAM WParam, LPARAM LParam) {
    // Both throws come before the log line, so a post that raises leaves no entry in Log.
    if (WParam == 1) throw Exception("raised in a direct handler");
    if (WParam == 2) throw std::runtime_error("not an Exception");
    Log.push_back(Receiver->Name() + " direct " + std::to_string(LParam));
}

// Posts under WM_FIRST, the number RemoveMessages is later given to find direct posts. The default
// WParam of 0 makes the handler log instead of raise.
void PostDirectTo(TWinControl* Receiver, LPARAM LParam, WPARAM WParam = 0) {
    Application->PostDirect(Receiver->Handle(), Receiver, WM_FIRST, WParam, LParam, &DirectArrived);
}

} // namespace

TEST_F(MessageTest, DirectPostsKeepTheirPlaceAmongOtherPostsAndCalls) {
    PostMessage(A->Handle(), WM_FIRST, 0, 1);
    PostDirectTo(B, 2);
    Application->PostCall([] { Log.push_back("call 3"); });
    PostDirectTo(A, 4);
    PostMessage(B->Handle(), WM_SECOND, 0, 5);
    // Direct posts and calls count as pending just as messages do.
    EXPECT_EQ(Application->PendingMessages(), 5u);
    EXPECT_TRUE(Log.empty());
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"A first 1", "B direct 2", "call 3", "A direct 4", "B derived second 5"}));
    EXPECT_EQ(Application->PendingMessages(), 0u);
}

TEST_F(MessageTest, DirectPostsKeepTheirOrderWhileTheQueueGrows) {
    // Started part-way round the ring, so growing it unwinds a wrapped queue.
    for (int I = 0; I < 40; ++I) PostMessage(A->Handle(), WM_OTHER, 0, I);
    Application->ProcessMessages();
    // Drops the forty default entries, so that Log[I] below is the entry of post I.
    Log.clear();
    for (int I = 0; I < 1000; ++I) {
        // Every third post is direct, so any reordering between the two kinds shows up as a wrong
        // entry.
        if (I % 3 == 0)
            PostDirectTo(A, I);
        else
            PostMessage(A->Handle(), WM_FIRST, 0, I);
    }
    Application->ProcessMessages();
    ASSERT_EQ(Log.size(), 1000u);
    for (int I = 0; I < 1000; ++I) ASSERT_EQ(Log[I], (I % 3 == 0 ? "A direct " : "A first ") + std::to_string(I));
}

TEST_F(MessageTest, DirectPostToAWindowThatGoesIsDroppedEvenWhenItsSlotIsTaken) {
    PostDirectTo(B, 1);
    PostDirectTo(A, 2);
    PostDirectTo(B, 3);
    TObject::Free(B);
    B = nullptr;
    // A new window takes the slot at once: what was posted to the old one
    // never reaches it.
    auto* C = new TReceiver(nullptr);
    C->SetName("C");
    // Called for its effect, not its result: C has its window before the loop runs, while A's post
    // is still waiting.
    C->Handle();
    EXPECT_EQ(Application->PendingMessages(), 1u);
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"A direct 2"}));
    TObject::Free(C);
}

TEST_F(MessageTest, RemoveMessagesTakesDirectPostsToo) {
    PostDirectTo(A, 1);
    PostDirectTo(A, 2);
    PostMessage(A->Handle(), WM_FIRST, 0, 1);
    PostDirectTo(B, 1);
    // Takes every match, not just the first: A's direct post 1 and A's ordinary message 1 both go,
    // leaving A's 2 and B's 1.
    Application->RemoveMessages(A->Handle(), WM_FIRST, 1);
    EXPECT_EQ(Application->PendingMessages(), 2u);
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"A direct 2", "B direct 1"}));
}

TEST_F(MessageTest, ExceptionsFromADirectHandlerGoWhereAHandlersWould) {
    std::string Seen;
    int Handled = 0;
    Application->OnMessageHandled = [&](TObject*) { ++Handled; };
    PostDirectTo(A, 1, 1);
    PostDirectTo(A, 2);
    Application->ProcessMessages();
    EXPECT_EQ(Headless().Messages(), (std::vector<std::string>{"raised in a direct handler."}));
    EXPECT_EQ(Log, (std::vector<std::string>{"A direct 2"}));
    EXPECT_EQ(Handled, 2) << "a handler that raised was handled all the same";

    // WParam 2 throws out of ProcessMessages with post 4 still queued. The raising post is already
    // off the queue, so the second run starts at 4 and does not raise again.
    PostDirectTo(A, 3, 2);
    PostDirectTo(A, 4);
    EXPECT_THROW(Application->ProcessMessages(), std::runtime_error);
    Application->OnMessageHandled = nullptr;
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"A direct 2", "A direct 4"})) << "the loop goes on after it";
}

// ---------------------------------------------------------------- a held run

// While a run is held the loop delivers input and the calls posted to run
// during holds; what else was posted keeps its place and follows the hold.
TEST_F(MessageTest, WhileARunIsHeldOnlyInputAndHoldCallsAreDelivered) {
    auto* Form = new TForm(Application);
    Application->OnInput = [](TCustomForm*, const TInputMessage& M) { Log.push_back("input " + std::to_string(M.Key)); };
    auto Call = [](const char* Text) { return [Text] { Log.push_back(Text); }; };
    PostMessage(A->Handle(), WM_FIRST, 0, 1);  // before the hold: waits for it too
    Application->BeginRunHold();
    PostDirectTo(B, 2);
    Application->PostCall(Call("call 3"));
    // The key value 4 is only this item's number in the sequence, which OnInput logs as "input 4".
    Application->QueueInput(Form->Handle(), {WM_KEYUP, 4, {}, {}});
    Application->PostCall(Call("hold call 5"), TCallTurn::DuringHolds);
    PostMessage(B->Handle(), WM_SECOND, 0, 6);
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"input 4", "hold call 5"}));
    // What the hold set aside still counts: A's message 1, B's direct 2, call 3 and B's message 6.
    EXPECT_EQ(Application->PendingMessages(), 4u);
    Log.clear();
    // A hold within the hold: the rest waits for the outer one.
    Application->BeginRunHold();
    Application->PostCall(Call("call 7"));
    // Holds nest, and this ends only the inner one, so the run below delivers nothing.
    Application->EndRunHold();
    Application->ProcessMessages();
    EXPECT_TRUE(Log.empty());
    Application->EndRunHold();
    // Posted after the hold has ended but before the loop runs, so it must come behind everything
    // that was set aside.
    PostMessage(A->Handle(), WM_FIRST, 0, 8);
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"A first 1", "B direct 2", "call 3", "B derived second 6", "call 7",
                                             "A first 8"}));
    Application->OnInput = nullptr;
    TObject::Free(Form);
}

// What is taken back, or whose window goes, while it waits for a hold to end
// never arrives.
TEST_F(MessageTest, WhatWaitsOutAHoldCanStillBeTakenBack) {
    Application->BeginRunHold();
    PostMessage(A->Handle(), WM_FIRST, 0, 1);
    PostDirectTo(A, 2);
    PostDirectTo(B, 3);
    PostMessage(A->Handle(), WM_FIRST, 0, 4);
    Application->ProcessMessages();  // all set aside
    // Reaches messages already set aside by the hold, not only those still in the queue. This
    // takes A's 1, and freeing B takes its 3, which leaves two.
    Application->RemoveMessages(A->Handle(), WM_FIRST, 1);
    TObject::Free(B);
    B = nullptr;
    EXPECT_EQ(Application->PendingMessages(), 2u);
    Application->EndRunHold();
    Application->ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"A direct 2", "A first 4"}));
}

// Set aside while the ring wraps and grows: the order holds.
TEST_F(MessageTest, AHeldRunKeepsTheOrderOfAThousandPosts) {
    for (int I = 0; I < 50; ++I) PostMessage(A->Handle(), WM_OTHER, 0, I);
    Application->ProcessMessages();
    Log.clear();
    Application->BeginRunHold();
    for (int I = 0; I < 1000; ++I) {
        if (I % 2 == 0)
            PostDirectTo(A, I);
        else
            PostMessage(A->Handle(), WM_FIRST, 0, I);
        // Runs at 0, 100 and so on up to 900, setting aside what has been posted so far. Posts 901
        // to 999 are still in the queue when the hold ends, so the ones set aside must be
        // delivered ahead of them.
        if (I % 100 == 0) Application->ProcessMessages();
    }
    Application->EndRunHold();
    Application->ProcessMessages();
    ASSERT_EQ(Log.size(), 1000u);
    for (int I = 0; I < 1000; ++I) ASSERT_EQ(Log[I], (I % 2 == 0 ? "A direct " : "A first ") + std::to_string(I));
}
