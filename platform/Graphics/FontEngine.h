#pragma once
// Text through FreeType, faces found through fontconfig. Internal to the
// canvas; glyphs and metrics are cached per face and size.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Graphics/Font.h"
#include "platform/Encoding.h"

namespace platform {

// One character of a face at one size: its bitmap's coverage and where it goes.
struct TGlyph {
    int32_t Left = 0;     // from the pen position to the bitmap's left edge
    int32_t Top = 0;      // from the baseline up to the bitmap's top edge
    // The bitmap's size in pixels.
    //@{
    int32_t Width = 0;
    int32_t Height = 0;
    //@}
    int32_t Advance = 0;  // whole pixels
    std::vector<uint8_t> Coverage;  // Width * Height, 0..255
};

// One face at one pixel size.
class TFontFace {
public:
    virtual ~TFontFace() = default;
    virtual int32_t Ascent() const = 0;   // pixels above the baseline
    virtual int32_t Descent() const = 0;  // pixels below it
    // The height of a line: ascent and descent.
    int32_t LineHeight() const { return Ascent() + Descent(); }
    // The glyph for a Unicode character (made once, then kept).
    virtual const TGlyph& Glyph(char32_t Code) = 0;
    // The width of UTF-8 text in pixels.
    int32_t TextWidth(std::string_view Text);
};

// The face for a font. A face that is not installed (nor a metric-compatible
// one) is stood in for by the default face at the same size and style, and
// the program says so once per name on standard error; an Exception naming
// what was looked for is raised when not even the default face can be found,
// or a face cannot be loaded.
TFontFace& FaceFor(const TFont& Font);

// The face the platform's controls draw with when nothing else is set: its
// name (a metric-compatible stand-in for the usual interface face).
extern const char* const DefaultFontName;

} // namespace platform
