/*
 * Holds a font's settings and publishes them as named properties. The setters leave early when the
 * value is already there; otherwise they store it and call Changed, so an OnChange handler reads
 * the new value. The size in points is not stored but computed from the height.
 */
#include "platform/Graphics/Font.h"

#include "platform/Graphics/FontEngine.h"
#include "platform/Reflection.h"

namespace platform {

} // namespace platform

PLATFORM_ENUM(platform::TFontStyle, "fsBold", "fsItalic", "fsUnderline", "fsStrikeOut")

namespace platform {

PLATFORM_IMPLEMENT_CLASS(TFont,
    Property(C, "Charset", &TFont::Charset, &TFont::SetCharset).WithIdents(CharsetIdents());
    Property(C, "Color", &TFont::Color, &TFont::SetColor).WithIdents(ColorIdents());
    Property(C, "Height", &TFont::Height, &TFont::SetHeight);
    Property(C, "Name", &TFont::Name, &TFont::SetName);
    Property(C, "Style", &TFont::Style, &TFont::SetStyle);)

// The platform's interface face, regular, 8 points at 96 dots per inch.
TFont::TFont() : FName(DefaultFontName), FHeight(-11), FColor(clWindowText), FCharset(1) {}

void TFont::Changed() {
    if (OnChange) OnChange(this);
}

void TFont::SetName(const std::string& Value) {
    if (FName == Value) return;
    FName = Value;
    Changed();
}

void TFont::SetHeight(int32_t Value) {
    if (FHeight == Value) return;
    FHeight = Value;
    Changed();
}

int32_t TFont::Size() const {
    // Height = -MulDiv(Size, PixelsPerInch, 72), rounded to nearest.
    int64_t P = -static_cast<int64_t>(FHeight) * 72;
    // Half the divisor is added away from zero because integer division truncates. A height of -11
    // gives 792, then 840 / 96 = 8 points; a positive height gives a negative size.
    return static_cast<int32_t>((P + (P >= 0 ? PixelsPerInch / 2 : -PixelsPerInch / 2)) / PixelsPerInch);
}

void TFont::SetSize(int32_t Value) {
    int64_t P = static_cast<int64_t>(Value) * PixelsPerInch;
    // 8 points give 768, then 804 / 72 = 11, stored as -11. SetHeight does the comparison and the
    // notification.
    SetHeight(-static_cast<int32_t>((P + (P >= 0 ? 36 : -36)) / 72));
}

void TFont::SetColor(TColor Value) {
    if (FColor == Value) return;
    FColor = Value;
    Changed();
}

void TFont::SetStyle(TFontStyles Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    Changed();
}

void TFont::SetCharset(int32_t Value) {
    if (FCharset == Value) return;
    FCharset = Value;
    Changed();
}

void TFont::Assign(const TFont& Source) {
    // Fields are copied directly, not through the setters, so several differences fire OnChange
    // once. The handler itself is not copied.
    if (*this == Source) return;
    FName = Source.FName;
    FHeight = Source.FHeight;
    FColor = Source.FColor;
    FStyle = Source.FStyle;
    FCharset = Source.FCharset;
    Changed();
}

bool TFont::operator==(const TFont& Other) const {
    return FName == Other.FName && FHeight == Other.FHeight && FColor == Other.FColor && FStyle == Other.FStyle &&
           FCharset == Other.FCharset;
}

} // namespace platform
