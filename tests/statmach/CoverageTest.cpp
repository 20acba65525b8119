// Coverage of real runs: what the observer counts, the file (written, read
// back, refused when malformed, merged, checked against a form), observers
// and machines going in either order, and the overlay's colours.

#include <filesystem>
#include <fstream>

#include "MachineFixture.h"
#include "platform/Graphics/Canvas.h"

using namespace statmach;
using namespace statmach::testing;

namespace {

// Start -> Ask; yes -> Done, no -> Start (through a transition element).
class CoverageTest : public MachineTest {
protected:
    // The base SetUp has to come first, because Form and Machine are used straight after it. Names
    // are set explicitly since coverage is keyed by them. The wiring makes five connectors: Start
    // 0 to Ask, Ask 0 to Done, Ask 1 to Back, Back 0 to Start, and Back 1, the line that comes in
    // from Ask.
    void SetUp() override {
        MachineTest::SetUp();
        Form->SetName("Flow");
        Machine->SetOptions({soInteractive});
        Machine->SetBounds(0, 0, 400, 300);
        Start = Add<TStateStart>("Start");
        Ask = Add<TStateBoolean>("Ask");
        Back = Add<TStateTransition>("Back");
        Done = Add<TStateStop>("Done");
        Start->SetBounds(10, 10, 60, 30);
        Ask->SetBounds(10, 100, 80, 40);
        Back->SetBounds(200, 60, 60, 30);
        Done->SetBounds(10, 220, 60, 30);
        Start->SetDefaultTransition(Ask);
        Ask->SetTrueState(Done);
        Ask->SetFalseState(Back);
        Back->SetFromState(Ask);
        Back->SetToState(Start);
        // With no Answers the || stops at once: Ask says yes and Turn does not move. Otherwise the
        // answers are used in order and start over at the end, so {false, true} gives no, yes, no
        // and so on.
        Ask->OnEnterState = [this](TStateBoolean*, bool& Result) { Result = Answers.empty() || Answers[Turn++ % Answers.size()]; };
    }
    // Tests that count a run create their observer before calling this. Counts are read only after
    // Settle has returned.
    void RunToEnd() {
        Machine->SetState(Start);
        Machine->Execute();
        Settle();
    }
    TStateStart* Start = nullptr;
    TStateBoolean* Ask = nullptr;
    TStateTransition* Back = nullptr;
    TStateStop* Done = nullptr;
    // Replies for Ask in the order it is entered; a test sets them before the run. Left empty, Ask
    // takes the yes branch each time.
    std::vector<bool> Answers;
    size_t Turn = 0;
};

} // namespace

// The run goes Start, Ask (no), Back, Start, Ask (yes), Done. That gives two entries each for
// Start and Ask and one each for Back and Done.
TEST_F(CoverageTest, CountsEveryEntryAndEveryConnectorDrawnForATransition) {
    TCoverageObserver Observer(Machine);
    Answers = {false, true};  // round once, then done
    RunToEnd();
    const TCoverage& C = Observer.Coverage();
    EXPECT_EQ(C.FormName, "Flow");
    EXPECT_EQ(C.StateCount("Start"), 2u);
    EXPECT_EQ(C.StateCount("Ask"), 2u);
    EXPECT_EQ(C.StateCount("Back"), 1u);
    EXPECT_EQ(C.StateCount("Done"), 1u);
    EXPECT_EQ(C.ConnectorCount("Start", 0, "Ask"), 2u);
    EXPECT_EQ(C.ConnectorCount("Ask", 0, "Done"), 1u);   // the yes branch
    EXPECT_EQ(C.ConnectorCount("Ask", 1, "Back"), 1u);   // the no branch...
    // A connector is keyed by owner, index and target. This line belongs to Back and ends at Back,
    // so Back is both owner and target, although the line begins at Ask.
    EXPECT_EQ(C.ConnectorCount("Back", 1, "Back"), 1u);  // ...and the transition's own line from Ask
    EXPECT_EQ(C.ConnectorCount("Back", 0, "Start"), 1u);
    // Start owns one connector, Ask two and Back two, while Done adds none: hence 5 of 5 in the
    // text.
    const TCoverageSummary S = Summarize(Form, C);
    EXPECT_EQ(S.States, 4);
    EXPECT_EQ(S.StatesEntered, 4);
    EXPECT_EQ(S.ConnectorsTaken, S.Connectors);
    EXPECT_EQ(S.Text(), "States 4 of 4 entered (100%), connectors 5 of 5 taken (100%)");
}

TEST_F(CoverageTest, AStepFromAStateToItselfCountsItsConnector) {
    auto* Again = Add<TStateNode>("Again");
    Again->SetDefaultTransition(Again);
    // Start is turned away from Ask, so the machine reaches Again and then has no other way to go.
    Start->SetDefaultTransition(Again);
    TCoverageObserver Observer(Machine);
    // Single stepping is what ends this test: Again leads to itself without a condition, so a free
    // run would have no stop state to reach.
    Machine->SetOptions({soSingleStep});
    Machine->SetState(Start);
    // The first Execute is spent on Start. The other two each enter Again and leave it by its own
    // connector, hence 2 and 2 below, not 3.
    for (int I = 0; I < 3; ++I) {
        Machine->Execute();
        Settle();
    }
    EXPECT_EQ(Observer.Coverage().StateCount("Again"), 2u);
    EXPECT_EQ(Observer.Coverage().ConnectorCount("Again", 0, "Again"), 2u);
}

// Plain rounding would turn 199 of 200 (99.5%) into 100% and 1 of 1000 (0.1%) into 0%; the text
// holds them at 99% and 1%. So 100% means all and 0% means none. An empty whole, 0 of 0, counts as
// complete.
TEST(CoverageSummary, SharesAreRoundedToTheNearestButNeverToAllOrNone) {
    struct {
        int32_t Part, Whole;
        const char* Share;
    } Cases[] = {{8, 11, "(73%)"}, {1, 3, "(33%)"}, {2, 3, "(67%)"}, {199, 200, "(99%)"}, {1, 1000, "(1%)"}, {0, 7, "(0%)"}, {0, 0, "(100%)"}};
    for (const auto& C : Cases) {
        TCoverageSummary S;
        S.States = C.Whole;
        S.StatesEntered = C.Part;
        const std::string Text = S.Text();
        // Text() gives two shares, states before connectors. The first pair of brackets is
        // therefore the states' share, and the + 1 keeps the closing bracket.
        EXPECT_EQ(Text.substr(Text.find('('), Text.find(')') - Text.find('(') + 1), C.Share) << C.Part << " of " << C.Whole;
    }
}

TEST_F(CoverageTest, TheFileReadsBackAndMergingAddsTheCounts) {
    TCoverageObserver Observer(Machine);
    Answers = {true};
    RunToEnd();
    const std::string Text = Observer.Coverage().Write();
    // The inner find stops at the end of the first line and the outer one at the end of the
    // second, so the substring is exactly the two header lines, line ends included.
    EXPECT_EQ(Text.substr(0, Text.find('\n', Text.find('\n') + 1) + 1), "statmach-coverage 1\nform Flow\n");
    TCoverage Again = TCoverage::Read(Text);
    EXPECT_EQ(Again.Write(), Text);
    // Again already holds the same run, so each count doubles from 1 to 2. The no branch was not
    // taken in either and still reads as 0, not as an error.
    Again.Merge(Observer.Coverage());
    EXPECT_EQ(Again.StateCount("Start"), 2u);
    EXPECT_EQ(Again.ConnectorCount("Ask", 0, "Done"), 2u);
    EXPECT_EQ(Again.ConnectorCount("Ask", 1, "Back"), 0u);
    // The check reports a mismatch by throwing, so returning at all is the expectation here.
    Again.CheckAgainst(Form);
}

TEST(CoverageFile, MalformedTextIsRefusedNamingTheLine) {
    struct TCase {
        const char* Text;
        const char* Says;
    } Cases[] = {
        {"", "line 1: the file is empty"},
        {"statmach-coverage 2\nform F\n", "line 1: coverage version 2 is not known"},
        {"object Form1: TForm\nend\n", "line 1: not a coverage file"},
        {"statmach-coverage 1\n", "line 2: the form line is missing"},
        {"statmach-coverage 1\nform\n", "line 2: expected \"form NAME\""},
        {"statmach-coverage 1\nform F\nstate A -3\n", "line 3: expected \"state NAME COUNT\""},
        {"statmach-coverage 1\nform F\nstate A 1 2\n", "line 3: expected \"state NAME COUNT\""},
        {"statmach-coverage 1\nform F\n\nconnector A x B 1\n", "line 4: expected \"connector OWNER INDEX TARGET COUNT\""},
        {"statmach-coverage 1\nform F\nconnector A -1 B 1\n", "line 3: expected \"connector"},
        {"statmach-coverage 1\nform F\nstate 9A 1\n", "line 3: expected \"state NAME COUNT\""},
        {"statmach-coverage 1\nform F\nstate A 99999999999999999999999\n", "line 3: expected"},
        {"statmach-coverage 1\nform F\ntransition A 1\n", "line 3: unknown record \"transition\""},
    };
    for (const TCase& C : Cases) {
        try {
            TCoverage::Read(C.Text);
            ADD_FAILURE() << "read: " << C.Text;
        } catch (const Exception& E) {
            // rfind with position 0 can match only at the start, so Says is compared as a prefix.
            // That lets some cases give just the beginning of the message.
            EXPECT_EQ(E.Message().rfind(C.Says, 0), 0u) << C.Text << " -> " << E.Message();
        }
    }
    // Windows line ends and blank lines are fine.
    EXPECT_EQ(TCoverage::Read("statmach-coverage 1\r\nform F\r\n\r\nstate A 3\r\n").StateCount("A"), 3u);
}

// Counts near the largest a file holds: a repeated record or a merge stops
// there instead of wrapping round to a small count (or to 0, "never taken").
TEST(CoverageFile, CountsStopAtTheLargestAFileHolds) {
    const std::string Max = std::to_string(UINT64_MAX), Near = std::to_string(UINT64_MAX - 5);
    // State A adds up to UINT64_MAX - 5 + 9, which would wrap round to 3, and the connector to
    // UINT64_MAX + 1, which would wrap to 0. Both must stay at UINT64_MAX.
    TCoverage C = TCoverage::Read("statmach-coverage 1\nform F\nstate A " + Near + "\nstate A 9\nstate B " + Max +
                                  "\nconnector A 0 B " + Max + "\nconnector A 0 B 1\n");
    EXPECT_EQ(C.StateCount("A"), UINT64_MAX);
    EXPECT_EQ(C.ConnectorCount("A", 0, "B"), UINT64_MAX);
    TCoverage Twice = C;
    Twice.Merge(C);
    EXPECT_EQ(Twice.StateCount("B"), UINT64_MAX);
    EXPECT_EQ(Twice.ConnectorCount("A", 0, "B"), UINT64_MAX);
    // The largest count must itself be readable, or a file written after such a merge would be
    // refused on its next load.
    EXPECT_EQ(TCoverage::Read(Twice.Write()).Write(), Twice.Write());
}

// What the file cannot name is not written: a form without a name is refused
// when written (before, the file was written and could not be read back) and
// state controls without a name are not counted.
TEST_F(CoverageTest, WhatTheFileCannotNameIsNotWritten) {
    // The name is removed before the observer is made, so Ask is nameless for the whole run. The
    // machine still passes through it on the way to Done.
    Ask->SetName("");
    TCoverageObserver Observer(Machine);
    Answers = {true};
    RunToEnd();
    TCoverage C = Observer.Coverage();
    EXPECT_EQ(C.StateCount("Start"), 1u);
    // The map is searched directly, so a record under an empty key would show up even if its count
    // were 0.
    EXPECT_EQ(C.States.count(""), 0u);
    // Start to Ask would have an empty target and Ask to Done an empty owner, so both ends of the
    // key have to be checked.
    for (const auto& [Key, Count] : C.Connectors) EXPECT_TRUE(!Key.Owner.empty() && !Key.Target.empty());
    EXPECT_EQ(TCoverage::Read(C.Write()).Write(), C.Write());
    C.FormName.clear();
    try {
        C.Write();
        ADD_FAILURE() << "a coverage of an unnamed form was written";
    } catch (const Exception& E) {
        EXPECT_NE(E.Message().find("has no name"), std::string::npos) << E.Message();
    }
}

// A refused merge must leave the receiver as it was: Start stays 1 and does not become 6. The
// cases further down carry the right form name, so it is their records that are refused.
TEST_F(CoverageTest, CoverageOfAnotherFormIsRefusedAndChangesNothing) {
    TCoverage Mine = TCoverage::Read("statmach-coverage 1\nform Flow\nstate Start 1\n");
    const TCoverage Other = TCoverage::Read("statmach-coverage 1\nform Elsewhere\nstate Start 5\n");
    EXPECT_THROW(Mine.Merge(Other), Exception);
    EXPECT_EQ(Mine.StateCount("Start"), 1u);
    EXPECT_THROW(Other.CheckAgainst(Form), Exception);
    struct TCase {
        const char* Text;
        const char* Says;
    } Cases[] = {
        {"statmach-coverage 1\nform Flow\nstate Gone 1\n", "a state Gone that Flow does not have"},
        {"statmach-coverage 1\nform Flow\nconnector Start 1 Ask 1\n", "a connector Start 1 to Ask"},
        {"statmach-coverage 1\nform Flow\nconnector Start 0 Nowhere 1\n", "a connector Start 0 to Nowhere"},
        {"statmach-coverage 1\nform Flow\nstate StateMachine1 1\n", "a state StateMachine1"},
    };
    // Start has only connector 0, so index 1 fails even though Ask exists. In the next case owner
    // and index are right and the target alone is wrong.
    for (const TCase& C : Cases) {
        try {
            TCoverage::Read(C.Text).CheckAgainst(Form);
            ADD_FAILURE() << C.Text;
        } catch (const Exception& E) {
            EXPECT_NE(E.Message().find(C.Says), std::string::npos) << E.Message();
        }
    }
}

// A hostile file's names (a million letters here) are quoted cut, as every
// refusal quotes what it read.
TEST_F(CoverageTest, ARefusalQuotesAVeryLongNameCut) {
    // Each text puts the long name in a different place: the form line, a state, and both ends of
    // a connector. The last has two names to quote and must still stay under 500 characters.
    const std::string Long(1'000'000, 'x');
    for (const std::string& Text : {"statmach-coverage 1\nform " + Long + "\n", "statmach-coverage 1\nform Flow\nstate " + Long + " 1\n",
                                    "statmach-coverage 1\nform Flow\nconnector " + Long + " 0 " + Long + " 1\n"}) {
        try {
            TCoverage::Read(Text).CheckAgainst(Form);
            ADD_FAILURE() << "a coverage naming what the form does not have was taken";
        } catch (const Exception& E) {
            EXPECT_LT(E.Message().size(), 500u);
        }
    }
}

// Names are components' names: one rule, without regard to case, whether a
// file is checked, counted or drawn (a file that passes the check is never
// drawn as if its states were not entered).
TEST_F(CoverageTest, NamesMatchWithoutRegardToCaseEverywhere) {
    // The records start 2 and START 1 are added to 3 under one key. The form's name is written in
    // lower case too, so CheckAgainst has to ignore case there as well.
    const TCoverage C = TCoverage::Read(
        "statmach-coverage 1\nform flow\nstate start 2\nstate START 1\nstate ask 3\nconnector START 0 ask 3\n");
    EXPECT_NO_THROW(C.CheckAgainst(Form));
    EXPECT_EQ(C.StateCount("Start"), 3u) << "both spellings are the one state";
    EXPECT_EQ(C.StateCount("Ask"), 3u);
    EXPECT_EQ(C.ConnectorCount("Start", 0, "Ask"), 3u);
    // Three state records name only two states of the form, so the summary says 2 entered, not 3.
    const TCoverageSummary S = Summarize(Form, C);
    EXPECT_EQ(S.StatesEntered, 2);
    EXPECT_EQ(S.ConnectorsTaken, 1);
    EXPECT_EQ(TCoverage::Read(C.Write()).Write(), C.Write());
}

TEST_F(CoverageTest, SaveReplacesTheFileWholeOrNotAtAll) {
    // The process id in the directory name keeps test processes running at the same time from
    // sharing files.
    const auto Dir = std::filesystem::path(::testing::TempDir()) / ("coverage-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    TCoverage C = TCoverage::Read("statmach-coverage 1\nform Flow\nstate Start 4\n");
    C.Save((Dir / "run.cov").string());
    EXPECT_EQ(TCoverage::Load((Dir / "run.cov").string()).StateCount("Start"), 4u);
    // Save does not create the directory it is given; a missing one is an error the caller sees as
    // an Exception.
    EXPECT_THROW(C.Save((Dir / "no-such-dir" / "run.cov").string()), Exception);
    try {
        TCoverage::Load((Dir / "missing.cov").string());
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_NE(E.Message().find("missing.cov"), std::string::npos);
    }
    std::filesystem::remove_all(Dir);
}

TEST_F(CoverageTest, ObserversAndMachinesMayGoInEitherOrder) {
    {
        // Locals are destroyed in reverse order, so AlsoGone goes before Gone. The later run would
        // notify dead objects if either were still on the machine's list.
        TCoverageObserver Gone(Machine);
        TRecorder AlsoGone;
        Machine->AddObserver(&AlsoGone);
    }  // both go first: the machine forgets them
    TRecorder Stays;
    Machine->AddObserver(&Stays);
    TCoverageObserver Counting(Machine);
    RunToEnd();
    EXPECT_FALSE(Stays.Log.empty());
    TObject::Free(Form);  // the machine goes first: the observers forget it
    Form = nullptr;
    // The counts live in the observer, so they can still be read after the machine is freed.
    // Answers is empty here, so the run went straight to Done.
    EXPECT_EQ(Counting.Coverage().StateCount("Done"), 1u);
    Form = new TForm(Application);  // for the fixture's own end
}

TEST_F(CoverageTest, TheOverlayDrawsTakenAndUntakenInTheirColours) {
    TCoverageObserver Observer(Machine);
    // A single yes leaves Back unentered and three connectors untaken: Ask 1, Back 0 and Back 1.
    // The picture thus has both colours to look for.
    Answers = {true};
    RunToEnd();
    Form->SetBounds(0, 0, 400, 300);
    Form->Show();
    Application->ProcessMessages();
    TSurface Picture = *Form->Surface();
    TCanvas Over(Picture);
    PaintCoverage(Over, Form, Observer.Coverage());
    // The pixels along a connector's route (form coordinates) in each colour.
    struct TCounts {
        int Taken = 0, Untaken = 0;
    };
    // Route points are in the machine's client coordinates, so O moves them to the form's. Steps
    // is the longer side of a segment, which leaves no gaps: (0,0) to (4,2) takes 4 steps with Y
    // going 0, 0, 1, 1, 2. Steps is 0 for two equal points, and the conditional then avoids a
    // division by zero.
    auto Along = [&](TStateControl* Owner, int32_t Index) {
        TConnectorLines L;
        EXPECT_TRUE(Owner->Connectors(Index)->GetLines(L));
        const TPoint O = Machine->ClientToForm({0, 0});
        TCounts N;
        // Written as K + 1 < size because size() - 1 would wrap to a huge number for an empty
        // route.
        for (size_t K = 0; K + 1 < L.size(); ++K) {
            const int32_t Steps = std::max(std::abs(L[K + 1].X - L[K].X), std::abs(L[K + 1].Y - L[K].Y));
            for (int32_t I = 0; I <= Steps; ++I) {
                const int32_t X = O.X + L[K].X + (Steps ? (L[K + 1].X - L[K].X) * I / Steps : 0);
                const int32_t Y = O.Y + L[K].Y + (Steps ? (L[K + 1].Y - L[K].Y) * I / Steps : 0);
                if (X < 0 || Y < 0 || X >= Picture.Width() || Y >= Picture.Height()) continue;
                N.Taken += Picture.Pixel(X, Y) == TSurface::ToPixel(clCoverageTaken);
                N.Untaken += Picture.Pixel(X, Y) == TSurface::ToPixel(clCoverageUntaken);
            }
        }
        return N;
    };
    // Right and Bottom are exclusive. The area is clipped to the picture first, so a frame
    // reaching past the edge reads no pixel outside it.
    auto CountColour = [&](const TRect& Area, TColor Colour) {
        int N = 0;
        for (int32_t Y = std::max(Area.Top, 0); Y < std::min(Area.Bottom, Picture.Height()); ++Y)
            for (int32_t X = std::max(Area.Left, 0); X < std::min(Area.Right, Picture.Width()); ++X)
                N += Picture.Pixel(X, Y) == TSurface::ToPixel(Colour);
        return N;
    };
    EXPECT_GT(Along(Start, 0).Taken, 30) << "Start -> Ask was taken";
    EXPECT_GT(Along(Ask, 0).Taken, 30) << "yes was taken";
    // A dotted line colours only part of its route, hence the lower threshold than for the solid
    // ones. The next check compares the colours and does not demand zero, as other lines may share
    // some pixels.
    EXPECT_GT(Along(Ask, 1).Untaken, 10) << "no was not (drawn dotted)";
    EXPECT_LT(Along(Ask, 1).Taken, Along(Ask, 1).Untaken);
    EXPECT_EQ(Along(Back, 0).Taken, 0) << "nor the way back";
    // A state never entered is framed in the untaken colour.
    TRect B = Back->BoundsRect();
    const TPoint O = Machine->ClientToForm({0, 0});
    // The area is widened by 4 pixels on each side, so a frame drawn just outside the state's
    // bounds is counted too.
    EXPECT_GT(CountColour({B.Left + O.X - 4, B.Top + O.Y - 4, B.Right + O.X + 4, B.Bottom + O.Y + 4}, clCoverageUntaken), 20);
}
