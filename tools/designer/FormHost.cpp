#include "FormHost.h"

#include <algorithm>

#include <SDL2/SDL.h>

#include "platform/backend/Sdl.h"

namespace designer {

using namespace platform;

class THostWindow : public TNativeWindow {
public:
    THostWindow(TFormAreaWindowSystem& Host, const TNativeWindowParams& Params)
        : FHost(Host), FWnd(Params.Wnd), FSurface(WindowSide(Params.Width), WindowSide(Params.Height), clBtnFace) {
        FHost.Add(this);
    }
    ~THostWindow() override { FHost.Remove(this); }
    void SetCaption(const std::string&) override {}
    void SetClientSize(int32_t Width, int32_t Height) override {
        Width = WindowSide(Width);
        Height = WindowSide(Height);
        if (Width == FSurface.Width() && Height == FSurface.Height()) return;
        FSurface.Resize(Width, Height, clBtnFace);
        FHost.Presented(FWnd, {0, 0, Width, Height});
    }
    void SetVisible(bool) override {}
    TSurface& Surface() override { return FSurface; }
    void Present(const TRect& Area) override { FHost.Presented(FWnd, Area); }
    HWND Wnd() const { return FWnd; }

private:
    TFormAreaWindowSystem& FHost;
    HWND FWnd;
    TSurface FSurface;
};

namespace {

SDL_SystemCursor SdlShape(TCursor Cursor) {
    switch (Cursor) {
    case crCross: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case crIBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case crSizeNS: case crVSplit: return SDL_SYSTEM_CURSOR_SIZENS;
    case crSizeWE: case crHSplit: return SDL_SYSTEM_CURSOR_SIZEWE;
    case crSizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case crSizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case crSizeAll: case crDrag: return SDL_SYSTEM_CURSOR_SIZEALL;
    case crHourGlass: case crSQLWait: return SDL_SYSTEM_CURSOR_WAIT;
    case crAppStart: return SDL_SYSTEM_CURSOR_WAITARROW;
    case crNo: case crNoDrop: return SDL_SYSTEM_CURSOR_NO;
    case crHandPoint: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

} // namespace

TFormAreaWindowSystem::TFormAreaWindowSystem() = default;

TFormAreaWindowSystem::~TFormAreaWindowSystem() {
    for (auto& [Shape, C] : FCursors) SDL_FreeCursor(C);
}

std::unique_ptr<TNativeWindow> TFormAreaWindowSystem::CreateNativeWindow(const TNativeWindowParams& Params) {
    return std::make_unique<THostWindow>(*this, Params);
}

void TFormAreaWindowSystem::Add(THostWindow* W) { FWindows[W->Wnd()] = W; }

void TFormAreaWindowSystem::Remove(THostWindow* W) {
    FWindows.erase(W->Wnd());
    if (W->Wnd() == FShown) FChanged = FWholeChanged = true;
    if (W->Wnd() == FClipWnd) ClipCursor(FClipWnd, nullptr);
}

void TFormAreaWindowSystem::Presented(HWND Wnd, const TRect& Area) {
    if (Wnd != FShown) return;
    if (!FChanged || IsRectEmpty(FChangedArea))
        FChangedArea = Area;
    else
        UnionRect(FChangedArea, FChangedArea, Area);
    FChanged = true;
}

void TFormAreaWindowSystem::SetCursor(TCursor Cursor) { FCursor = Cursor; }

void TFormAreaWindowSystem::ApplyCursor(TCursor Cursor) {
    if (!FWindow) return;
    const SDL_SystemCursor Shape = SdlShape(Cursor);
    SDL_Cursor*& C = FCursors[Shape];
    if (!C) C = SDL_CreateSystemCursor(Shape);
    if (C && SDL_GetCursor() != C) SDL_SetCursor(C);
    SDL_ShowCursor(Cursor == crNone ? SDL_DISABLE : SDL_ENABLE);
}

void TFormAreaWindowSystem::CaptureMouse(bool Capture) {
    if (FWindow) SDL_CaptureMouse(Capture ? SDL_TRUE : SDL_FALSE);
}

void TFormAreaWindowSystem::ClipCursor(HWND Wnd, const TRect* Area) {
    FClipWnd = Wnd;
    FClipped = Area != nullptr;
    FClip = Area ? *Area : TRect{};
    ApplyClip();
}

bool TFormAreaWindowSystem::CursorConfined(TRect& Area) const {
    Area = FClip;
    return FClipped;
}

void TFormAreaWindowSystem::ApplyClip() {
    if (!FWindow) return;
    if (!FClipped || FClipWnd != FShown) {
        SDL_SetWindowMouseRect(FWindow, nullptr);
        return;
    }
    const TPoint TopLeft = FView.ToWindow({FClip.Left, FClip.Top});
    SDL_Rect R{TopLeft.X, TopLeft.Y, std::max(FView.Scaled(FClip.Width()), 1), std::max(FView.Scaled(FClip.Height()), 1)};
    SDL_SetWindowMouseRect(FWindow, &R);
}

bool TFormAreaWindowSystem::MessageBox(const std::string&, const std::string& Text) {
    FMessages.push_back(Text);
    return true;
}

std::vector<std::string> TFormAreaWindowSystem::TakeMessages() { return std::exchange(FMessages, {}); }

void TFormAreaWindowSystem::Attach(SDL_Window* Window) {
    FWindow = Window;
    FChanged = FWholeChanged = true;
    ApplyClip();
}

void TFormAreaWindowSystem::SetOrigin(TPoint Origin) {
    if (Origin == FView.Origin) return;
    FView.Origin = Origin;
    ApplyClip();
}

void TFormAreaWindowSystem::Show(HWND Wnd) {
    if (Wnd == FShown) return;
    FShown = Wnd;
    FChanged = FWholeChanged = true;
    ApplyClip();
}

bool TFormAreaWindowSystem::Translate(const SDL_Event& Event, TInputMessage& Out) const {
    uint32_t Id = 0;
    if (!FWindow || !TranslateSdlInput(Event, Out, Id) || Id != SDL_GetWindowID(FWindow)) return false;
    // The pixel under the pointer, in the form's own coordinates.
    if (Out.Msg != WM_KEYDOWN && Out.Msg != WM_KEYUP) Out.Pos = FView.ToForm(Out.Pos);
    return true;
}

void TFormAreaWindowSystem::SetZoom(int32_t Percent) {
    Percent = std::clamp(Percent, MinZoom, MaxZoom);
    if (Percent == FView.Zoom) return;
    FView.Zoom = Percent;
    ApplyClip();
}

void TFormAreaWindowSystem::Deliver(const TInputMessage& Input) {
    if (FShown && Sink()) Sink()->QueueInput(FShown, Input);
}

const TSurface* TFormAreaWindowSystem::Picture() const {
    auto It = FWindows.find(FShown);
    return It == FWindows.end() ? nullptr : &It->second->Surface();
}

bool TFormAreaWindowSystem::UploadChanged(SDL_Texture* Texture, bool Whole) {
    const TSurface* S = Picture();
    if (!S || !Texture || (!FChanged && !Whole)) return false;
    const TRect All{0, 0, S->Width(), S->Height()};
    TRect Area = All;
    if (!Whole && !FWholeChanged && !IntersectRect(Area, FChangedArea, All)) Area = {};
    FChanged = FWholeChanged = false;
    FChangedArea = {};
    if (IsRectEmpty(Area)) return false;
    // Only the rows and columns that changed: on a large diagram a wire's
    // rubber line changes a few thousand pixels of millions.
    const SDL_Rect R{Area.Left, Area.Top, Area.Width(), Area.Height()};
    SDL_UpdateTexture(Texture, &R, S->Pixels() + static_cast<size_t>(Area.Top) * S->Width() + Area.Left, S->Width() * 4);
    return true;
}

} // namespace designer
