#pragma once
// TCustomPanel: a windowed container with bevels, a border and a background colour.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include "platform/Controls/Control.h"

namespace platform {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle { bsNone, bsSingle };

class TCustomPanel : public TCustomControl {
    PLATFORM_CLASS(TCustomPanel, TCustomControl)

protected:
    ~TCustomPanel() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    explicit TCustomPanel(TComponent* AOwner);

    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    int32_t BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int32_t Value);
    int32_t BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int32_t Value);
    // bsSingle gives the panel a sunken two-pixel edge outside its client area.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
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

class TPanel : public TCustomPanel {
    PLATFORM_CLASS(TPanel, TCustomPanel)

protected:
    ~TPanel() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    using TCustomPanel::TCustomPanel;
};

} // namespace platform
