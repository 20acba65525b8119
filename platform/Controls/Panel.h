#pragma once
// TCustomPanel: a windowed container with bevels, a border and a background colour.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include "platform/Controls/Control.h"

namespace platform {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle { bsNone, bsSingle };

// A panel: a window with bevels and a caption that holds other controls.
class TCustomPanel : public TCustomControl {
    PLATFORM_CLASS(TCustomPanel, TCustomControl)

protected:
    ~TCustomPanel() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner; 185 x 41, a raised outer bevel.
    explicit TCustomPanel(TComponent* AOwner);

    // The inner and outer bevel: none, lowered, raised or a space.
    //@{
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    //@}
    // The bevels' width, and the room between the outer and the inner bevel, in pixels.
    //@{
    int32_t BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int32_t Value);
    int32_t BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int32_t Value);
    //@}
    // bsSingle gives the panel a sunken two-pixel edge outside its client area.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    // bsNone or bsSingle; the client area changes with it.
    void SetBorderStyle(TBorderStyle Value);

    int32_t EdgeWidth() const override { return FBorderStyle == bsSingle ? 2 : 0; }

protected:
    // Bevels, then the background in Color, then the caption.
    void Paint() override;
    // The sunken two-pixel edge of bsSingle.
    void PaintNonClient(TCanvas& C) override;

private:
    TBevelCut FBevelInner = bvNone;
    TBevelCut FBevelOuter = bvRaised;
    int32_t FBevelWidth = 1;
    int32_t FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
};

// The panel class of programs and form files.
class TPanel : public TCustomPanel {
    PLATFORM_CLASS(TPanel, TCustomPanel)

protected:
    ~TPanel() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner.
    using TCustomPanel::TCustomPanel;
};

} // namespace platform
