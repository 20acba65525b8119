#include "Settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/Exception.h"
#include "platform/Stream/File.h"

namespace designer {

using namespace platform;

namespace {

const char* const Heading = "statmach-designer settings 1";
// Settings are a few lines; anything larger is not ours.
constexpr size_t MaxSettingsSize = 1 << 20;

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
    std::string Full = std::filesystem::absolute(Path, Error).lexically_normal().string();
    if (Error || Full.empty() || Full.find('\n') != std::string::npos) return;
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
            // All or nothing: a file that is not what this program writes is set aside whole.
            TSettings Read;
            std::istringstream In(Text);
            std::string Line;
            size_t Number = 0;
            std::string Why;
            while (Why.empty() && std::getline(In, Line)) {
                ++Number;
                if (Number == 1) {
                    if (Line != Heading) Why = "it does not begin with '" + std::string(Heading) + "'";
                    continue;
                }
                const size_t Space = Line.find(' ');
                const std::string Key = Line.substr(0, Space), Value = Space == std::string::npos ? "" : Line.substr(Space + 1);
                if (Key == "window") {
                    if (!ParseSize(Value, Read.WindowWidth, Read.WindowHeight))
                        Why = "line " + std::to_string(Number) + ": not a window size: '" + Excerpt(Value) + "'";
                } else if (Key == "recent") {
                    if (Value.empty() || Value[0] != '/' || Value.find('\0') != std::string::npos)
                        Why = "line " + std::to_string(Number) + ": not a file's full path: '" + Excerpt(Value) + "'";
                    else if (Read.FRecent.size() < MaxRecent)
                        Read.FRecent.push_back(Value);
                } else if (!Line.empty()) {
                    Why = "line " + std::to_string(Number) + ": unknown setting '" + Excerpt(Key) + "'";
                }
            }
            if (Number == 0) Why = "it is empty";
            if (!Why.empty()) {
                Notes << "statmach-designer: " << Path << ": settings ignored: " << Why << "\n";
            } else {
                WindowWidth = Read.WindowWidth;
                WindowHeight = Read.WindowHeight;
                FRecent = std::move(Read.FRecent);
            }
        }
    } catch (const Exception& E) {
        Notes << "statmach-designer: settings ignored: " << E.Message() << "\n";
    }
    try {
        std::string Ini;
        // Dear ImGui reads its own text leniently; only what is no text at all is refused here.
        if (ReadIfThere(Dir + "/layout.ini", Ini)) {
            if (Ini.find('\0') != std::string::npos)
                Notes << "statmach-designer: " << Dir << "/layout.ini: layout ignored: it is not text\n";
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
    try {
        std::error_code Error;
        std::filesystem::create_directories(Dir, Error);
        if (Error) throw Exception(Dir + ": cannot make the folder: " + Error.message());
        WriteFileReplacing(Dir + "/settings", Text);
        if (!Layout.empty()) WriteFileReplacing(Dir + "/layout.ini", Layout);
    } catch (const Exception& E) {
        Notes << "statmach-designer: settings not kept: " << E.Message() << "\n";
    }
}

} // namespace designer
