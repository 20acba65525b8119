#pragma once
// The designer window's commands, each written once: where it sits in the
// menus, its shortcut, when it may run, and what it does. The menu bar and
// the keys both read this table.

#include <functional>
#include <string>
#include <vector>

#include "platform/Messages.h"

namespace designer {

// A key with the modifiers it needs (exactly those).
struct TShortcut {
    platform::WPARAM Key = 0;
    platform::TShiftState Shift;
    bool Empty() const { return Key == 0; }
    // "Ctrl+Shift+S", "F9", "Del"; "" for none.
    std::string Text() const;
};

// Where a command's shortcut works.
enum TKeyScope {
    ksAnywhere,    // even while a text field has the keys
    ksNotInText,   // not while a text field has them (Ctrl+C there copies text)
    ksForm,        // the designed form's own key: shown in the menu, given to the form
};

struct TCommand {
    std::string Path = {};                  // "File/Save As...": the menu, then the item
    TShortcut Keys = {};
    TKeyScope Scope = ksAnywhere;
    std::function<bool()> Enabled = {};     // nil: always
    std::function<void()> Action = {};
    std::function<bool()> Checked = {};     // nil: no check mark
    bool SeparatorBefore = false;
    bool HiddenWhenDisabled = false;   // one of two items that take turns in a place
    std::function<void()> Submenu = {};  // set: the item is a menu whose items this draws (recent files)
};

class TCommands {
public:
    void Add(TCommand Command) { FCommands.push_back(std::move(Command)); }
    const std::vector<TCommand>& All() const { return FCommands; }
    // The main menu bar, a menu per first part of the paths, in the order added.
    void MenuBar() const;
    // Runs the first command enabled in this scope whose shortcut is this
    // key-down; true when one ran (the key is then no one else's).
    bool KeyDown(const platform::TInputMessage& Key, bool InText) const;
    // A window listing every command with a shortcut, while Open is set (F1).
    void KeysWindow(bool& Open) const;

private:
    std::vector<TCommand> FCommands;
};

} // namespace designer
