// What the designer keeps between runs: recent files, window size and
// layout come back as they were written; settings that cannot be read or
// make no sense are ignored with a note naming the file, never a crash, and
// a folder that cannot be written is a note too.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "Settings.h"

using namespace designer;
namespace fs = std::filesystem;

namespace {

// Fixture that points XDG_CONFIG_HOME at a temporary folder, so the settings under test are read
// and written there and not in the user's own configuration. Tests put files in place with Write
// or Save, then judge Load and Save by the resulting fields and by the text sent to the notes
// stream.
class DesignerSettings : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Tests within one process use the same path in turn.
        FDir = fs::temp_directory_path() / ("settings-test-" + std::to_string(::getpid()));
        // Files left by a run that ended before TearDown would otherwise be loaded as settings,
        // and the first-run test needs there to be none.
        fs::remove_all(FDir);
        fs::create_directories(FDir);
        // The 1 replaces a value already set. One test below changes the variable itself, so it
        // has to be set again here for each test.
        setenv("XDG_CONFIG_HOME", FDir.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(FDir); }
    // Worked out without asking TSettings, so that the first test can compare the two answers.
    std::string Folder() const { return (FDir / "statmach-designer").string(); }
    // Puts a file where Load looks for it. SetUp makes only the parent folder and a stream creates
    // no directories, hence the first step. Opening truncates, so looped cases replace one
    // another's text, and the temporary stream closes at the end of its statement, before Load
    // reads the file.
    void Write(const std::string& Name, const std::string& Text) const {
        fs::create_directories(Folder());
        std::ofstream(Folder() + "/" + Name, std::ios::binary) << Text;
    }
    fs::path FDir;
};

} // namespace

TEST_F(DesignerSettings, RecentFilesSizeAndLayoutComeBackAsWritten) {
    EXPECT_EQ(TSettings::Folder(), Folder());
    TSettings S;
    // Ten files go in but eight are kept, newest first. f9 to f2 remain after the loop, f5 then
    // moves to the front without adding an entry, and relative.dfm pushes out f2.
    for (int I = 0; I < 10; ++I) S.AddRecent("/forms/f" + std::to_string(I) + ".dfm");
    S.AddRecent("/forms/f5.dfm");  // again: moves to the front, once
    S.AddRecent("relative.dfm");   // made absolute
    S.WindowWidth = 1000;
    S.WindowHeight = 700;
    S.Layout = "[Window][Form]\nPos=1,2\nSize=3,4\n";
    std::ostringstream Notes;
    S.Save(Notes);
    EXPECT_EQ(Notes.str(), "");
    // A second object, so that what is compared can only have come from the files.
    TSettings Back;
    Back.Load(Notes);
    EXPECT_EQ(Notes.str(), "");
    const std::vector<std::string> Want = {(fs::current_path() / "relative.dfm").string(), "/forms/f5.dfm", "/forms/f9.dfm",
                                           "/forms/f8.dfm", "/forms/f7.dfm", "/forms/f6.dfm", "/forms/f4.dfm", "/forms/f3.dfm"};
    EXPECT_EQ(Back.Recent(), Want);
    EXPECT_EQ(Back.WindowWidth, 1000);
    EXPECT_EQ(Back.WindowHeight, 700);
    EXPECT_EQ(Back.Layout, S.Layout);
}

TEST_F(DesignerSettings, NoSettingsYetIsAFirstRunAndSaysNothing) {
    TSettings S;
    std::ostringstream Notes;
    S.Load(Notes);
    EXPECT_EQ(Notes.str(), "");
    EXPECT_TRUE(S.Recent().empty());
    EXPECT_EQ(S.WindowWidth, 1280);
}

TEST_F(DesignerSettings, SettingsThatMakeNoSenseAreIgnoredWithANote) {
    struct TCase {
        const char* What;
        std::string Text;
        const char* Note;  // part of what is said
        // What is still taken: a file that is not this program's gives nothing,
        // in one that is only the line that cannot be read is passed over.
        int32_t Width = 1280, Height = 800;
        size_t Recent = 0;
    };
    const std::string Head = "statmach-designer settings 1\n";
    // The binary case gives its length, 11, because a plain C string would end at the first zero
    // byte. The last text is over the limit with 2 << 20 = 2097152 characters, 2 MiB against 1.
    const TCase Cases[] = {
        {"empty", "", "it is empty"},
        {"another program's", "[Window][Form]\nPos=1,2\n", "does not begin with"},
        {"a newer version", "statmach-designer settings 2\nwindow 800 600\n", "does not begin with"},
        {"a size in words", Head + "window wide high\nrecent /a.dfm\n", "line 2: not a window size", 1280, 800, 1},
        {"a size too small", Head + "window 10 10\n", "line 2: not a window size"},
        {"a size too large", Head + "window 99999999999 600\n", "line 2: not a window size"},
        {"a size and more", Head + "window 800 600 1\n", "line 2: not a window size"},
        {"a relative recent file", Head + "window 800 600\nrecent forms/a.dfm\nrecent /b.dfm\n",
         "line 3: not a file's full path", 800, 600, 1},
        {"an empty recent file", Head + "recent \n", "line 2: not a file's full path"},
        {"an unknown setting", Head + "window 900 700\ncolour red\nrecent /a.dfm\nrecent /b.dfm\n",
         "line 3: unknown setting 'colour'", 900, 700, 2},
        {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), "does not begin with"},
        {"too large", Head + std::string(2 << 20, '#'), "more than the 1 MiB"},
    };
    for (const TCase& C : Cases) {
        Write("settings", C.Text);
        // Starts each case from the defaults, so 1280 by 800 shows that a refused size changed
        // nothing.
        TSettings S;
        std::ostringstream Notes;
        S.Load(Notes);
        EXPECT_NE(Notes.str().find(C.Note), std::string::npos) << C.What << ": " << Notes.str();
        EXPECT_NE(Notes.str().find("ignored"), std::string::npos) << C.What << ": " << Notes.str();
        EXPECT_EQ(S.Recent().size(), C.Recent) << C.What;
        EXPECT_EQ(S.WindowWidth, C.Width) << C.What;
        EXPECT_EQ(S.WindowHeight, C.Height) << C.What;
    }
}

TEST_F(DesignerSettings, ALineThatCannotBeReadCostsNothingElseWhenWrittenBack) {
    Write("settings", "statmach-designer settings 1\nwindow 900 700\ntheme dark\nrecent /a.dfm\nrecent relative.dfm\n");
    TSettings S;
    std::ostringstream Notes;
    S.Load(Notes);
    S.Save(Notes);
    std::ifstream In(Folder() + "/settings");
    const std::string Back((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // The relative path is gone, while the unknown setting is kept and written after the recent
    // files, so saving does not lose a line this program cannot interpret.
    EXPECT_EQ(Back, "statmach-designer settings 1\nwindow 900 700\nrecent /a.dfm\ntheme dark\n");
}

TEST_F(DesignerSettings, ALayoutThatDoesNotCheckOutIsNotHandedOn) {
    const std::string Good = "[Window][Form]\nPos=240,20\nSize=660,576\nCollapsed=0\n\n"
                             "[Table][0x4DEE1462,2]\nRefScale=15\nColumn 0  Weight=1.0000\nColumn 1  Width=120 Visible=1\n";
    struct TCase {
        const char* What;
        std::string Text;
        bool Taken;
    };
    // A layout is taken whole or not at all: the case with Column 5 in a table of 2 has a good
    // section line, yet nothing of it is kept. The last text gives its length, 13, to carry its
    // zero byte.
    const TCase Cases[] = {
        {"as the designer writes it", Good, true},
        {"a table of two billion columns", "[Table][0x4DEE1462,2147483647]\n", false},
        {"a table of a hundred million columns", "[Table][0x4DEE1462,100000000]\n", false},
        {"a window a hundred million pixels wide", "[Window][Form]\nSize=100000000,600\n", false},
        {"a column past the table's", "[Table][0x4DEE1462,2]\nColumn 5  Width=10\n", false},
        {"a column a hundred million pixels wide", "[Table][0x4DEE1462,2]\nColumn 0  Width=100000000\n", false},
        {"a section nobody writes", "[Docking][Data]\nDockSpace=1\n", false},
        {"a line of no section", "Pos=1,2\n", false},
        {"not text", std::string("[Window][A]\0\n", 13), false},
    };
    for (const TCase& C : Cases) {
        // No settings file is written, so only the layout is being judged.
        Write("layout.ini", C.Text);
        TSettings S;
        std::ostringstream Notes;
        S.Load(Notes);
        EXPECT_EQ(!S.Layout.empty(), C.Taken) << C.What;
        if (!C.Taken) {
            EXPECT_NE(Notes.str().find("layout ignored"), std::string::npos) << C.What << ": " << Notes.str();
        }
    }
}

TEST_F(DesignerSettings, WhatIsNoFileIsIgnoredWithANote) {
    // Directories under both file names: the paths exist but hold no text to read. Both notes are
    // expected from one Load, so trouble with the settings must not keep the layout from being
    // looked at.
    fs::create_directories(Folder() + "/settings");
    fs::create_directories(Folder() + "/layout.ini");
    TSettings S;
    std::ostringstream Notes;
    S.Load(Notes);
    EXPECT_NE(Notes.str().find("settings ignored"), std::string::npos) << Notes.str();
    EXPECT_NE(Notes.str().find("layout ignored"), std::string::npos) << Notes.str();
    EXPECT_TRUE(S.Layout.empty());
}

TEST_F(DesignerSettings, AFolderThatCannotBeWrittenIsANoteNotAFault) {
    // The configuration folder's place is taken by a file.
    std::ofstream(Folder()) << "x";
    TSettings S;
    S.AddRecent("/forms/a.dfm");
    std::ostringstream Notes;
    // The failure has to arrive as a note, since an exception leaving Save would fail the test.
    S.Save(Notes);
    EXPECT_NE(Notes.str().find("settings not kept"), std::string::npos) << Notes.str();
}

TEST_F(DesignerSettings, ARelativeConfigHomeIsPassedOverForHome) {
    // Replaces the fixture's folder, so Folder has to go by the variable's present value. Only the
    // path is asked for; nothing is loaded or saved under the real home.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    const char* Home = std::getenv("HOME");
    // HOME is held to the same rule: unset or relative, it gives no folder, which is reported as
    // an empty string.
    if (Home && Home[0] == '/')
        EXPECT_EQ(TSettings::Folder(), std::string(Home) + "/.config/statmach-designer");
    else
        EXPECT_EQ(TSettings::Folder(), "");
}
