// The designer window's command table as the keys read it: which command a
// key runs, and when a key is left to whoever comes next.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commands.h"

using namespace platform;
using namespace designer;

namespace {

// A key press with the held modifiers and buttons in Shift; the third field keeps its default,
// since these tests do not depend on it.
TInputMessage Down(WPARAM Key, TShiftState Shift = {}) { return {WM_KEYDOWN, Key, {}, Shift}; }

} // namespace

// The conditions capture Running and HasUndo by reference, so changing a variable later enables or
// disables a command without building the table again. Each command only writes its name to Ran,
// which shows what ran and how often.
TEST(Commands, AKeyRunsTheFirstCommandThatMayRunAndOnlyIt) {
    std::vector<std::string> Ran;
    bool Running = false, HasUndo = true;
    TCommands Table;
    // No condition is given, so the command may run at any time.
    Table.Add({"File/Save", {'S', {ssCtrl}}, ksAnywhere, nullptr, [&] { Ran.push_back("save"); }});
    Table.Add({"File/Save As...", {'S', {ssCtrl, ssShift}}, ksAnywhere, nullptr, [&] { Ran.push_back("save as"); }});
    Table.Add({"Edit/Undo", {'Z', {ssCtrl}}, ksNotInText, [&] { return HasUndo; }, [&] { Ran.push_back("undo"); }});
    // This command is listed with its key, but the table must not run it: the case below expects
    // KeyDown to leave Delete alone even outside a text field.
    Table.Add({"Edit/Delete", {VK_DELETE, {}}, ksForm, nullptr, [&] { Ran.push_back("delete"); }});
    // Two commands that take turns on one key.
    Table.Add({"Run/Run mode", {VK_F1 + 8, {}}, ksAnywhere, [&] { return !Running; }, [&] { Ran.push_back("run"); }});
    // VK_F1 + 8 is F9, the same key as the command before. Their conditions are opposites, so
    // exactly one of the two can run.
    Table.Add({"Run/Back to design", {VK_F1 + 8, {}}, ksAnywhere, [&] { return Running; }, [&] { Ran.push_back("design"); }});

    struct TCase {
        const char* What;
        TInputMessage Key;
        bool InText;
        std::string Runs;  // "" for none: the key is left to the form or the field
    } Cases[] = {
        {"Ctrl+S", Down('S', {ssCtrl}), false, "save"},
        {"Ctrl+Shift+S is another command", Down('S', {ssCtrl, ssShift}), false, "save as"},
        {"a held button is no modifier", Down('S', {ssCtrl, ssLeft}), false, "save"},
        {"S alone is a letter", Down('S'), false, ""},
        {"Ctrl+Alt+S is not Ctrl+S", Down('S', {ssCtrl, ssAlt}), false, ""},
        {"file commands work in a text field", Down('S', {ssCtrl}), true, "save"},
        {"Ctrl+Z in a text field is the field's", Down('Z', {ssCtrl}), true, ""},
        {"Ctrl+Z elsewhere undoes", Down('Z', {ssCtrl}), false, "undo"},
        {"the form's own key is the form's", Down(VK_DELETE), false, ""},
        {"a release runs nothing", {WM_KEYUP, 'S', {}, {ssCtrl}}, false, ""},
        {"F9 in design runs", Down(VK_F1 + 8), false, "run"},
    };
    for (const TCase& C : Cases) {
        // Cleared for each case, so that Ran holds only what this key ran.
        Ran.clear();
        // The return value and Ran are checked separately: a key reported as taken with no command
        // run, or a command run twice, fails.
        const bool Took = Table.KeyDown(C.Key, C.InText);
        EXPECT_EQ(Took, !C.Runs.empty()) << C.What;
        EXPECT_EQ(Ran, C.Runs.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Runs}) << C.What;
    }
    // The first F9 command is now disabled, so the search has to go past it to the second.
    Running = true;
    Ran.clear();
    EXPECT_TRUE(Table.KeyDown(Down(VK_F1 + 8), false));
    EXPECT_EQ(Ran, std::vector<std::string>{"design"}) << "the disabled one passes the key on to its partner";
    // Undo is the only command on Ctrl+Z, so with its condition false no other entry can take the
    // key.
    HasUndo = false;
    Ran.clear();
    EXPECT_FALSE(Table.KeyDown(Down('Z', {ssCtrl}), false)) << "nothing to undo: the key is not taken";
    EXPECT_TRUE(Ran.empty());
}

// Modifiers come before the key, joined with plus signs. VK_F1 + 11 reads as F12, and a shortcut
// without a key gives empty text, not a stray separator.
TEST(Commands, ShortcutsReadAsTheMenusShowThem) {
    struct TCase {
        TShortcut Keys;
        const char* Text;
    } Cases[] = {
        {{'S', {ssCtrl, ssShift}}, "Ctrl+Shift+S"},
        {{VK_F1 + 11, {}}, "F12"},
        {{VK_DELETE, {}}, "Del"},
        {{VK_UP, {ssAlt}}, "Alt+Up"},
        {{VK_RETURN, {}}, "Enter"},
        {{'7', {ssCtrl}}, "Ctrl+7"},
        {{}, ""},
    };
    for (const TCase& C : Cases) EXPECT_EQ(C.Keys.Text(), C.Text);
}
