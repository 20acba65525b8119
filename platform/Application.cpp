/*
 * Runs the program's message loop on one thread: posted messages, calls and window-system input
 * share one queue, and each pass takes an entry out and hands it to a control, form or function.
 * Other threads only leave work in the queue's inbox and wake the loop, which moves it into the
 * queue on its next pass. When the queue is empty the loop paints, offers idle time and waits. The
 * same stepping routine serves the main loop, modal loops and handlers that pump messages, so it
 * must tolerate being re-entered. A window system has to be installed before forms are shown.
 */
#include "platform/Application.h"

#include <errno.h>

#include <algorithm>
#include <iostream>
#include <thread>

#include "platform/Exception.h"

namespace platform {

namespace {

class TRealClock : public TClock {
public:
    void Sleep(uint32_t Milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
    }
    // Read from the steady clock, so a change of the system's date or time never makes it jump or
    // run backwards; the value serves for differences, not as a time of day.
    uint64_t Now() const override {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
};

} // namespace

PLATFORM_IMPLEMENT_CLASS(TApplication)

TApplication* Application = new TApplication(nullptr);

PLATFORM_IMPLEMENT_CLASS(TScreen)

TScreen* Screen = new TScreen(nullptr);

void TScreen::SetCursor(TCursor Value) {
    if (Value == FCursor) return;
    FCursor = Value;
    if (Application->HasWindowSystem()) Application->WindowSystem().SetCursor(Value);
}

void ClipCursor(const TRect* Area) {
    if (!Application->HasWindowSystem()) return;
    // The window of the control that holds the mouse, else the main form's.
    TControl* Holder = Application->CaptureControl();
    TCustomForm* Form = Holder ? Holder->TopLevelForm() : Application->MainForm();
    Application->WindowSystem().ClipCursor(Form ? Form->Handle() : 0, Area);
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), FClock(std::make_unique<TRealClock>()) {
    // The program's name stands as the title until the program sets one.
    FTitle = program_invocation_short_name;
    if (!FormHost()) SetFormHost(this);
}

void TApplication::BeforeDestruction() {
    // Another application may be the host by now, so the host is cleared only when it is this one.
    if (FormHost() == this) SetFormHost(nullptr);
    TComponent::BeforeDestruction();
}

void TApplication::Initialize() { FTerminated = false; }

// The list of forms, the window system and the clock stay as they are; only loop state and the
// mouse capture are cleared.
void TApplication::Reset() {
    FQueue.Clear();
    FMainForm = nullptr;
    ResetCaptureControl();
    FTerminated = false;
}

TWindowSystem& TApplication::WindowSystem() const {
    if (!FWindowSystem)
        throw Exception("No window system is installed: the program chooses one (headless or SDL2) before it shows a form");
    return *FWindowSystem;
}

// The order matters: the old system loses its sink and is withdrawn as wake target before the
// assignment destroys it, and the new one becomes wake target only once its sink is in place. Null
// leaves the application without a window system.
void TApplication::SetWindowSystem(std::unique_ptr<TWindowSystem> System) {
    if (FWindowSystem) FWindowSystem->Install(nullptr);
    FWakeTarget.store(nullptr);
    FWindowSystem = std::move(System);
    if (FWindowSystem) FWindowSystem->Install(&FSink);
    FWakeTarget.store(FWindowSystem.get());
}

void TApplication::TSink::QuitRequested() {
    // Queued rather than closed at once, so input that arrived earlier is handled first. Without a
    // main form the request is dropped.
    if (TCustomForm* Main = FApp.MainForm()) FApp.QueueInput(Main->Handle(), {WM_CLOSE, 0, {}, {}});
}

// Clock must not be null, since Clock() dereferences it without a check.
void TApplication::SetClock(std::unique_ptr<TClock> Clock) { FClock = std::move(Clock); }

// ---------------------------------------------------------------- the queue

bool TApplication::PostMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam) {
    if (!OnLoopThread()) {
        // The handle table belongs to the loop's thread: the window is looked
        // for when the message joins the queue there.
        FQueue.PostElsewhere(Wnd, Msg, WParam, LParam);
        Wake();
        return true;
    }
    if (!FindControl(Wnd)) return false;
    FQueue.Post(Wnd, Msg, WParam, LParam);
    return true;
}

void TApplication::PostCall(std::function<void()> Call, TCallTurn Turn) {
    if (!Call) return;
    if (!OnLoopThread()) {
        FQueue.PostCallElsewhere(std::move(Call), Turn);
        Wake();
        return;
    }
    FQueue.PostCall(std::move(Call), Turn);
}

// The loop may be waiting in either of two places, on the queue or inside the window system, so
// both are woken.
void TApplication::Wake() {
    FQueue.Notify();
    if (TWindowSystem* System = FWakeTarget.load()) System->Wake();
}

// The inbox is looked at first so that a post already handed over costs no wait. It is looked at
// again before giving up, because a post may have come in while the window system was asked. While
// the loop is held the result is true even after a timeout, which keeps the caller looping.
bool TApplication::WaitMessage(int32_t TimeoutMs) {
    if (FQueue.InboxPending()) return true;
    if (FWindowSystem && FWindowSystem->WaitEvents(TimeoutMs)) return true;
    if (!FQueue.LoopHeld()) return FQueue.InboxPending();
    // Input cannot come, but another thread may still post.
    FQueue.WaitForPost(TimeoutMs);
    return true;
}

LRESULT TApplication::SendMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam) {
    TWinControl* Control = FindControl(Wnd);
    return Control ? Control->Perform(Msg, WParam, LParam) : 0;
}

void TApplication::QueueInput(HWND Wnd, const TInputMessage& Input) {
    TWinControl* Control = FindControl(Wnd);
    // This check is what lets Deliver cast the receiver of an input message to a form without
    // testing it.
    if (!Control || !Control->AsForm()) return;  // input belongs to a top-level window that is still here
    FQueue.PostInput(Wnd, Input);
}

void TApplication::RemoveMessages(HWND Wnd, uint32_t Msg, LPARAM LParam) {
    // Posts from other threads are brought into the queue first, otherwise a matching one still in
    // the inbox would escape the removal and be delivered later.
    if (FQueue.InboxPending()) FQueue.TakeInbox(&FindWindowControl);
    FQueue.Remove(Wnd, Msg, LParam);
}

// What was posted by handle finds the window gone when it arrives; what was
// posted directly holds the window itself, so it is taken back here.
void TApplication::WindowReleased(HWND Wnd) { FQueue.WindowReleased(Wnd); }

size_t TApplication::PendingMessages() const { return FQueue.Pending(); }

bool TApplication::ProcessOneMessage() {
    // The queue first: a message posted while the loop is awake costs no call
    // into the window system. Input is fetched when the queue is empty, and
    // now and then while it never is, so a long run stays responsive.
    if (FQueue.InboxPending()) FQueue.TakeInbox(&FindWindowControl);
    // The counter moves only while the queue has entries: after a fetch, 63 calls in a row go
    // without one and the 64th fetches again.
    if (FQueue.Count() == 0 || ++FSincePump >= 64) {
        FSincePump = 0;
        if (FWindowSystem) FWindowSystem->PumpEvents();
        if (FQueue.Count() == 0) return false;
    }
    const TQueuedMessage* Front = FQueue.Next();
    // Entries can be waiting with none deliverable, as while a run is held; returning false then
    // lets the caller paint and wait instead of spinning.
    if (!Front) return false;
    // Taken out before delivery, so a handler may run the loop again.
    if (TPostedHandler Handler = Front->Handler) {
        // Front points into the queue, so what is needed is copied before Pop. A zero Wnd marks a
        // message taken back: it is used up and reported as handled, but neither the handler nor
        // OnMessageHandled runs.
        const bool Dropped = Front->Wnd == 0;
        TWinControl* Receiver = Front->Receiver;
        const WPARAM WParam = Front->WParam;
        const LPARAM LParam = Front->LParam;
        FQueue.Pop();
        if (Dropped) return true;
        try {
            Handler(Receiver, WParam, LParam);
        } catch (const Exception&) {
            HandleException(this);
        }
        if (OnMessageHandled) OnMessageHandled(this);
        return true;
    }
    const TQueuedMessage Q = *Front;
    FQueue.Pop();
    // A posted call may have no window, so a zero Wnd alone does not mean the entry was taken
    // back; Call must be zero too.
    if (Q.Wnd == 0 && Q.Call == 0) return true;  // taken back
    try {
        if (Q.Call)
            FQueue.TakeCall(Q.Call)();
        else
            Deliver(Q);
    } catch (const Exception&) {
        HandleException(this);
    }
    if (OnMessageHandled) OnMessageHandled(this);
    return true;
}

// The handle is looked up now, not when the message was posted, because handlers run in between
// may have freed the window.
void TApplication::Deliver(const TQueuedMessage& Q) {
    TWinControl* Control = FindControl(Q.Wnd);
    if (!Control) return;  // the window is gone: the message goes with it
    if (Q.Input) {
        // Counted before routing, so input whose handler raises is counted as well.
        ++FInputDelivered;
        auto* Form = static_cast<TCustomForm*>(Control);
        if (OnInput) OnInput(Form, TInputMessage{Q.Msg, Q.WParam, {LParamX(Q.LParam), LParamY(Q.LParam)}, Q.Shift});
        if (Q.Msg == WM_CLOSE) {
            Form->Close();
        } else if (Q.Msg == WM_KEYDOWN || Q.Msg == WM_KEYUP) {
            Form->RouteKey(Q.Msg, Q.WParam, Q.Shift);
        } else {
            Form->RouteMouse(Q.Msg, ShiftToKeys(Q.Shift), Q.LParam);
        }
        return;
    }
    TMessage M{Q.Msg, Q.WParam, Q.LParam, 0};
    Control->Dispatch(M);
}

void TApplication::ProcessMessages() {
    while (ProcessOneMessage()) {
    }
    PaintDirtyForms();
}

// The terminated flag is not cleared here: after Terminate, another Run handles nothing until
// Initialize or Reset has been called.
void TApplication::Run() {
    if (FMainForm && !FMainForm->Visible()) FMainForm->Show();
    while (!FTerminated) {
        if (ProcessOneMessage()) continue;
        PaintDirtyForms();
        bool Done = true;
        if (OnIdle) OnIdle(this, Done);
        // Painting or OnIdle may have posted something or ended the program, so both are checked
        // before the loop goes to sleep.
        if (FTerminated || FQueue.Count() > 0 || !Done) continue;
        if (!WaitMessage(100) && FQueue.Count() == 0) {
            // Nothing is queued and nothing can ever arrive: the loop would
            // wait forever, so it ends here.
            break;
        }
    }
}

// ---------------------------------------------------------------- exceptions

void TApplication::HandleException(TObject* Sender) {
    // Rethrows the exception being handled to learn its type, so it must be called from within a
    // catch block; with no exception in flight the program would terminate.
    try {
        throw;
    } catch (Exception& E) {
        if (OnException)
            OnException(Sender, &E);
        else
            ShowException(&E);
    }
}

void TApplication::ShowException(const Exception* E) {
    if (!E) return;
    std::string Text = E->Message();
    // The box shows the message as a sentence: "Disk full" becomes "Disk full.", while the error
    // stream gets it unchanged.
    if (!Text.empty() && Text.back() != '.') Text += '.';
    std::cerr << FTitle << ": " << E->Message() << '\n';
    if (FWindowSystem && !FWindowSystem->MessageBox(FTitle, Text)) ShowMessageForm(FTitle, Text);
}

// ---------------------------------------------------------------- forms

void TApplication::CaptureChanged(bool Captured) {
    if (FWindowSystem) FWindowSystem->CaptureMouse(Captured);
}

// Works like Run but without OnIdle, and may return before Done holds, on Terminate or when
// nothing more can arrive, so callers should not take its return as proof that Done was met.
void TApplication::RunModal(const std::function<bool()>& Done) {
    while (!Done() && !Terminated()) {
        if (ProcessOneMessage()) continue;
        PaintDirtyForms();
        WindowSystem();  // raises when there is none
        if (!WaitMessage(100) && PendingMessages() == 0) break;
    }
}

void TApplication::RegisterForm(TCustomForm* Form) {
    if (std::find(FForms.begin(), FForms.end(), Form) == FForms.end()) FForms.push_back(Form);
}

void TApplication::UnregisterForm(TCustomForm* Form) {
    FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
    // Forgetting the main form here keeps the pointer from outliving the form.
    if (FMainForm == Form) FMainForm = nullptr;
}

void TApplication::PaintDirtyForms() {
    // Goes by index and reads the size each turn, since painting may run code that adds a form and
    // moves the vector's storage.
    for (size_t I = 0; I < FForms.size(); ++I) FForms[I]->PaintNow();
}

// ---------------------------------------------------------------- helpers

bool PostMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam) {
    return Application->PostMessage(Wnd, Msg, WParam, LParam);
}

LRESULT SendMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam) {
    return Application->SendMessage(Wnd, Msg, WParam, LParam);
}

void Sleep(uint32_t Milliseconds) { Application->Clock().Sleep(Milliseconds); }

uint32_t RandSeed = 0;

// From RandSeed 0, the first Random(100) makes the state 1 and yields 0; the second makes it
// 134775814, and 13477581400 shifted right by 32 bits yields 3. The product is taken in 64 bits so
// its high half survives.
int32_t Random(int32_t Range) {
    RandSeed = RandSeed * 134775813u + 1u;
    return static_cast<int32_t>((static_cast<uint64_t>(RandSeed) * static_cast<uint32_t>(Range)) >> 32);
}

void ShowMessage(const std::string& Text) {
    // Fired before the window system is looked for, so a listener gets the text even when it only
    // goes to the error stream.
    if (Application->OnShowMessage) Application->OnShowMessage(Application, Text);
    if (!Application->HasWindowSystem()) {
        std::cerr << Application->Title() << ": " << Text << '\n';
        return;
    }
    if (!Application->WindowSystem().MessageBox(Application->Title(), Text)) ShowMessageForm(Application->Title(), Text);
}

} // namespace platform
