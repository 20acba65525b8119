/*
 * Carries entries from the loop's own posts and from the locked inbox through a ring to whoever
 * calls Next and Pop. An entry's place is (FHead + offset) & FMask, which wraps correctly because
 * the capacity stays a power of two. Taking an entry back zeroes its Wnd and leaves it in place,
 * so FCount and FDirect still include it until Pop. A posted call lives in FCalls; its entry
 * carries a slot number, which TakeCall exchanges for the call.
 */
#include "platform/MessageQueue.h"

#include <chrono>
#include <utility>

namespace platform {

namespace {
constexpr size_t InitialCapacity = 64;
} // namespace

TMessageQueue::TMessageQueue() : FRing(InitialCapacity), FMask(InitialCapacity - 1) {}

// Doubles until the entries fit: a full ring of 64 asked for one more becomes 128. The copy
// unrolls the wrapped ring so that the oldest entry lands at 0, which is why FHead and FMask
// change with it. References into the old ring end here.
void TMessageQueue::Reserve(size_t N) {
    if (FCount + N <= FRing.size()) return;
    size_t Capacity = FRing.size();
    while (Capacity < FCount + N) Capacity *= 2;
    std::vector<TQueuedMessage> Grown(Capacity);
    for (size_t I = 0; I < FCount; ++I) Grown[I] = FRing[(FHead + I) & FMask];
    FRing.swap(Grown);
    FMask = FRing.size() - 1;
    FHead = 0;
}

TQueuedMessage& TMessageQueue::Grow() {
    Reserve(1);
    return FRing[(FHead + FCount++) & FMask];
}

void TMessageQueue::PostInput(HWND Wnd, const TInputMessage& Input) {
    Post(Wnd, Input.Msg, Input.Key, MakeLParam(Input.Pos.X, Input.Pos.Y));
    // Post has just cleared Input and Shift, so they are set afterwards, on the entry it left at
    // the tail.
    TQueuedMessage& Q = FRing[(FHead + FCount - 1) & FMask];
    Q.Input = true;
    Q.Shift = Input.Shift;
}

void TMessageQueue::PostCall(std::function<void()> Call, TCallTurn Turn) {
    uint32_t Index;
    if (!FFreeCalls.empty()) {
        Index = FFreeCalls.back();
        FFreeCalls.pop_back();
        FCalls[Index] = std::move(Call);
    } else {
        Index = static_cast<uint32_t>(FCalls.size());
        FCalls.push_back(std::move(Call));
    }
    Post(0, 0, 0, 0);
    TQueuedMessage& Q = FRing[(FHead + FCount - 1) & FMask];
    // Zero means no call, so slot 0 is carried as 1.
    Q.Call = Index + 1;
    Q.Turn = Turn;
}

std::function<void()> TMessageQueue::TakeCall(uint32_t Call) {
    std::function<void()> Taken = std::move(FCalls[Call - 1]);
    // A moved-from std::function may still hold something, so the slot is emptied before PostCall
    // can reuse it.
    FCalls[Call - 1] = nullptr;
    FFreeCalls.push_back(Call - 1);
    return Taken;
}

const TQueuedMessage* TMessageQueue::NextHeld() {
    while (FCount > 0) {
        const TQueuedMessage& Q = FRing[FHead];
        const bool Gone = Q.Wnd == 0 && Q.Call == 0;
        // A taken-back entry is handed out even during a hold, since it delivers nothing and Pop
        // can drop it now.
        if (FRunHolds == 0 || Q.Input || Q.Turn == TCallTurn::DuringHolds || Gone) return &Q;
        FAside.push_back(Q);
        FHead = (FHead + 1) & FMask;
        --FCount;
    }
    return nullptr;
}

void TMessageQueue::EndRunHold() {
    if (FRunHolds == 0 || --FRunHolds > 0 || FAside.empty()) return;
    // What was set aside came before everything still queued.
    Reserve(FAside.size());
    // Steps back over free places, wrapping below zero: with FHead 2, three entries aside and mask
    // 63, the head becomes 63 and they fill 63, 0 and 1. Reserve must come first, as it may move
    // FHead and change FMask.
    FHead = (FHead - FAside.size()) & FMask;
    for (size_t I = 0; I < FAside.size(); ++I) FRing[(FHead + I) & FMask] = FAside[I];
    FCount += FAside.size();
    FAside.clear();
}

void TMessageQueue::Remove(HWND Wnd, uint32_t Msg, LPARAM LParam) {
    // Marked, not moved: the queue keeps its order and the loop skips them.
    auto Mark = [&](TQueuedMessage& Q) {
        if (Q.Wnd == Wnd && Q.Msg == Msg && Q.LParam == LParam && !Q.Input) Q.Wnd = 0;
    };
    for (size_t I = 0; I < FCount; ++I) Mark(FRing[(FHead + I) & FMask]);
    for (TQueuedMessage& Q : FAside) Mark(Q);
}

void TMessageQueue::WindowReleased(HWND Wnd) {
    // Taken-back entries still count in FDirect, so zero proves there is nothing to mark.
    if (FDirect == 0) return;
    auto Mark = [&](TQueuedMessage& Q) {
        if (Q.Wnd == Wnd && Q.Handler) Q.Wnd = 0;
    };
    for (size_t I = 0; I < FCount; ++I) Mark(FRing[(FHead + I) & FMask]);
    for (TQueuedMessage& Q : FAside) Mark(Q);
}

size_t TMessageQueue::Pending() const {
    size_t N = 0;
    if (InboxPending()) {
        std::lock_guard Lock(FInboxLock);
        N += FInbox.size();
    }
    auto Live = [](const TQueuedMessage& Q) { return Q.Wnd != 0 || Q.Call != 0; };
    for (size_t I = 0; I < FCount; ++I) N += Live(FRing[(FHead + I) & FMask]);
    for (const TQueuedMessage& Q : FAside) N += Live(Q);
    return N;
}

void TMessageQueue::Clear() {
    FHead = 0;
    FCount = 0;
    FDirect = 0;
    FRunHolds = 0;
    FAside.clear();
    FCalls.clear();
    FFreeCalls.clear();
    std::lock_guard Lock(FInboxLock);
    FInbox.clear();
    FInboxPending.store(false);
}

// ---------------------------------------------------------------- other threads

void TMessageQueue::PostElsewhere(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam) {
    std::lock_guard Lock(FInboxLock);
    TInboxItem& Item = FInbox.emplace_back();
    Item.Message.Wnd = Wnd;
    Item.Message.Msg = Msg;
    Item.Message.WParam = WParam;
    Item.Message.LParam = LParam;
    // Raises the flag but wakes no waiter; that is Notify's part.
    FInboxPending.store(true, std::memory_order_release);
}

void TMessageQueue::PostCallElsewhere(std::function<void()> Call, TCallTurn Turn) {
    std::lock_guard Lock(FInboxLock);
    TInboxItem& Item = FInbox.emplace_back();
    Item.Message.Turn = Turn;
    Item.Call = std::move(Call);
    FInboxPending.store(true, std::memory_order_release);
}

void TMessageQueue::Notify() {
    {
        // Taken so a waiter between its test and its wait cannot miss this.
        std::lock_guard Lock(FInboxLock);
    }
    FInboxSignal.notify_all();
}

void TMessageQueue::TakeInbox(TWinControl* (*WindowExists)(HWND)) {
    // Swapped out so that the lock is not held while WindowExists runs; a post arriving meanwhile
    // goes into the emptied inbox and raises the flag again.
    std::vector<TInboxItem> Taken;
    {
        std::lock_guard Lock(FInboxLock);
        Taken.swap(FInbox);
        FInboxPending.store(false, std::memory_order_relaxed);
    }
    for (TInboxItem& Item : Taken) {
        const TQueuedMessage& M = Item.Message;
        if (Item.Call)
            PostCall(std::move(Item.Call), M.Turn);
        else if (WindowExists(M.Wnd))
            Post(M.Wnd, M.Msg, M.WParam, M.LParam);
    }
}

void TMessageQueue::WaitForPost(int32_t TimeoutMs) {
    std::unique_lock Lock(FInboxLock);
    // The condition is tested before sleeping and after each wake, so a spurious wake does not end
    // the wait early.
    FInboxSignal.wait_for(Lock, std::chrono::milliseconds(TimeoutMs), [this] {
        return FInboxPending.load(std::memory_order_relaxed) || FLoopHolds.load() <= 0;
    });
}

} // namespace platform
