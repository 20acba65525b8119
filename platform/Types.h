#pragma once
// Geometry, colours and small value types shared by every layer.
// Threads: values and functions without shared state; any thread may use
// them, one thread per object at a time.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>

namespace platform {

// A point in pixels; y grows downwards.
struct TPoint {
    // The coordinates; points compare by both.
    //@{
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
    //@}
};

// A rectangle whose right and bottom edges lie outside it: a rectangle from
// (0, 0) to (3, 2) covers the pixels x = 0..2 and y = 0..1.
struct TRect {
    // The edges: left and top inside, right and bottom outside.
    //@{
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    //@}

    // The size, and two corners (BottomRight lies outside the rectangle).
    //@{
    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    TPoint TopLeft() const { return {Left, Top}; }
    TPoint BottomRight() const { return {Right, Bottom}; }
    //@}
    // Rectangles compare by their four edges.
    friend bool operator==(const TRect&, const TRect&) = default;
};

// The farthest a control's position or size may go either way: sums of
// coordinates and sizes then stay inside 32 bits.
constexpr int32_t MaxCoordinate = 1 << 24;

inline TPoint Point(int32_t X, int32_t Y) { return {X, Y}; }
inline TRect Rect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) { return {Left, Top, Right, Bottom}; }
inline TRect Bounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
    return {Left, Top, Left + Width, Top + Height};
}

// The window system's rectangle helpers. Each returns false and leaves an
// empty result where the window system does.
// No pixel: width or height <= 0.
inline bool IsRectEmpty(const TRect& R) { return R.Right <= R.Left || R.Bottom <= R.Top; }
// Grows each side; a negative amount shrinks.
inline bool InflateRect(TRect& R, int32_t DX, int32_t DY) {
    R.Left -= DX;
    R.Top -= DY;
    R.Right += DX;
    R.Bottom += DY;
    return true;
}
inline bool OffsetRect(TRect& R, int32_t DX, int32_t DY) {
    R.Left += DX;
    R.Right += DX;
    R.Top += DY;
    R.Bottom += DY;
    return true;
}
// Left and top edges inside, right and bottom outside.
inline bool PtInRect(const TRect& R, const TPoint& P) {
    return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}
bool IntersectRect(TRect& Dest, const TRect& A, const TRect& B);  // empty -> all zero, false
bool UnionRect(TRect& Dest, const TRect& A, const TRect& B);      // ignores empty operands

// Colours: 0x00BBGGRR for plain colours; system colours have the top byte set
// and are turned into a plain colour by ColorToRGB.
using TColor = int32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000u);

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// The plain 0x00BBGGRR colour that a system colour stands for on this platform.
TColor ColorToRGB(TColor Color);
// The colour's name ("clRed", "clBtnFace") or "" when it has none.
std::string ColorToIdent(TColor Color);
// The colour named by Ident; false when the name is unknown.
bool IdentToColor(const std::string& Ident, TColor& Color);

// A set of the values of a small enumeration (at most 64 values), as the
// component properties use for options and styles.
template <class E>
class Set {
    static_assert(std::is_enum_v<E>);

public:
    constexpr Set() = default;
    // The set of Items.
    constexpr Set(std::initializer_list<E> Items) {
        for (E Item : Items) FBits |= Bit(Item);
    }

    // Whether Item is in the set, and whether the set has none.
    //@{
    constexpr bool Contains(E Item) const { return (FBits & Bit(Item)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    //@}
    // Adds Item; returns the set.
    constexpr Set& Include(E Item) {
        FBits |= Bit(Item);
        return *this;
    }
    // Takes Item out; returns the set.
    constexpr Set& Exclude(E Item) {
        FBits &= ~Bit(Item);
        return *this;
    }
    // The set as bits (bit N for the value of ordinal N), as form files store it, and back.
    //@{
    constexpr uint64_t Bits() const { return FBits; }
    static constexpr Set FromBits(uint64_t Bits) {
    //@}
        Set S;
        S.FBits = Bits;
        return S;
    }

    // Union, difference, intersection and equality.
    //@{
    friend constexpr Set operator+(Set A, Set B) { return FromBits(A.FBits | B.FBits); }
    friend constexpr Set operator-(Set A, Set B) { return FromBits(A.FBits & ~B.FBits); }
    friend constexpr Set operator*(Set A, Set B) { return FromBits(A.FBits & B.FBits); }
    friend constexpr bool operator==(Set A, Set B) = default;
    //@}

private:
    static constexpr uint64_t Bit(E Item) { return uint64_t{1} << static_cast<unsigned>(Item); }
    uint64_t FBits = 0;
};

// The pointer's shapes: crDefault leaves the choice to the window system.
using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

} // namespace platform
