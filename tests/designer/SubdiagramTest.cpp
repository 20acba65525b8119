// Sub-diagrams in the designer: drilling into a sub-state's machine and back
// by the breadcrumb, the tree's nesting, find and problems opening the level
// that holds a component, edits and undo at every level, a new sub-diagram
// for a sub-state just dropped, and Run mode showing the run at every level.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "Levels.h"
#include "Play.h"
#include "RunSource.h"
#include "Session.h"
#include "Simulation.h"
#include "common/TestSupport.h"
#include "platform/Application.h"
#include "statmach/Statmach.h"

namespace {

using Subdiagrams = platform::testing::AppTest;

// Three levels: Order's Checkout runs Payment, whose Pay runs Card.
const char* const Shop = R"(object Shop: TForm
  Left = 0
  Top = 0
  ClientWidth = 560
  ClientHeight = 500
  object Order: TStateMachine
    Left = 0
    Top = 0
    Width = 280
    Height = 250
    State = Browse
    Options = [soInteractive, soVerifyTransitions]
    object Browse: TStateStart
      Left = 20
      Top = 20
      Width = 81
      Height = 41
      DefaultTransition = Checkout
    end
    object Checkout: TStateSubmachine
      Left = 20
      Top = 90
      Width = 121
      Height = 81
      DefaultTransition = Shipped
      Submachine = Payment
    end
    object Shipped: TStateStop
      Left = 180
      Top = 110
      Width = 81
      Height = 41
    end
  end
  object Payment: TStateMachine
    Left = 280
    Top = 0
    Width = 280
    Height = 250
    State = Address
    object Address: TStateStart
      Left = 20
      Top = 20
      Width = 81
      Height = 41
      DefaultTransition = Pay
    end
    object Pay: TStateSubmachine
      Left = 20
      Top = 100
      Width = 121
      Height = 81
      DefaultTransition = Paid
      Submachine = Card
    end
    object Paid: TStateStop
      Left = 170
      Top = 100
      Width = 81
      Height = 41
    end
  end
  object Card: TStateMachine
    Left = 0
    Top = 250
    Width = 280
    Height = 250
    State = Swipe
    object Swipe: TStateStart
      Left = 20
      Top = 20
      Width = 81
      Height = 41
      DefaultTransition = Charge
    end
    object Charge: TStateNode
      Left = 20
      Top = 100
      Width = 81
      Height = 41
      Hint = 'Charge card'
      DefaultTransition = Done
    end
    object Done: TStateStop
      Left = 170
      Top = 100
      Width = 81
      Height = 41
    end
  end
end
)";

// A session with the shop open and its trace kept.
struct TShop {
    designer::TSession Session;
    std::ostringstream Trace;
    std::ostringstream Errors;
    TShop() {
        Session.OpenData(Shop, "shop.dfm");
        Session.SetTrace(&Trace);
    }
    // Plays Script; the play's status.
    int Play(const std::string& Script) {
        std::vector<designer::TAction> Actions;
        std::string Error;
        if (!designer::ParseActions(Script, Actions, Error)) {
            ADD_FAILURE() << Error;
            return 2;
        }
        return designer::Play(Session, Actions, Errors);
    }
    bool Traced(const std::string& Line) const { return Trace.str().find(Line + "\n") != std::string::npos; }
    template <class T>
    T* Named(const std::string& Name) {
        return dynamic_cast<T*>(Session.Find(Name));
    }
};

TEST_F(Subdiagrams, OpenAndUpMoveThroughTheLevelsAndTheBreadcrumbSaysWhere) {
    struct TCase {
        const char* Script;
        const char* Breadcrumb;
        int Status;
    };
    const TCase Cases[] = {
        {"open:Checkout", "Shop > Checkout", 0},
        {"open:Checkout,open:Pay", "Shop > Checkout > Pay", 0},
        {"open:Checkout,open:Pay,up", "Shop > Checkout", 0},
        {"open:Checkout,open:Pay,up,up", "Shop", 0},
        // A sub-state anywhere: the way to it is taken; a machine a sub-state runs: the same.
        {"open:Pay", "Shop > Checkout > Pay", 0},
        {"open:Card", "Shop > Checkout > Pay", 0},
        {"open:Payment", "Shop > Checkout", 0},
        // A machine that no sub-state runs, on a page of its own.
        {"open:Order", "Shop > Order", 0},
        {"open:Order,open:Checkout", "Shop > Order > Checkout", 0},
        // Refused, the script going on: a state that runs nothing, nothing above the form.
        {"open:Browse", "Shop", 1},
        {"up", "Shop", 1},
        {"open:Checkout,up,up", "Shop", 1},
        // A name that is no component of the form is a file to open.
        {"open:NoSuchForm", "Shop", 1},
    };
    for (const TCase& C : Cases) {
        TShop S;
        EXPECT_EQ(S.Play(C.Script), C.Status) << C.Script << "\n" << S.Errors.str();
        EXPECT_EQ(S.Session.Breadcrumb(), C.Breadcrumb) << C.Script;
    }
}

TEST_F(Subdiagrams, TheLevelShownIsTracedAndItsPageIsItsMachine) {
    TShop S;
    EXPECT_EQ(S.Session.Page(), nullptr);
    EXPECT_EQ(S.Session.PageRect(), (platform::TRect{0, 0, 560, 500}));
    ASSERT_EQ(S.Play("open:Checkout,open:Pay"), 0) << S.Errors.str();
    EXPECT_TRUE(S.Traced("level\tShop\tCheckout")) << S.Trace.str();
    EXPECT_TRUE(S.Traced("level\tShop\tCheckout\tPay")) << S.Trace.str();
    EXPECT_EQ(S.Session.Levels(), (std::vector<designer::TCrumb>{{"Checkout", "Payment"}, {"Pay", "Card"}}));
    ASSERT_NE(S.Session.Page(), nullptr);
    EXPECT_EQ(S.Session.Page()->Name(), "Card");
    EXPECT_EQ(S.Session.PageRect(), (platform::TRect{0, 250, 280, 500}));
    // The picture is the page's.
    const platform::TSurface Page = S.Session.PagePicture();
    EXPECT_EQ(Page.Width(), 280);
    EXPECT_EQ(Page.Height(), 250);
    // Going up to the form by its crumb.
    S.Session.LevelUp(0);
    EXPECT_TRUE(S.Traced("level\tShop")) << S.Trace.str();
    EXPECT_EQ(S.Session.PagePicture().Width(), 560);
    // Opening another form shows it whole.
    S.Session.OpenLevel("Pay");
    S.Session.OpenData(Shop, "again.dfm");
    EXPECT_TRUE(S.Session.Levels().empty());
}

TEST_F(Subdiagrams, ADoubleClickOnASubStateOpensItsSubDiagram) {
    TShop S;
    EXPECT_FALSE(S.Session.OpenAt({40, 40})) << "Browse runs nothing";
    EXPECT_TRUE(S.Session.Levels().empty());
    EXPECT_TRUE(S.Session.OpenAt({60, 120}));  // Checkout
    EXPECT_EQ(S.Session.Breadcrumb(), "Shop > Checkout");
    EXPECT_TRUE(S.Session.OpenAt({280 + 60, 130}));  // Pay, on Payment's page
    EXPECT_EQ(S.Session.Breadcrumb(), "Shop > Checkout > Pay");
}

TEST_F(Subdiagrams, OnAPageOnlyWhatItShowsIsPointedAt) {
    TShop S;
    ASSERT_EQ(S.Play("open:Pay,click:Charge:10:10"), 0) << S.Errors.str();
    ASSERT_EQ(S.Session.Designer().Selection().size(), 1u);
    EXPECT_EQ(S.Session.Designer().Selection()[0]->Name(), "Charge");
    // Browse is on Order, not on Card's page.
    EXPECT_EQ(S.Play("click:Browse:10:10"), 1);
    EXPECT_NE(S.Errors.str().find("is not on the page shown (Shop > Checkout > Pay)"), std::string::npos) << S.Errors.str();
    EXPECT_EQ(S.Session.Designer().Selection()[0]->Name(), "Charge");
    EXPECT_EQ(S.Play("wire:Address:Paid"), 1);
    // The whole form shows every machine.
    EXPECT_EQ(S.Play("up,up,click:Browse:10:10"), 0) << S.Errors.str();
}

TEST_F(Subdiagrams, WiringAndRenamingWorkOnADrilledInPage) {
    TShop S;
    ASSERT_EQ(S.Play("open:Pay,drop:TStateNode:Card:170:20,drop:TStateNode:Card:20:180,wire:StateNode1:StateNode2,"
                     "rename:Card:Gateway,rename:Pay:Settle"),
              0)
        << S.Errors.str();
    EXPECT_TRUE(S.Traced("wire\tStateNode1\tDefaultTransition\tStateNode2")) << S.Trace.str();
    // The levels follow the names.
    EXPECT_EQ(S.Session.Levels(), (std::vector<designer::TCrumb>{{"Checkout", "Payment"}, {"Settle", "Gateway"}}));
    EXPECT_EQ(S.Session.Breadcrumb(), "Shop > Checkout > Settle");
    ASSERT_NE(S.Session.Page(), nullptr);
    EXPECT_EQ(S.Session.Page()->Name(), "Gateway");
}

// Find and a problem's row show the component on the page of its level.
TEST_F(Subdiagrams, FindOpensTheLevelThatHoldsWhatItFinds) {
    struct TCase {
        const char* Before;
        const char* Find;
        const char* Breadcrumb;
    };
    const TCase Cases[] = {
        {"", "Charge card", "Shop > Checkout > Pay"},
        {"", "Paid", "Shop > Checkout"},
        {"", "Shipped", "Shop"},
        {"open:Pay", "Browse", "Shop"},
        {"open:Pay", "Address", "Shop > Checkout"},
        {"open:Checkout", "Paid", "Shop > Checkout"},
        {"open:Order", "Shipped", "Shop > Order"},
        // A machine a sub-state runs shows on its own page.
        {"", "Card", "Shop > Checkout > Pay"},
    };
    for (const TCase& C : Cases) {
        TShop S;
        const std::string Script = std::string(C.Before) + (*C.Before ? "," : "") + "find:" + C.Find;
        EXPECT_EQ(S.Play(Script), 0) << Script << "\n" << S.Errors.str();
        EXPECT_EQ(S.Session.Breadcrumb(), C.Breadcrumb) << Script;
    }
}

TEST_F(Subdiagrams, AProblemRowOpensTheLevelOfItsComponent) {
    TShop S;
    // A sub-state on Card's page that runs nothing: an error there.
    ASSERT_EQ(S.Play("open:Pay,drop:TStateSubmachine:Card:170:170,up,up"), 0) << S.Errors.str();
    ASSERT_TRUE(S.Session.Levels().empty());
    platform::TComponent* Found = nullptr;
    for (const statmach::TProblem& P : S.Session.Problems())
        if (P.Code == "no-submachine") Found = P.Components.at(0);
    ASSERT_NE(Found, nullptr);
    S.Session.ShowLevelOf(Found);
    EXPECT_EQ(S.Session.Breadcrumb(), "Shop > Checkout > Pay");
}

TEST_F(Subdiagrams, UndoAndRedoReachEveryLevel) {
    TShop S;
    ASSERT_EQ(S.Play("open:Pay,drop:TStateNode:Card:170:20,up,up"), 0) << S.Errors.str();
    ASSERT_NE(S.Session.Find("StateNode1"), nullptr);
    // Taken back from the form's page, and done again.
    ASSERT_EQ(S.Play("undo"), 0);
    EXPECT_EQ(S.Session.Find("StateNode1"), nullptr);
    ASSERT_EQ(S.Play("redo"), 0);
    EXPECT_NE(S.Session.Find("StateNode1"), nullptr);
    // A level whose machine an undo takes away goes back to the level above.
    ASSERT_EQ(S.Play("open:Order,drop:TStateMachine:Shop:300:260,open:StateMachine1"), 0) << S.Errors.str();
    EXPECT_EQ(S.Session.Breadcrumb(), "Shop > StateMachine1");
    ASSERT_EQ(S.Play("undo"), 0);
    EXPECT_EQ(S.Session.Breadcrumb(), "Shop");
    EXPECT_TRUE(S.Traced("level\tShop")) << S.Trace.str();
}

TEST_F(Subdiagrams, ASubStateDroppedIsOfferedANewSubDiagramOfItsOwn) {
    TShop S;
    ASSERT_EQ(S.Play("open:Pay,drop:TStateSubmachine:Card:170:170"), 0) << S.Errors.str();
    EXPECT_TRUE(S.Traced("offer\tsubdiagram\tStateSubmachine1")) << S.Trace.str();
    EXPECT_EQ(S.Session.TakeSubdiagramOffer(), "StateSubmachine1");
    EXPECT_EQ(S.Session.TakeSubdiagramOffer(), "") << "taken once";
    const size_t Changes = S.Session.Changes();
    S.Session.NewSubdiagram("StateSubmachine1");
    EXPECT_EQ(S.Session.Changes(), Changes + 1) << "one step";
    auto* Made = S.Named<statmach::TStateMachine>("StateSubmachine1Diagram");
    ASSERT_NE(Made, nullptr);
    EXPECT_EQ(S.Named<statmach::TStateControl>("StateSubmachine1")->SubMachine(), Made);
    EXPECT_FALSE(Made->Visible()) << "a sub-diagram is hidden at run time";
    // Below everything, as large as the machine of its sub-state; the form grew to hold it.
    EXPECT_EQ(Made->Left(), 0);
    EXPECT_EQ(Made->Top(), 508);
    EXPECT_EQ(Made->Width(), 280);
    EXPECT_GE(S.Session.Form()->ClientHeight(), 508 + 250);
    EXPECT_EQ(S.Session.Breadcrumb(), "Shop > Checkout > Pay > StateSubmachine1");
    // A name taken gets a number; a sub-state that runs a machine already is refused.
    ASSERT_EQ(S.Play("up,drop:TStateSubmachine:Card:170:20"), 0);
    EXPECT_THROW(S.Session.NewSubdiagram("StateSubmachine1"), platform::Exception);
    EXPECT_THROW(S.Session.NewSubdiagram("Charge"), platform::Exception);
    // Undone in one step: the sub-state is there again without its machine.
    ASSERT_EQ(S.Play("open:StateSubmachine1Diagram"), 0);
    ASSERT_TRUE(S.Session.Designer().Undo());  // the second drop
    ASSERT_TRUE(S.Session.Designer().Undo());
    S.Session.Poll();
    EXPECT_EQ(S.Session.Find("StateSubmachine1Diagram"), nullptr);
    ASSERT_NE(S.Named<statmach::TStateControl>("StateSubmachine1"), nullptr);
    EXPECT_EQ(S.Named<statmach::TStateControl>("StateSubmachine1")->SubMachine(), nullptr);
    EXPECT_EQ(S.Session.Breadcrumb(), "Shop > Checkout > Pay");
}

TEST_F(Subdiagrams, TheTreeAndTheSessionAgreeOnTheWayToEachMachine) {
    TShop S;
    platform::TComponent* Form = S.Session.Form();
    EXPECT_TRUE(designer::HasSubdiagrams(Form));
    EXPECT_TRUE(designer::WayTo(Form, S.Named<statmach::TStateMachine>("Order")).empty());
    EXPECT_EQ(designer::WayTo(Form, S.Named<statmach::TStateMachine>("Card")),
              (std::vector<designer::TCrumb>{{"Checkout", "Payment"}, {"Pay", "Card"}}));
    EXPECT_EQ(designer::RunnerOf(Form, S.Named<statmach::TStateMachine>("Payment")), S.Session.Find("Checkout"));
    // A recursion (a form file may say so; the checks report it) ends the way.
    S.Session.OpenData(std::string(Shop).replace(std::string(Shop).find("Submachine = Card"), 17, "Submachine = Order"),
                       "loop.dfm");
    EXPECT_LE(designer::WayTo(S.Session.Form(), S.Named<statmach::TStateMachine>("Order")).size(), 2u);
}

// Run mode: each level's state shown, the page following the innermost
// running machine, enter lines naming their machine, breakpoints inside.
TEST_F(Subdiagrams, RunModeShowsTheInnerStateOnItsOwnPage) {
    TShop S;
    // Browse; Checkout and Payment's start; Pay and Card's start: Charge is next.
    ASSERT_EQ(S.Play("run,start,wait:5"), 0) << S.Errors.str();
    designer::TRunSource* Run = S.Session.RunSource();
    ASSERT_NE(Run, nullptr);
    const std::vector<designer::TCurrentState> Now = Run->CurrentStates();
    EXPECT_NE(std::find(Now.begin(), Now.end(), designer::TCurrentState{"Shop.Order", "Checkout"}), Now.end());
    EXPECT_NE(std::find(Now.begin(), Now.end(), designer::TCurrentState{"Shop.Payment", "Pay"}), Now.end());
    EXPECT_NE(std::find(Now.begin(), Now.end(), designer::TCurrentState{"Shop.Card", "Charge"}), Now.end());
    // The page went with the run to the innermost machine.
    EXPECT_EQ(S.Session.Breadcrumb(), "Shop > Checkout > Pay");
    // The trace names the machine of each state entered.
    EXPECT_TRUE(S.Traced("enter\tBrowse\tBrowse\tOrder")) << S.Trace.str();
    EXPECT_TRUE(S.Traced("enter\tSwipe\tSwipe\tCard")) << S.Trace.str();
    EXPECT_FALSE(S.Traced("enter\tCharge\tCharge card\tCard")) << S.Trace.str();
    // The state shown on the page is highlighted: its middle is not as it is at design time.
    const platform::TSurface Running = S.Session.PagePicture();
    ASSERT_EQ(Running.Width(), 280);
    ASSERT_EQ(S.Play("design"), 0);
    S.Session.OpenLevel("Pay");
    const platform::TSurface Designed = S.Session.PagePicture();
    ASSERT_EQ(Designed.Width(), 280);
    EXPECT_NE(Running.Pixel(20 + 40, 100 + 20), Designed.Pixel(20 + 40, 100 + 20));
    // On to the end: out through every level.
    ASSERT_EQ(S.Play("run,start,wait:20"), 0);
    EXPECT_EQ(S.Session.RunSource()->Status(), designer::rsEnded);
    EXPECT_TRUE(S.Traced("enter\tCharge\tCharge card\tCard")) << S.Trace.str();
    EXPECT_TRUE(S.Traced("enter\tShipped\tShipped\tOrder")) << S.Trace.str();
    EXPECT_EQ(S.Session.Breadcrumb(), "Shop");
}

TEST_F(Subdiagrams, FollowingOffKeepsThePageChosen) {
    TShop S;
    S.Session.SetFollowing(false);
    ASSERT_EQ(S.Play("run,start,wait:5"), 0) << S.Errors.str();
    EXPECT_EQ(S.Session.Breadcrumb(), "Shop");
    // Drilled into by hand in Run mode.
    ASSERT_EQ(S.Play("open:Checkout"), 0) << S.Errors.str();
    EXPECT_EQ(S.Session.Breadcrumb(), "Shop > Checkout");
}

TEST_F(Subdiagrams, BreakpointsHoldTheRunAtEveryLevel) {
    struct TCase {
        const char* State;
        const char* Machine;
    };
    // Swipe is entered in the step that enters Pay; Charge in a step of its own.
    const TCase Cases[] = {{"Swipe", "Card"}, {"Charge", "Card"}, {"Pay", "Payment"}, {"Shipped", "Order"}};
    for (const TCase& C : Cases) {
        TShop S;
        ASSERT_EQ(S.Play(std::string("run,break:") + C.State + ",start,wait:30"), 0) << S.Errors.str();
        designer::TRunSource* Run = S.Session.RunSource();
        EXPECT_EQ(Run->Status(), designer::rsPaused) << C.State;
        EXPECT_TRUE(S.Traced(std::string("pause\t") + C.State)) << S.Trace.str();
        EXPECT_FALSE(S.Traced(std::string("enter\t") + C.State + "\t" + C.State + "\t" + C.Machine)) << S.Trace.str();
        // Continue enters it, and the run goes on to the end.
        ASSERT_EQ(S.Play("continue,wait:30"), 0);
        EXPECT_NE(S.Trace.str().find(std::string("enter\t") + C.State + "\t"), std::string::npos) << S.Trace.str();
        EXPECT_EQ(Run->Status(), designer::rsEnded) << S.Trace.str();
        EXPECT_TRUE(S.Traced("enter\tShipped\tShipped\tOrder")) << S.Trace.str();
    }
}

// A form without sub-diagrams keeps its three-field enter lines and shows whole.
TEST_F(Subdiagrams, AOneLevelFormRunsAsBefore) {
    designer::TSession Session;
    Session.OpenData(testing_support::ReadFile(STATMACH_DEMO_DFM), "Unit1.dfm");
    std::ostringstream Trace;
    Session.SetTrace(&Trace);
    Session.Run();
    Session.RunSource()->Shown().AnswerWithDefaults = true;
    Session.RunSource()->Start();
    for (int I = 0; I < 5; ++I) Session.RunSource()->Poll(UINT64_MAX, 1);
    Session.Poll();
    EXPECT_TRUE(Session.Levels().empty());
    std::istringstream Lines(Trace.str());
    int Enters = 0;
    for (std::string L; std::getline(Lines, L);)
        if (L.rfind("enter\t", 0) == 0) {
            ++Enters;
            EXPECT_EQ(std::count(L.begin(), L.end(), '\t'), 2) << L;
        }
    EXPECT_GT(Enters, 0);
}

} // namespace
