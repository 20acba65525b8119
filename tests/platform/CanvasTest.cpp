// The canvas against small pictures: every operation and pen mode, pixel for pixel.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/Exception.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Graphics/FontEngine.h"
#include "platform/Graphics/Png.h"

using namespace platform;

namespace {

// '.' white, '#' black, 'r' red, 'g' grey, 'G' green, '?' anything else.
std::string ToAscii(const TSurface& S) {
    // The picture reads row by row from the top, with a newline after each row, the last one
    // included. The 7 x 6 fixture surface therefore becomes 48 characters, and an expected string
    // must end with a newline too.
    std::string Out;
    for (int32_t Y = 0; Y < S.Height(); ++Y) {
        for (int32_t X = 0; X < S.Width(); ++X) {
            // A pixel has its own layout, so it is turned back into a TColor before it is compared
            // with the named colours.
            TColor C = TSurface::FromPixel(S.Pixel(X, Y));
            Out += C == clWhite ? '.' : C == clBlack ? '#' : C == clRed ? 'r' : C == clGray ? 'g' : C == clGreen ? 'G' : '?';
        }
        Out += '\n';
    }
    return Out;
}

// The surface is declared before the canvas because members are built in that order and the canvas
// is bound to the surface as it is built. A test gets a fresh white surface, 7 wide and 6 high, so
// its expected picture holds only its own drawing.
struct CanvasTest : ::testing::Test {
    TSurface S{7, 6, clWhite};
    TCanvas C{S};
    // Sets colour, width and style together: an argument left out goes back to width 1 and psSolid
    // instead of keeping what an earlier call chose. The pen's mode is not touched.
    void Pen(TColor Color, int32_t Width = 1, TPenStyle Style = psSolid) {
        C.Pen()->SetColor(Color);
        C.Pen()->SetWidth(Width);
        C.Pen()->SetStyle(Style);
    }
    // Leaving the style out makes the brush solid again, even after a test has used bsClear.
    void Brush(TColor Color, TBrushStyle Style = bsSolid) {
        C.Brush()->SetColor(Color);
        C.Brush()->SetStyle(Style);
    }
};

} // namespace

TEST_F(CanvasTest, FillRectExcludesRightAndBottom) {
    Brush(clBlack);
    // Right and Bottom are the first column and row outside: from 1 to 3 covers columns 1 and 2
    // and rows 1 and 2, four pixels.
    C.FillRect({1, 1, 3, 3});
    EXPECT_EQ(ToAscii(S), ".......\n.##....\n.##....\n.......\n.......\n.......\n");
}

TEST_F(CanvasTest, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
    Pen(clBlack);
    Brush(clRed);
    // The outline lies within the half-open bounds: columns 1 to 5 and rows 1 to 4. That leaves
    // columns 2 to 4 of rows 2 and 3 to the brush.
    C.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(ToAscii(S), ".......\n.#####.\n.#rrr#.\n.#rrr#.\n.#####.\n.......\n");
}

TEST_F(CanvasTest, InsideFramePenStaysInsideTheFigure) {
    // The figure is as large as the surface, so a pen that straddled the edge would lose its outer
    // half. With psInsideFrame both pixels of the width go inward, and the brush keeps columns 2
    // to 4 of rows 2 and 3.
    Pen(clBlack, 2, psInsideFrame);
    Brush(clRed);
    C.Rectangle(0, 0, 7, 6);
    EXPECT_EQ(ToAscii(S), "#######\n#######\n##rrr##\n##rrr##\n#######\n#######\n");
}

TEST_F(CanvasTest, ClearBrushLeavesTheInsideAlone) {
    Pen(clBlack);
    Brush(clRed, bsClear);
    C.Rectangle(1, 1, 5, 4);
    EXPECT_EQ(ToAscii(S), ".......\n.####..\n.#..#..\n.####..\n.......\n.......\n");
}

TEST_F(CanvasTest, LinesLeaveOutTheirLastPoint) {
    Pen(clBlack);
    C.MoveTo(0, 0);
    // This line draws columns 0 to 3 only. The corner at 4,0 is black in the picture because the
    // next line starts there, and 4,3 stays white because nothing follows it, although the pen
    // position has moved to it.
    C.LineTo(4, 0);
    C.LineTo(4, 3);
    EXPECT_EQ(C.PenPos(), (TPoint{4, 3}));
    // The same rule holds for the end of a whole polyline: 0,5 and 1,4 and 2,3 are drawn, and 3,2
    // is left out.
    TPoint P[] = {{0, 5}, {3, 2}};
    C.Polyline(P, 2);
    EXPECT_EQ(ToAscii(S), "#####..\n....#..\n....#..\n..#....\n.#.....\n#......\n");
}

TEST_F(CanvasTest, WidePenAndDottedPen) {
    Pen(clBlack, 2);
    C.MoveTo(3, 1);
    // The line itself has the pixels 3,1 to 3,3. A stamp of width 2 reaches one pixel left and up
    // from its pixel, so columns 2 and 3 of rows 0 to 3 turn black.
    C.LineTo(3, 4);
    Pen(clRed, 1, psDot);
    C.MoveTo(0, 5);
    // The dots of a pen of width 1 are one pixel on and one off, counted from the start of the
    // line: columns 0, 2, 4 and 6.
    C.LineTo(7, 5);
    // A wide pen stamps a square of its width on every pixel of the line.
    EXPECT_EQ(ToAscii(S), "..##...\n..##...\n..##...\n..##...\n.......\nr.r.r.r\n");
}

TEST_F(CanvasTest, EllipseFitsInsideItsBounds) {
    Pen(clBlack);
    Brush(clRed);
    C.Ellipse(0, 0, 7, 6);
    EXPECT_EQ(ToAscii(S), "..###..\n##rrr##\n#rrrrr#\n#rrrrr#\n##rrr##\n..###..\n");
}

TEST_F(CanvasTest, RoundRectCutsItsCorners) {
    Pen(clBlack);
    Brush(clWhite);
    // Corners of 4 x 4 take just one pixel off at each corner; InsideRounded below gives the
    // arithmetic for this very figure.
    C.RoundRect(0, 0, 7, 6, 4, 4);
    EXPECT_EQ(ToAscii(S), ".#####.\n#.....#\n#.....#\n#.....#\n#.....#\n.#####.\n");
}

TEST_F(CanvasTest, PolygonIncludesItsVertices) {
    Pen(clBlack);
    Brush(clGray);
    TPoint Diamond[] = {{0, 2}, {3, 0}, {6, 2}, {3, 5}};
    // The outline is closed back to the first point, so the end a segment leaves out is drawn as
    // the start of the next one. That is why all four tips are black.
    C.Polygon(Diamond, 4);
    EXPECT_EQ(ToAscii(S), "...#...\n.##g##.\n#ggggg#\n.#ggg#.\n..#g#..\n...#...\n");
}

TEST_F(CanvasTest, OriginAndClipBoundEveryPixel) {
    // The clip is given in the surface's coordinates, but ClipRect answers in the canvas's own:
    // taking the origin 2,1 from the clip 2,1 to 5,4 gives 0,0 to 3,3. The fill is moved by the
    // origin first and then cut, so only nine pixels change.
    C.Bind(&S, {2, 1}, {2, 1, 5, 4});
    Brush(clBlack);
    C.FillRect({-10, -10, 10, 10});
    EXPECT_EQ(C.ClipRect(), (TRect{0, 0, 3, 3}));
    EXPECT_EQ(ToAscii(S), ".......\n..###..\n..###..\n..###..\n.......\n.......\n");
}

TEST(CanvasModes, XorAndNotXorGiveTheSurfaceBackWhenDrawnTwice) {
    // The fixed seed gives the same background in each run, so a failure can be repeated. Random
    // pixels matter here: on a plain surface a wrong restore could go unseen.
    std::mt19937 Random(12345);
    TSurface S(40, 30);
    for (int32_t Y = 0; Y < 30; ++Y)
        for (int32_t X = 0; X < 40; ++X) S.SetPixel(X, Y, Random() & 0xFFFFFF);
    // This must be a copy of the pixels taken before the canvas draws, since it is what the
    // surface is compared with after both passes.
    const TSurface Before = S;
    TCanvas C(S);
    TPoint Route[] = {{2, 2}, {20, 2}, {20, 25}, {35, 25}, {35, 3}};
    // The surface is not reset between combinations. A combination that passes has put the
    // background back, so the next one starts from the same pixels.
    for (TPenMode Mode : {pmXor, pmNotXor})
        for (int32_t Width : {1, 2, 3}) {
            C.Pen()->SetMode(Mode);
            C.Pen()->SetWidth(Width);
            C.Pen()->SetColor(clRed);
            C.Brush()->SetColor(clGreen);
            // Both modes undo themselves: 0x00FF00 xor 0x0000FF is 0x00FFFF, and the same xor
            // again gives 0x00FF00. The figures overlap, yet the order does not matter, as long as
            // the second pass touches the same pixels with the same colours as the first.
            for (int Pass = 0; Pass < 2; ++Pass) {
                C.Polyline(Route, 5);
                C.Rectangle(3, 3, 30, 20);
                C.Ellipse(5, 5, 33, 28);
                C.RoundRect(1, 1, 39, 29, 16, 16);
                C.Polygon(Route, 5);
                C.MoveTo(0, 29);
                C.LineTo(39, 0);
            }
            for (int32_t Y = 0; Y < 30; ++Y)
                for (int32_t X = 0; X < 40; ++X)
                    ASSERT_EQ(S.Pixel(X, Y), Before.Pixel(X, Y)) << "mode " << Mode << " width " << Width << " at " << X << "," << Y;
        }
}

TEST(CanvasText, ArialResolvesToAMetricCompatibleFace) {
    TFont Arial;
    Arial.SetName("Arial");
    Arial.SetHeight(-11);
    TFont Liberation;
    Liberation.SetName("Liberation Sans");
    Liberation.SetHeight(-11);
    // Equal widths for a whole sentence show that the advances agree, so text laid out for Arial
    // breaks and centres in the same places with the other face.
    EXPECT_EQ(FaceFor(Arial).TextWidth("Minimal StateMachine Demo"), FaceFor(Liberation).TextWidth("Minimal StateMachine Demo"));
    EXPECT_GT(FaceFor(Arial).TextWidth("Start"), 15);
    // A height of -11 does not set the line height: the line comes out 13 pixels high.
    EXPECT_EQ(FaceFor(Arial).LineHeight(), 13);
}

// A face that is not installed draws as the default face does, at the size
// and in the style asked for.
TEST(CanvasText, AMissingFaceIsStoodInForByTheDefaultFace) {
    for (bool Bold : {false, true})
        for (int32_t Height : {-11, -20, 16}) {
            // The two fonts differ in nothing but their names, so a difference in the results can
            // come only from how the missing name is resolved.
            TFont Missing, Default;
            Missing.SetName("No Such Typeface");
            Default.SetName(DefaultFontName);
            for (TFont* F : {&Missing, &Default}) {
                F->SetHeight(Height);
                if (Bold) F->SetStyle(TFontStyles{fsBold});
            }
            SCOPED_TRACE(testing::Message() << "height " << Height << (Bold ? " bold" : ""));
            EXPECT_EQ(FaceFor(Missing).TextWidth("Minimal StateMachine Demo"),
                      FaceFor(Default).TextWidth("Minimal StateMachine Demo"));
            EXPECT_EQ(FaceFor(Missing).LineHeight(), FaceFor(Default).LineHeight());
            // Widths alone could agree between two faces; comparing the glyph's coverage shows
            // that the same shape is drawn.
            EXPECT_EQ(FaceFor(Missing).Glyph('W').Coverage, FaceFor(Default).Glyph('W').Coverage);
        }
    TFont Regular;
    Regular.SetName("No Such Typeface");
    TFont Bold;
    // Assign carries the missing name and the size over, so the style is the only thing that can
    // make the two widths differ.
    Bold.Assign(Regular);
    Bold.SetStyle(TFontStyles{fsBold});
    EXPECT_NE(FaceFor(Regular).TextWidth("Minimal StateMachine Demo"), FaceFor(Bold).TextWidth("Minimal StateMachine Demo"))
        << "the stand-in keeps the style";
}

TEST(CanvasText, DrawTextCentresOneLineOrWrapsAndClips) {
    TSurface S(60, 40, clWhite);
    TCanvas C(S);
    C.Brush()->SetStyle(bsClear);
    C.Font()->SetColor(clBlack);
    // Gives the smallest half-open box around the pixels that are no longer pure white, the faint
    // edges of glyphs included. It reads the surface when it is called, so it can serve again
    // after the surface is cleared.
    auto Inked = [&] {
        // The box starts inside out, so the first inked pixel sets all four sides. On a blank
        // surface it stays so, and its middle comes out as 0, far from the 30 and 20 expected
        // below.
        TRect Box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int32_t Y = 0; Y < S.Height(); ++Y)
            for (int32_t X = 0; X < S.Width(); ++X)
                if (S.Pixel(X, Y) != 0xFFFFFF) {
                    Box.Left = std::min(Box.Left, X);
                    Box.Top = std::min(Box.Top, Y);
                    Box.Right = std::max(Box.Right, X + 1);
                    Box.Bottom = std::max(Box.Bottom, Y + 1);
                }
        return Box;
    };
    TRect R{10, 10, 50, 30};
    int32_t H = DrawText(&C, "Go", R, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(H, C.TextHeight("Go"));
    TRect Ink = Inked();
    // The rectangle's middle is 30 across and 20 down. The line of text is what gets centred, not
    // its ink, and "Go" has no descender, so a few pixels of play are allowed.
    EXPECT_NEAR((Ink.Left + Ink.Right) / 2, 30, 2) << "centred across";
    EXPECT_NEAR((Ink.Top + Ink.Bottom) / 2, 20, 3) << "centred down";

    // Without this the ink of the first text would be counted in the second box.
    S.Fill(clWhite);
    TRect Narrow{10, 5, 40, 15};
    // DT_CALCRECT writes the measured size into the rectangle it is given. Measuring a copy keeps
    // Narrow at its ten rows, which the clipping checks below depend on.
    TRect Measure = Narrow;
    DrawText(&C, "Get new book", Measure, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    EXPECT_GT(Measure.Bottom - Measure.Top, C.TextHeight("x")) << "more than one line";
    DrawText(&C, "Get new book", Narrow, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    Ink = Inked();
    EXPECT_GE(Ink.Top, 5);
    EXPECT_LE(Ink.Bottom, 15) << "clipped at the bottom edge";
    EXPECT_GE(Ink.Left, 10);
    EXPECT_LE(Ink.Right, 40);
}

TEST(CanvasPng, SavedPicturesReadBack) {
    TSurface S(5, 3, clWhite);
    // Three different bytes make a swap of the colour channels show up, which a grey or white
    // pixel would hide.
    S.SetPixel(1, 1, 0x123456);
    std::string Path = ::testing::TempDir() + "canvas-test.png";
    SavePng(S, Path);
    TSurface Back = LoadPng(Path);
    ASSERT_EQ(Back.Width(), 5);
    ASSERT_EQ(Back.Height(), 3);
    EXPECT_EQ(Back.Pixel(1, 1), 0x123456u);
    EXPECT_EQ(Back.Pixel(0, 0), 0xFFFFFFu);
    // A picture that cannot be opened is reported by an exception rather than by an empty surface.
    EXPECT_THROW(LoadPng(::testing::TempDir() + "no-such-picture.png"), Exception);
}

namespace {

// A target that writes down what reaches it, with the context it came with.
class TRecordingTarget : public TCanvasTarget {
public:
    // One entry per call, in the order of arrival, so comparing the whole list also checks that
    // nothing else was drawn.
    std::vector<std::string> Calls;
    // The canvas cuts the clip it is bound with to this size, which the tests can see in the
    // context passed to the calls.
    TRect Extent() const override { return {0, 0, 100, 50}; }
    void Polyline(const TDrawContext& C, const TPoint* P, size_t N) override {
        // Only the count and the first point are written down. Reading P[0] needs at least one
        // point.
        Calls.push_back(Say("polyline", C) + " n=" + std::to_string(N) + " from " + Point(P[0]));
    }
    void Polygon(const TDrawContext& C, const TPoint*, size_t N) override {
        Calls.push_back(Say("polygon", C) + " n=" + std::to_string(N));
    }
    void Rectangle(const TDrawContext& C, const TRect& R) override { Calls.push_back(Say("rectangle", C) + " " + Rect(R)); }
    void RoundRect(const TDrawContext& C, const TRect& R, int32_t CW, int32_t CH) override {
        Calls.push_back(Say("roundrect", C) + " " + Rect(R) + " " + std::to_string(CW) + "x" + std::to_string(CH));
    }
    void FillRect(const TDrawContext& C, const TRect& R) override { Calls.push_back(Say("fill", C) + " " + Rect(R)); }
    // A line of text has a clip of its own besides the one in the context, and both end up in the
    // entry. Underline is the index of the underlined character in Text, or negative when there is
    // none.
    void TextLine(const TDrawContext& C, int32_t X, int32_t Y, const std::string& Text, const TRect& Clip,
                  int32_t Underline) override {
        Calls.push_back(Say("text", C) + " '" + Text + "' at " + Point({X, Y}) + " clip " + Rect(Clip) + " u" +
                        std::to_string(Underline));
    }

private:
    static std::string Point(TPoint P) { return std::to_string(P.X) + "," + std::to_string(P.Y); }
    static std::string Rect(const TRect& R) { return "[" + Point({R.Left, R.Top}) + "-" + Point({R.Right, R.Bottom}) + "]"; }
    // The start shared by the entries: the figure's name, then the pen's width, the origin and the
    // clip from the context. The expected strings in the tests depend on this exact form.
    static std::string Say(const char* What, const TDrawContext& C) {
        return std::string(What) + " pen" + std::to_string(C.Pen.Width()) + " origin " + Point(C.Origin) + " clip " +
               Rect(C.Clip);
    }
};

} // namespace

TEST(CanvasTargets, FiguresReachAnyTargetWithTheCanvasToolsOriginAndClip) {
    TRecordingTarget Target;
    TCanvas C;
    // The clip's bottom of 200 becomes 50, the target's height, while its right side of 60 stays.
    // Coordinates are handed on unshifted and the origin travels beside them, so applying it is
    // the target's task.
    C.Bind(&Target, {10, 5}, {0, 0, 60, 200});  // the clip is cut to the target's extent
    C.Pen()->SetWidth(2);
    // The corners are given the wrong way round on purpose: 8,6 and 2,1 must arrive as 2,1 to 8,6.
    // Body and outline come as a single call, with both tools in its context.
    C.Rectangle(8, 6, 2, 1);  // normalised
    C.Ellipse(0, 0, 20, 10);  // a rounded rectangle with corners the size of the figure
    // The corner width of 50 is cut to the figure's 20, while the height of 4 already fits.
    C.RoundRect(0, 0, 20, 10, 50, 4);  // corners no larger than the figure
    C.MoveTo(1, 2);
    C.LineTo(5, 2);
    C.Pen()->SetStyle(psClear);
    C.LineTo(9, 9);  // a clear pen draws no line at all
    C.Brush()->SetStyle(bsClear);
    C.FillRect({0, 0, 5, 5});  // nor does a clear brush fill
    EXPECT_EQ(Target.Calls, (std::vector<std::string>{
                                "rectangle pen2 origin 10,5 clip [0,0-60,50] [2,1-8,6]",
                                "roundrect pen2 origin 10,5 clip [0,0-60,50] [0,0-20,10] 20x10",
                                "roundrect pen2 origin 10,5 clip [0,0-60,50] [0,0-20,10] 20x4",
                                "polyline pen2 origin 10,5 clip [0,0-60,50] n=2 from 1,2",
                            }));
    // The line with the clear pen reached no target, yet it still moved the pen position to its
    // end.
    EXPECT_EQ(C.PenPos(), (TPoint{9, 9}));
    EXPECT_EQ(C.Pixel(0, 0), 0u) << "a target without pixels reads as 0";
}

TEST(CanvasTargets, DrawTextHandsTheTargetLaidOutLines) {
    TRecordingTarget Target;
    TCanvas C(Target);
    TRect R{0, 0, 60, 40};
    const std::string Text = "Read the &next page";
    // The expected lines come from LayoutText with the same face, rectangle and flags that
    // DrawText gets, so the test does not depend on where the installed font happens to wrap.
    TTextLayout Layout = LayoutText(FaceFor(*C.Font()), Text, R, DT_CENTER | DT_WORDBREAK);
    ASSERT_GE(Layout.Lines.size(), 2u) << "the text must wrap for this test";
    DrawText(&C, Text, R, DT_CENTER | DT_WORDBREAK);
    // This has to stop the test when it fails, since the loop uses the same index for both lists.
    ASSERT_EQ(Target.Calls.size(), Layout.Lines.size());
    for (size_t I = 0; I < Layout.Lines.size(); ++I) {
        const TTextLine& L = Layout.Lines[I];
        EXPECT_LE(L.Width, R.Width()) << L.Text;
        EXPECT_EQ(L.X, (R.Left + R.Right - L.Width) / 2) << "centred";
        // The rectangle starts at row 0, so the line's number times the line height is the whole
        // of its position.
        EXPECT_EQ(L.Y, static_cast<int32_t>(I) * FaceFor(*C.Font()).LineHeight());
        EXPECT_NE(Target.Calls[I].find("'" + L.Text + "' at " + std::to_string(L.X) + "," + std::to_string(L.Y)),
                  std::string::npos)
            << Target.Calls[I];
    }
    // The prefix mark is gone and underlines the character after it, counted in its own line.
    bool Underlined = false;
    for (const TTextLine& L : Layout.Lines)
        if (L.Underline >= 0) {
            Underlined = true;
            // The index counts within the wrapped line and without the mark: in "next page" it
            // would be 0, in "the next" it would be 4. Either way the word "next" begins there.
            EXPECT_EQ(L.Text.substr(static_cast<size_t>(L.Underline), 4), "next");
        }
    EXPECT_TRUE(Underlined);
    // A copy again, because measuring overwrites the rectangle; its width and the returned height
    // must match the layout that was drawn.
    TRect Measure = R;
    EXPECT_EQ(DrawText(&C, Text, Measure, DT_CENTER | DT_WORDBREAK | DT_CALCRECT), Layout.Height);
    EXPECT_EQ(Measure.Right - Measure.Left, Layout.Width);
    EXPECT_EQ(Target.Calls.size(), Layout.Lines.size()) << "measuring draws nothing";
}

TEST_F(CanvasTest, SaverGivesTheToolsBackWhenTheScopeEndsByAnException) {
    // These values all differ from the ones set inside the scope, so a tool that was not given
    // back would be noticed.
    Pen(clRed, 3, psDot);
    Brush(clGreen, bsClear);
    C.Font()->SetHeight(-20);
    C.MoveTo(4, 5);
    try {
        // The saver must live inside the try block: its destructor runs while the exception leaves
        // that scope, before the handler and the checks below.
        TCanvasSaver Saved(C);
        Pen(clBlack, 1);
        // The style left out here also turns the clear brush solid, just as the pen call above
        // drops the dots, so the styles have to be restored as well as the colours.
        Brush(clWhite);
        C.Font()->SetHeight(-9);
        C.MoveTo(0, 0);
        throw Exception("painting failed");
    } catch (const Exception&) {
    }
    EXPECT_EQ(C.Pen()->Color(), clRed);
    EXPECT_EQ(C.Pen()->Width(), 3);
    EXPECT_EQ(C.Pen()->Style(), psDot);
    EXPECT_EQ(C.Brush()->Color(), clGreen);
    EXPECT_EQ(C.Brush()->Style(), bsClear);
    EXPECT_EQ(C.Font()->Height(), -20);
    EXPECT_EQ(C.PenPos(), (TPoint{4, 5}));
}

namespace {

// The platform's rule for a figure, pixel by pixel: a pixel centre inside the
// rectangle R with elliptic corners CW x CH (all of R when they are 0).
bool InsideRounded(const TRect& R, int64_t CW, int64_t CH, int32_t X, int32_t Y) {
    // The rectangle is half-open. An empty or inverted one contains no pixel, which Reference
    // relies on when a wide pen uses up the whole body.
    if (!PtInRect(R, {X, Y})) return false;
    if (CW <= 0 || CH <= 0) return true;
    // Coordinates are doubled so that a pixel's centre, X + 0.5, becomes the whole number 2X + 1.
    // A corner's radius of CW / 2 becomes CW by the same doubling, and nothing has to be rounded.
    int64_t PX = 2 * int64_t{X} + 1, PY = 2 * int64_t{Y} + 1;
    // L and Rt are the doubled columns of the corner ellipses' centres, T and B their rows. When
    // CW is the full width, L and Rt meet in the middle and the figure is an ellipse.
    int64_t L = 2 * int64_t{R.Left} + CW, Rt = 2 * int64_t{R.Right} - CW;
    int64_t T = 2 * int64_t{R.Top} + CH, B = 2 * int64_t{R.Bottom} - CH;
    // The distance past a corner's centre, or 0 between the centres, where the straight sides run.
    int64_t DX = PX < L ? L - PX : PX > Rt ? PX - Rt : 0;
    int64_t DY = PY < T ? T - PY : PY > B ? PY - B : 0;
    using Wide = __int128;  // figures may be millions of pixels a side
    // The ellipse equation multiplied out to avoid division. For 0,0 to 7,6 with corners 4 x 4,
    // pixel 0,0 has DX = DY = 3, and 9 * 16 + 9 * 16 = 288 is more than 256, so it is outside.
    // Pixel 1,0 has DX = 1, and 16 + 144 = 160 is inside.
    return Wide{DX} * DX * CH * CH + Wide{DY} * DY * CW * CW <= Wide{CW} * CW * CH * CH;
}

// The outline is the band between the figure grown by Out and shrunk by the
// rest of the pen's width; the body what lies inside, brush first, then pen.
// A rectangle grows and shrinks as a rectangle; a rounded one with its corners.
TSurface Reference(TSurface S, const TRect& R, bool Rounded, int32_t CW, int32_t CH, int32_t Width, TPenStyle Style,
                   bool Fill) {
    const bool Inside = Style == psInsideFrame || Width == 1;
    // A solid pen of width 3 gives Out = 1 and Inward = 2, so the band runs from one pixel outside
    // the edge to two inside. Width 1 and psInsideFrame put everything inside.
    const int32_t Out = Inside ? 0 : Width / 2, Inward = Width - Out;
    // Tells whether a pixel lies in the figure grown by Grow, or shrunk when it is negative. The
    // corners change by twice as much because both sides move, and they stop at 0, where
    // InsideRounded takes the shape as a plain rectangle.
    auto In = [&](int32_t Grow, int32_t X, int32_t Y) {
        TRect G = R;
        InflateRect(G, Grow, Grow);
        if (!Rounded) return PtInRect(G, {X, Y});
        return InsideRounded(G, std::max(CW + 2 * Grow, 0), std::max(CH + 2 * Grow, 0), X, Y);
    };
    for (int32_t Y = 0; Y < S.Height(); ++Y)
        for (int32_t X = 0; X < S.Width(); ++X) {
            // S was passed by value, so the caller's surface stays as it was and the picture is
            // painted on the copy that is returned.
            if (!In(Out, X, Y)) continue;
            if (!In(-Inward, X, Y))
                S.SetPixel(X, Y, TSurface::ToPixel(clRed));
            else if (Fill && In(0, X, Y))
                S.SetPixel(X, Y, TSurface::ToPixel(clGreen));
        }
    return S;
}

// A red pen of Width and Style and a green brush, solid when Fill: the
// colours Reference draws with.
void PrepareLikeReference(TCanvas& C, int32_t Width, TPenStyle Style, bool Fill) {
    C.Pen()->SetColor(clRed);
    C.Pen()->SetWidth(Width);
    C.Pen()->SetStyle(Style);
    C.Brush()->SetColor(clGreen);
    C.Brush()->SetStyle(Fill ? bsSolid : bsClear);
}

} // namespace

// Rectangles and rounded rectangles are drawn span by span; they must give
// exactly the pixels of the rule, for every size, corner and pen.
TEST(CanvasFigures, SpansGiveThePixelsOfThePerPixelRule) {
    // The cases follow from the seed and the order of the draws, so the case number in a failure
    // finds the same figure again. Adding or moving a draw changes the cases after it.
    std::mt19937 Random(77);
    for (int Case = 0; Case < 400; ++Case) {
        TSurface S(48, 40, clWhite);
        TRect R{static_cast<int32_t>(Random() % 20), static_cast<int32_t>(Random() % 16), 0, 0};
        // A width or height of 0 can come up, so empty figures are tested too. The largest right
        // and bottom are 48 and 40, the edges of the surface.
        R.Right = R.Left + static_cast<int32_t>(Random() % 30);
        R.Bottom = R.Top + static_cast<int32_t>(Random() % 26);
        const int32_t Width = 1 + static_cast<int32_t>(Random() % 4);
        const TPenStyle Style = Random() % 2 ? psSolid : psInsideFrame;
        const bool Fill = Random() % 3 != 0;
        const int Shape = static_cast<int>(Random() % 3);  // rectangle, rounded, ellipse
        int32_t CW = Shape == 0 ? 0 : Shape == 2 ? R.Width() : static_cast<int32_t>(Random() % 20);
        int32_t CH = Shape == 0 ? 0 : Shape == 2 ? R.Height() : static_cast<int32_t>(Random() % 20);
        // Reference takes the corners as given, so they are cut to the figure here, as the canvas
        // does by itself.
        CW = std::min(CW, R.Width());
        CH = std::min(CH, R.Height());
        // This has to come before the canvas draws, because Reference starts from a copy of the
        // still white surface. Shape, not the corner size, chooses the rounded rule: with corners
        // 0 x 0 and a solid pen of width 4 the grown figure has corners 4 x 4, while a rectangle
        // stays square.
        TSurface Want = Reference(S, R, Shape != 0, CW, CH, Width, Style, Fill);
        TCanvas C(S);
        PrepareLikeReference(C, Width, Style, Fill);
        if (Shape == 0)
            C.Rectangle(R);
        else
            C.RoundRect(R.Left, R.Top, R.Right, R.Bottom, CW, CH);
        ASSERT_EQ(ToAscii(S), ToAscii(Want)) << "case " << Case << ": shape " << Shape << " " << R.Left << "," << R.Top
                                             << " " << R.Width() << "x" << R.Height() << " corners " << CW << "x" << CH
                                             << " pen " << Width << (Style == psInsideFrame ? " inside" : "")
                                             << (Fill ? " filled" : "");
    }
}

// Figures millions of pixels a side, seen through a small surface where
// their edge passes: the top and left of a huge ellipse, a huge rounded
// rectangle's corner, with every pen.
TEST(CanvasFigures, HugeFiguresGiveThePixelsOfThePerPixelRule) {
    std::mt19937 Random(31337);
    int Edges = 0;  // cases where the window shows both pen and something else
    // Gives a number from Lo up to but not including Hi, so Hi must be the larger.
    auto Between = [&](int32_t Lo, int32_t Hi) { return Lo + static_cast<int32_t>(Random() % static_cast<uint32_t>(Hi - Lo)); };
    for (int Case = 0; Case < 120; ++Case) {
        const int32_t W = Between(100000, 16000000), H = Between(100000, 16000000);
        const bool Ellipse = Random() % 2 != 0;
        const int32_t CW = Ellipse ? W : Between(1, W), CH = Ellipse ? H : Between(1, H);
        TRect R;
        switch (Case % 3) {
        case 0: {  // the top-left corner's curve, halfway round
            // Halfway round a corner of radius r the curve is r * (1 - cos 45°) from each side.
            // With CW = 1000000 that is 146446 pixels, so Left = 24 - 146446 = -146422 brings the
            // curve to column 24, the middle of the window, before the random shift.
            const double Cut = 1 - std::sqrt(0.5);
            R.Left = 24 - static_cast<int32_t>(CW / 2 * Cut) + Between(-10, 10);
            R.Top = 20 - static_cast<int32_t>(CH / 2 * Cut) + Between(-10, 10);
            break;
        }
        // Half the width lies left of the window, so it looks at the middle of the top edge, where
        // the curve is almost level. The default case does the same with the left edge.
        case 1: R.Left = -W / 2 + Between(-30, 30), R.Top = Between(-20, 30); break;  // the top, flat
        default: R.Left = Between(-20, 30), R.Top = -H / 2 + Between(-30, 30); break; // the left, steep
        }
        R.Right = R.Left + W;
        R.Bottom = R.Top + H;
        const int32_t Width = Between(1, 5);
        const TPenStyle Style = Random() % 2 ? psSolid : psInsideFrame;
        const bool Fill = Random() % 3 != 0;
        TSurface S(48, 40, clWhite);
        TSurface Want = Reference(S, R, true, CW, CH, Width, Style, Fill);
        TCanvas C(S);
        PrepareLikeReference(C, Width, Style, Fill);
        C.RoundRect(R.Left, R.Top, R.Right, R.Bottom, CW, CH);
        const std::string Picture = ToAscii(S);
        // Adds 1 when the window shows the pen together with background or brush. The check after
        // the loop uses the count to make sure that the cases do not mostly compare windows of one
        // colour.
        Edges += Picture.find('r') != std::string::npos && Picture.find_first_of(".G") != std::string::npos;
        ASSERT_EQ(Picture, ToAscii(Want)) << "case " << Case << ": " << R.Left << "," << R.Top << " " << W << "x" << H
                                             << " corners " << CW << "x" << CH << " pen " << Width
                                             << (Style == psInsideFrame ? " inside" : "") << (Fill ? " filled" : "");
    }
    EXPECT_GT(Edges, 80) << "the windows show the figures' edges";
}

// In the copy mode lines and polygons go straight onto the surface; every
// other mode goes through the figure's mask, each pixel once. Drawn in the
// not-copy mode with the opposite colours, the masked figure must give
// exactly the copy mode's pixels: random routes and polygons (crossing
// themselves too), pens of every width and style, any origin and clip.
TEST(CanvasFigures, CopyModeGivesThePixelsOfTheMaskedFigure) {
    std::mt19937 Random(4242);
    // Hi itself is never drawn, so the routes below have 1 to 6 points and the pens are 1 to 4
    // wide.
    auto Coordinate = [&](int32_t Lo, int32_t Hi) { return Lo + static_cast<int32_t>(Random() % (Hi - Lo)); };
    const TPenStyle Styles[] = {psSolid, psDot, psDash, psDashDot, psInsideFrame, psClear};
    for (int Case = 0; Case < 300; ++Case) {
        std::vector<TPoint> P(static_cast<size_t>(Coordinate(1, 7)));
        // Points may fall outside the 48 x 40 surface on any side, so cutting at its edges is
        // tested along with the clip.
        for (TPoint& Q : P) Q = {Coordinate(-10, 50), Coordinate(-10, 42)};
        const TPoint Origin{Coordinate(-5, 6), Coordinate(-5, 6)};
        // The left side is at most 19 and the right at least 20, and likewise down, so the clip is
        // never empty.
        const TRect Clip{Coordinate(0, 20), Coordinate(0, 16), Coordinate(20, 48), Coordinate(16, 40)};
        const int32_t Width = Coordinate(1, 5);
        const TPenStyle Style = Styles[Random() % 6];
        const bool Fill = Random() % 4 != 0, Closed = Random() % 2 != 0;
        // The colours are drawn once, before the loop over the two surfaces, so both get the same
        // figure.
        const TColor PenColor = static_cast<TColor>(Random() & 0xFFFFFF), BrushColor = static_cast<TColor>(Random() & 0xFFFFFF);
        TSurface Direct(48, 40, clWhite), Masked(48, 40, clWhite);
        for (TSurface* S : {&Direct, &Masked}) {
            const bool Copy = S == &Direct;
            TCanvas C;
            C.Bind(&S->Target(), Origin, Clip);
            C.Pen()->SetMode(Copy ? pmCopy : pmNotCopy);
            // The not-copy mode stores the opposite of the colour, so it is given the opposite:
            // 0x123456 goes in as 0xEDCBA9 and comes out as 0x123456. The mask drops the top byte
            // that ~ would set.
            C.Pen()->SetColor(Copy ? PenColor : static_cast<TColor>(~PenColor & 0xFFFFFF));
            C.Pen()->SetWidth(Width);
            C.Pen()->SetStyle(Style);
            C.Brush()->SetColor(Copy ? BrushColor : static_cast<TColor>(~BrushColor & 0xFFFFFF));
            C.Brush()->SetStyle(Fill ? bsSolid : bsClear);
            if (Closed)
                C.Polygon(P.data(), P.size());
            else
                C.Polyline(P.data(), P.size());
        }
        for (int32_t Y = 0; Y < 40; ++Y)
            for (int32_t X = 0; X < 48; ++X)
                ASSERT_EQ(Direct.Pixel(X, Y), Masked.Pixel(X, Y))
                    << "case " << Case << (Closed ? " polygon" : " polyline") << " of " << P.size() << " points, pen "
                    << Width << " style " << Style << (Fill ? " filled" : "") << ", at " << X << "," << Y;
    }
}

// A polygon's body is filled row by row in spans between the crossings of
// its edges; it must give exactly the pixels of the even-odd rule tested
// pixel by pixel (the centre 2X + 1, doubled, between a pair of crossings,
// each rounded down), in both the copy mode and a masked one.
TEST(CanvasFigures, PolygonBodiesGiveThePixelsOfThePerPixelRule) {
    std::mt19937 Random(9001);
    auto Coordinate = [&](int32_t Lo, int32_t Hi) { return Lo + static_cast<int32_t>(Random() % (Hi - Lo)); };
    for (int Case = 0; Case < 300; ++Case) {
        std::vector<TPoint> P(static_cast<size_t>(Coordinate(3, 8)));
        for (TPoint& Q : P) Q = {Coordinate(-6, 46), Coordinate(-6, 38)};
        TSurface Want(40, 32, clWhite);
        for (int32_t Y = 0; Y < 32; ++Y) {
            // The crossings of this row's centre line with the edges, in doubled coordinates.
            std::vector<int64_t> Cross;
            const int64_t PY = 2 * int64_t{Y} + 1;
            for (size_t I = 0; I < P.size(); ++I) {
                const TPoint A = P[I], B = P[(I + 1) % P.size()];
                const int64_t AY = 2 * int64_t{A.Y} + 1, BY = 2 * int64_t{B.Y} + 1;
                // An edge counts only when its ends lie on different sides of the row, with an end
                // exactly on the row taken as above. A vertex shared by two edges is thus not
                // counted twice in passing through, the number of crossings stays even, and level
                // edges are skipped, so Den is never 0.
                if ((AY <= PY) == (BY <= PY)) continue;
                // The crossing's column, interpolated between the ends. From 0,0 to 3,2 at row 1
                // the doubled values give Num = 1 * 2 + 7 * 2 = 16 and Den = 4, so the crossing is
                // 4: pixel 1 with centre 3 is left of it, pixel 2 with centre 5 is right.
                const int64_t Num = (2 * int64_t{A.X} + 1) * (BY - PY) + (2 * int64_t{B.X} + 1) * (PY - AY);
                const int64_t Den = BY - AY;
                // Division in C++ cuts towards zero, so 1 is taken off when there is a remainder
                // and the signs differ: -7 / 2 gives -3 and becomes -4.
                Cross.push_back(Num / Den - ((Num % Den != 0) && ((Num < 0) != (Den < 0))));
            }
            // Sorted, the crossings pair up as entry and exit. A centre exactly on an entry is in
            // and one on an exit is out, so spans that meet do not share a pixel.
            std::sort(Cross.begin(), Cross.end());
            for (int32_t X = 0; X < 40; ++X)
                for (size_t K = 0; K + 1 < Cross.size(); K += 2)
                    if (2 * int64_t{X} + 1 >= Cross[K] && 2 * int64_t{X} + 1 < Cross[K + 1]) Want.SetPixel(X, Y, 0);
        }
        for (TPenMode Mode : {pmCopy, pmNotCopy}) {
            TSurface S(40, 32, clWhite);
            TCanvas C(S);
            // The outline would cover the border of the body, so only the brush draws here.
            C.Pen()->SetStyle(psClear);
            C.Pen()->SetMode(Mode);
            // White in the not-copy mode comes out black, so both modes are compared with the same
            // picture.
            C.Brush()->SetColor(Mode == pmCopy ? clBlack : clWhite);
            C.Polygon(P.data(), P.size());
            for (int32_t Y = 0; Y < 32; ++Y)
                for (int32_t X = 0; X < 40; ++X)
                    ASSERT_EQ(S.Pixel(X, Y), Want.Pixel(X, Y))
                        << "case " << Case << " mode " << Mode << " of " << P.size() << " points, at " << X << "," << Y;
        }
    }
}
