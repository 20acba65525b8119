// The extent grid against a plain search of every extent: random extents,
// random moves (near, far, to nothing, from nothing) and random questions,
// with fixed seeds. The grid may name children that only come near an area;
// it must never miss one that meets it, and names each once, in z-order.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/Controls/ExtentGrid.h"

using namespace platform;

namespace {

std::vector<uint32_t> Meeting(const std::vector<TRect>& Extents, const TRect& Area) {
    std::vector<uint32_t> Out;
    for (size_t I = 0; I < Extents.size(); ++I) {
        TRect Both;
        if (IntersectRect(Both, Extents[I], Area)) Out.push_back(static_cast<uint32_t>(I));
    }
    return Out;
}

struct TGridCase {
    const char* Name;
    uint32_t Seed;
    int Children;
    int32_t Spread;  // where children lie: 0 .. Spread in each direction
    int32_t Jump;    // how far a move may go at most
};

class ExtentGridTest : public ::testing::TestWithParam<TGridCase> {};

TEST_P(ExtentGridTest, FindsWhatAPlainSearchFinds) {
    const TGridCase& C = GetParam();
    std::mt19937 Random(C.Seed);
    auto Draw = [&](int32_t Low, int32_t High) { return std::uniform_int_distribution<int32_t>(Low, High)(Random); };
    auto AnyRect = [&](int32_t X, int32_t Y) -> TRect {
        if (Draw(0, 9) == 0) return {};  // paints nothing
        return Bounds(X, Y, Draw(0, 300), Draw(0, 300));  // a zero size is empty too
    };
    std::vector<TRect> Extents;
    for (int I = 0; I < C.Children; ++I) Extents.push_back(AnyRect(Draw(-C.Spread, C.Spread), Draw(-C.Spread, C.Spread)));
    TExtentGrid Grid;
    Grid.Assign(Extents);
    for (TRect& E : Extents)
        if (IsRectEmpty(E)) E = {};
    for (int Step = 0; Step < 3000; ++Step) {
        const auto I = static_cast<uint32_t>(Draw(0, C.Children - 1));
        const TRect& Was = Extents[I];
        const TRect Moved = AnyRect(Was.Left + Draw(-C.Jump, C.Jump), Was.Top + Draw(-C.Jump, C.Jump));
        Grid.Move(I, Moved);
        Extents[I] = IsRectEmpty(Moved) ? TRect{} : Moved;
        ASSERT_EQ(Grid.Extent(I), Extents[I]) << "step " << Step;

        const TRect Area = Bounds(Draw(-C.Spread - 500, C.Spread + 500), Draw(-C.Spread - 500, C.Spread + 500),
                                  Draw(1, 1200), Draw(1, 1200));
        std::vector<uint32_t> Found;
        Grid.Meeting(Area, Found);
        ASSERT_TRUE(std::is_sorted(Found.begin(), Found.end())) << "step " << Step;
        ASSERT_EQ(std::adjacent_find(Found.begin(), Found.end()), Found.end()) << "step " << Step;
        // Exactly the plain search's children once the near ones are left out.
        std::vector<uint32_t> Meets;
        for (uint32_t K : Found) {
            TRect Both;
            if (IntersectRect(Both, Extents[K], Area)) Meets.push_back(K);
        }
        ASSERT_EQ(Meets, Meeting(Extents, Area)) << "step " << Step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ExtentGridTest,
    ::testing::Values(TGridCase{"SmallMovesNearby", 1, 200, 2000, 40}, TGridCase{"LongJumps", 2, 200, 2000, 5000},
                      TGridCase{"FarApartCoarseCells", 3, 100, 1000000, 300000},
                      TGridCase{"FewChildren", 4, 3, 500, 200}, TGridCase{"Crowded", 5, 1000, 400, 60}),
    [](const ::testing::TestParamInfo<TGridCase>& Info) { return std::string(Info.param.Name); });

TEST(ExtentGridEmptyTest, AGridOfNothingMeetsNothing) {
    TExtentGrid Grid;
    Grid.Assign({TRect{}, TRect{}});
    std::vector<uint32_t> Found;
    Grid.Meeting(Bounds(-100, -100, 1000, 1000), Found);
    EXPECT_TRUE(Found.empty());
    Grid.Move(1, Bounds(10, 10, 5, 5));
    Grid.Meeting(Bounds(0, 0, 12, 12), Found);
    EXPECT_EQ(Found, std::vector<uint32_t>{1});
}

} // namespace
