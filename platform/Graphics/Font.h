#pragma once
// TFont: a font's description (name, height, colour, style, charset). The
// canvas turns it into glyphs.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <string>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Types.h"

namespace platform {

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle>;

class TFont : public TPersistent {
    PLATFORM_CLASS(TFont, TPersistent)

public:
    // Pixels per inch of the screen the platform draws for.
    static constexpr int32_t PixelsPerInch = 96;

    TFont();

    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    // Negative: the character height in pixels (without internal leading);
    // positive: the cell height.
    int32_t Height() const { return FHeight; }
    void SetHeight(int32_t Value);
    // Points; Size and Height are two views of one value.
    int32_t Size() const;
    void SetSize(int32_t Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    int32_t Charset() const { return FCharset; }
    void SetCharset(int32_t Value);

    void Assign(const TFont& Source);
    bool operator==(const TFont& Other) const;

    TNotifyEvent OnChange;

private:
    void Changed();
    std::string FName;
    int32_t FHeight;
    TColor FColor;
    TFontStyles FStyle;
    int32_t FCharset;
};

} // namespace platform
