// The one mapping between the window and the form at every zoom: a pointer
// aimed at a form pixel lands back on it wherever a window pixel can show
// it, a pixel pointed at is one the form can be pointed at again, and
// zooming about the pointer keeps the form point under it.

#include <gtest/gtest.h>

#include <cstdlib>

#include "View.h"

using namespace platform;
using namespace designer;

namespace {

const int32_t Zooms[] = {25, 33, 50, 67, 75, 99, 100, 101, 125, 150, 175, 200, 300, 333, 400};
const TPoint Origins[] = {{0, 0}, {241, 57}, {-3000, -1999}};

} // namespace

TEST(View, APointerAimedAtAFormPixelLandsOnItAtActualSizeAndAbove) {
    for (int32_t Zoom : Zooms)
        for (TPoint O : Origins) {
            const TView V{Zoom, O};
            for (int32_t X = -40; X < 600; ++X) {
                const TPoint Back = V.ToForm(V.ToWindow({X, 7 - X}));
                if (Zoom >= 100) {
                    ASSERT_EQ(Back, (TPoint{X, 7 - X})) << Zoom << " % at " << X;
                } else {
                    // Below 100 % not every form pixel has a window pixel of its own: the next one that has.
                    ASSERT_GE(Back.X, X) << Zoom << " % at " << X;
                    ASSERT_LT(Back.X - X, 100 / Zoom + 1) << Zoom << " % at " << X;
                }
            }
        }
}

TEST(View, TheFormPixelUnderAWindowPixelCanBePointedAtAgain) {
    for (int32_t Zoom : Zooms)
        for (TPoint O : Origins) {
            const TView V{Zoom, O};
            for (int32_t X = O.X - 50; X < O.X + 900; ++X) {
                const TPoint Form = V.ToForm({X, X});
                ASSERT_EQ(V.ToForm(V.ToWindow(Form)), Form) << Zoom << " % at window " << X;
                // The window pixel aimed at is the first of those that show Form, never past X.
                ASSERT_LE(V.ToWindow(Form).X, X);
            }
        }
}

TEST(View, ZoomingAboutThePointerKeepsTheFormPointUnderIt) {
    for (int32_t From : Zooms)
        for (int32_t To : Zooms)
            for (TPoint At : {TPoint{0, 0}, TPoint{333, 517}, TPoint{1279, 799}}) {
                TView V{From, {240, 40}};
                const TPoint Before = V.ToForm(At);
                V.ZoomAbout(To, At);
                EXPECT_EQ(V.Zoom, To);
                const TPoint After = V.ToForm(At);
                // Within a form pixel, and the pixel's width at the smaller zoom.
                const int32_t Slack = 100 / std::min(From, To) + 1;
                EXPECT_LE(std::abs(After.X - Before.X), Slack) << From << " -> " << To;
                EXPECT_LE(std::abs(After.Y - Before.Y), Slack) << From << " -> " << To;
            }
}

TEST(View, StepsAndFitStayWithinTheZoomsOffered) {
    struct TStep {
        int32_t Now, Dir, Want;
    };
    for (const TStep& S : {TStep{100, 1, 125}, TStep{100, -1, 75}, TStep{400, 1, 400}, TStep{25, -1, 25},
                           TStep{110, 1, 125}, TStep{110, -1, 100}, TStep{26, -1, 25}, TStep{399, 1, 400}})
        EXPECT_EQ(ZoomStep(S.Now, S.Dir), S.Want) << S.Now << " " << S.Dir;
    struct TFit {
        int32_t AreaW, AreaH, FormW, FormH, Want;
    };
    for (const TFit& F : {TFit{640, 720, 640, 480, 100}, TFit{640, 720, 1280, 480, 50}, TFit{640, 720, 4000, 3000, 25},
                          TFit{640, 720, 100, 100, 400}, TFit{640, 720, 0, 0, 400}, TFit{0, 0, 640, 480, 25},
                          TFit{660, 700, 1000, 1400, 50}})
        EXPECT_EQ(FitZoom(F.AreaW, F.AreaH, F.FormW, F.FormH), F.Want) << F.FormW << "x" << F.FormH;
}
