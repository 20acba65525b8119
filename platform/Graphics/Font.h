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

// A font as forms describe it: a face name, a height, a colour, a style and a character set.
// Drawing finds the face through fontconfig (metric-compatible faces for the usual Windows names).
class TFont : public TPersistent {
    PLATFORM_CLASS(TFont, TPersistent)

public:
    // Pixels per inch of the screen the platform draws for.
    static constexpr int32_t PixelsPerInch = 96;

    TFont();

    // The face's name (Arial, Tahoma...).
    //@{
    const std::string& Name() const { return FName; }
    void SetName(const std::string& Value);
    //@}
    // Negative: the character height in pixels (without internal leading);
    // positive: the cell height.
    int32_t Height() const { return FHeight; }
    // Sets the height (see Height); fires OnChange.
    void SetHeight(int32_t Value);
    // Points; Size and Height are two views of one value.
    int32_t Size() const;
    // Sets the size in points, as a negative Height.
    void SetSize(int32_t Value);
    // The text's colour.
    //@{
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    //@}
    // Bold, italic, underline, strike-out.
    //@{
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    //@}
    // The character set's number, kept for form files.
    //@{
    int32_t Charset() const { return FCharset; }
    void SetCharset(int32_t Value);
    //@}

    // Takes every setting of Source; fonts compare by every setting.
    //@{
    void Assign(const TFont& Source);
    bool operator==(const TFont& Other) const;
    //@}

    // Fired after any setting changed.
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
