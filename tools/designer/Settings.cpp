/*
 * Carries the designer's settings and Dear ImGui's layout between memory and two files in one
 * folder, which Load and Save both get from Folder and do nothing without. Load parses the
 * settings text into a scratch object and takes the result over only when the heading matches, so
 * a refused file leaves the members as they were. The layout is read and checked separately, so a
 * settings file that cannot be read does not keep the layout from loading. Save writes back the
 * window size, the recent files and the unknown lines Load kept.
 */
#include "Settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/Component.h"
#include "platform/Exception.h"
#include "platform/Stream/File.h"

namespace designer {

using namespace platform;

namespace {

// Load compares the whole first line with this, so a change to any character, the number included,
// makes it refuse the settings files already written.
const char* const Heading = "statmach-designer settings 1";
// Settings this version does not know, kept to be written back: a few.
constexpr size_t MaxKept = 32;
// Settings are a few lines; anything larger is not ours.
constexpr size_t MaxSettingsSize = 1 << 20;

// lstat looks at the entry itself, so a dangling symbolic link counts as there and goes on to be
// read instead of passing for a first run.
bool Exists(const std::string& Path) {
    struct stat S;
    return ::lstat(Path.c_str(), &S) == 0;
}

// The file's text; "" and false when it is not there (a first run). What is
// there but cannot be read raises.
bool ReadIfThere(const std::string& Path, std::string& Out) {
    if (!Exists(Path)) return false;
    Out = ReadWholeFile(Path, MaxSettingsSize);
    return true;
}

// W and H are written only after every check has passed, so a refused size leaves the caller's
// values alone. "1280 800" is taken; "1280 800 1" fails on the text left over, and "199 800" on
// the least width of 200.
bool ParseSize(const std::string& Text, int32_t& W, int32_t& H) {
    std::istringstream In(Text);
    long A = 0, B = 0;
    std::string Rest;
    if (!(In >> A >> B) || (In >> Rest)) return false;
    if (A < 200 || B < 150 || A > 16384 || B > 16384) return false;
    W = static_cast<int32_t>(A);
    H = static_cast<int32_t>(B);
    return true;
}

// "A,B" of numbers each within Min..Max.
bool Pair(const std::string& Text, long Min, long Max) {
    std::istringstream In(Text);
    long A = 0, B = 0;
    char Comma = 0;
    std::string Rest;
    return (In >> A >> Comma >> B) && Comma == ',' && !(In >> Rest) && A >= Min && A <= Max && B >= Min && B <= Max;
}

// strtol stops at a zero byte, which the last line takes for the end of the text, so embedded zero
// bytes must be ruled out first, as LayoutFault does. A text without digits, such as "-", leaves
// End at its start and is refused.
bool InRange(const std::string& Text, long Min, long Max) {
    if (Text.empty() || Text.size() > 12) return false;
    char* End = nullptr;
    const long V = std::strtol(Text.c_str(), &End, 10);
    return *End == 0 && V >= Min && V <= Max;
}

// A column's settings: "Column N  Width=W Weight=F Visible=1 Order=K Sort=0v UserID=0x..".
bool ColumnLine(const std::string& Line, long Columns) {
    std::istringstream In(Line);
    std::string Word, Index;
    // Indexes count from zero: in a table of 3 columns "Column 2" is taken and "Column 3" refused.
    if (!(In >> Word >> Index) || Word != "Column" || !InRange(Index, 0, Columns - 1)) return false;
    while (In >> Word) {
        const size_t Eq = Word.find('=');
        if (Eq == std::string::npos || Eq + 1 >= Word.size() || Word.size() > 40) return false;
        const std::string Key = Word.substr(0, Eq), Value = Word.substr(Eq + 1);
        // The characters allow for a sort such as "0v", a hexadecimal UserID and a weight with a
        // point. Only Width and Order are also held to a range, in which -1 is allowed.
        const bool Digits = Value.find_first_not_of("0123456789.-xXabcdefABCDEFv^") == std::string::npos;
        if (!Digits) return false;
        if ((Key == "Width" || Key == "Order") && !InRange(Value, -1, 16384)) return false;
        if (Key != "Width" && Key != "Weight" && Key != "Visible" && Key != "Order" && Key != "Sort" && Key != "UserID")
            return false;
    }
    return true;
}

// Why Ini is not a layout this program wrote, or "" when every line checks out.
std::string LayoutFault(const std::string& Ini) {
    if (Ini.find('\0') != std::string::npos) return "it is not text";
    // Dear ImGui's limit for a table's columns.
    constexpr long MaxColumns = 64;
    constexpr long MaxPixels = 16384;
    std::istringstream In(Ini);
    std::string Line, Section;
    long Columns = 0;
    size_t Number = 0;
    auto At = [&](const std::string& What) { return "line " + std::to_string(Number) + ": " + What; };
    while (std::getline(In, Line)) {
        ++Number;
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        if (Line.empty() || Line[0] == ';') continue;
        if (Line[0] == '[') {
            const size_t Mid = Line.find("][");
            if (Mid == std::string::npos || Line.back() != ']') return At("not a section: '" + Excerpt(Line) + "'");
            Section = Line.substr(1, Mid - 1);
            // "[Table][0x1234ABCD,3]" has 21 characters and Mid at 6, so the name is the 12 from
            // position 8: "0x1234ABCD,3". The length cannot fall below zero, since the closing ']'
            // lies beyond the '[' at Mid + 1.
            const std::string Name = Line.substr(Mid + 2, Line.size() - Mid - 3);
            if (Section == "Table") {
                const size_t Comma = Name.find(',');
                if (Name.rfind("0x", 0) != 0 || Comma == std::string::npos || !InRange(Name.substr(Comma + 1), 1, MaxColumns))
                    return At("not a table of at most " + std::to_string(MaxColumns) + " columns: '" + Excerpt(Line) + "'");
                Columns = std::strtol(Name.c_str() + Comma + 1, nullptr, 10);
            } else if (Section != "Window") {
                return At("an unknown section '" + Excerpt(Section) + "'");
            }
            continue;
        }
        const size_t Eq = Line.find('=');
        const std::string Key = Line.substr(0, Eq), Value = Eq == std::string::npos ? "" : Line.substr(Eq + 1);
        // Starts false so that an unknown key, or a setting before the first section, refuses the
        // layout.
        bool Good = false;
        if (Section == "Window") {
            if (Key == "Pos") Good = Pair(Value, -MaxPixels, MaxPixels);
            else if (Key == "Size") Good = Pair(Value, 0, MaxPixels);
            else if (Key == "Collapsed") Good = Value == "0" || Value == "1";
        } else if (Section == "Table") {
            // ColumnLine gets the whole line because the first '=' falls inside a column's
            // settings: "Column 0  Width=80" gives the Key "Column 0  Width".
            if (Key == "RefScale") Good = Value.size() < 12 && Value.find_first_not_of("0123456789.") == std::string::npos;
            else Good = ColumnLine(Line, Columns);
        }
        if (!Good) return At("not a layout setting: '" + Excerpt(Line) + "'");
    }
    return {};
}

} // namespace

std::string TSettings::Folder() {
    const char* Config = std::getenv("XDG_CONFIG_HOME");
    // The base directory rules ignore a relative path.
    if (Config && Config[0] == '/') return std::string(Config) + "/statmach-designer";
    const char* Home = std::getenv("HOME");
    if (Home && Home[0] == '/') return std::string(Home) + "/.config/statmach-designer";
    return {};
}

void TSettings::AddRecent(const std::string& Path) {
    std::error_code Error;
    // Normalising works on the text alone, without following links: "/a/b/../c.txt" becomes
    // "/a/c.txt", so both spellings match as one entry below. A path with a line break is refused
    // because the settings file holds one path a line.
    std::string Full = std::filesystem::absolute(Path, Error).lexically_normal().string();
    if (Error || Full.empty() || Full.find('\n') != std::string::npos) return;
    // The old entry goes before the new one is put first, so reopening a file moves it up. With 8
    // other paths listed the insert makes 9, and the resize drops the last.
    FRecent.erase(std::remove(FRecent.begin(), FRecent.end(), Full), FRecent.end());
    FRecent.insert(FRecent.begin(), Full);
    if (FRecent.size() > MaxRecent) FRecent.resize(MaxRecent);
}

void TSettings::Load(std::ostream& Notes) {
    const std::string Dir = Folder();
    if (Dir.empty()) return;
    const std::string Path = Dir + "/settings";
    try {
        std::string Text;
        if (ReadIfThere(Path, Text)) {
            // A file that is not what this program writes is set aside whole;
            // in one that is, a line that cannot be read is passed over and
            // the rest is taken. A setting this version does not know (a
            // later one's) is written back as it was.
            TSettings Read;
            std::istringstream In(Text);
            std::string Line;
            size_t Number = 0;
            std::string Why;
            auto LineIgnored = [&](const std::string& What) {
                Notes << "statmach-designer: " << Path << ": line " << Number << ": " << What << ": the line is ignored\n";
            };
            while (Why.empty() && std::getline(In, Line)) {
                ++Number;
                if (Number == 1) {
                    if (Line != Heading) Why = "it does not begin with '" + std::string(Heading) + "'";
                    continue;
                }
                const size_t Space = Line.find(' ');
                // The split is at the first space only, so a recent path with spaces in it stays
                // whole.
                const std::string Key = Line.substr(0, Space), Value = Space == std::string::npos ? "" : Line.substr(Space + 1);
                if (Key == "window") {
                    if (!ParseSize(Value, Read.WindowWidth, Read.WindowHeight))
                        LineIgnored("not a window size: '" + Excerpt(Value) + "'");
                } else if (Key == "recent") {
                    if (Value.empty() || Value[0] != '/' || Value.find('\0') != std::string::npos)
                        LineIgnored("not a file's full path: '" + Excerpt(Value) + "'");
                    else if (Read.FRecent.size() < MaxRecent)
                        Read.FRecent.push_back(Value);
                } else if (!Line.empty()) {
                    LineIgnored("unknown setting '" + Excerpt(Key) + "'");
                    // The line is noted on each load yet still kept for Save, provided its key is
                    // an identifier, so stray text is not carried on.
                    if (IsValidIdent(Key) && Line.find('\0') == std::string::npos && Read.FKept.size() < MaxKept)
                        Read.FKept.push_back(Line);
                }
            }
            if (Number == 0) Why = "it is empty";
            if (!Why.empty()) {
                Notes << "statmach-designer: " << Path << ": settings ignored: " << Why << "\n";
            } else {
                WindowWidth = Read.WindowWidth;
                WindowHeight = Read.WindowHeight;
                FRecent = std::move(Read.FRecent);
                FKept = std::move(Read.FKept);
            }
        }
    } catch (const Exception& E) {
        Notes << "statmach-designer: settings ignored: " << E.Message() << "\n";
    }
    try {
        std::string Ini;
        // Dear ImGui trusts its own text: a table of two billion columns or a
        // window a hundred million pixels wide is taken as it says. Only a
        // layout whose every line checks out is handed on.
        if (ReadIfThere(Dir + "/layout.ini", Ini)) {
            if (std::string Why = LayoutFault(Ini); !Why.empty())
                Notes << "statmach-designer: " << Dir << "/layout.ini: layout ignored: " << Why << "\n";
            else
                Layout = std::move(Ini);
        }
    } catch (const Exception& E) {
        Notes << "statmach-designer: layout ignored: " << E.Message() << "\n";
    }
}

void TSettings::Save(std::ostream& Notes) const {
    const std::string Dir = Folder();
    if (Dir.empty()) return;
    std::string Text = std::string(Heading) + "\n";
    Text += "window " + std::to_string(WindowWidth) + " " + std::to_string(WindowHeight) + "\n";
    for (const std::string& R : FRecent) Text += "recent " + R + "\n";
    for (const std::string& K : FKept) Text += K + "\n";
    try {
        std::error_code Error;
        std::filesystem::create_directories(Dir, Error);
        if (Error) throw Exception(Dir + ": cannot make the folder: " + Error.message());
        WriteFileReplacing(Dir + "/settings", Text);
        // While Layout is empty a layout.ini already there stays untouched, so one that Load
        // refused is not wiped. The settings go first and stay written if this write fails.
        if (!Layout.empty()) WriteFileReplacing(Dir + "/layout.ini", Layout);
    } catch (const Exception& E) {
        Notes << "statmach-designer: settings not kept: " << E.Message() << "\n";
    }
}

} // namespace designer
