// statmach-render as users run it: the demo's form to PNG equals the demo's
// own headless start-up picture; to SVG it is well-formed XML and, drawn by a
// real SVG renderer, agrees with the PNG; the options and the refusals.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/Programs.h"
#include "platform/Graphics/Png.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

int Shell(const std::string& Command) {
    int Status = std::system((Command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

std::string Render(const std::string& Arguments) { return std::string(STATMACH_RENDER_PATH) + " " + Arguments; }

using RenderTool = testing_support::FilesTest;

const std::string Demo = STATMACH_DEMO_DFM;

// How many pixels differ between two pictures; -1 when their sizes differ.
int32_t DifferingPixels(const TSurface& A, const TSurface& B) {
    if (A.Width() != B.Width() || A.Height() != B.Height()) return -1;
    int32_t Differ = 0;
    for (int32_t Y = 0; Y < A.Height(); ++Y)
        for (int32_t X = 0; X < A.Width(); ++X) Differ += A.Pixel(X, Y) != B.Pixel(X, Y);
    return Differ;
}

} // namespace

TEST_F(RenderTool, ThePngIsTheDemosOwnStartUpPicture) {
    ASSERT_EQ(Shell(Render(Demo + " -o " + Path("render.png"))), 0);
    ASSERT_EQ(Shell(std::string(STATMACH_DEMO_PATH) + " --headless --play 'snapshot:" + Path("start.png") + ",close'"), 0);
    EXPECT_EQ(DifferingPixels(LoadPng(Path("render.png")), LoadPng(Path("start.png"))), 0);
}

// The SVG renderer anti-aliases edges and draws text with its own glyphs, so
// pixels near edges and in captions differ; a pixel counts as different when
// a channel is off by more than 96 (more than a blend at an edge), and at most
// 2 % of them may be (measured: 0.7 % for the demo's form).
TEST_F(RenderTool, TheSvgIsWellFormedAndDrawsTheSameShapes) {
    if (Shell("command -v xmllint") != 0 || Shell("command -v rsvg-convert") != 0)
        GTEST_SKIP() << "xmllint or rsvg-convert is missing (libxml2-utils, librsvg2-bin)";
    ASSERT_EQ(Shell(Render(Demo + " -o " + Path("render.svg"))), 0);
    ASSERT_EQ(Shell(Render(Demo + " -o " + Path("render.png"))), 0);
    EXPECT_EQ(Shell("xmllint --noout " + Path("render.svg")), 0) << "not well-formed XML";
    ASSERT_EQ(Shell("rsvg-convert " + Path("render.svg") + " -o " + Path("svg.png")), 0);
    TSurface Svg = LoadPng(Path("svg.png")), Png = LoadPng(Path("render.png"));
    ASSERT_EQ(Svg.Width(), Png.Width());
    ASSERT_EQ(Svg.Height(), Png.Height());
    int32_t Far = 0;
    for (int32_t Y = 0; Y < Png.Height(); ++Y)
        for (int32_t X = 0; X < Png.Width(); ++X) {
            uint32_t A = Svg.Pixel(X, Y), B = Png.Pixel(X, Y);
            int32_t Most = 0;
            for (int Shift = 0; Shift < 24; Shift += 8)
                Most = std::max(Most, std::abs(static_cast<int32_t>((A >> Shift) & 0xFF) - static_cast<int32_t>((B >> Shift) & 0xFF)));
            Far += Most > 96;
        }
    EXPECT_LE(Far, Png.Width() * Png.Height() / 50) << Far << " pixels differ";
}

TEST_F(RenderTool, StateDesignAndScale) {
    ASSERT_EQ(Shell(Render(Demo + " -o " + Path("plain.png"))), 0);
    ASSERT_EQ(Shell(Render(Demo + " -o " + Path("state.png") + " --state StateNode2")), 0);
    ASSERT_EQ(Shell(Render(Demo + " -o " + Path("design.png") + " --design")), 0);
    ASSERT_EQ(Shell(Render(Demo + " -o " + Path("big.png") + " --scale 2")), 0);
    TSurface Plain = LoadPng(Path("plain.png")), State = LoadPng(Path("state.png")), Design = LoadPng(Path("design.png")),
             Big = LoadPng(Path("big.png"));
    // "Turn page" (124, 92, 69, 35 on the machine) is the current state: red inside.
    EXPECT_EQ(TSurface::FromPixel(State.Pixel(2 + 124 + 10, 2 + 92 + 5)), clRed);
    EXPECT_NE(TSurface::FromPixel(Plain.Pixel(2 + 124 + 10, 2 + 92 + 5)), clRed);
    // The design grid shows on the machine's empty surface, every 8 pixels.
    EXPECT_NE(Design.Pixel(2 + 344, 2 + 240), Plain.Pixel(2 + 344, 2 + 240));
    EXPECT_EQ(Big.Width(), 2 * Plain.Width());
    EXPECT_EQ(Big.Pixel(41, 81), Plain.Pixel(20, 40));
}

TEST_F(RenderTool, RefusalsSayWhatAndExitWithTheirStatus) {
    { std::ofstream(Path("other.cov")) << "statmach-coverage 1\nform SomeOtherForm\nstate StateNode1 2\n"; }
    struct TCase {
        std::string Arguments;
        int Status;
    } Cases[] = {
        {Demo + " -o " + "out.gif", 2},
        {Demo, 2},
        {"--frobnicate", 2},
        {Demo + " -o x.png --scale 0", 2},
        {Path("missing.dfm") + " -o " + Path("x.png"), 1},
        {Demo + " -o " + Path("x.png") + " --state NoSuchState", 1},
        {Demo + " -o " + Path("x.png") + " --coverage " + Path("other.cov"), 1},
        {Demo + " -o " + Path("x.png") + " --coverage " + Path("missing.cov"), 1},
        {"--help", 0},
    };
    for (const TCase& C : Cases) EXPECT_EQ(Shell(Render(C.Arguments)), C.Status) << C.Arguments;
    EXPECT_FALSE(fs::exists(Path("x.png"))) << "nothing written for a refusal";
}

TEST_F(RenderTool, CoverageIsDrawnOverTheDiagram) {
    ASSERT_EQ(Shell(std::string(STATMACH_DEMO_PATH) + " --headless --fast --coverage " + Path("demo.cov") +
                    " --play start,wait:12,close > /dev/null 2>&1"),
              0);
    ASSERT_EQ(Shell(Render(Demo + " -o " + Path("plain.png"))), 0);
    ASSERT_EQ(Shell(Render(Demo + " -o " + Path("covered.png") + " --coverage " + Path("demo.cov"))), 0);
    ASSERT_EQ(Shell(Render(Demo + " -o " + Path("covered.svg") + " --coverage " + Path("demo.cov"))), 0);
    TSurface Plain = LoadPng(Path("plain.png")), Covered = LoadPng(Path("covered.png"));
    auto Count = [](const TSurface& S, TColor C) {
        int N = 0;
        for (int32_t Y = 0; Y < S.Height(); ++Y)
            for (int32_t X = 0; X < S.Width(); ++X) N += S.Pixel(X, Y) == TSurface::ToPixel(C);
        return N;
    };
    const TColor Taken = 0x00D08000, Untaken = 0x002C3CE0;  // the overlay's blue and red
    EXPECT_EQ(Count(Plain, Taken), 0);
    EXPECT_GT(Count(Covered, Taken), 300) << "taken connectors and counts";
    EXPECT_GT(Count(Covered, Untaken), 50) << "the reset state and its line were never taken";
}

// Forms written elsewhere name faces this machine does not have: the default
// face stands in (the demo's Arial is the default face's metric twin, so the
// picture is the same), said once on standard error. With no face at all the
// picture is refused with the face to install, and nothing is written.
TEST_F(RenderTool, AFaceNotInstalledIsStoodInForAndNoFaceAtAllIsRefused) {
    std::string Text;
    {
        std::ifstream In(Demo);
        Text.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
    size_t At = Text.find("Font.Name = 'Arial'");
    ASSERT_NE(At, std::string::npos);
    Text.replace(At, 19, "Font.Name = 'No Such Typeface'");
    { std::ofstream(Path("elsewhere.dfm")) << Text; }

    ASSERT_EQ(Shell(Render(Demo + " -o " + Path("arial.png"))), 0);
    auto R = testing_support::RunProgram(STATMACH_RENDER_PATH, Path("elsewhere.dfm") + " -o " + Path("elsewhere.png"));
    ASSERT_EQ(R.Status, 0) << R.Err;
    const std::string Said = "the font 'No Such Typeface' is not installed; 'Liberation Sans' stands in for it";
    size_t First = R.Err.find(Said);
    ASSERT_NE(First, std::string::npos) << R.Err;
    EXPECT_EQ(R.Err.find(Said, First + 1), std::string::npos) << "said once:\n" << R.Err;
    EXPECT_EQ(DifferingPixels(LoadPng(Path("arial.png")), LoadPng(Path("elsewhere.png"))), 0);

    // A font configuration that knows no fonts.
    fs::create_directories(Dir / "cache");
    {
        std::ofstream(Path("fonts.conf")) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << Path("none")
                                          << "</dir><cachedir>" << Path("cache") << "</cachedir></fontconfig>\n";
    }
    auto None = testing_support::RunProgram("FONTCONFIG_FILE=" + Path("fonts.conf") + " " + STATMACH_RENDER_PATH,
                                            Demo + " -o " + Path("none.png"));
    EXPECT_EQ(None.Status, 1) << None.Err;
    EXPECT_NE(None.Err.find("No font face found for 'Liberation Sans'"), std::string::npos) << None.Err;
    EXPECT_NE(None.Err.find("install fonts-liberation"), std::string::npos) << None.Err;
    EXPECT_FALSE(fs::exists(Path("none.png")));
}
