#pragma once
// The queue behind the application's loop: posted messages, input from the
// window system and posted calls, one FIFO in arrival order. What other
// threads post waits in an inbox under a lock until the loop takes it in.
//
// While a run is held (a breakpoint: the loop runs nested inside the step
// it holds) the queue hands out only input and the calls posted to run
// during holds; every other message and call is set aside in order and
// comes back to the front of the queue when the last hold ends, so nothing
// the held step would have come before runs inside it.
// Threads: PostElsewhere, PostCallElsewhere, InboxPending, Notify and the
// loop holds are safe from any thread; everything else belongs to the
// thread that runs the loop.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/Messages.h"

namespace platform {

class TWinControl;

// The handler of a message posted directly to a window: no lookup by
// handle, no dispatch by number.
using TPostedHandler = void (*)(TWinControl* Receiver, WPARAM WParam, LPARAM LParam);

// When a posted call may run.
enum class TCallTurn : uint8_t {
    InTurn,      // in its place among everything posted; waits out a held run
    DuringHolds  // in its place, and also while a run is held (a debugger's commands)
};

// One entry of the queue. Wnd 0 marks an entry that was taken back (or a
// call, which has Call set instead).
struct TQueuedMessage {
    // The window and the message, whether it is input from the window system, when a call may run,
    // and the message's parameters.
    //@{
    HWND Wnd = 0;
    uint32_t Msg = 0;
    bool Input = false;
    TCallTurn Turn = TCallTurn::InTurn;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    //@}
    TShiftState Shift = {};  // input only: as the window system set it
    uint32_t Call = 0;       // a posted call: 1 + its index among the calls
    // Posted directly: the window itself and its handler.
    TWinControl* Receiver = nullptr;
    // The handler a direct post goes to.
    TPostedHandler Handler = nullptr;
};

// The application's queue: one FIFO of posted messages, input and calls, a ring that grows as
// needed, with an inbox for what other threads post. What posts from which thread is said at each
// member.
class TMessageQueue {
public:
    TMessageQueue();
    TMessageQueue(const TMessageQueue&) = delete;
    TMessageQueue& operator=(const TMessageQueue&) = delete;

    // ---- the loop's thread

    // A message for Wnd at the tail; with a Handler it goes straight to it
    // with Receiver (the window whose handle Wnd is). The hot path: no entry
    // built elsewhere and copied in.
    void Post(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam, TWinControl* Receiver = nullptr,
              TPostedHandler Handler = nullptr) {
        TQueuedMessage& Q = FCount <= FMask ? FRing[(FHead + FCount++) & FMask] : Grow();
        Q.Wnd = Wnd;
        Q.Msg = Msg;
        Q.Input = false;
        Q.Turn = TCallTurn::InTurn;
        Q.WParam = WParam;
        Q.LParam = LParam;
        Q.Shift = {};
        Q.Call = 0;
        Q.Receiver = Receiver;
        Q.Handler = Handler;
        if (Handler) ++FDirect;
    }
    // Input from the window system for the form Wnd, at the tail.
    void PostInput(HWND Wnd, const TInputMessage& Input);
    // A call at the tail, run when its turn comes.
    void PostCall(std::function<void()> Call, TCallTurn Turn);

    // Entries in the queue now (taken-back ones too, set-aside ones not).
    size_t Count() const { return FCount; }
    // The next entry to deliver, still in the queue (valid until the queue
    // next changes); nil when none may be delivered now. During a hold what
    // must wait is set aside first.
    const TQueuedMessage* Next() {
        if (FCount == 0 || FRunHolds > 0) return NextHeld();
        return &FRing[FHead];
    }
    // Takes the entry Next gave out of the queue.
    void Pop() {
        if (FRing[FHead].Handler) --FDirect;
        FHead = (FHead + 1) & FMask;
        --FCount;
    }
    // The call an entry taken out carries; its place is free again.
    std::function<void()> TakeCall(uint32_t Call);

    // Takes back every message for Wnd with number Msg and this LParam.
    void Remove(HWND Wnd, uint32_t Msg, LPARAM LParam);
    // Takes back what was posted directly to the window with handle Wnd
    // (what was posted by handle finds the window gone when it arrives).
    void WindowReleased(HWND Wnd);
    // Messages and calls still to come: queued, set aside, in the inbox.
    size_t Pending() const;
    // Forgets everything queued, set aside or in the inbox, and every hold.
    void Clear();

    // A run is held from BeginRunHold to the matching EndRunHold; holds nest.
    void BeginRunHold() { ++FRunHolds; }
    // Ends one hold; whether a run is held now.
    //@{
    void EndRunHold();
    bool RunHeld() const { return FRunHolds > 0; }
    //@}

    // Moves what other threads posted into the queue, in the order posted;
    // a message whose window WindowExists does not find is dropped.
    void TakeInbox(TWinControl* (*WindowExists)(HWND));
    // Waits up to TimeoutMs for a post from another thread while the loop is
    // held open; at once when something is in the inbox or no one holds it.
    void WaitForPost(int32_t TimeoutMs);

    // ---- any thread

    // Posts a message or a call from any thread: into the inbox under a lock, moved into the queue
    // by TakeInbox; InboxPending tells whether the inbox holds something.
    //@{
    void PostElsewhere(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam);
    void PostCallElsewhere(std::function<void()> Call, TCallTurn Turn);
    bool InboxPending() const { return FInboxPending.load(std::memory_order_acquire); }
    //@}
    // Wakes a WaitForPost under way.
    void Notify();
    // While the loop is held open, a loop with nothing to do waits for posts
    // from other threads instead of ending.
    void HoldLoop() { FLoopHolds.fetch_add(1); }
    // Gives back one HoldLoop; whether the loop is held open.
    //@{
    void ReleaseLoop() { FLoopHolds.fetch_sub(1); }
    bool LoopHeld() const { return FLoopHolds.load() > 0; }
    //@}

private:
    // The next free place at the tail after the ring has doubled.
    TQueuedMessage& Grow();
    // Next, the slow way: an empty queue, or a hold under way.
    const TQueuedMessage* NextHeld();
    // Makes room for N more entries.
    void Reserve(size_t N);

    std::vector<TQueuedMessage> FRing;  // capacity a power of two
    size_t FMask = 0;                    // its capacity less one
    size_t FHead = 0;
    size_t FCount = 0;
    size_t FDirect = 0;  // entries posted directly, queued or set aside, taken-back ones too
    int FRunHolds = 0;
    std::vector<TQueuedMessage> FAside;  // what waits for the hold to end, in order
    // Calls waiting, by the index their entry carries.
    std::vector<std::function<void()>> FCalls;
    std::vector<uint32_t> FFreeCalls;

    // What other threads hand over, under FInboxLock.
    struct TInboxItem {
        TQueuedMessage Message;
        std::function<void()> Call;
    };
    mutable std::mutex FInboxLock;
    std::condition_variable FInboxSignal;
    std::vector<TInboxItem> FInbox;
    std::atomic<bool> FInboxPending{false};  // read without the lock on every step
    std::atomic<int> FLoopHolds{0};
};

} // namespace platform
