#pragma once
// The application object: the message loop and its queue, window handles,
// exception display, and the run-time helpers Sleep, Random and ShowMessage.
// Threads: safe from any thread: PostMessage, ChangeState (posting; the
// machine's, statmach/StateMachine.h); everything else belongs to the thread
// that runs the loop.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Component.h"
#include "platform/Controls/Form.h"
#include "platform/Controls/FormHost.h"
#include "platform/MessageQueue.h"
#include "platform/Messages.h"
#include "platform/Event.h"
#include "platform/WindowSystem.h"

namespace platform {

class Exception;

using TExceptionEvent = TEvent<TObject*, Exception*>;
using TIdleEvent = TEvent<TObject*, bool&>;

// Time as the program sees it. The real clock sleeps; a virtual one only
// moves its hands, so a long run takes no time in tests.
class TClock {
public:
    virtual ~TClock() = default;
    // Waits Milliseconds (a virtual clock only moves its hands).
    virtual void Sleep(uint32_t Milliseconds) = 0;
    // Milliseconds since some fixed start.
    virtual uint64_t Now() const = 0;
};

// The running program: the message queue and its loop, the forms, the window system and the clock.
// One application, Application, made at start-up; a program installs its window system, creates its
// forms and calls Run.
class TApplication : public TComponent, public TFormHost {
    PLATFORM_CLASS(TApplication, TComponent)

protected:
    ~TApplication() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // The first application made becomes the forms' host.
    explicit TApplication(TComponent* AOwner);
    void BeforeDestruction() override;

    // Clears Terminated, so that Run runs; the first call of a program in the usual shape.
    void Initialize();

    // Creates a form of class T owned by the application and reads its form
    // resource into it, stores it in Reference; the first form created
    // becomes the main form. A form that cannot be read is freed again.
    template <class T>
    void CreateForm(T*& Reference) {
        T* Form = new T(this);
        try {
            Form->ReadFormResource();
        } catch (...) {
            TObject::Free(Form);
            throw;
        }
        Reference = Form;
        if (!FMainForm) FMainForm = Form;
    }
    // The first form made by CreateForm; closing it ends Run.
    TCustomForm* MainForm() const { return FMainForm; }

    // Shows the main form and handles messages until it has closed or
    // Terminate was called.
    void Run();
    // Handles every message waiting now (including those that arrive while it
    // runs), then paints what is dirty. May be called from inside a handler.
    void ProcessMessages();
    // Handles the oldest waiting message (input first fetched from the window
    // system); false when there was none. For loops that step one at a time.
    bool ProcessOneMessage();
    // Asks the loop to end (Run returns once the message at hand is handled), and whether it was
    // asked.
    //@{
    void Terminate() override { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    //@}

    // From inside a catch block: shows an Exception with ShowException (or
    // gives it to OnException); anything else is thrown on.
    void HandleException(TObject* Sender) override;
    // The default exception display: a message box with the message.
    void ShowException(const Exception* E);
    // OnException takes an exception instead of the default message box; OnIdle is fired when the
    // loop has nothing to do (setting Done to false asks to be fired again before the loop waits).
    //@{
    TExceptionEvent OnException;
    TIdleEvent OnIdle;
    //@}
    // Fired after the loop has handled a message (a player of recorded input
    // looks here whether it may go on).
    TNotifyEvent OnMessageHandled;
    // Told of the text of every message box before it shows (a trace can list them).
    TEvent<TObject*, const std::string&> OnShowMessage;
    // Told of every input event as it is delivered to its form, before the
    // form routes it (a trace can list what reached which form).
    TEvent<TCustomForm*, const TInputMessage&> OnInput;
    // How many input events (mouse, keys, close) the loop has delivered.
    uint64_t InputDelivered() const { return FInputDelivered; }

    // The program's name as windows and the live endpoint show it.
    //@{
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    //@}

    // Window handles (the controls' table): one per windowed control, never reused.
    HWND AllocateHandle(TWinControl* Control) { return AllocateWindowHandle(Control); }
    // Gives a handle up (messages for it are dropped from then on), and the control that has a
    // handle.
    //@{
    void ReleaseHandle(HWND Wnd) { ReleaseWindowHandle(Wnd); }
    TWinControl* FindControl(HWND Wnd) const { return FindWindowControl(Wnd); }
    //@}

    // Appends to the queue; false (and nothing queued) when Wnd names no window.
    // Safe from any thread, and wakes a loop that waits: from another thread
    // the message is handed over under a lock and joins the queue when the
    // loop next runs (true then means only "handed over"; a message for a
    // window that is gone by then is dropped, as any other).
    bool PostMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam) override;
    // Posts to Receiver (whose handle is Wnd) a message that the loop hands
    // straight to Handler: no window looked up by handle, no dispatch by
    // number, no call to a handler table. For a window's own hot messages.
    // It keeps its place among everything else posted, counts as pending,
    // and is dropped as any posted message is: by RemoveMessages(Wnd, Msg,
    // LParam), and when Receiver's handle is released before it arrives. An
    // Exception from Handler goes where a handler's would. On the loop's
    // thread only (from another thread, post by handle with PostMessage).
    //@{
    using TPostedHandler = platform::TPostedHandler;
    void PostDirect(HWND Wnd, TWinControl* Receiver, uint32_t Msg, WPARAM WParam, LPARAM LParam,
                    TPostedHandler Handler) {
        FQueue.Post(Wnd, Msg, WParam, LParam, Receiver, Handler);
    }
    //@}
    // Runs Call on the loop's thread when the loop comes to it, in order with
    // posted messages. Safe from any thread; wakes a loop that waits. An
    // Exception from Call goes where a handler's would. A call made to run
    // during holds also runs while a run is held (see BeginRunHold).
    void PostCall(std::function<void()> Call, TCallTurn Turn = TCallTurn::InTurn);
    // Whether the calling thread is the one that runs the loop (the one that
    // made the application).
    bool OnLoopThread() const { return std::this_thread::get_id() == FLoopThread; }
    // While held, a loop with nothing to do waits for posts from other
    // threads instead of ending (a live peer attached may still send). Safe
    // from any thread; each Hold is given back by one Release.
    void HoldLoop() { FQueue.HoldLoop(); Wake(); }
    // Gives back one HoldLoop.
    void ReleaseLoop() { FQueue.ReleaseLoop(); Wake(); }
    // A run held inside one of its steps (at a breakpoint), running the loop
    // until it is let go: meanwhile the loop delivers input and the calls
    // posted to run during holds, and paints; every other message and call
    // (a transition, a request posted from another thread, a form's
    // release) keeps its place and is delivered after the last hold ends,
    // in the order posted, so nothing runs inside the step it would follow.
    // Holds nest; each BeginRunHold is ended by one EndRunHold.
    void BeginRunHold() { FQueue.BeginRunHold(); }
    // Ends one BeginRunHold, and whether a run is held now.
    //@{
    void EndRunHold() { FQueue.EndRunHold(); }
    bool RunHeld() const { return FQueue.RunHeld(); }
    //@}
    // Waits until input or a post from another thread may have arrived, or
    // TimeoutMs has passed; false when nothing can ever arrive (no input, no
    // hold). For loops of a program's own, as Run waits.
    bool WaitMessage(int32_t TimeoutMs);
    // Wakes a loop that waits. Safe from any thread.
    void Wake();
    // Dispatches a message to the window Wnd now and returns its result; nothing is queued.
    LRESULT SendMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam);
    // Input from the window system for the form with handle Wnd, queued in
    // arrival order with posted messages (the window system's sink).
    void QueueInput(HWND Wnd, const TInputMessage& Input);
    // Takes every queued message for Wnd with number Msg and this LParam out of the queue.
    void RemoveMessages(HWND Wnd, uint32_t Msg, LPARAM LParam);
    // How many messages and calls wait in the queue.
    size_t PendingMessages() const;

    // The window system the program installed; there is no default, so a
    // program (or a test fixture) chooses one before it shows a form. Asked
    // for before then, it raises.
    TWindowSystem& WindowSystem() const;
    // Whether a window system was installed.
    bool HasWindowSystem() const { return FWindowSystem != nullptr; }
    // Installs System and gives it this application as the sink for its input.
    void SetWindowSystem(std::unique_ptr<TWindowSystem> System);
    // The clock Sleep and timers go by: the real one unless a program or test sets another.
    //@{
    TClock& Clock() const { return *FClock; }
    void SetClock(std::unique_ptr<TClock> Clock);
    //@}

    // The controls' capture.
    TControl* CaptureControl() const { return platform::CaptureControl(); }
    // Gives Control every mouse message (nil: none does).
    void SetCaptureControl(TControl* Control) { platform::SetCaptureControl(Control); }

    // The application keeps a list of its forms: each form enters it when made and leaves it when
    // freed.
    //@{
    void RegisterForm(TCustomForm* Form);
    void UnregisterForm(TCustomForm* Form);
    //@}
    // The forms there are now, in the order they were made.
    const std::vector<TCustomForm*>& Forms() const { return FForms; }

    // ---- TFormHost
    void FormCreated(TCustomForm* Form) override { RegisterForm(Form); }
    // A form was freed: it leaves the list.
    void FormDestroyed(TCustomForm* Form) override { UnregisterForm(Form); }
    TWindowSystem& FormWindowSystem() override { return WindowSystem(); }
    // Whether forms can be shown: a window system is installed.
    bool HasFormWindowSystem() const override { return HasWindowSystem(); }
    bool IsMainForm(const TCustomForm* Form) const override { return Form && Form == FMainForm; }
    void RunModal(const std::function<bool()>& Done) override;
    void CaptureChanged(bool Captured) override;
    void WindowReleased(HWND Wnd) override;
    // Paints every form that has something dirty.
    void PaintDirtyForms();

    // Forgets queued messages, the main form and the terminated flag; for
    // tests that share one application.
    void Reset();

private:
    void Deliver(const TQueuedMessage& Q);

    // What the window system delivers to.
    class TSink : public TInputSink {
    public:
        explicit TSink(TApplication& App) : FApp(App) {}
        void QueueInput(HWND Wnd, const TInputMessage& Input) override { FApp.QueueInput(Wnd, Input); }
        // The main form is closed, as its close button would.
        void QuitRequested() override;

    private:
        TApplication& FApp;
    };

    TMessageQueue FQueue;
    std::vector<TCustomForm*> FForms;
    TCustomForm* FMainForm = nullptr;
    TSink FSink{*this};
    std::unique_ptr<TWindowSystem> FWindowSystem;
    std::unique_ptr<TClock> FClock;
    std::string FTitle;
    bool FTerminated = false;
    uint64_t FInputDelivered = 0;
    uint32_t FSincePump = 0;

    std::thread::id FLoopThread = std::this_thread::get_id();
    std::atomic<TWindowSystem*> FWakeTarget{nullptr};
};

extern TApplication* Application;

// The screen: the pointer's shape for the whole application while it is
// set (crDefault gives the shape back to the window system).
class TScreen : public TComponent {
    PLATFORM_CLASS(TScreen, TComponent)

protected:
    ~TScreen() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner.
    using TComponent::TComponent;
    // The shape of the pointer for the whole application; crDefault gives it back to the windows.
    //@{
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    //@}

private:
    TCursor FCursor = crDefault;
};

extern TScreen* Screen;

// Confines the pointer to Area, in screen coordinates (those of the form that
// holds the mouse capture, else of the main form); nil frees it. Without a
// window system there is no pointer to confine.
void ClipCursor(const TRect* Area);

bool PostMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam);
LRESULT SendMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam);

// Waits on the application's clock.
void Sleep(uint32_t Milliseconds);

// The run-time library's generator: its state starts at 0 (RandSeed); each
// draw sets state := state * 134775813 + 1 (mod 2^32) and yields the high 32
// bits of state * Range, so 0 <= result < Range.
extern uint32_t RandSeed;
int32_t Random(int32_t Range);

// A modal message box with Text and an OK button; returns when it is closed.
// Headless, the box is recorded by the window system and closed at once;
// without any window system the text goes to the standard error stream.
void ShowMessage(const std::string& Text);
// The modal box of ShowMessage as a form of its own, for window systems with real windows.
void ShowMessageForm(const std::string& Title, const std::string& Text);

} // namespace platform
