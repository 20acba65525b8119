/*
 * Connects the platform to SDL2 in both directions. Incoming events are drained by PumpEvents,
 * turned into input messages by TranslateSdlInput, matched to a window by SDL's window id and
 * queued at the sink under that window's HWND. Outgoing pixels are painted into a TSdlWindow's own
 * surface and copied to the screen by Present. Windows enter themselves in the system's table when
 * made and leave it when destroyed, so the system must outlive them. OpenSdlWindowSystem starts
 * SDL's video subsystem before the system object exists, and that object's destructor releases it.
 */
#include "platform/backend/Sdl.h"

#include <SDL2/SDL.h>

#include <unordered_map>

#include "platform/Exception.h"

namespace platform {

namespace {

// Left and right variants of a modifier share one virtual key. A result of 0 means there is none,
// and TranslateSdlInput then rejects the event.
WPARAM VirtualKey(SDL_Keycode K) {
    switch (K) {
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    default:
        // Both ranges are consecutive, so F5 is VK_F1 + 4. This must precede the mask test below,
        // because SDL's function keys carry that bit too and would come out as 0.
        if (K >= SDLK_F1 && K <= SDLK_F12) return VK_F1 + static_cast<WPARAM>(K - SDLK_F1);
        // Keys SDL names by their scan code (the keypad, media keys...) have
        // no virtual key here; cut to 16 bits they would read as letters.
        if (K & SDLK_SCANCODE_MASK) return 0;
        // SDL names letter keys by their lower-case character, virtual keys by the upper-case one:
        // 'a' (97) becomes 65. Digits have the same code in both.
        return (K >= 'a' && K <= 'z') ? static_cast<WPARAM>(K - 'a' + 'A') : static_cast<WPARAM>(K);
    }
}

TShiftState Modifiers(uint16_t Mod) {
    TShiftState S;
    if (Mod & KMOD_SHIFT) S.Include(ssShift);
    if (Mod & KMOD_CTRL) S.Include(ssCtrl);
    if (Mod & KMOD_ALT) S.Include(ssAlt);
    return S;
}

TShiftState Buttons(uint32_t State) {
    TShiftState S;
    if (State & SDL_BUTTON_LMASK) S.Include(ssLeft);
    if (State & SDL_BUTTON_RMASK) S.Include(ssRight);
    if (State & SDL_BUTTON_MMASK) S.Include(ssMiddle);
    return S;
}

TShiftStateFlag ButtonFlag(uint8_t Button) {
    return Button == SDL_BUTTON_RIGHT ? ssRight : Button == SDL_BUTTON_MIDDLE ? ssMiddle : ssLeft;
}

class TSdlWindowSystem;

// Owns the SDL window and the surface the form paints into. The two are separate, so painting does
// not touch the screen until Present copies it.
class TSdlWindow : public TNativeWindow {
public:
    TSdlWindow(TSdlWindowSystem& System, const TNativeWindowParams& Params);
    ~TSdlWindow() override;
    void SetCaption(const std::string& Caption) override { SDL_SetWindowTitle(FWindow, Caption.c_str()); }
    void SetClientSize(int32_t Width, int32_t Height) override {
        Width = WindowSide(Width);
        Height = WindowSide(Height);
        // Compared after WindowSide has adjusted the sides, as the surface holds adjusted ones.
        // Returning here keeps the painted pixels, which Resize would be asked to replace with
        // clBtnFace.
        if (Width == FSurface.Width() && Height == FSurface.Height()) return;
        FSurface.Resize(Width, Height, clBtnFace);
        // SDL refuses a window side below 1, so a surface of 0 x 40 would get a window of 1 x 40.
        SDL_SetWindowSize(FWindow, std::max(Width, 1), std::max(Height, 1));
    }
    void SetVisible(bool Visible) override {
        if (Visible)
            SDL_ShowWindow(FWindow);
        else
            SDL_HideWindow(FWindow);
    }
    TSurface& Surface() override { return FSurface; }
    // Copies the painted area to the window and shows it at once.
    void Present(const TRect& Area) override;
    SDL_Window* Window() const { return FWindow; }
    HWND Wnd() const { return FWnd; }

private:
    TSdlWindowSystem& FSystem;
    HWND FWnd;
    SDL_Window* FWindow = nullptr;
    TSurface FSurface;
};

class TSdlWindowSystem : public TWindowSystem {
public:
    ~TSdlWindowSystem() override {
        // Cursors belong to the video subsystem and are freed before it goes. The quit below
        // balances the init in OpenSdlWindowSystem and leaves SDL's other subsystems running.
        for (auto& [Id, Cursor] : FCursors) SDL_FreeCursor(Cursor);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    const char* Name() const override { return "SDL2"; }
    std::unique_ptr<TNativeWindow> CreateNativeWindow(const TNativeWindowParams& Params) override {
        return std::make_unique<TSdlWindow>(*this, Params);
    }

    void PumpEvents() override {
        SDL_Event E;
        while (SDL_PollEvent(&E)) Translate(E);
    }
    bool WaitEvents(int32_t TimeoutMs) override {
        // With a null event SDL leaves what arrived in its queue, where PumpEvents finds it.
        SDL_WaitEventTimeout(nullptr, TimeoutMs);
        // True even after a timeout: on a real display input can still come, and false would tell
        // the loop that none ever will.
        return true;
    }
    // SDL's queue takes events from any thread: a user event of our own
    // ends the wait, and Translate passes it by.
    void Wake() override {
        // No event type could be registered, so a wait under way lasts until input or its timeout.
        if (FWakeEvent == static_cast<uint32_t>(-1)) return;
        SDL_Event E{};
        E.type = FWakeEvent;
        SDL_PushEvent(&E);
    }

    void SetCursor(TCursor Cursor) override {
        FCursor = Cursor;
        SDL_SystemCursor Shape = SDL_SYSTEM_CURSOR_ARROW;
        switch (Cursor) {
        case crCross: Shape = SDL_SYSTEM_CURSOR_CROSSHAIR; break;
        case crIBeam: Shape = SDL_SYSTEM_CURSOR_IBEAM; break;
        case crSizeNS: case crVSplit: Shape = SDL_SYSTEM_CURSOR_SIZENS; break;
        case crSizeWE: case crHSplit: Shape = SDL_SYSTEM_CURSOR_SIZEWE; break;
        case crSizeNESW: Shape = SDL_SYSTEM_CURSOR_SIZENESW; break;
        case crSizeNWSE: Shape = SDL_SYSTEM_CURSOR_SIZENWSE; break;
        case crSizeAll: case crDrag: Shape = SDL_SYSTEM_CURSOR_SIZEALL; break;
        case crHourGlass: case crSQLWait: Shape = SDL_SYSTEM_CURSOR_WAIT; break;
        case crAppStart: Shape = SDL_SYSTEM_CURSOR_WAITARROW; break;
        case crNo: case crNoDrop: Shape = SDL_SYSTEM_CURSOR_NO; break;
        case crHandPoint: Shape = SDL_SYSTEM_CURSOR_HAND; break;
        default: break;
        }
        // Shapes are created on first use and shared by cursors that map to the same one, such as
        // crSizeNS and crVSplit. If creation fails the entry stays null, the shape on screen is
        // kept, and the next call tries again.
        SDL_Cursor*& C = FCursors[Shape];
        if (!C) C = SDL_CreateSystemCursor(Shape);
        if (C) SDL_SetCursor(C);
        // crNone has no shape of its own: the arrow is set but hidden. Any other cursor shows the
        // pointer again.
        SDL_ShowCursor(Cursor == crNone ? SDL_DISABLE : SDL_ENABLE);
    }
    void CaptureMouse(bool Capture) override { SDL_CaptureMouse(Capture ? SDL_TRUE : SDL_FALSE); }
    void ClipCursor(HWND Wnd, const TRect* Area) override {
        // Recorded before the window is looked up, so CursorConfined reports the request even when
        // no window has this handle.
        FClipped = Area != nullptr;
        FClip = Area ? *Area : TRect{};
        SDL_Window* W = WindowOf(Wnd);
        if (!W) return;
        if (!Area) {
            SDL_SetWindowMouseRect(W, nullptr);
            return;
        }
        // SDL takes a position and a size, not two corners: (10, 20)-(110, 70) becomes 10, 20,
        // 100, 50.
        SDL_Rect R{Area->Left, Area->Top, Area->Width(), Area->Height()};
        SDL_SetWindowMouseRect(W, &R);
    }
    // The platform's own box, drawn like every other form, looks the same on
    // every desktop: the application shows it.
    bool MessageBox(const std::string&, const std::string&) override { return false; }
    TCursor ShownCursor() const override { return FCursor; }
    bool CursorConfined(TRect& Area) const override {
        Area = FClip;
        return FClipped;
    }

    // Keyed by SDL's id because that is what events carry. The table does not own the windows.
    void Add(TSdlWindow* W) { FWindows[SDL_GetWindowID(W->Window())] = W; }
    void Remove(TSdlWindow* W) { FWindows.erase(SDL_GetWindowID(W->Window())); }

private:
    // The table is not keyed by HWND, hence the walk; null when no window matches.
    SDL_Window* WindowOf(HWND Wnd) const {
        for (const auto& [Id, W] : FWindows)
            if (W->Wnd() == Wnd) return W->Window();
        return nullptr;
    }
    TSdlWindow* Find(uint32_t Id) const {
        auto It = FWindows.find(Id);
        return It == FWindows.end() ? nullptr : It->second;
    }
    void Translate(const SDL_Event& E) {
        TInputMessage Input;
        uint32_t Id = 0;
        if (TranslateSdlInput(E, Input, Id)) {
            // Input for an id not in the table, such as a window already destroyed, is dropped.
            if (TSdlWindow* W = Find(Id); W && Sink()) Sink()->QueueInput(W->Wnd(), Input);
            return;
        }
        switch (E.type) {
        case SDL_WINDOWEVENT: {
            TSdlWindow* W = Find(E.window.windowID);
            if (!W) return;
            // A close is only queued as WM_CLOSE; the window stays until its owner destroys it.
            // Exposed or shown windows get the whole surface copied again, since the screen may
            // have lost its contents, without asking the form to repaint.
            if (E.window.event == SDL_WINDOWEVENT_CLOSE) {
                if (Sink()) Sink()->QueueInput(W->Wnd(), {WM_CLOSE, 0, {}, {}});
            }
            else if (E.window.event == SDL_WINDOWEVENT_EXPOSED || E.window.event == SDL_WINDOWEVENT_SHOWN)
                W->Present(Rect(0, 0, W->Surface().Width(), W->Surface().Height()));
            break;
        }
        case SDL_QUIT:
            if (Sink()) Sink()->QuitRequested();
            break;
        default: break;
        }
    }

    std::unordered_map<uint32_t, TSdlWindow*> FWindows;
    std::unordered_map<int, SDL_Cursor*> FCursors;
    uint32_t FWakeEvent = SDL_RegisterEvents(1);  // (uint32_t)-1 when none was left
    TCursor FCursor = crDefault;
    bool FClipped = false;
    TRect FClip;
};

TSdlWindow::TSdlWindow(TSdlWindowSystem& System, const TNativeWindowParams& Params)
    : FSystem(System), FWnd(Params.Wnd), FSurface(WindowSide(Params.Width), WindowSide(Params.Height), clBtnFace) {
    int X = Params.Left, Y = Params.Top;
    // Either placement overrides Left and Top, letting the desktop or SDL choose the position.
    if (Params.Placement == wpSystem) X = Y = SDL_WINDOWPOS_UNDEFINED;
    if (Params.Placement == wpCentered) X = Y = SDL_WINDOWPOS_CENTERED;
    // Created hidden, so nothing appears before SetVisible(true).
    FWindow = SDL_CreateWindow(Params.Caption.c_str(), X, Y, std::max(FSurface.Width(), 1),
                               std::max(FSurface.Height(), 1), SDL_WINDOW_HIDDEN);
    // The window is not in the table yet, so a throw here leaves no entry behind; Add needs the id
    // of a window that exists.
    if (!FWindow) throw Exception(std::string("Cannot open a window: ") + SDL_GetError());
    FSystem.Add(this);
}

TSdlWindow::~TSdlWindow() {
    // Must come before the destroy: Remove asks SDL for the id of the live window.
    FSystem.Remove(this);
    SDL_DestroyWindow(FWindow);
}

void TSdlWindow::Present(const TRect& Area) {
    // Fetched on each call because SDL replaces this surface when the window changes size. SDL
    // owns it, so it is not freed here.
    SDL_Surface* Target = SDL_GetWindowSurface(FWindow);
    if (!Target) return;
    TRect R;
    // The window can differ in size from the form's surface. Clipping to the smaller of the two
    // keeps the copy inside both: 400 wide against 380 copies at most 380 columns.
    if (!IntersectRect(R, Area, Rect(0, 0, std::min(FSurface.Width(), Target->w), std::min(FSurface.Height(), Target->h))))
        return;
    SDL_LockSurface(Target);
    // Converts to whatever format the window uses. The source start counts pixels, the target
    // start bytes: for Left 10, Top 2 and a surface 100 wide, the source begins at pixel 210, the
    // target at 2 * pitch + 10 * BytesPerPixel.
    SDL_ConvertPixels(R.Width(), R.Height(), SDL_PIXELFORMAT_XRGB8888,
                      FSurface.Pixels() + static_cast<size_t>(R.Top) * FSurface.Width() + R.Left, FSurface.Width() * 4,
                      Target->format->format,
                      static_cast<uint8_t*>(Target->pixels) + static_cast<size_t>(R.Top) * Target->pitch +
                          R.Left * Target->format->BytesPerPixel,
                      Target->pitch);
    SDL_UnlockSurface(Target);
    SDL_Rect Changed{R.Left, R.Top, R.Width(), R.Height()};
    SDL_UpdateWindowSurfaceRects(FWindow, &Changed, 1);
}

} // namespace

// Out and WindowId mean something only when this returns true; a key without a virtual key has
// already set Out.Msg when it is rejected.
bool TranslateSdlInput(const SDL_Event& E, TInputMessage& Out, uint32_t& WindowId) {
    switch (E.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool Down = E.type == SDL_MOUSEBUTTONDOWN;
        const TShiftStateFlag Flag = ButtonFlag(E.button.button);
        Out.Msg = Flag == ssRight ? (Down ? WM_RBUTTONDOWN : WM_RBUTTONUP)
                  : Flag == ssMiddle ? (Down ? WM_MBUTTONDOWN : WM_MBUTTONUP)
                                     : (Down ? WM_LBUTTONDOWN : WM_LBUTTONUP);
        // The buttons held as this one went down or up: SDL's state now may
        // already be a later event's.
        TShiftState Held = Buttons(SDL_GetMouseState(nullptr, nullptr));
        // If a quick click's release has already reached SDL's state, its press would show no
        // button held; the flag is put back here. A release takes its own button out likewise.
        if (Down) Held.Include(Flag);
        else Held.Exclude(Flag);
        Out.Key = 0;
        Out.Pos = {E.button.x, E.button.y};
        Out.Shift = Modifiers(SDL_GetModState()) + Held;
        WindowId = E.button.windowID;
        return true;
    }
    case SDL_MOUSEMOTION:
        Out.Msg = WM_MOUSEMOVE;
        Out.Key = 0;
        Out.Pos = {E.motion.x, E.motion.y};
        // A motion event carries the buttons held at its own moment, so no correction is needed.
        Out.Shift = Modifiers(SDL_GetModState()) + Buttons(E.motion.state);
        WindowId = E.motion.windowID;
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        Out.Msg = E.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP;
        Out.Key = VirtualKey(E.key.keysym.sym);
        if (Out.Key == 0) return false;
        Out.Pos = {};
        Out.Shift = Modifiers(E.key.keysym.mod);
        WindowId = E.key.windowID;
        return true;
    default: return false;
    }
}

std::unique_ptr<TWindowSystem> OpenSdlWindowSystem(std::string& Why) {
    // The window shows the platform's own pixels: a plain framebuffer will do,
    // and on a display without a GPU an accelerated one loads a whole software
    // OpenGL stack for nothing.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // A failed init leaves nothing to quit, unlike the return below.
        Why = SDL_GetError();
        return nullptr;
    }
    const char* Driver = SDL_GetCurrentVideoDriver();
    // These drivers start without error but show nothing, so a successful init alone does not
    // prove there is a display.
    if (!Driver || std::string(Driver) == "offscreen" || std::string(Driver) == "dummy") {
        // The driver's name is copied into Why before the subsystem that supplied it is shut down.
        Why = std::string("no display (video driver ") + (Driver ? Driver : "none") + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    // Why is filled on success too, with the driver in use.
    Why = std::string("video driver ") + Driver;
    return std::make_unique<TSdlWindowSystem>();
}

} // namespace platform
