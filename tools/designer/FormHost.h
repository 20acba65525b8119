#pragma once
// The form area's window system: the one the designed form lives on when
// the designer has a window (not the platform's form host, which places
// forms on whichever window system is installed). Its native windows are
// pictures; the one shown is drawn in the form area of the designer's SDL
// window. Input comes from that window's SDL events through the SDL
// backend's own translation, moved to the form's coordinates; the cursor,
// its confinement and message boxes go through the window system interface
// as on any other system.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "View.h"
#include "platform/WindowSystem.h"

struct SDL_Window;
struct SDL_Cursor;
struct SDL_Texture;
union SDL_Event;

namespace designer {

class THostWindow;

class TFormAreaWindowSystem : public platform::TWindowSystem {
public:
    TFormAreaWindowSystem();
    ~TFormAreaWindowSystem() override;
    const char* Name() const override { return "form area"; }
    std::unique_ptr<platform::TNativeWindow> CreateNativeWindow(const platform::TNativeWindowParams& Params) override;
    // Events arrive through Translate and Deliver, from the designer window's
    // loop; no loop of the platform's waits here, so a modal loop ends at once.
    void PumpEvents() override {}
    bool WaitEvents(int32_t) override { return false; }
    void SetCursor(platform::TCursor Cursor) override;
    void CaptureMouse(bool Capture) override;
    void ClipCursor(platform::HWND Wnd, const platform::TRect* Area) override;
    // Kept for the designer window, which shows it over everything; never blocks.
    bool MessageBox(const std::string& Title, const std::string& Text) override;
    platform::TCursor ShownCursor() const override { return FCursor; }
    bool CursorConfined(platform::TRect& Area) const override;

    // The SDL window the form area lies in; nil detaches.
    void Attach(SDL_Window* Window);
    // Where the shown form's client area begins in the SDL window.
    void SetOrigin(platform::TPoint Origin);
    // How large the form's picture is drawn, in percent (25..400); input is
    // taken back to form coordinates, whatever the zoom.
    void SetZoom(int32_t Percent);
    int32_t Zoom() const { return FView.Zoom; }
    // The zoom and origin input is taken back through.
    const TView& View() const { return FView; }
    // Which form's picture shows and takes the input.
    void Show(platform::HWND Wnd);
    platform::HWND Shown() const { return FShown; }

    // An SDL event as input for the shown form, at form coordinates; false
    // when it is no input or not from the attached window.
    bool Translate(const SDL_Event& Event, platform::TInputMessage& Out) const;
    // Queues the input for the shown form.
    void Deliver(const platform::TInputMessage& Input);

    // The shown form's picture; nil while there is none. While windows
    // follow the view it holds the part of the form ViewArea says, its pixel
    // (0, 0) at that area's top left corner (platform/Graphics/SurfaceOrigin.h).
    const platform::TSurface* Picture() const;
    // Copies into Texture (as large as the picture) what the shown form put
    // on screen since the last call: the areas it presented, all of it when
    // another form is shown, it was resized, the view's area moved, or Whole
    // (what is drawn over the form, pixels drawn outside painting). False
    // when nothing was copied.
    bool UploadChanged(SDL_Texture* Texture, bool Whole);

    // Whether a window holds only the part of its form that the form area
    // shows (what SetViewArea gives; nothing until then), not a picture of
    // the whole form. Off (the whole form) until the form area turns it on.
    void FollowView(bool Follow);
    bool FollowsView() const { return FFollowView; }
    // The part of the shown form (form coordinates) its window is to hold,
    // cut to the form. The pixels of the part held before are kept; the
    // parts that come into view are returned, for the form to paint now.
    std::vector<platform::TRect> SetViewArea(const platform::TRect& Area);
    // The part of the shown form its window holds, form coordinates.
    platform::TRect ViewArea() const;
    // The part of the shown form to hold while Seen (form coordinates) shows:
    // what is held already while that holds Seen and is not much larger,
    // otherwise Seen grown to steps of 100 form pixels (a whole number of
    // window pixels at every zoom) with a step to spare on every side, so
    // that a pan moves what is held only now and then. Cut to the form.
    platform::TRect HoldFor(const platform::TRect& Seen) const;
    // How many times any shown form put something on screen, to know when
    // what is made from its picture (the overview) is out of date.
    uint64_t Presentations() const { return FPresentations; }
    // Marks the whole picture changed for what is drawn over the form
    // (coverage, breakpoints), which the form itself does not know about.
    void Invalidate() { FChanged = FWholeChanged = true; }
    // Puts the form's cursor on the SDL window (over the form area only).
    void ApplyCursor() { ApplyCursor(FCursor); }
    // The same with a shape of the designer's own (the hand while the view is dragged).
    void ApplyCursor(platform::TCursor Shape);
    // The message boxes shown since the last call, oldest first.
    std::vector<std::string> TakeMessages();

    // Called by the host's windows.
    void Presented(platform::HWND Wnd, const platform::TRect& Area);
    void Add(THostWindow* W);
    void Remove(THostWindow* W);

private:
    void ApplyClip();

    SDL_Window* FWindow = nullptr;
    TView FView;
    platform::HWND FShown = 0;
    bool FChanged = true, FWholeChanged = true;
    bool FFollowView = false;
    uint64_t FPresentations = 0;
    platform::TRect FChangedArea;  // the presented areas since the last upload
    std::map<platform::HWND, THostWindow*> FWindows;
    platform::TCursor FCursor = platform::crDefault;
    platform::HWND FClipWnd = 0;
    bool FClipped = false;
    platform::TRect FClip;
    std::map<int, SDL_Cursor*> FCursors;
    std::vector<std::string> FMessages;
};

} // namespace designer
