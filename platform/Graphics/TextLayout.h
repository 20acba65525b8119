#pragma once
// Text laid out in a rectangle as the window system's DrawText does it:
// lines split, wrapped, measured and placed, ready for any canvas target.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace platform {

class TFontFace;

// DrawText's format flags.
constexpr uint32_t DT_TOP = 0x0000;
constexpr uint32_t DT_LEFT = 0x0000;
constexpr uint32_t DT_CENTER = 0x0001;
constexpr uint32_t DT_RIGHT = 0x0002;
constexpr uint32_t DT_VCENTER = 0x0004;
constexpr uint32_t DT_BOTTOM = 0x0008;
constexpr uint32_t DT_WORDBREAK = 0x0010;
constexpr uint32_t DT_SINGLELINE = 0x0020;
constexpr uint32_t DT_NOCLIP = 0x0100;
constexpr uint32_t DT_CALCRECT = 0x0400;
constexpr uint32_t DT_NOPREFIX = 0x0800;
// A line wider than R (a word too long for it) ends in an ellipsis where it
// is cut, so that it reads from its start, rather than being clipped at both ends.
constexpr uint32_t DT_WORD_ELLIPSIS = 0x00040000;

// One line of laid-out text.
struct TTextLine {
    std::string Text;    // without its '&' prefix marks
    int32_t X = 0;       // the top-left of the line's cell
    // The line's cell: its top and its width in pixels.
    //@{
    int32_t Y = 0;
    int32_t Width = 0;
    //@}
    int32_t Underline = -1;  // the character after a single '&', or -1
};

// Text laid out in lines for DrawText: each line's text and place, and the size of them all.
struct TTextLayout {
    // The lines, top to bottom.
    std::vector<TTextLine> Lines;
    int32_t Width = 0;   // of the widest line
    int32_t Height = 0;  // of all lines
};

// Splits Text at line breaks (and, with DT_WORDBREAK, between words so that
// each line fits R's width, a word too wide standing on a line of its own),
// strips prefix marks unless DT_NOPREFIX, and places each line in R by the
// alignment flags, measuring with Face.
TTextLayout LayoutText(TFontFace& Face, const std::string& Text, const TRect& R, uint32_t Flags);

} // namespace platform
