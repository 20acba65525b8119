// The script room: one splitter, one parser of a verb table, one help writer,
// one way an action is refused.

#include <gtest/gtest.h>

#include "script/Script.h"

namespace {

using namespace script;

// The target the actions play on. Done gains an entry when Note runs, so it shows which steps
// really reached that action.
struct TLog {
    std::vector<std::string> Done;
};

TOutcome Note(TLog& L, const TStep& S) {
    L.Done.push_back(S.Text);
    return soDone;
}
// Throws for two verbs, "set" and "save"; the table entry, not the action, decides whether that
// counts as refused or failed.
TOutcome Raise(TLog&, const TStep&) { throw platform::Exception("the form would not take it"); }
// Missing does not come back, so there is no return here; Perform turns it into soMissing with
// this text and Raised false.
TOutcome NotThere(TLog&, const TStep& S) { Missing("there is no " + S.Args[0]); }
TOutcome Stop(TLog&, const TStep&) { return soClose; }

// A value check answers "" to accept. Any other text is the complaint, which Parse completes with
// the step: "no z allowed in 'name:zed'".
std::string NoZ(const std::string& V) { return V.find('z') == std::string::npos ? "" : "no z allowed"; }

// One entry for each argument kind and each way an action can end. "wait" takes 1 to 100, "at"
// takes three parts of which the last two are numbers, and "later" has no action, so it parses but
// Perform cannot play it.
const TVerb<TLog> Verbs[] = {
    {{"go", {}, "goes"}, Note},
    {{"name", {akText, "NAME", 0, 0, 0, UINT64_MAX, NoZ}, "a name"}, Note},
    {{"wait", {akCount, "N", 0, 0, 1, 100}, "waits"}, Note},
    {{"at", {akFields, "NAME:X:Y", 3, 2}, "a point"}, Note},
    {{"answer", {akChoice, "yes|no"}, "answers"}, Note},
    {{"until", {akChoice, "N|ended"}, "waits for N or the end"}, Note},
    {{"set", {akText, "WHAT"}, "raises"}, Raise},
    {{"save", {akText, "FILE"}, "raises, a failure"}, Raise, raFailedOnValue},
    {{"find", {akText, "NAME"}, "finds nothing"}, NotThere},
    {{"close", {}, "stops"}, Stop},
    {{"later", {}, "played by the mode itself"}},
};

// The 16 is the column where the help texts start: two spaces, "go" and twelve more spaces make
// 16.
const TLanguage Language{"ACTIONS:", " (see --help)", 16, "KEY: any\n"};

TEST(ScriptSplit, CommasInsideQuotesAndBracketsStayInTheirAction) {
    const struct {
        std::string Script;
        std::vector<std::string> Parts;
    } Cases[] = {
        {"", {}},
        {"go", {"go"}},
        {"go,close", {"go", "close"}},
        {"set:A.Caption='a, b',go", {"set:A.Caption='a, b'", "go"}},
        {"set:A.Options=[soA,soB],go", {"set:A.Options=[soA,soB]", "go"}},
        {"set:A.B=(1,2),go", {"set:A.B=(1,2)", "go"}},
        {"go,", {"go", ""}},
        {",go", {"", "go"}},
    };
    // An empty script has no actions, but a comma always separates two, so "go," yields an empty
    // second one, which Parse then rejects by name.
    for (const auto& C : Cases) EXPECT_EQ(Split(C.Script), C.Parts) << C.Script;
}

TEST(ScriptParse, EachArgumentKindIsCheckedBeforeAnythingIsPlayed) {
    const struct {
        std::string Script;
        std::string Error;  // "" when it parses
    } Cases[] = {
        {"go,name:A,wait:3,at:A:-4:5,answer:no,until:12,until:ended", ""},
        {"jump", "unknown action 'jump' (see --help)"},
        {"go:now", "the action 'go' takes no argument (got 'go:now')"},
        {"name", "the action 'name' needs NAME (got 'name')"},
        {"name:", "the action 'name' needs NAME (got 'name:')"},
        {"name:zed", "no z allowed in 'name:zed'"},
        {"wait:0", "'wait:0' is not wait:N"},
        {"wait:101", "'wait:101' is not wait:N"},
        {"wait:x", "'wait:x' is not wait:N"},
        {"wait:99999999999999999999999", "'wait:99999999999999999999999' is not wait:N"},
        {"at:A:1", "'at:A:1' is not at:NAME:X:Y"},
        {"at:A:1:y", "'at:A:1:y' is not at:NAME:X:Y"},
        {"answer:maybe", "'answer:maybe' is not answer:yes|no"},
        {"until:soon", "'until:soon' is not until:N|ended"},
        {"go,", "unknown action '' (see --help)"},
    };
    for (const auto& C : Cases) {
        std::vector<TStep> Steps;
        std::string Error;
        // The result and the message must agree: Error stays empty exactly when Parse returns
        // true.
        EXPECT_EQ(Parse(Verbs, Language, C.Script, Steps, Error), C.Error.empty()) << C.Script;
        EXPECT_EQ(Error, C.Error) << C.Script;
    }
}

TEST(ScriptParse, StepsCarryTheirPartsAndCounts) {
    std::vector<TStep> Steps;
    std::string Error;
    ASSERT_TRUE(Parse(Verbs, Language, "at:S1:-4:5,wait:7,until:9,name:a:b", Steps, Error)) << Error;
    ASSERT_EQ(Steps.size(), 4u);
    // A fields argument is split at its colons, while the text argument of "name:a:b" below stays
    // whole. Numbers may be negative and remain strings in Args.
    EXPECT_EQ(Steps[0].Args, (std::vector<std::string>{"S1", "-4", "5"}));
    EXPECT_EQ(Steps[1].Count, 7u);
    // The N in the choice "N|ended" stands for a number, which is stored in Count just as for
    // "wait".
    EXPECT_EQ(Steps[2].Count, 9u);
    EXPECT_EQ(Steps[3].Args, (std::vector<std::string>{"a:b"}));
    EXPECT_EQ(Steps[3].Text, "name:a:b");
}

TEST(ScriptHelp, OneLineAVerbInOneColumn) {
    const std::string Help = script::Help(Verbs, Language);
    // Searching backwards from position 0 can match at the start alone, so this tests how the help
    // begins.
    EXPECT_EQ(Help.rfind("ACTIONS:\n  go            goes\n  name:NAME     a name\n", 0), 0u) << Help;
    EXPECT_NE(Help.find("  at:NAME:X:Y   a point\n"), std::string::npos) << Help;
    EXPECT_NE(Help.find("  until:N|ended waits for N or the end\n"), std::string::npos) << Help;
    // The 9 is the length of "KEY: any" with its line break.
    EXPECT_EQ(Help.substr(Help.size() - 9), "KEY: any\n");
}

TEST(ScriptPerform, WhatAnActionRaisesBecomesItsOutcome) {
    std::vector<TStep> Steps;
    std::string Error;
    ASSERT_TRUE(Parse(Verbs, Language, "go,set:x,save:a.dfm,find:B,close,later", Steps, Error)) << Error;
    TLog Log;
    const struct {
        TOutcome Outcome;
        std::string Why;
        bool Raised;
    } Expected[] = {
        {soDone, "", false},
        {soRefused, "the form would not take it", true},
        {soFailed, "a.dfm: the form would not take it", true},
        {soMissing, "there is no B", false},
        {soClose, "", false},
        {soMissing, "unknown action", false},
    };
    // The loop goes on after soClose: Perform merely reports it, and stopping is up to the caller.
    for (size_t I = 0; I < Steps.size(); ++I) {
        const TResult R = Perform(Verbs, Log, Steps[I]);
        EXPECT_EQ(R.Outcome, Expected[I].Outcome) << Steps[I].Text;
        EXPECT_EQ(R.Why, Expected[I].Why) << Steps[I].Text;
        EXPECT_EQ(R.Raised, Expected[I].Raised) << Steps[I].Text;
        // Message keeps the bare exception text, whereas Why may put the argument in front, as
        // "a.dfm: " for the failed save.
        EXPECT_EQ(R.Message, R.Raised ? "the form would not take it" : "") << Steps[I].Text;
    }
    // "set" and "save" threw before recording anything, and the others do not call Note.
    EXPECT_EQ(Log.Done, std::vector<std::string>{"go"});
}

} // namespace
