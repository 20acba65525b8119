// formconv as users run it: both directions, standard input and output, and
// one clear line for a refused file.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct TRun {
    int Status;
    std::string Out;
};

// Runs formconv through the shell, so Args may hold redirections such as "< file" or "2>&1" as
// well as arguments. Out collects standard output alone unless Args redirects more into it.
TRun Formconv(const std::string& Args) {
    std::string Command = std::string(FORMCONV_PATH) + " " + Args;
    FILE* P = popen(Command.c_str(), "r");
    TRun R{-1, {}};
    if (!P) return R;
    std::array<char, 4096> Buf;
    size_t N;
    while ((N = fread(Buf.data(), 1, Buf.size(), P)) > 0) R.Out.append(Buf.data(), N);
    // The pipe is read to its end first: pclose waits for the child, which could block on a full
    // pipe.
    int Status = pclose(P);
    // A child ended by a signal gives -1, which no normal exit can give.
    R.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return R;
}

using testing_support::ReadFile;

class FormconvTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's files. Tests
        // in one process share the name, so TearDown must empty it.
        Dir = fs::temp_directory_path() / ("formconv-test-" + std::to_string(::getpid()));
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string Path(const char* Name) const { return (Dir / Name).string(); }
    void Write(const char* Name, const std::string& Data) const {
        // The temporary stream closes at the end of the statement, so the data is on file before
        // formconv opens it.
        std::ofstream(Dir / Name, std::ios::binary) << Data;
    }
    fs::path Dir;
};

} // namespace

TEST_F(FormconvTest, ConvertsBothWaysThroughFilesAndPipes) {
    Write("a.dfm", "object A: TA\n  Caption = 'x'\nend\n");
    ASSERT_EQ(Formconv(Path("a.dfm") + " " + Path("a.bin")).Status, 0);
    std::string Binary = ReadFile(Path("a.bin"));
    EXPECT_EQ(Binary.substr(0, 4), "TPF0") << "the bare stream, no resource header";
    TRun Back = Formconv("- - < " + Path("a.bin"));
    EXPECT_EQ(Back.Status, 0);
    EXPECT_EQ(Back.Out, "object A: TA\n  Caption = 'x'\nend\n");
}

TEST_F(FormconvTest, AcceptsTheResourceHeaderOfIdeFiles) {
    fs::path Twin = fs::path(STATMACH_CORPUS_DIR) / "binary" / "project-jedi__jcl__ExceptDlg.dfm";
    if (!fs::exists(Twin)) GTEST_SKIP() << "the form corpus is not beside the repository (" << Twin.string() << ")";
    TRun R = Formconv(Twin.string() + " -");
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out.substr(0, 43), "object ExceptionDialog: TExceptionDialog\n  ");
}

TEST_F(FormconvTest, RefusedInputGivesOneLineNamingFilePlaceAndFault) {
    Write("bad.dfm", "object A: TA\n  Caption = 'open\nend\n");
    // popen carries only standard output, so the error line has to be redirected to be seen.
    TRun R = Formconv(Path("bad.dfm") + " " + Path("out.bin") + " 2>&1");
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "formconv: " + Path("bad.dfm") + ": line 2: a string is not closed on its line\n");
    EXPECT_FALSE(fs::exists(Path("out.bin"))) << "nothing written for a refused input";

    // The string's length byte, 9, is at offset 12 and its text starts at 13. The count of 17
    // keeps only "shor", four bytes of the nine, hence the offset in the message below.
    Write("bad.bin", std::string("TPF0\x02TA\x01" "A\x01V\x06\x09short", 17));
    R = Formconv(Path("bad.bin") + " - 2>&1");
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "formconv: " + Path("bad.bin") + ": byte offset 13: unexpected end of stream\n");

    R = Formconv(Path("missing.dfm") + " - 2>&1");
    EXPECT_EQ(R.Status, 1);
    EXPECT_EQ(R.Out, "formconv: " + Path("missing.dfm") + ": No such file or directory\n") << "the reason, not only that it failed";
}

TEST_F(FormconvTest, WrongArgumentsShowUsage) {
    TRun R = Formconv("onlyone 2>&1");
    // Wrong usage exits with 2, apart from the 1 of a refused file.
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Out.substr(0, 15), "usage: formconv");
}
