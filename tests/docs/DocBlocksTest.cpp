// The code blocks of README.md and docs/*.md are run, so that none can drift
// from what the programs do. Each block is marked on the line before it:
//   <!-- doc: run -->            a shell script run in the page's folder; status 0
//   <!-- doc: run status=N -->   ... that ends with status N
//   <!-- doc: output -->         what the run block before it prints, exactly
//   <!-- doc: file NAME -->      written to NAME in the page's folder, for the blocks after it
//   <!-- doc: excerpt PATH -->   every line of it is a line of the project's file PATH
//                                (comments after the code and "// ..." aside)
//   <!-- doc: skip WHY -->       not run, deliberately, and why
//   <!-- package_check: NAME --> written to NAME by scripts/package_check.sh, which builds it
//                                against the installed and the packaged library
//   <!-- package_check: source -->   run by scripts/package_check.sh at the top of the source tree
//   <!-- package_check: package -->  run by scripts/package_check.sh, all of a page's in order in
//                                one shell, in a folder that holds the Debian package and nothing
//                                else (a newcomer with the package alone)
// scripts/package_check.sh reads README.md and docs/install.md only.
// A block with no mark fails the page's test. Each page runs in a folder of
// its own that holds demo/, examples/ and tests/ of the source and
// build/release, with the programs on PATH, a home of its own and a runtime
// folder (XDG_RUNTIME_DIR, where live programs open their sockets) of its own.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/Programs.h"

namespace fs = std::filesystem;

namespace {

const fs::path Source = STATMACH_SOURCE_DIR;

struct TBlock {
    int Line = 0;        // the line of its opening fence
    std::string Mark;    // "run", "output", ...; empty when there is none
    std::string Argument;
    std::string Text;
};

std::string Read(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::string Trim(const std::string& S) {
    size_t B = S.find_first_not_of(" \t"), E = S.find_last_not_of(" \t");
    return B == std::string::npos ? std::string() : S.substr(B, E - B + 1);
}

// A line as an excerpt compares it: without the blanks around it and without
// a comment after the code (two blanks, then # or //), which a page may word
// for its readers.
std::string Code(const std::string& S) {
    std::string T = Trim(S);
    for (const char* Comment : {"  #", "  //"})
        if (size_t At = T.find(Comment); At != std::string::npos && At > 0) T = Trim(T.substr(0, At));
    return T;
}

// The blocks of a page with their marks. A mark that no block follows is a
// fault of its own (Faults).
std::vector<TBlock> BlocksOf(const std::string& Page, std::vector<std::string>& Faults) {
    std::vector<TBlock> Blocks;
    std::stringstream In(Page);
    std::string Line, Mark, Argument;
    int N = 0, MarkLine = 0;
    std::optional<TBlock> Open;
    while (std::getline(In, Line)) {
        ++N;
        if (Open) {
            if (Line.rfind("```", 0) == 0) {
                Blocks.push_back(*Open);
                Open.reset();
            } else {
                Open->Text += Line + "\n";
            }
            continue;
        }
        const std::string T = Trim(Line);
        if (T.rfind("```", 0) == 0) {
            Open = TBlock{N, Mark, Argument, {}};
            Mark.clear();
            Argument.clear();
            continue;
        }
        if (T.empty()) continue;
        if (!Mark.empty())
            Faults.push_back("line " + std::to_string(MarkLine) + ": the mark '" + Mark + "' is not followed by a code block");
        Mark.clear();
        Argument.clear();
        for (const std::string Prefix : {"<!-- doc: ", "<!-- package_check: "})
            if (T.rfind(Prefix, 0) == 0 && T.size() > Prefix.size() + 4 && T.compare(T.size() - 4, 4, " -->") == 0) {
                std::string Body = T.substr(Prefix.size(), T.size() - Prefix.size() - 4);
                if (Prefix == std::string("<!-- package_check: ")) {
                    Mark = "package_check";
                    Argument = Body;
                } else {
                    size_t Space = Body.find(' ');
                    Mark = Body.substr(0, Space);
                    Argument = Space == std::string::npos ? "" : Trim(Body.substr(Space + 1));
                }
                MarkLine = N;
            }
    }
    if (Open) Faults.push_back("line " + std::to_string(Open->Line) + ": the code block is not closed");
    return Blocks;
}

std::vector<std::string> Pages() {
    std::vector<std::string> Out{"README.md"};
    std::vector<std::string> Docs;
    for (const auto& E : fs::directory_iterator(Source / "docs"))
        if (E.path().extension() == ".md") Docs.push_back("docs/" + E.path().filename().string());
    std::sort(Docs.begin(), Docs.end());
    Out.insert(Out.end(), Docs.begin(), Docs.end());
    return Out;
}

class DocBlocks : public testing_support::FilesTest, public ::testing::WithParamInterface<std::string> {
protected:
    // The page's folder: what its commands name, as in a checkout after the build.
    void Prepare() {
        for (const char* Folder : {"demo", "examples", "tests", "scripts"}) fs::create_directory_symlink(Source / Folder, Dir / Folder);
        fs::create_directories(Dir / "build");
        fs::create_directory_symlink(STATMACH_BINARY_DIR, Dir / "build" / "release");
        fs::create_directories(Dir / "docs" / "images");  // pictures a page makes land here, not in the source
        fs::create_directories(Dir / "home" / ".config");
        // The runtime folder holds the live programs' sockets, whose paths
        // must stay short (a Unix socket's path has about 100 bytes): a
        // folder of its own in the temporary folder, not under Dir.
        std::string Template = (fs::temp_directory_path() / "doc-run-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Template.data()), nullptr) << "cannot make a runtime folder";
        RunDir = Template;  // mkdtemp makes it 0700
    }
    void TearDown() override {
        if (!RunDir.empty()) fs::remove_all(RunDir);
        FilesTest::TearDown();
    }
    fs::path RunDir;

    testing_support::TRun Run(const TBlock& B, int Index) {
        const fs::path Script = Dir / (".block-" + std::to_string(Index) + ".sh");
        std::ofstream(Script, std::ios::binary) << "set -eo pipefail\n" << B.Text;
        const std::string Env = "cd '" + Dir.string() + "' && env HOME='" + (Dir / "home").string() +
                                "' XDG_CONFIG_HOME='" + (Dir / "home" / ".config").string() + "' XDG_RUNTIME_DIR='" +
                                RunDir.string() + "' PATH='" STATMACH_DOC_PROGRAMS ":'\"$PATH\" ";
        return testing_support::RunProgram(Env + "timeout 300 bash", "'" + Script.string() + "'");
    }
};

TEST_P(DocBlocks, EveryBlockIsRunOrMarked) {
    const std::string Name = GetParam();
    std::vector<std::string> Faults;
    const std::vector<TBlock> Blocks = BlocksOf(Read(Source / Name), Faults);
    for (const std::string& F : Faults) ADD_FAILURE() << Name << ": " << F;
    Prepare();
    std::optional<testing_support::TRun> Last;
    int Index = 0;
    for (const TBlock& B : Blocks) {
        const std::string Where = Name + ":" + std::to_string(B.Line) + ": ";
        ++Index;
        if (B.Mark.empty()) {
            ADD_FAILURE() << Where
                          << "a code block that is neither run nor marked: put <!-- doc: run --> (or output, file, "
                             "excerpt, skip WHY) on the line before it";
        } else if (B.Mark == "run") {
            int Status = 0;
            if (B.Argument.rfind("status=", 0) == 0) Status = std::stoi(B.Argument.substr(7));
            else if (!B.Argument.empty()) ADD_FAILURE() << Where << "run takes status=N, not '" << B.Argument << "'";
            Last = Run(B, Index);
            EXPECT_EQ(Last->Status, Status) << Where << "the block ended with status " << Last->Status << "\n"
                                            << B.Text << Last->Err;
        } else if (B.Mark == "output") {
            if (!Last) {
                ADD_FAILURE() << Where << "an output block with no run block before it";
                continue;
            }
            std::string Printed;
            for (const std::string& L : Last->Lines) Printed += L + "\n";
            EXPECT_EQ(Printed, B.Text) << Where << "the block is not what the run before it printed";
        } else if (B.Mark == "file") {
            if (B.Argument.empty() || B.Argument.find("..") != std::string::npos || B.Argument[0] == '/') {
                ADD_FAILURE() << Where << "file needs a name inside the page's folder";
                continue;
            }
            fs::create_directories((Dir / B.Argument).parent_path());
            std::ofstream(Dir / B.Argument, std::ios::binary) << B.Text;
        } else if (B.Mark == "excerpt") {
            const std::string File = Read(Source / B.Argument);
            if (File.empty()) {
                ADD_FAILURE() << Where << "excerpt of '" << B.Argument << "', which is not there";
                continue;
            }
            std::stringstream Lines(B.Text), Of(File);
            std::vector<std::string> Have;
            for (std::string L; std::getline(Of, L);) Have.push_back(Code(L));
            for (std::string L; std::getline(Lines, L);) {
                const std::string T = Code(L);
                if (T.empty() || T.rfind("// ...", 0) == 0 || T == "...") continue;
                EXPECT_NE(std::find(Have.begin(), Have.end(), T), Have.end())
                    << Where << "'" << T << "' is not a line of " << B.Argument;
            }
        } else if (B.Mark == "skip") {
            EXPECT_FALSE(B.Argument.empty()) << Where << "skip needs the reason the block is not run";
        } else if (B.Mark == "package_check") {
            EXPECT_TRUE(Name == "README.md" || Name == "docs/install.md")
                << Where << "scripts/package_check.sh reads README.md and docs/install.md only";
            EXPECT_FALSE(B.Argument.empty() || B.Argument.find("..") != std::string::npos || B.Argument[0] == '/')
                << Where << "package_check needs source, package or a file name inside the check's folder";
            const std::string Reader = "page_block " + Name + " " + B.Argument;
            EXPECT_NE(Read(Source / "scripts" / "package_check.sh").find(Reader), std::string::npos)
                << Where << "scripts/package_check.sh does not read this block ('" << Reader << "')";
        } else {
            ADD_FAILURE() << Where << "unknown mark '" << B.Mark << "'";
        }
    }
}

// Every picture a page shows is there (they live in docs/images/).
TEST_P(DocBlocks, EveryPictureIsThere) {
    const std::string Name = GetParam();
    const std::string Page = Read(Source / Name);
    static const std::regex Picture(R"re(!\[[^\]]*\]\(([^)\s]+)\))re");
    int Pictures = 0;
    for (auto It = std::sregex_iterator(Page.begin(), Page.end(), Picture); It != std::sregex_iterator(); ++It) {
        ++Pictures;
        const fs::path Where = (Source / Name).parent_path() / (*It)[1].str();
        EXPECT_TRUE(fs::is_regular_file(Where)) << Name << ": the picture " << (*It)[1].str() << " is not there";
        EXPECT_NE(Where.lexically_normal().string().find("/docs/images/"), std::string::npos)
            << Name << ": the picture " << (*It)[1].str() << " is not in docs/images/";
    }
    if (Name == "README.md") {
        EXPECT_GT(Pictures, 0) << "the README shows the demo's picture";
    }
}

// The marks themselves: a block without one, or one that lost its block, is found.
TEST(DocBlocksReader, FindsUnmarkedBlocksAndLostMarks) {
    std::vector<std::string> Faults;
    auto Blocks = BlocksOf("Intro\n\n<!-- doc: run -->\n```\ntrue\n```\n\n```\nbare\n```\n<!-- doc: skip -->\ntext\n"
                           "<!-- package_check: hello.cpp -->\n```cpp\nint main() {}\n```\n```\nopen\n",
                           Faults);
    ASSERT_EQ(Blocks.size(), 3u);
    EXPECT_EQ(Blocks[0].Mark, "run");
    EXPECT_EQ(Blocks[0].Text, "true\n");
    EXPECT_EQ(Blocks[1].Mark, "");
    EXPECT_EQ(Blocks[1].Line, 8);
    EXPECT_EQ(Blocks[2].Mark, "package_check");
    EXPECT_EQ(Blocks[2].Argument, "hello.cpp");
    EXPECT_EQ(Faults, (std::vector<std::string>{"line 11: the mark 'skip' is not followed by a code block",
                                                "line 17: the code block is not closed"}));
}

std::string TestName(const ::testing::TestParamInfo<std::string>& Info) {
    std::string N = Info.param;
    for (char& C : N)
        if (!isalnum(static_cast<unsigned char>(C))) C = '_';
    return N;
}

INSTANTIATE_TEST_SUITE_P(Pages, DocBlocks, ::testing::ValuesIn(Pages()), TestName);

} // namespace
