/*
 * Turns drawing calls into SVG text that accumulates in two streams: clip rectangles in FDefs,
 * figures in FBody. A drawing method first calls ClipTo, which puts the figure in a group carrying
 * the right clip, then appends one element with its points moved by C.Origin from canvas to target
 * coordinates. The current group stays open between calls, so FInGroup and FClip must always match
 * the end of FBody. Document wraps both streams into a complete file and can be called between
 * figures.
 */
#include "platform/Graphics/SvgTarget.h"

#include <cstdio>

#include "platform/Graphics/Canvas.h"
#include "platform/Graphics/FontEngine.h"

namespace platform {

namespace {

std::string Colour(TColor C) {
    char Buf[8];
    std::snprintf(Buf, sizeof Buf, "#%06X", TSurface::ToPixel(C) & 0xFFFFFF);
    return Buf;
}

std::string Escaped(const std::string& S) {
    std::string Out;
    for (char C : S) {
        switch (C) {
        case '&': Out += "&amp;"; break;
        case '<': Out += "&lt;"; break;
        case '>': Out += "&gt;"; break;
        case '"': Out += "&quot;"; break;
        default:
            // The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 text, would
            // compare as negative and be dropped. Line breaks are dropped too.
            if (static_cast<unsigned char>(C) >= 0x20 || C == '\t') Out += C;  // no control characters in XML
        }
    }
    return Out;
}

// A point of the canvas as a pixel centre of the target.
std::string Point(const TDrawContext& C, TPoint P) {
    return std::to_string(P.X + C.Origin.X) + ".5," + std::to_string(P.Y + C.Origin.Y) + ".5";
}

} // namespace

// Clip is in target coordinates. Consecutive figures with an equal clip share one group; another
// clip closes that group before opening its own, so groups never nest and clips don't add up. Each
// new group takes a fresh number, which keeps the ids in FDefs unique.
void TSvgTarget::ClipTo(const TRect& Clip) {
    if (FInGroup && Clip == FClip) return;
    if (FInGroup) FBody << "</g>\n";
    FClip = Clip;
    FInGroup = true;
    const int32_t Id = ++FClips;
    FDefs << "<clipPath id=\"c" << Id << "\"><rect x=\"" << Clip.Left << "\" y=\"" << Clip.Top << "\" width=\""
          << Clip.Width() << "\" height=\"" << Clip.Height() << "\"/></clipPath>\n";
    FBody << "<g clip-path=\"url(#c" << Id << ")\">\n";
}

// The result begins with a space because callers append it straight after a closing quote.
std::string TSvgTarget::Stroke(const TDrawContext& C) const {
    if (C.Pen.Style() == psClear) return " stroke=\"none\"";
    std::string S = " stroke=\"" + Colour(C.Pen.Color()) + "\" stroke-width=\"" + std::to_string(C.Pen.Width()) + "\"";
    if (C.Pen.Style() == psDot) S += " stroke-dasharray=\"1,1\"";
    if (C.Pen.Style() == psDash || C.Pen.Style() == psDashDot || C.Pen.Style() == psDashDotDot)
        S += " stroke-dasharray=\"5,3\"";
    return S;
}

void TSvgTarget::Polyline(const TDrawContext& C, const TPoint* Points, size_t Count) {
    if (Count < 2) return;
    ClipTo(C.Clip);
    FBody << "<polyline fill=\"none\"" << Stroke(C) << " points=\"";
    for (size_t I = 0; I < Count; ++I) FBody << (I ? " " : "") << Point(C, Points[I]);
    FBody << "\"/>\n";
}

void TSvgTarget::Polygon(const TDrawContext& C, const TPoint* Points, size_t Count) {
    if (Count == 0) return;
    ClipTo(C.Clip);
    // One or two points enclose no area, so only the outline is written.
    const bool Fill = C.Brush.Style() != bsClear && Count > 2;
    FBody << "<polygon fill=\"" << (Fill ? Colour(C.Brush.Color()) : "none") << "\" fill-rule=\"evenodd\"" << Stroke(C)
          << " points=\"";
    for (size_t I = 0; I < Count; ++I) FBody << (I ? " " : "") << Point(C, Points[I]);
    FBody << "\"/>\n";
}

// The raster rule's outline is a band of the pen's width inside the figure
// (an inside-frame or one-pixel pen) or around its edge: the SVG stroke runs
// down the middle of that band.
void TSvgTarget::RoundRect(const TDrawContext& C, const TRect& R, int32_t CW, int32_t CH) {
    ClipTo(C.Clip);
    const bool Pen = C.Pen.Style() != psClear;
    const int32_t W = Pen ? C.Pen.Width() : 0;
    const bool Inside = C.Pen.Style() == psInsideFrame || W == 1;
    // W / 2 is an integer division. With W = 3 and a solid pen, Out = 1 and Mid = -0.5: the stroke
    // is centred half a pixel inside R and covers one pixel outside it and two inside. An
    // inside-frame pen of 4 gives Mid = -2, so its whole band lies inside. Without a pen both are
    // 0 and the fill spans R exactly.
    const double Out = Inside ? 0 : W / 2, Mid = Out - W / 2.0;  // where the stroke's centre line lies, from R's edge
    const double X = R.Left + C.Origin.X - Mid, Y = R.Top + C.Origin.Y - Mid;
    const double Wd = R.Width() + 2 * Mid, Ht = R.Height() + 2 * Mid;
    if (Wd <= 0 || Ht <= 0) return;
    const bool Fill = C.Brush.Style() != bsClear;
    // The corners are compared with R, not with the adjusted Wd and Ht.
    if (CW == R.Width() && CH == R.Height() && CW > 0 && CH > 0) {  // corners as large as the figure: an ellipse
        FBody << "<ellipse cx=\"" << X + Wd / 2 << "\" cy=\"" << Y + Ht / 2 << "\" rx=\"" << Wd / 2 << "\" ry=\"" << Ht / 2
              << "\" fill=\"" << (Fill ? Colour(C.Brush.Color()) : "none") << "\"" << Stroke(C) << "/>\n";
        return;
    }
    FBody << "<rect x=\"" << X << "\" y=\"" << Y << "\" width=\"" << Wd << "\" height=\"" << Ht << "\"";
    // The corner sizes are full widths and heights, while SVG takes radii, hence the halves.
    if (CW > 0 && CH > 0) FBody << " rx=\"" << CW / 2.0 << "\" ry=\"" << CH / 2.0 << "\"";
    FBody << " fill=\"" << (Fill ? Colour(C.Brush.Color()) : "none") << "\"" << Stroke(C) << "/>\n";
}

void TSvgTarget::Rectangle(const TDrawContext& C, const TRect& R) { RoundRect(C, R, 0, 0); }

// No stroke is written, and SVG's default is none, so the pen has no effect here.
void TSvgTarget::FillRect(const TDrawContext& C, const TRect& R) {
    ClipTo(C.Clip);
    FBody << "<rect x=\"" << R.Left + C.Origin.X << "\" y=\"" << R.Top + C.Origin.Y << "\" width=\"" << R.Width()
          << "\" height=\"" << R.Height() << "\" fill=\"" << Colour(C.Brush.Color()) << "\"/>\n";
}

void TSvgTarget::TextLine(const TDrawContext& C, int32_t X, int32_t Y, const std::string& Text, const TRect& Clip,
                          int32_t UnderlineIndex) {
    if (Text.empty()) return;
    TRect Cut = Clip, Both;
    // The text's own clip comes in canvas coordinates and C.Clip in the target's, so it is shifted
    // before the two are intersected.
    OffsetRect(Cut, C.Origin.X, C.Origin.Y);
    if (!IntersectRect(Both, Cut, C.Clip)) return;
    ClipTo(Both);
    TFontFace& Face = FaceFor(C.Font);
    // A negative font height gives the size directly (-13 becomes 13); otherwise the face's ascent
    // serves.
    const int32_t Size = C.Font.Height() < 0 ? -C.Font.Height() : Face.Ascent();
    // SVG places text by its baseline, so the ascent is added to Y, the top of the line.
    FBody << "<text x=\"" << X + C.Origin.X << "\" y=\"" << Y + C.Origin.Y + Face.Ascent() << "\" font-family=\""
          << Escaped(C.Font.Name()) << ", sans-serif\" font-size=\"" << Size << "\"";
    if (C.Font.Style().Contains(fsBold)) FBody << " font-weight=\"bold\"";
    if (C.Font.Style().Contains(fsItalic)) FBody << " font-style=\"italic\"";
    if (UnderlineIndex >= 0) FBody << " text-decoration=\"underline\"";
    // textLength makes the viewer fit the text to the width measured here, even if it substitutes
    // another font.
    FBody << " fill=\"" << Colour(C.Font.Color()) << "\" textLength=\"" << Face.TextWidth(Text)
          << "\" lengthAdjust=\"spacingAndGlyphs\">" << Escaped(Text) << "</text>\n";
}

// Scale changes only the outer size: 200 x 100 at 2 becomes 400 x 200 with the viewBox still 200 x
// 100. An open group is closed in the output alone, leaving FBody ready for more figures.
std::string TSvgTarget::Document(int32_t Scale) const {
    std::ostringstream Out;
    Out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << FWidth * Scale << "\" height=\"" << FHeight * Scale
        << "\" viewBox=\"0 0 " << FWidth << " " << FHeight << "\" shape-rendering=\"crispEdges\">\n"
        << "<defs>\n"
        << FDefs.str() << "</defs>\n"
        << FBody.str() << (FInGroup ? "</g>\n" : "") << "</svg>\n";
    return Out.str();
}

} // namespace platform
