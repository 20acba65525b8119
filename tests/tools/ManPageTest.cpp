// Each program's --help and its manual page come from one table: the page
// says everything --help says, renders without a warning, and is what the
// program writes now. The roff writer's escaping is tested on its own.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/CommandLine.h"
#include "common/Programs.h"

namespace {

using testing_support::RunProgram;
using testing_support::TRun;

std::string Joined(const std::vector<std::string>& Lines) {
    std::string Out;
    for (const std::string& L : Lines) Out += L + "\n";
    return Out;
}

std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// Lower case, every run of white space one space, none at either end: what
// is left when the page has set the words in its own lines and fonts.
std::string Words(const std::string& Text) {
    std::string Out;
    for (char C : Text) {
        if (std::isspace(static_cast<unsigned char>(C))) {
            if (!Out.empty() && Out.back() != ' ') Out += ' ';
        } else {
            Out += static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
        }
    }
    while (!Out.empty() && Out.back() == ' ') Out.pop_back();
    return Out;
}

// The page as `man -l` shows it, plain text, with the lines wide enough that
// nothing is broken; groff's warnings, if any, in Err.
TRun Rendered(const std::string& Page) {
    TRun R = RunProgram("LC_ALL=C MANWIDTH=400 MAN_KEEP_FORMATTING= man --warnings -l", "'" + Page + "' | col -bx");
    return R;
}

// Every line --help prints, as words, somewhere in the rendered page.
void ExpectPageSaysWhatHelpSays(const std::string& Help, const std::string& Page) {
    const std::string PageWords = Words(Page);
    size_t Begin = 0;
    while (Begin < Help.size()) {
        size_t End = Help.find('\n', Begin);
        if (End == std::string::npos) End = Help.size();
        std::string Line = Words(Help.substr(Begin, End - Begin));
        Begin = End + 1;
        if (Line.rfind("usage: ", 0) == 0) Line = Line.substr(7);
        if (!Line.empty() && Line.back() == ':') Line.pop_back();  // a heading
        if (Line.empty()) continue;
        EXPECT_NE(PageWords.find(Line), std::string::npos) << "--help says '" << Line << "', the page does not";
    }
}

struct TProgramCase {
    const char* Name;
    const char* Path;
    const char* Section;
};

const TProgramCase Programs[] = {
    {"formconv", FORMCONV_PATH, "1"},
    {"statmach-check", STATMACH_CHECK_PATH, "1"},
    {"statmach-formc", STATMACH_FORMC_PATH, "1"},
    {"statmach-export", STATMACH_EXPORT_PATH, "1"},
    {"statmach-render", STATMACH_RENDER_PATH, "1"},
    {"statmach-diff", STATMACH_DIFF_PATH, "1"},
    {"statmach-merge", STATMACH_MERGE_PATH, "1"},
    {"statmach-designer", STATMACH_DESIGNER_PATH, "1"},
    {"statmach-demo", STATMACH_DEMO_PATH, "6"},
    {"statmach-paths", STATMACH_PATHS_PATH, "1"},
};

TEST(ManPages, EachProgramsPageSaysWhatItsHelpSays) {
    for (const TProgramCase& P : Programs) {
        SCOPED_TRACE(P.Name);
        const TRun Help = RunProgram(P.Path, "--help");
        ASSERT_EQ(Help.Status, 0) << Help.Err;
        const std::string HelpText = Joined(Help.Lines);
        ASSERT_EQ(HelpText.rfind(std::string("usage: ") + P.Name + " ", 0), 0u) << HelpText;

        // The page the build made and installs is the one the program writes now.
        const std::string PagePath = std::string(STATMACH_MAN_DIR) + "/" + P.Name + "." + P.Section;
        const std::string Installed = ReadFile(PagePath);
        ASSERT_FALSE(Installed.empty()) << PagePath;
        const TRun Man = RunProgram(P.Path, "--man");
        ASSERT_EQ(Man.Status, 0) << Man.Err;
        EXPECT_EQ(Joined(Man.Lines), Installed);

        const TRun Page = Rendered(PagePath);
        ASSERT_EQ(Page.Status, 0) << Page.Err;
        EXPECT_EQ(Page.Err, "") << "man --warnings";
        const std::string PageText = Joined(Page.Lines);
        // The whatis line that apropos and man -k read.
        EXPECT_NE(Words(PageText).find(std::string(P.Name) + " - "), std::string::npos) << PageText;
        for (const char* Heading : {"SYNOPSIS", "OPTIONS", "EXIT STATUS"})
            EXPECT_NE(PageText.find(std::string("\n") + Heading + "\n"), std::string::npos) << Heading;
        ExpectPageSaysWhatHelpSays(HelpText, PageText);
    }
}

TEST(ManPages, AProgramsStandardOptionsAreAnsweredAlike) {
    for (const TProgramCase& P : Programs) {
        SCOPED_TRACE(P.Name);
        const TRun Version = RunProgram(P.Path, "--version");
        EXPECT_EQ(Version.Status, 0);
        EXPECT_EQ(Joined(Version.Lines), std::string(P.Name) + " " + STATMACH_VERSION + "\n");
        const TRun Wrong = RunProgram(P.Path, "--no-such-option");
        EXPECT_EQ(Wrong.Status, 2);
        EXPECT_NE(Wrong.Err.find(std::string("usage: ") + P.Name), std::string::npos) << Wrong.Err;
    }
}

// ---------------------------------------------------------------- the writer

TEST(RoffText, WhatRoffWouldReadAsARequestOrEscapeIsWrittenLiterally) {
    struct TCase {
        const char* Text;
        const char* Roff;
    } Cases[] = {
        {"plain words", "plain words"},
        {"--format", "\\-\\-format"},
        {"C:\\forms", "C:\\eforms"},
        {".SH NOT A HEADING", "\\&.SH NOT A HEADING"},
        {"'quoted at the start", "\\&'quoted at the start"},
        {"first\n.second\n'third", "first\n\\&.second\n\\&'third"},
        {"a.b 'c'", "a.b 'c'"},
        {"", ""},
    };
    for (const TCase& C : Cases) EXPECT_EQ(cli::RoffText(C.Text), C.Roff) << C.Text;
}

// A table whose texts look like roff: the page still shows them as written.
TEST(ManPages, TextThatLooksLikeRoffIsShownAsWritten) {
    const cli::TProgram Program{
        .Name = "trial",
        .Summary = "a program with awkward words",
        .Synopsis = {"[-x] FILE"},
        .Description = "First paragraph.\n.TH in the middle\n\nSecond, with C:\\path and \\fB.",
        .Options = {{"-x", "", ".B not bold"}, {"--level", "N", "'N' from 1 to 9"}},
        .Sections = {{"Actions", "  go:N    goes N steps\n.  dot   starts with a dot", cli::TSectionKind::Verbatim}},
        .Exits = {{0, "done"}, {2, "a wrong command line"}},
    };
    const std::string Page = ::testing::TempDir() + "trial.1";
    {
        std::ofstream Out(Page, std::ios::binary);
        Out << cli::ManPage(Program);
    }
    const TRun R = Rendered(Page);
    ASSERT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    const std::string Text = Joined(R.Lines);
    for (const char* Said : {"First paragraph. .TH in the middle", "Second, with C:\\path and \\fB.", ".B not bold",
                             "'N' from 1 to 9", "  go:N    goes N steps", ".  dot   starts with a dot"})
        EXPECT_NE(Words(Text).find(Words(Said)), std::string::npos) << Said << "\n" << Text;
    // Verbatim lines keep their columns.
    EXPECT_NE(Text.find("  go:N    goes N steps\n"), std::string::npos) << Text;
    ExpectPageSaysWhatHelpSays(cli::Help(Program), Text);
    std::remove(Page.c_str());
}

} // namespace
