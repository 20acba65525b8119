#pragma once
// Running the project's programs from tests, and a folder of files per test.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

struct TRun {
    int Status = -1;
    std::vector<std::string> Lines;  // standard output, line by line
    std::string Err;
};

// Runs Program with Arguments through the shell and takes what it printed.
inline TRun RunProgram(const std::string& Program, const std::string& Arguments) {
    // Tests run side by side: each run has a file of its own.
    static int Runs = 0;
    std::string Err = ::testing::TempDir() + "program-stderr-" + std::to_string(::getpid()) + "-" +
                      std::to_string(++Runs) + ".txt";
    std::string Command = Program + " " + Arguments + " 2>" + Err;
    TRun R;
    FILE* P = popen(Command.c_str(), "r");
    if (!P) return R;
    std::string Out;
    std::array<char, 4096> Buf;
    size_t N;
    while ((N = fread(Buf.data(), 1, Buf.size(), P)) > 0) Out.append(Buf.data(), N);
    int Status = pclose(P);
    R.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    std::stringstream S(Out);
    for (std::string Line; std::getline(S, Line);) R.Lines.push_back(Line);
    std::ifstream E(Err);
    R.Err.assign(std::istreambuf_iterator<char>(E), std::istreambuf_iterator<char>());
    std::remove(Err.c_str());
    return R;
}

// A fresh folder for each test, removed after it.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = std::filesystem::path(::testing::TempDir()) /
              ("files-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
    std::filesystem::path Dir;
};

// The states a run entered, from the designer's trace ("enter\tNAME\tCAPTION",
// with a machine after it in a form with sub-diagrams). A decision is traced
// as entered once it has its answer; one still asking when the run rests
// ("ask\tNAME" last) has been entered all the same, as Qt's engine, resting
// in it, says.
inline std::vector<std::string> TracedEntered(const std::vector<std::string>& Lines) {
    std::vector<std::string> Out;
    std::string Asking;
    for (const std::string& L : Lines) {
        if (L.rfind("enter\t", 0) == 0) {
            Out.push_back(L.substr(6, L.find('\t', 6) - 6));
            Asking.clear();
        } else if (L.rfind("ask\t", 0) == 0) {
            Asking = L.substr(4);
        }
    }
    if (!Asking.empty()) Out.push_back(Asking);
    return Out;
}

} // namespace testing_support
