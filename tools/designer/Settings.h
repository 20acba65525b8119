#pragma once
// What the designer keeps between runs: the files opened last, the window's
// size and its panels' layout. They live in the user's configuration folder
// ($XDG_CONFIG_HOME/statmach-designer, else ~/.config/statmach-designer).
// A settings file that is not this program's is left aside with a note (the
// designer then starts as it does the first time); in one that is, a line
// that cannot be read is passed over with a note and the rest is taken. A
// layout that does not check out is not handed to Dear ImGui.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace designer {

class TSettings {
public:
    // The folder, or "" when neither XDG_CONFIG_HOME nor HOME says where it is.
    static std::string Folder();

    // Reads what the folder holds; a missing file is a first run, anything
    // else that cannot be taken is noted on Notes and ignored.
    void Load(std::ostream& Notes);
    // Writes the settings (the folder made when missing), each file replaced
    // whole; a failure is noted on Notes, never raised: losing settings must
    // not lose the user's work on the way out.
    void Save(std::ostream& Notes) const;

    // Puts Path (made absolute) first in the recent files, once.
    void AddRecent(const std::string& Path);
    const std::vector<std::string>& Recent() const { return FRecent; }
    static constexpr size_t MaxRecent = 8;

    int32_t WindowWidth = 1280, WindowHeight = 800;
    // The panels' places and sizes, in Dear ImGui's own ini text.
    std::string Layout;

private:
    std::vector<std::string> FRecent;
    std::vector<std::string> FKept;  // lines of settings this version does not know
};

} // namespace designer
