// The automatic layout: a table of graphs (chains, cycles, decisions, many
// states at random with a fixed start) laid out by Graphviz's dot, each
// checked for what a user relies on: every corner on the grid, no two states
// overlapping, start states above all others and stop states below.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tools/DiagramLayout.h"

using namespace diagram_layout;
using platform::TPoint;

namespace {

struct TGraph {
    std::string Title;
    std::vector<TBox> Boxes;
    std::vector<TLink> Links;
};

TGraph Random(size_t States, unsigned Start) {
    std::mt19937 Rng(Start);
    TGraph G{"random " + std::to_string(States), {}, {}};
    std::uniform_int_distribution<int> Size(2, 14);
    for (size_t I = 0; I < States; ++I)
        G.Boxes.push_back({Size(Rng) * 8, Size(Rng) * 4, I == 0 ? lyFirst : I + 1 == States ? lyLast : lyAny});
    std::uniform_int_distribution<size_t> Any(0, States - 1);
    for (size_t I = 0; I + 1 < States; ++I) G.Links.push_back({I, I + 1});
    // Decisions branch mostly near, sometimes far, as in a drawn diagram.
    std::uniform_int_distribution<int> Near(-12, 12);
    for (size_t I = 0; I < States; I += 3)
        G.Links.push_back({I, I % 30 == 0 ? Any(Rng) : static_cast<size_t>(std::clamp<long>(static_cast<long>(I) + Near(Rng), 0, static_cast<long>(States) - 1))});
    return G;
}

std::vector<TGraph> Graphs() {
    return {
        {"one state", {{80, 32, lyFirst}}, {}},
        {"a chain from start to stop", {{80, 32, lyFirst}, {80, 32}, {80, 32}, {40, 40, lyLast}}, {{0, 1}, {1, 2}, {2, 3}}},
        {"a cycle through a decision",
         {{80, 32, lyFirst}, {80, 32}, {64, 48}, {80, 32}, {80, 32}},
         {{0, 1}, {1, 2}, {2, 3}, {2, 4}, {3, 1}, {4, 1}}},
        {"stop states listed first, starts last, unconnected ones",
         {{40, 40, lyLast}, {40, 40, lyLast}, {80, 32}, {8, 8}, {80, 32, lyFirst}, {80, 32, lyFirst}},
         {{4, 2}, {2, 0}, {5, 1}}},
        {"a state that links to itself", {{80, 32, lyFirst}, {80, 32}}, {{0, 1}, {1, 1}}},
        Random(60, 1),
        Random(300, 2),
    };
}

TEST(DiagramLayout, OnTheGridWithoutOverlapsStartsFirstStopsLast) {
    for (const TGraph& G : Graphs()) {
        SCOPED_TRACE(G.Title);
        const TPoint Origin{16, 24};
        std::vector<TPoint> At = LayeredLayout(G.Boxes, G.Links, Origin);
        ASSERT_EQ(At.size(), G.Boxes.size());
        int32_t FirstBottom = INT32_MIN, LastTop = INT32_MAX, OthersTop = INT32_MAX, OthersBottom = INT32_MIN;
        int32_t MinX = INT32_MAX, MinY = INT32_MAX;
        for (size_t I = 0; I < At.size(); ++I) {
            EXPECT_EQ((At[I].X - Origin.X) % Grid, 0) << I;
            EXPECT_EQ((At[I].Y - Origin.Y) % Grid, 0) << I;
            MinX = std::min(MinX, At[I].X);
            MinY = std::min(MinY, At[I].Y);
            const int32_t Bottom = At[I].Y + G.Boxes[I].Height;
            if (G.Boxes[I].Layer == lyFirst) FirstBottom = std::max(FirstBottom, Bottom);
            else if (G.Boxes[I].Layer == lyLast) LastTop = std::min(LastTop, At[I].Y);
            else {
                OthersTop = std::min(OthersTop, At[I].Y);
                OthersBottom = std::max(OthersBottom, Bottom);
            }
            for (size_t K = 0; K < I; ++K) {
                bool Apart = At[I].X >= At[K].X + G.Boxes[K].Width || At[K].X >= At[I].X + G.Boxes[I].Width ||
                             At[I].Y >= At[K].Y + G.Boxes[K].Height || At[K].Y >= At[I].Y + G.Boxes[I].Height;
                EXPECT_TRUE(Apart) << "boxes " << K << " and " << I << " overlap";
            }
        }
        EXPECT_EQ(MinX, Origin.X);
        EXPECT_EQ(MinY, Origin.Y);
        if (FirstBottom != INT32_MIN && OthersTop != INT32_MAX) {
            EXPECT_LE(FirstBottom, OthersTop);
        }
        if (LastTop != INT32_MAX && OthersBottom != INT32_MIN) {
            EXPECT_GE(LastTop, OthersBottom);
        }
        if (FirstBottom != INT32_MIN && LastTop != INT32_MAX) {
            EXPECT_LE(FirstBottom, LastTop);
        }
    }
}

TEST(DiagramLayout, CrossingsAreCountedOnceAndNotAtSharedEnds) {
    // A square's two diagonals cross once; its sides meet only at corners.
    const std::vector<TPoint> Square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    EXPECT_EQ(Crossings(Square, {{0, 2}, {1, 3}}), 1u);
    EXPECT_EQ(Crossings(Square, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}), 0u);
    EXPECT_EQ(Crossings(Square, {{0, 2}, {1, 3}, {3, 1}}), 2u);
}

TEST(DiagramLayout, NothingToLayOutIsNoPositions) {
    EXPECT_TRUE(LayeredLayout({}, {}, {0, 0}).empty());
}

TEST(DiagramLayout, ALinkToABoxThatIsNotThereIsRefused) {
    EXPECT_THROW(LayeredLayout({{80, 32}}, {{0, 3}}, {0, 0}), platform::Exception);
}

} // namespace

#include <fstream>
#include <iterator>
#include <memory>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Designer.h"
#include "platform/backend/Headless.h"
#include "common/TestSupport.h"

namespace {

using namespace platform;
using namespace statmach;

class ArrangeTest : public platform::testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        RegisterStatmachClasses();
    }
};

// A form read as the designer reads it.
struct TDesigned {
    explicit TDesigned(const std::string& Text) : Form(new TForm(Application)), Designer(Form) { Designer.Open(Text); }
    ~TDesigned() { TObject::Free(Form); }
    TStateMachine* Machine() const {
        for (int32_t I = 0; I < Form->ComponentCount(); ++I)
            if (auto* M = dynamic_cast<TStateMachine*>(Form->Components(I))) return M;
        return nullptr;
    }
    std::vector<TStateControl*> States() const {
        std::vector<TStateControl*> Out;
        for (int32_t I = 0; I < Machine()->ControlCount(); ++I)
            if (auto* S = dynamic_cast<TStateControl*>(Machine()->Controls(I))) Out.push_back(S);
        return Out;
    }
    TForm* Form;
    TFormDesigner Designer;
};

std::string ReadText(const std::string& Path) {
    std::ifstream F(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>()};
}

// A machine filling a small form (as the demo's), holding a chain of Count
// nodes with a decision in every three that branches back far.
std::string TallForm(int Count) {
    std::string T = "object Form1: TForm\n  ClientWidth = 480\n  ClientHeight = 240\n"
                    "  object M: TStateMachine\n    Left = 0\n    Top = 0\n    Width = 480\n    Height = 240\n"
                    "    Align = alClient\n";
    for (int I = 0; I < Count; ++I) {
        const std::string Name = "S" + std::to_string(I), Next = "S" + std::to_string(I + 1);
        const bool Decision = I % 3 == 2 && I + 1 < Count;
        T += "    object " + Name + ": " + (I == 0 ? "TStateStart" : I + 1 == Count ? "TStateStop" : Decision ? "TStateBoolean" : "TStateNode") +
             "\n      Left = " + std::to_string(8 + (I % 5) * 90) + "\n      Top = " + std::to_string(8 + (I / 5) * 40) +
             "\n      Width = 72\n      Height = 32\n";
        if (Decision)
            T += "      TrueState = " + Next + "\n      FalseState = S" + std::to_string(I / 2) + "\n";
        else if (I + 1 < Count)
            T += "      DefaultTransition = " + Next + "\n";
        T += "    end\n";
    }
    return T + "  end\nend\n";
}

// After Arrange every state lies inside its machine and the machine inside
// its form (both grown as needed), and a connector passes through a state it
// does not join only where no route setting avoids it.
TEST_F(ArrangeTest, StatesStayInsideTheMachineTheMachineInsideTheFormAndConnectorsGoAroundStates) {
    for (const std::string& Text : {ReadText(STATMACH_DEMO_DFM), TallForm(12), TallForm(40)}) {
        TDesigned D(Text);
        ASSERT_NE(D.Machine(), nullptr);
        const std::vector<TStateControl*> States = D.States();
        SCOPED_TRACE(D.Machine()->Name() + " with " + std::to_string(States.size()) + " states");
        ArrangeStates(States);
        TStateMachine* M = D.Machine();
        for (const TStateControl* S : States) {
            SCOPED_TRACE(S->Name());
            EXPECT_GE(S->Left(), 0);
            EXPECT_GE(S->Top(), 0);
            EXPECT_LE(S->Left() + S->Width(), M->ClientWidth());
            EXPECT_LE(S->Top() + S->Height(), M->ClientHeight());
        }
        for (TStateControl* S : States)
            for (int32_t I = 0; I < S->ConnectorCount(); ++I) {
                TConnectorLines Lines;
                if (!S->Connectors(I)->GetLines(Lines)) continue;  // a reference not set
                for (TPoint P : Lines) {
                    EXPECT_TRUE(P.X >= 0 && P.Y >= 0 && P.X < M->ClientWidth() && P.Y < M->ClientHeight())
                        << S->Name() << "'s connector at " << P.X << ", " << P.Y;
                }
            }
        EXPECT_GE(M->Left(), 0);
        EXPECT_GE(M->Top(), 0);
        EXPECT_LE(M->Left() + M->Width(), D.Form->ClientWidth());
        EXPECT_LE(M->Top() + M->Height(), D.Form->ClientHeight());
        // Routed as well as the route settings allow: routing again changes nothing.
        const size_t Through = ConnectorsThroughStates(States);
        EXPECT_FALSE(RouteAroundStates(States));
        EXPECT_EQ(ConnectorsThroughStates(States), Through);
        if (States.size() <= 12) {
            EXPECT_EQ(Through, 0u);
        }
    }
}

TEST(DiagramLayout, LinksThroughBoxesCountsEachLinkOnceAndNotItsOwnEnds) {
    // Three boxes in a row: the link from the first to the third passes the second.
    const std::vector<TBox> Boxes = {{40, 20}, {40, 20}, {40, 20}};
    const std::vector<TPoint> Row = {{0, 0}, {100, 0}, {200, 0}};
    EXPECT_EQ(LinksThroughBoxes(Row, Boxes, {{0, 2}}), 1u);
    EXPECT_EQ(LinksThroughBoxes(Row, Boxes, {{0, 1}, {1, 2}, {2, 1}}), 0u);
    // Moved off the line, the middle box is passed by.
    EXPECT_EQ(LinksThroughBoxes({{0, 0}, {100, 40}, {200, 0}}, Boxes, {{0, 2}}), 0u);
}

} // namespace
