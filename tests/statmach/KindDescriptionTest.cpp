// What each kind of state says it is: its name, what it means to a run, its
// references with their properties and directions, its caption. The tools
// read only this; here it is held against the kinds' own accessors.

#include "MachineFixture.h"

#include "platform/Reflection.h"
#include "platform/Stream/Filer.h"

using namespace statmach;
using namespace statmach::testing;

namespace {

// One expected row per registered kind. Class is the name looked up with FindClass, Kind the one
// looked up with FindStateKind. The other two fields are compared with what a freshly built
// control reports about itself.
struct TKindCase {
    const char* Class;
    const char* Kind;
    TStateTraits Traits;
    // "Property>" leads out, "Property<" leads in; in connector order.
    std::vector<std::string> References;
};

// The order of the rows does not matter, because each is looked up by name, but the order inside
// References does. A kind that takes part in a run without leading anywhere, such as stop, has an
// empty list.
const TKindCase KindCases[] = {
    {"TStateNode", "node", {stCodeChooses}, {"DefaultTransition>"}},
    {"TStateStart", "start", {stStartsRun, stCodeChooses}, {"DefaultTransition>"}},
    {"TStateStop", "stop", {stEndsRun}, {}},
    {"TStateBoolean", "decision", {}, {"TrueState>", "FalseState>"}},
    {"TStateTransition", "transition", {}, {"ToState>", "FromState<"}},
    {"TStateLink", "link", {stPassesOn}, {"Destination>"}},
    {"TStateSubmachine", "submachine", {stCodeChooses, stRunsMachine}, {"DefaultTransition>"}},
};

// Writes a control's references in the notation of the table, so a mismatch prints as readable
// text. A transition, for example, gives "ToState>" and then "FromState<".
std::vector<std::string> Described(const TStateControl* S) {
    std::vector<std::string> Out;
    for (const TStateReference& R : S->References())
        Out.push_back(std::string(R.Property()) + (R.LeadsOut() ? ">" : "<"));
    return Out;
}

} // namespace

TEST_F(MachineTest, EachKindDescribesItselfAsRegistered) {
    RegisterStatmachClasses();
    // The loop below walks only the rows of this table, so a registered kind without a row would
    // go unnoticed. Comparing the counts first makes such a kind fail here.
    ASSERT_EQ(StateKinds().size(), std::size(KindCases));
    for (const TKindCase& Case : KindCases) {
        SCOPED_TRACE(Case.Class);
        const TClassInfo* Class = FindClass(Case.Class);
        ASSERT_NE(Class, nullptr);
        // The control is built from its class record, as a tool would do it, not with the
        // fixture's Add. The cast gives null if the class is no TStateControl, and the assertion
        // then stops the test before S is used.
        auto* S = dynamic_cast<TStateControl*>(Class->Factory()(Form));
        ASSERT_NE(S, nullptr);
        S->SetName(std::string(Case.Kind) + "1");
        S->SetParent(Machine);
        EXPECT_STREQ(S->Kind().Name, Case.Kind);
        // Compared by address: the description must point at the very class record that FindClass
        // returned.
        EXPECT_EQ(S->Kind().Class, Class);
        EXPECT_EQ(S->Kind().Traits, Case.Traits);
        EXPECT_EQ(Described(S), Case.References);
        EXPECT_EQ(static_cast<int32_t>(S->References().size()), S->ConnectorCount());
        // The table finds the same description by name and by class.
        EXPECT_EQ(FindStateKind(Case.Kind), &S->Kind());
        EXPECT_EQ(StateKindOfClass(*Class), &S->Kind());
        for (size_t I = 0; I < S->References().size(); ++I) {
            const TStateReference& R = S->References()[I];
            // The description of the kind and of the control agree, and the
            // property is a published reference a tool can set by name.
            EXPECT_STREQ(R.Property(), S->Kind().References[I].Property);
            EXPECT_EQ(R.Connector(), S->Connectors(static_cast<int32_t>(I)));
            const TPropInfo* P = Class->FindProperty(R.Property());
            ASSERT_NE(P, nullptr) << R.Property();
            EXPECT_EQ(P->Kind, pkComponent);
            // Also an address comparison: FindReference must hand out the element that
            // References() holds, not an equal copy.
            EXPECT_EQ(S->FindReference(R.Property()), &R);
        }
        EXPECT_EQ(S->FindReference("NoSuchProperty"), nullptr);
    }
    // Near misses must not match. The kind is spelled "submachine" without a hyphen, and the
    // machine itself is no state kind, although a submachine is one.
    EXPECT_EQ(FindStateKind("sub-machine"), nullptr);
    EXPECT_EQ(StateKindOfClass(TStateMachine::StaticClass()), nullptr);
}

TEST_F(MachineTest, ReferencesFollowTheKindsOwnSetters) {
    auto* B = Add<TStateBoolean>("B");
    auto* T = Add<TStateTransition>("T");
    auto* N = Add<TStateNode>("N");
    auto* L = Add<TStateLink>("L");
    B->SetTrueState(N);
    T->SetFromState(N);
    T->SetToState(B);
    L->SetDestination(N);
    // The targets were set through the setters of each kind and are read back through the generic
    // references, so both views must share one value.
    EXPECT_EQ(B->FindReference("TrueState")->Target(), N);
    // The lower-case spelling still finds the property, so the lookup ignores case. The reference
    // exists even while the branch is unset; only its target is null.
    EXPECT_EQ(B->FindReference("falsestate")->Target(), nullptr);
    EXPECT_EQ(T->FindReference("FromState")->Target(), N);
    EXPECT_EQ(T->FindReference("ToState")->Target(), B);
    EXPECT_EQ(L->FindReference("Destination")->Target(), N);
    // A branch moved to the other one leaves the first, as the setter says.
    B->SetFalseState(N);
    EXPECT_EQ(B->FindReference("TrueState")->Target(), nullptr);
    EXPECT_EQ(B->FindReference("FalseState")->Target(), N);
    // T and L both refer to N at this point. Freeing it must clear their references, or a tool
    // reading them would follow a pointer to a destroyed control.
    TObject::Free(N);
    EXPECT_EQ(T->FindReference("FromState")->Target(), nullptr);
    EXPECT_EQ(L->FindReference("Destination")->Target(), nullptr);
}

TEST_F(MachineTest, LabelIsTheCaptionElseTheName) {
    auto* N = Add<TStateNode>("Waiting");
    EXPECT_EQ(N->Label(), "Waiting");
    N->SetHint("Waiting for coins");
    EXPECT_EQ(N->Label(), "Waiting for coins");
    // An empty hint counts as no caption, so the label falls back to the name and does not become
    // blank.
    N->SetHint("");
    EXPECT_EQ(N->Label(), "Waiting");
}

// A class that matches none of the rows above still gets a usable description, named "other", so
// callers can read Kind() without testing for null first.
TEST_F(MachineTest, AControlOfNoKnownKindHasNoReferences) {
    auto* S = Add<TStateNodeBase>("Plain");
    EXPECT_STREQ(S->Kind().Name, "other");
    EXPECT_TRUE(S->References().empty());
    std::vector<TProblem> Out;
    S->CheckReferences(Out);
    EXPECT_TRUE(Out.empty());
}

TEST_F(MachineTest, MissingReferencesAreToldByTheKindWithTheirProperty) {
    auto* B = Add<TStateBoolean>("B");
    auto* T = Add<TStateTransition>("T");
    auto* L = Add<TStateLink>("L");
    auto* N = Add<TStateNode>("N");
    // Told lists the expected problems in the order in which CheckReferences reports them. For the
    // decision that is the true branch before the false one.
    struct TCase {
        TStateControl* S;
        std::vector<std::string> Told; // code:property
    };
    // The plain node expects no problem although its DefaultTransition is unset: a node that leads
    // nowhere is a valid end of a run.
    for (const TCase& Case : {TCase{B, {"missing-branch:TrueState", "missing-branch:FalseState"}},
                              TCase{T, {"missing-from:FromState", "missing-to:ToState"}},
                              TCase{L, {"no-destination:Destination"}}, TCase{N, {}}}) {
        std::vector<TProblem> Out;
        Case.S->CheckReferences(Out);
        std::vector<std::string> Told;
        for (const TProblem& P : Out) {
            Told.push_back(P.Code + ":" + P.Property);
            // Each problem must name exactly the control that was checked, and no neighbour.
            EXPECT_EQ(P.Components, std::vector<TComponent*>{Case.S});
        }
        EXPECT_EQ(Told, Case.Told) << Case.S->Name();
    }
}
