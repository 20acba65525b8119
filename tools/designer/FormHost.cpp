/*
 * Keeps the pixels of designed forms in memory and connects them to the one SDL window that shows
 * them. Each form window registers under its handle, and one handle at a time is the shown one.
 * Painting ends in Presented, which gathers the changed area until UploadChanged copies it to a
 * texture; input goes the other way, through Translate and then Deliver. Surfaces hold unscaled
 * pixels and carry an origin in form coordinates, so a window may hold just a part of its form.
 */
#include "FormHost.h"

#include <algorithm>
#include <cstring>

#include <SDL2/SDL.h>

#include "platform/Graphics/SurfaceOrigin.h"
#include "platform/backend/Sdl.h"

namespace designer {

using namespace platform;

// A window of the form area: the whole form's picture, or while the host's
// windows follow the view, only the part of the form the view shows.
class THostWindow : public TNativeWindow {
public:
    THostWindow(TFormAreaWindowSystem& Host, const TNativeWindowParams& Params)
        : FHost(Host), FWnd(Params.Wnd), FWidth(WindowSide(Params.Width)), FHeight(WindowSide(Params.Height)) {
        // While the view is followed nothing is held at first; the pixels come with the first
        // SetViewArea that reaches this window.
        FWanted = Host.FollowsView() ? TRect{} : Whole();
        FArea = Cut(FWanted);
        FSurface.Resize(FArea.Width(), FArea.Height(), clBtnFace);
        SetSurfaceOrigin(FSurface, {FArea.Left, FArea.Top});
        FHost.Add(this);
    }
    // Unregistering here keeps the host's map, which borrows this pointer, from outliving the
    // window.
    ~THostWindow() override {
        SetSurfaceOrigin(FSurface, {});
        FHost.Remove(this);
    }
    void SetCaption(const std::string&) override {}
    void SetClientSize(int32_t Width, int32_t Height) override {
        Width = WindowSide(Width);
        Height = WindowSide(Height);
        if (Width == FWidth && Height == FHeight) return;
        // Compared before the new sides are stored, because Whole() reads them. A window that held
        // its whole form goes on holding all of it at the new size.
        const bool WasWhole = FWanted == Whole();
        FWidth = Width;
        FHeight = Height;
        if (WasWhole) FWanted = Whole();
        // A window of a new size holds nothing painted yet.
        FArea = Cut(FWanted);
        FSurface.Resize(FArea.Width(), FArea.Height(), clBtnFace);
        SetSurfaceOrigin(FSurface, {FArea.Left, FArea.Top});
        FHost.Presented(FWnd, FArea);
    }
    void SetVisible(bool) override {}
    TSurface& Surface() override { return FSurface; }
    void Present(const TRect& Area) override { FHost.Presented(FWnd, Area); }
    HWND Wnd() const { return FWnd; }
    const TRect& Area() const { return FArea; }

    // Holds Wanted (cut to the form) from now on, keeping the pixels of the
    // part held before; the parts newly held are returned.
    std::vector<TRect> Hold(const TRect& Wanted) {
        // Kept even when the held area stays the same, since a later resize cuts from it again.
        FWanted = Wanted;
        const TRect New = Cut(Wanted), Old = FArea;
        if (New == Old) return {};
        TRect Kept;
        const bool Keeps = IntersectRect(Kept, New, Old);
        if (New.Width() == Old.Width() && New.Height() == Old.Height()) {
            // The same size moved: the kept rows move within the surface.
            if (Keeps) MoveKept(Kept, Old, New);
        } else {
            // The two surfaces differ in row length, so the kept part is copied row by row, each
            // side offset by its own area's corner. A pixel takes 4 bytes.
            TSurface Moved(New.Width(), New.Height(), clBtnFace);
            if (Keeps)
                for (int32_t Y = Kept.Top; Y < Kept.Bottom; ++Y)
                    std::memcpy(Moved.Pixels() + static_cast<size_t>(Y - New.Top) * Moved.Width() + (Kept.Left - New.Left),
                                FSurface.Pixels() + static_cast<size_t>(Y - Old.Top) * FSurface.Width() + (Kept.Left - Old.Left),
                                static_cast<size_t>(Kept.Width()) * 4);
            FSurface = std::move(Moved);
        }
        FArea = New;
        // The origin has to move together with FArea: UploadChanged subtracts it to turn form
        // coordinates into surface ones.
        SetSurfaceOrigin(FSurface, {New.Left, New.Top});
        if (!Keeps) return IsRectEmpty(New) ? std::vector<TRect>{} : std::vector<TRect>{New};
        // New less Kept: the bands above and below it, and the parts beside it.
        std::vector<TRect> Exposed;
        auto Add = [&](const TRect& R) {
            if (!IsRectEmpty(R)) Exposed.push_back(R);
        };
        // For example, Old {0,0,400,300} and New {100,50,500,350} keep {100,50,400,300}. The top
        // band and left part are empty and dropped; {100,300,500,350} and {400,50,500,300} are
        // returned. The bands take the full width and the side parts just the kept rows, so no
        // pixel is returned twice.
        Add({New.Left, New.Top, New.Right, Kept.Top});
        Add({New.Left, Kept.Bottom, New.Right, New.Bottom});
        Add({New.Left, Kept.Top, Kept.Left, Kept.Bottom});
        Add({Kept.Right, Kept.Top, New.Right, Kept.Bottom});
        return Exposed;
    }

    // The whole form's picture, form coordinates.
    TRect Whole() const { return {0, 0, FWidth, FHeight}; }

private:
    TRect Cut(const TRect& R) const {
        TRect Out;
        return IntersectRect(Out, R, Whole()) ? Out : TRect{};
    }
    // Kept (form coordinates) moves from where it was held in Old to where it is held in New.
    void MoveKept(const TRect& Kept, const TRect& Old, const TRect& New) {
        // Source and target share one surface, so the row order matters. With Old.Top 100 and
        // New.Top 150, a kept top of 150 moves from row 50 to row 0, and going downwards reads
        // each row before it is overwritten. A move down needs the opposite order. Overlap within
        // a row, as in a purely sideways move, is left to memmove.
        const size_t Stride = static_cast<size_t>(FSurface.Width());
        const int32_t From = Kept.Top - Old.Top, To = Kept.Top - New.Top, Rows = Kept.Height();
        const size_t Bytes = static_cast<size_t>(Kept.Width()) * 4;
        uint32_t* P = FSurface.Pixels();
        auto Row = [&](int32_t R) {
            std::memmove(P + static_cast<size_t>(To + R) * Stride + (Kept.Left - New.Left),
                         P + static_cast<size_t>(From + R) * Stride + (Kept.Left - Old.Left), Bytes);
        };
        if (To <= From)
            for (int32_t R = 0; R < Rows; ++R) Row(R);
        else
            for (int32_t R = Rows - 1; R >= 0; --R) Row(R);
    }

    TFormAreaWindowSystem& FHost;
    HWND FWnd;
    int32_t FWidth, FHeight;  // the form's picture, whole
    // Not cut to the form, so a form that grows fills more of it: {0,0,500,400} on a 300 x 200
    // form holds {0,0,300,200}, and after a resize to 450 x 350 holds {0,0,450,350}.
    TRect FWanted;            // the part asked for, form coordinates
    TRect FArea;              // the part held: that, cut to the form
    TSurface FSurface;
};

namespace {

// Several cursors share one SDL shape, and whatever has no case becomes the arrow, crNone
// included; ApplyCursor hides the pointer for that one.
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
    // FShown keeps the handle, so Picture finds nothing until a window registers under it again or
    // another is shown.
    if (W->Wnd() == FShown) FChanged = FWholeChanged = true;
    if (W->Wnd() == FClipWnd) ClipCursor(FClipWnd, nullptr);
}

void TFormAreaWindowSystem::Presented(HWND Wnd, const TRect& Area) {
    if (Wnd != FShown) return;
    ++FPresentations;
    // With nothing pending the old area is stale and gets replaced; otherwise it grows to the
    // bounding rectangle. {10,10,20,20} and {50,50,60,60} become {10,10,60,60}.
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
    // System cursors are made on first use, one per shape, and freed in the destructor. If SDL
    // can't make one, the entry stays null, the current cursor stays, and the next call tries
    // again.
    SDL_Cursor*& C = FCursors[Shape];
    if (!C) C = SDL_CreateSystemCursor(Shape);
    if (C && SDL_GetCursor() != C) SDL_SetCursor(C);
    SDL_ShowCursor(Cursor == crNone ? SDL_DISABLE : SDL_ENABLE);
}

void TFormAreaWindowSystem::CaptureMouse(bool Capture) {
    if (FWindow) SDL_CaptureMouse(Capture ? SDL_TRUE : SDL_FALSE);
}

// The area is stored in form coordinates even when it can't be applied yet. ApplyClip works it out
// again whenever the window, origin, zoom or shown form changes.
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
    // A clip belonging to a form that isn't shown must not hold the pointer, but it stays stored
    // and takes effect when that form is shown.
    if (!FClipped || FClipWnd != FShown) {
        SDL_SetWindowMouseRect(FWindow, nullptr);
        return;
    }
    const TPoint TopLeft = FView.ToWindow({FClip.Left, FClip.Top});
    // A small area can scale down to nothing at low zoom; a side of at least 1 keeps the rectangle
    // from being empty.
    SDL_Rect R{TopLeft.X, TopLeft.Y, std::max(FView.Scaled(FClip.Width()), 1), std::max(FView.Scaled(FClip.Height()), 1)};
    SDL_SetWindowMouseRect(FWindow, &R);
}

// Doesn't wait for an answer: the text is queued for TakeMessages, which empties the queue, and
// the caller gets true at once.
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

// Out may already be filled in when this returns false, as the window's id is checked after the
// translation. Key messages keep their Pos unconverted.
bool TFormAreaWindowSystem::Translate(const SDL_Event& Event, TInputMessage& Out) const {
    uint32_t Id = 0;
    if (!FWindow || !TranslateSdlInput(Event, Out, Id) || Id != SDL_GetWindowID(FWindow)) return false;
    // The pixel under the pointer, in the form's own coordinates.
    if (Out.Msg != WM_KEYDOWN && Out.Msg != WM_KEYUP) Out.Pos = FView.ToForm(Out.Pos);
    return true;
}

void TFormAreaWindowSystem::SetZoom(int32_t Percent) {
    // Clamped before the comparison, so asking for more at the limit counts as no change. The
    // picture isn't marked as changed, because its pixels don't depend on the zoom.
    Percent = std::clamp(Percent, MinZoom, MaxZoom);
    if (Percent == FView.Zoom) return;
    FView.Zoom = Percent;
    ApplyClip();
}

// Input is queued with the sink, not handled here; without a shown form or a sink it is dropped.
void TFormAreaWindowSystem::Deliver(const TInputMessage& Input) {
    if (FShown && Sink()) Sink()->QueueInput(FShown, Input);
}

const TSurface* TFormAreaWindowSystem::Picture() const {
    auto It = FWindows.find(FShown);
    return It == FWindows.end() ? nullptr : &It->second->Surface();
}

void TFormAreaWindowSystem::FollowView(bool Follow) {
    if (Follow == FFollowView) return;
    FFollowView = Follow;
    // Windows that held the whole form hold nothing until a view asks; ones
    // that followed a view hold the whole form again.
    for (auto& [Wnd, W] : FWindows) W->Hold(Follow ? TRect{} : TRect{0, 0, MaxWindowSide, MaxWindowSide});
    FChanged = FWholeChanged = true;
}

// The returned parts, in form coordinates, hold no valid picture until the caller has them
// painted.
std::vector<TRect> TFormAreaWindowSystem::SetViewArea(const TRect& Area) {
    auto It = FWindows.find(FShown);
    if (It == FWindows.end()) return {};
    const TRect Before = It->second->Area();
    std::vector<TRect> Exposed = It->second->Hold(Area);
    // Once the held part moves, every texture pixel stands for another point of the form, so a
    // partial upload would not do.
    if (It->second->Area() != Before) FChanged = FWholeChanged = true;
    return Exposed;
}

// Rounds the seen part outwards to hundreds and adds another hundred on each side, so that small
// scrolls need no new area. On a 2000 x 1500 form, Seen {250,-30,730,420} gives
// {100,-200,900,600}, cut to {100,0,900,600}.
TRect TFormAreaWindowSystem::HoldFor(const TRect& Seen) const {
    auto It = FWindows.find(FShown);
    if (It == FWindows.end()) return {};
    const TRect Form = It->second->Whole();
    TRect SeenOfForm;
    if (!IntersectRect(SeenOfForm, Seen, Form)) return {};
    constexpr int32_t Grain = 100;
    // Integer division rounds towards zero, so negative values are handled apart to round down:
    // -30 gives -100. Up mirrors this, and 730 gives 800.
    auto Down = [](int32_t V) { return V >= 0 ? V / Grain * Grain : -((-V + Grain - 1) / Grain * Grain); };
    auto Up = [&](int32_t V) { return -Down(-V); };
    TRect Wanted{Down(Seen.Left) - Grain, Down(Seen.Top) - Grain, Up(Seen.Right) + Grain, Up(Seen.Bottom) + Grain};
    IntersectRect(Wanted, Wanted, Form);
    const TRect Held = It->second->Area();
    TRect Common;
    // The present area stays while it covers all that is seen of the form and is at most 200 wider
    // and higher than the wanted one. The upper limit lets it shrink again after zooming in.
    if (IntersectRect(Common, SeenOfForm, Held) && Common == SeenOfForm && Held.Width() <= Wanted.Width() + 2 * Grain &&
        Held.Height() <= Wanted.Height() + 2 * Grain)
        return Held;
    return Wanted;
}

TRect TFormAreaWindowSystem::ViewArea() const {
    auto It = FWindows.find(FShown);
    return It == FWindows.end() ? TRect{} : It->second->Area();
}

bool TFormAreaWindowSystem::UploadChanged(SDL_Texture* Texture, bool Whole) {
    const TSurface* S = Picture();
    if (!S || !Texture || (!FChanged && !Whole)) return false;
    // What was presented is in form coordinates; the picture may hold a part of the form.
    const TPoint O = SurfaceOrigin(*S);
    const TRect All{0, 0, S->Width(), S->Height()};
    TRect Area = All, Changed = FChangedArea;
    // With the surface's origin at {300,200}, a presented {350,220,400,260} becomes {50,20,100,60}
    // in the surface.
    OffsetRect(Changed, -O.X, -O.Y);
    // A change wholly outside the held part uploads nothing, yet still counts as dealt with below.
    if (!Whole && !FWholeChanged && !IntersectRect(Area, Changed, All)) Area = {};
    FChanged = FWholeChanged = false;
    FChangedArea = {};
    if (IsRectEmpty(Area)) return false;
    // Only the rows and columns that changed: on a large diagram a wire's
    // rubber line changes a few thousand pixels of millions.
    const SDL_Rect R{Area.Left, Area.Top, Area.Width(), Area.Height()};
    // The pointer starts at the first changed pixel while the pitch stays that of a full surface
    // row, so SDL steps over the unchanged columns. The texture must be at least as large as the
    // surface.
    SDL_UpdateTexture(Texture, &R, S->Pixels() + static_cast<size_t>(Area.Top) * S->Width() + Area.Left, S->Width() * 4);
    return true;
}

} // namespace designer
