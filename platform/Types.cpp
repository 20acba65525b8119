/*
 * Combines rectangles and translates colours between values, names and plain RGB. The rectangle
 * functions treat an empty operand as covering nothing and report whether a non-empty result came
 * out. The colour functions look things up in two constant tables, one pairing values with names
 * and searched in both directions, the other indexed by the low byte of a system colour.
 */
#include "platform/Types.h"

#include <algorithm>
#include <array>

#include "platform/Encoding.h"

namespace platform {

bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B) {
    TRect R{std::max(A.Left, B.Left), std::max(A.Top, B.Top), std::min(A.Right, B.Right),
            std::min(A.Bottom, B.Bottom)};
    // Rectangles that merely touch end here: (0, 0, 10, 10) and (10, 0, 20, 10) give Left = Right
    // = 10.
    if (IsRectEmpty(R)) {
        Dest = TRect{};
        return false;
    }
    Dest = R;
    return true;
}

bool UnionRect(TRect& Dest, const TRect& A, const TRect& B) {
    if (IsRectEmpty(A)) {
        Dest = IsRectEmpty(B) ? TRect{} : B;
        return !IsRectEmpty(Dest);
    }
    if (IsRectEmpty(B)) {
        Dest = A;
        return true;
    }
    // The smallest rectangle around both, including any gap between them. It is built in full
    // before the assignment, so Dest may be A or B.
    Dest = {std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
            std::max(A.Bottom, B.Bottom)};
    return true;
}

namespace {

struct TColorName {
    TColor Color;
    const char* Name;
};

// The size must match the entries: a spare slot would hold colour 0 and a null name, which the
// name search would pass on.
constexpr std::array<TColorName, 43> ColorNames{{
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
}};

// The desktop scheme this platform draws with (0x00BBGGRR), by system colour index.
constexpr std::array<TColor, 25> SystemColors{{
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000,
    0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D,
    0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF,
}};

} // namespace

TColor ColorToRGB(TColor Color) {
    // The whole top byte must be set, so clNone and clDefault come back unchanged.
    if ((Color & clSystemColor) != clSystemColor) return Color;
    uint32_t Index = static_cast<uint32_t>(Color) & 0xFF;
    // clBtnFace has index 15 and gives 0xF0F0F0; an index of 25 or more gives black.
    return Index < SystemColors.size() ? SystemColors[Index] : clBlack;
}

// Compares the value as it stands, without resolving system colours: clBtnFace has a name, but the
// plain 0xF0F0F0 it stands for gives "".
std::string ColorToIdent(TColor Color) {
    for (const TColorName& N : ColorNames)
        if (N.Color == Color) return N.Name;
    return {};
}

// Color is left untouched when no name matches.
bool IdentToColor(const std::string& Ident, TColor& Color) {
    for (const TColorName& N : ColorNames) {
        if (SameText(N.Name, Ident)) {
            Color = N.Color;
            return true;
        }
    }
    return false;
}

} // namespace platform
