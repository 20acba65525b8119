// Every mode that takes a script (the designer's play, attach and replay, the
// demo's --play) reads it and writes its help through the script room alone.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Attach.h"
#include "Play.h"
#include "Replay.h"
#include "common/Programs.h"
#include "script/Script.h"

namespace {

using testing_support::RunProgram;

// The verbs a help text lists: the word each "  verb[:SHAPE]  what" line begins with.
std::vector<std::string> HelpVerbs(const std::string& Help) {
    std::vector<std::string> Out;
    std::istringstream In(Help);
    for (std::string Line; std::getline(In, Line);) {
        if (Line.rfind("  ", 0) != 0 || Line.size() < 3 || Line[2] == ' ') continue;
        Out.push_back(Line.substr(2, Line.find_first_of(": ", 2) - 2));
    }
    return Out;
}

struct TModeCase {
    const char* Name;
    script::TMode (*Mode)();
};

const TModeCase Modes[] = {
    {"designer play", designer::PlayMode},
    {"attach", designer::AttachMode},
    {"replay", designer::ReplayMode},
};

TEST(ScriptModes, EachHelpListsExactlyItsTablesVerbs) {
    for (const TModeCase& C : Modes) {
        SCOPED_TRACE(C.Name);
        const script::TMode Mode = C.Mode();
        std::vector<std::string> Names;
        for (const script::TSyntax* V : Mode.Verbs) Names.push_back(V->Name);
        ASSERT_FALSE(Names.empty());
        const std::string Help = Mode.Help();
        EXPECT_EQ(Help.substr(0, Help.find('\n')), Mode.Language.Title);
        EXPECT_EQ(HelpVerbs(Help), Names);
    }
    EXPECT_EQ(designer::PlayHelp(), designer::PlayMode().Help());
    EXPECT_EQ(designer::AttachHelp(), designer::AttachMode().Help());
    EXPECT_EQ(designer::ReplayHelp(), designer::ReplayMode().Help());
}

TEST(ScriptModes, DesignerHelpIsEachModesHelp) {
    const testing_support::TRun R = RunProgram(STATMACH_DESIGNER_PATH, "--help");
    ASSERT_EQ(R.Status, 0) << R.Err;
    std::string Out;
    for (const std::string& L : R.Lines) Out += L + "\n";
    for (const TModeCase& C : Modes) EXPECT_NE(Out.find(C.Mode().Help()), std::string::npos) << C.Name;
}

// The demo's help, read back into a table and written again by the help
// writer, is what the demo printed: one writer for both programs.
TEST(ScriptModes, DemoHelpComesFromTheHelpWriter) {
    const testing_support::TRun R = RunProgram(STATMACH_DEMO_PATH, "--help");
    std::string Out;
    for (const std::string& L : R.Lines) Out += L + "\n";
    const std::string Title = "ACTIONS (--play), comma-separated:";
    const size_t At = Out.find(Title);
    ASSERT_NE(At, std::string::npos) << Out;
    // The actions' section, up to the blank line before the exit statuses.
    const size_t End = Out.find("\n\n", At);
    const std::string Printed = Out.substr(At, End == std::string::npos ? std::string::npos : End + 1 - At);
    struct TRead {
        std::string Name, Shape, Help;
    };
    std::vector<TRead> Read;
    std::istringstream In(Printed);
    std::string Line;
    std::getline(In, Line);
    while (std::getline(In, Line) && Line.rfind("  ", 0) == 0) {
        const size_t End = Line.find(' ', 2);
        const std::string Head = Line.substr(2, End - 2);
        const size_t Colon = Head.find(':');
        Read.push_back({Head.substr(0, Colon), Colon == std::string::npos ? "" : Head.substr(Colon + 1),
                        Line.substr(Line.find_first_not_of(' ', End))});
    }
    ASSERT_EQ(HelpVerbs(Printed).size(), Read.size());
    std::vector<script::TSyntax> Table;
    for (const TRead& V : Read)
        Table.push_back({V.Name.c_str(), {V.Shape.empty() ? script::akNone : script::akText, V.Shape.c_str()}, V.Help.c_str()});
    std::vector<const script::TSyntax*> Verbs;
    for (const script::TSyntax& V : Table) Verbs.push_back(&V);
    const std::string Written = script::Help(Verbs, {Title.c_str(), "", 24});
    EXPECT_EQ(Printed.substr(0, Written.size()), Written);
    const std::vector<std::string> Expected = {"start", "continue", "stop", "tick", "untick", "wait", "idle", "snapshot", "close"};
    EXPECT_EQ(HelpVerbs(Printed), Expected);
}

// A bad script is told before anything is attached to or read, with exit 2,
// in the words of the one parser.
TEST(ScriptModes, BadScriptsOfAttachAndReplayAreRefusedByTheOneParser) {
    struct TCase {
        const char* Arguments;
        const char* Said;
    };
    const TCase Cases[] = {
        {"--attach 1 --play bogus", "unknown action 'bogus' when attached (see --help)"},
        {"--attach 1 --play wait:x", "'wait:x' is not wait:N|pause|ended"},
        {"--attach 1 --play pause:now", "the action 'pause' takes no argument (got 'pause:now')"},
        {"--attach 1 --play break", "the action 'break' needs NAME (got 'break')"},
        {"--attach 1 --play \"wait:1,,detach\"", "unknown action '' when attached (see --help)"},
        {"--replay none.trace --play bogus", "unknown action 'bogus' when replaying (see --help)"},
        {"--replay none.trace --play seek:x", "'seek:x' is not seek:N"},
        {"--replay none.trace --play coverage", "the action 'coverage' needs FILE (got 'coverage')"},
        {"--replay none.trace --play state:1", "the action 'state' takes no argument (got 'state:1')"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Arguments);
        const testing_support::TRun R = RunProgram(STATMACH_DESIGNER_PATH, std::string("--headless ") + C.Arguments);
        EXPECT_EQ(R.Status, 2);
        EXPECT_EQ(R.Err, std::string("statmach-designer: ") + C.Said + "\n");
    }
}

} // namespace
