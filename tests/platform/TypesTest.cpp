/*
 * Pins down the value helpers the rest of the platform builds on: rectangle arithmetic, sets over
 * an enum, colour names, text formatting, exceptions and the random generator. The cases compare
 * results with literal values, so a change of convention, such as whether a right edge belongs to
 * a rectangle, fails here first. Most tests are independent, but the random ones share the global
 * RandSeed: each sets it before drawing and puts it back to 0 afterwards.
 */
#include <gtest/gtest.h>

#include "platform/Application.h"
#include "platform/Exception.h"
#include "platform/Types.h"

using namespace platform;

TEST(Rect, PtInRectExcludesRightAndBottom) {
    // Three columns (10 to 12) and two rows (20 and 21) are inside; 13 and 22 are the first
    // coordinates outside.
    const TRect R{10, 20, 13, 22};
    struct {
        TPoint P;
        bool Inside;
    } Cases[] = {
        {{10, 20}, true}, {{12, 21}, true}, {{13, 20}, false}, {{10, 22}, false},
        {{9, 20}, false}, {{10, 19}, false}, {{13, 22}, false},
    };
    for (const auto& C : Cases) EXPECT_EQ(PtInRect(R, C.P), C.Inside) << C.P.X << "," << C.P.Y;
    EXPECT_FALSE(PtInRect(TRect{5, 5, 5, 9}, {5, 5})) << "an empty rectangle holds no point";
}

TEST(Rect, InflateAndOffsetMoveEverySide) {
    TRect R{10, 20, 30, 40};
    EXPECT_TRUE(InflateRect(R, 2, -3));
    // A positive amount grows and a negative one shrinks: 10-2 and 30+2 across, 20+3 and 40-3
    // down.
    EXPECT_EQ(R, (TRect{8, 23, 32, 37}));
    EXPECT_TRUE(OffsetRect(R, -8, 5));
    EXPECT_EQ(R, (TRect{0, 28, 24, 42}));
    EXPECT_EQ(R.Width(), 24);
    EXPECT_EQ(R.Height(), 14);
}

TEST(Rect, IntersectAndUnionFollowTheWindowSystem) {
    TRect D;
    EXPECT_TRUE(IntersectRect(D, {0, 0, 10, 10}, {5, 5, 20, 20}));
    EXPECT_EQ(D, (TRect{5, 5, 10, 10}));
    EXPECT_FALSE(IntersectRect(D, {0, 0, 10, 10}, {10, 0, 20, 10})) << "touching edges do not overlap";
    // A failed intersection clears D, which still held {5, 5, 10, 10} from the call before.
    EXPECT_EQ(D, TRect{});
    EXPECT_TRUE(UnionRect(D, {}, {1, 2, 3, 4})) << "an empty operand is ignored";
    EXPECT_EQ(D, (TRect{1, 2, 3, 4}));
    EXPECT_TRUE(UnionRect(D, {0, 0, 2, 2}, {5, 5, 6, 9}));
    EXPECT_EQ(D, (TRect{0, 0, 6, 9}));
}

enum TTestOption { toA, toB, toC };

TEST(SetType, IncludeExcludeAndOperators) {
    Set<TTestOption> S{toA, toC};
    EXPECT_TRUE(S.Contains(toA));
    EXPECT_FALSE(S.Contains(toB));
    S.Include(toB).Exclude(toA);
    EXPECT_EQ(S, (Set<TTestOption>{toB, toC}));
    // The operators leave S as it is, {toB, toC}, which the two lines after this rely on.
    EXPECT_EQ((S + Set<TTestOption>{toA}), (Set<TTestOption>{toA, toB, toC}));
    EXPECT_EQ((S - Set<TTestOption>{toC}), (Set<TTestOption>{toB}));
    EXPECT_EQ((S * Set<TTestOption>{toA, toC}), (Set<TTestOption>{toC}));
    EXPECT_TRUE(Set<TTestOption>{}.Empty());
}

TEST(Colors, NamesRoundTripAndSystemColorsResolve) {
    for (TColor C : {clBlack, clWhite, clGray, clRed, clGreen, clBtnFace, clWindowText}) {
        TColor Back = 0;
        ASSERT_TRUE(IdentToColor(ColorToIdent(C), Back)) << C;
        EXPECT_EQ(Back, C);
    }
    EXPECT_EQ(ColorToIdent(0x123456), "");
    // Red sits in the lowest byte, so a colour reads as blue, green, red from the top.
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
}

TEST(Format, FillsSpecifiersInOrder) {
    EXPECT_EQ(Format("Invalid transition from %s to %s:\r%s", "StateTransitionLoop", "StateNode3",
                     "ToState does not match"),
              "Invalid transition from StateTransitionLoop to StateNode3:\rToState does not match");
    EXPECT_EQ(Format("%d%% of %s", 50, std::string("x")), "50% of x");
    EXPECT_EQ(Format("no arguments"), "no arguments");
}

TEST(Format, RefusesArgumentsThatDoNotFit) {
    // With the one argument "text" these are, in turn, one argument too few, a string where a
    // number belongs, an unknown specifier and a percent sign with nothing after it.
    const char* Bad[] = {"%s %s", "%d", "%q", "trailing %"};
    for (const char* Fmt : Bad) {
        try {
            (void)Format(Fmt, "text");
            ADD_FAILURE() << Fmt;
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), std::string("Format '") + Fmt + "' invalid or incompatible with argument");
        }
    }
    EXPECT_THROW((void)Format("%s", "a", "b"), EConvertError) << "a left-over argument";
}

TEST(Exception, IsAStdExceptionWithItsMessage) {
    try {
        throw Exception("No initial state specified");
    } catch (const std::exception& E) {
        EXPECT_STREQ(E.what(), "No initial state specified");
        EXPECT_EQ(dynamic_cast<const Exception&>(E).Message(), "No initial state specified");
    }
}

TEST(Random, FirstTwelveDrawsOfThreeFromAFreshStart) {
    RandSeed = 0;
    std::vector<int32_t> Draws;
    for (int I = 0; I < 12; ++I) Draws.push_back(Random(3));
    // The exact sequence is the contract: code that replays a run from seed 0 depends on these
    // draws.
    EXPECT_EQ(Draws, (std::vector<int32_t>{0, 0, 2, 0, 0, 2, 0, 0, 1, 1, 0, 1}));
    RandSeed = 0;
}

TEST(Random, StaysInRange) {
    RandSeed = 12345;
    // Range 1 leaves 0 as the one legal result, and 0x7FFFFFFF is the largest bound an int32_t can
    // hold.
    for (int32_t Range : {1, 2, 7, 1000, 0x7FFFFFFF})
        for (int I = 0; I < 1000; ++I) {
            int32_t R = Random(Range);
            ASSERT_GE(R, 0);
            ASSERT_LT(R, Range);
        }
    RandSeed = 0;
}
