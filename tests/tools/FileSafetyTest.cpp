// Files under bad conditions: a full disk, a planted link, a FIFO, a
// directory, a device, an endless input. Nothing that was there is damaged,
// nothing is read without bound, and every failure is an error with a
// non-zero status, from the file layer up through every program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/Programs.h"
#include "platform/Exception.h"
#include "platform/Stream/File.h"

namespace fs = std::filesystem;
using platform::Exception;
using testing_support::RunProgram;

namespace {

const char* const TinyForm =
    "object Form1: TForm\n  Left = 0\n  Top = 0\n  Width = 200\n  Height = 100\nend\n";

std::string Slurp(const std::string& P) {
    std::ifstream In(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

void Put(const std::string& P, const std::string& Data) { std::ofstream(P, std::ios::binary) << Data; }

// Names in Dir other than those given: a temporary file left behind.
std::vector<std::string> Others(const fs::path& Dir, std::initializer_list<std::string> Known) {
    std::vector<std::string> Out;
    for (const auto& E : fs::directory_iterator(Dir)) {
        std::string N = E.path().filename().string();
        if (std::find(Known.begin(), Known.end(), N) == Known.end()) Out.push_back(N);
    }
    return Out;
}

std::string Quote(const std::string& S) { return "'" + S + "'"; }

class FileSafetyTest : public testing_support::FilesTest {
  protected:
    void TearDown() override {
        if (Mounted) ::umount2(Full.c_str(), MNT_DETACH);
        testing_support::FilesTest::TearDown();
    }

    // A folder on a nearly full disk: a small tmpfs where one can be mounted;
    // otherwise empty, and the caller falls back to a file size limit.
    bool MountSmallDisk() {
        Full = Path("full");
        fs::create_directories(Full);
        // STATMACH_TEST_NO_MOUNT=1 tries the fallback where mounting would work.
        if (std::getenv("STATMACH_TEST_NO_MOUNT")) return false;
        Mounted = ::mount("tmpfs", Full.c_str(), "tmpfs", 0, "size=256k") == 0;
        return Mounted;
    }

    // Takes what room is left on the small disk, so the next write fails.
    void FillDisk() const {
        std::ofstream Filler(Full + "/filler", std::ios::binary);
        const std::string Block(4096, 'f');
        for (int I = 0; I < 1000 && Filler; ++I)
            Filler.write(Block.data(), static_cast<std::streamsize>(Block.size())).flush();
    }

    // Runs Body in a child whose files may not grow past Bytes (the fallback
    // for a full disk); the child's exit status is 0 when Body returned true.
    static int WithFileSizeLimit(size_t Bytes, const std::function<bool()>& Body) {
        pid_t Child = ::fork();
        if (Child == 0) {
            // SIGXFSZ left as it is: the write must fail, not end the program.
            rlimit L{Bytes, Bytes};
            ::setrlimit(RLIMIT_FSIZE, &L);
            ::_exit(Body() ? 0 : 1);
        }
        int Status = 0;
        ::waitpid(Child, &Status, 0);
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    }

    // A shell prefix that limits the files a program writes to 8 KiB
    // (SIGXFSZ as it is: the programs must fail the write, not die of it).
    static std::string Limited(const std::string& Program) {
        return "sh -c \"ulimit -f 16; exec " + Program;
    }

    std::string Full;
    bool Mounted = false;
};

// ---------------------------------------------------------------- writing

TEST_F(FileSafetyTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    const std::string Big(64 * 1024, 'x');
    if (MountSmallDisk()) {
        const std::string Target = Full + "/a.dfm";
        Put(Target, "old contents\n");
        FillDisk();
        try {
            platform::WriteFileReplacing(Target, Big);
            ADD_FAILURE() << "a write onto a full disk was reported as done";
        } catch (const Exception& E) {
            EXPECT_NE(E.Message().find("a.dfm"), std::string::npos) << E.Message();
            EXPECT_NE(E.Message().find("as it was"), std::string::npos) << E.Message();
        }
        EXPECT_EQ(Slurp(Target), "old contents\n");
        EXPECT_EQ(Others(Full, {"a.dfm", "filler"}), std::vector<std::string>{});
    } else {
        const std::string Target = Path("a.dfm");
        Put(Target, "old contents\n");
        EXPECT_EQ(WithFileSizeLimit(4096,
                                    [&] {
                                        try {
                                            platform::WriteFileReplacing(Target, Big);
                                            return false;
                                        } catch (const Exception&) {
                                            return true;
                                        }
                                    }),
                  0);
        EXPECT_EQ(Slurp(Target), "old contents\n");
        EXPECT_EQ(Others(Dir, {"a.dfm", "full"}), std::vector<std::string>{});
    }
}

TEST_F(FileSafetyTest, AWriteKeepsTheModeAndFollowsALinkToTheRealFile) {
    const std::string Real = Path("real.dfm"), Link = Path("link.dfm");
    Put(Real, "old\n");
    ::chmod(Real.c_str(), 0600);
    fs::create_symlink("real.dfm", Link);
    platform::WriteFileReplacing(Link, "new\n");
    EXPECT_TRUE(fs::is_symlink(Link)) << "the link stays a link";
    EXPECT_EQ(Slurp(Real), "new\n") << "the file it points at is the one replaced";
    struct stat S;
    ASSERT_EQ(::stat(Real.c_str(), &S), 0);
    EXPECT_EQ(S.st_mode & 07777, 0600u);
    // A dangling link: the file it names is made.
    fs::create_symlink("made.dfm", Path("dangling.dfm"));
    platform::WriteFileReplacing(Path("dangling.dfm"), "made\n");
    EXPECT_EQ(Slurp(Path("made.dfm")), "made\n");
    EXPECT_TRUE(fs::is_symlink(Path("dangling.dfm")));
}

TEST_F(FileSafetyTest, APlantedSideFileIsNeitherFollowedNorDeleted) {
    const std::string Victim = Path("victim.txt"), Target = Path("a.dfm");
    Put(Victim, "precious\n");
    Put(Target, "old\n");
    fs::create_symlink(Victim, Target + ".saving");
    Put(Target + ".tmp", "the user's own\n");
    platform::WriteFileReplacing(Target, "new\n");
    EXPECT_EQ(Slurp(Target), "new\n");
    EXPECT_EQ(Slurp(Victim), "precious\n");
    EXPECT_TRUE(fs::is_symlink(Target + ".saving"));
    EXPECT_EQ(Slurp(Target + ".tmp"), "the user's own\n");
}

TEST_F(FileSafetyTest, WhatIsNotARegularFileIsRefusedUntouched) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    fs::create_directory(Path("dir"));
    struct TCase {
        std::string Target, Says;
    } Cases[] = {
        {Path("fifo"), "FIFO"}, {Path("dir"), "directory"}, {"/dev/null", "device"}, {"/dev/full", "device"}};
    for (const TCase& C : Cases) {
        try {
            platform::WriteFileReplacing(C.Target, "data\n");
            ADD_FAILURE() << C.Target << " was written";
        } catch (const Exception& E) {
            EXPECT_NE(E.Message().find(C.Says), std::string::npos) << E.Message();
            EXPECT_NE(E.Message().find(C.Target), std::string::npos) << E.Message();
        }
    }
    struct stat S;
    ASSERT_EQ(::lstat(Path("fifo").c_str(), &S), 0);
    EXPECT_TRUE(S_ISFIFO(S.st_mode));
    ASSERT_EQ(::lstat("/dev/null", &S), 0);
    EXPECT_TRUE(S_ISCHR(S.st_mode));
    EXPECT_EQ(Others(Dir, {"fifo", "dir"}), std::vector<std::string>{});
}

TEST_F(FileSafetyTest, TheLongestLegalNameSaves) {
    const std::string Name = std::string(250, 'n') + ".dfm"; // 254 characters
    platform::WriteFileReplacing(Path(Name), "data\n");
    EXPECT_EQ(Slurp(Path(Name)), "data\n");
    EXPECT_EQ(Others(Dir, {Name}), std::vector<std::string>{});
}

// Replacing by rename gives this name a new file; the other names of a hard
// link keep the old contents whole (never a half-written file under any name).
TEST_F(FileSafetyTest, AHardLinkKeepsTheOldContentsUnderItsOtherName) {
    Put(Path("a.dfm"), "old\n");
    fs::create_hard_link(Path("a.dfm"), Path("b.dfm"));
    platform::WriteFileReplacing(Path("a.dfm"), "new\n");
    EXPECT_EQ(Slurp(Path("a.dfm")), "new\n");
    EXPECT_EQ(Slurp(Path("b.dfm")), "old\n");
}

// A link planted by another user (nobody, made as that user) is followed
// only where the kernel would follow it: never in a sticky folder that
// everyone may write to, unless it is the folder owner's. The file it
// points at (the writer's own, private) is never touched then.
TEST_F(FileSafetyTest, ALinkPlantedByAnotherUserInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user (setpriv --reuid=65534)";
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv is not installed";
    ::chmod(Dir.c_str(), 0755);  // nobody may pass through to the shared folders
    struct TCase {
        const char* Name;
        mode_t FolderMode;
        uid_t FolderOwner;
        bool ByNobody;  // the link is made by nobody, else by this writer
        bool Followed;
    } Cases[] = {
        {"sticky shared folder, another user's link", 01777, 0, true, false},
        {"sticky shared folder, the writer's own link", 01777, 0, false, true},
        {"sticky shared folder of the link's owner", 01777, 65534, true, true},
        {"shared folder without the sticky bit", 0777, 0, true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Shared = Path("shared"), Private = Path("private.txt");
        fs::remove_all(Shared);
        ASSERT_EQ(::mkdir(Shared.c_str(), 0700), 0);
        ASSERT_EQ(::chown(Shared.c_str(), C.FolderOwner, C.FolderOwner), 0);
        ASSERT_EQ(::chmod(Shared.c_str(), C.FolderMode), 0);
        Put(Private, "root's own\n");
        ::chmod(Private.c_str(), 0600);
        const std::string Link = Shared + "/diagram.svg";
        const std::string Make = (C.ByNobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") +
                                 std::string("ln -s ") + Private + " " + Link;
        ASSERT_EQ(std::system(Make.c_str()), 0) << Make;
        struct stat L;
        ASSERT_EQ(::lstat(Link.c_str(), &L), 0);
        ASSERT_EQ(L.st_uid, C.ByNobody ? 65534u : 0u);
        bool Written = true;
        try {
            platform::WriteFileReplacing(Link, "<svg/>\n");
        } catch (const Exception& E) {
            Written = false;
            EXPECT_NE(E.Message().find(Link), std::string::npos) << E.Message();
            EXPECT_NE(E.Message().find("another user"), std::string::npos) << E.Message();
        }
        EXPECT_EQ(Written, C.Followed);
        EXPECT_EQ(Slurp(Private), C.Followed ? "<svg/>\n" : "root's own\n");
        EXPECT_TRUE(fs::is_symlink(Link)) << "the link stays as it was";
        struct stat P;
        ASSERT_EQ(::stat(Private.c_str(), &P), 0);
        EXPECT_EQ(P.st_uid, 0u);
        EXPECT_EQ(P.st_mode & 07777, 0600u);
        EXPECT_EQ(Others(Shared, {"diagram.svg"}), std::vector<std::string>{});
    }
}

// Root saving another user's file gives it back to that user with its mode,
// the set-user bit too; a set-user bit of a file the writer cannot give back
// (nobody saving a file of root's in a folder nobody may write) is dropped.
TEST_F(FileSafetyTest, OwnerAndModeAreKeptOnlyAsFarAsTheWriterMay) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user (setpriv --reuid=65534)";
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv is not installed";
    ::chmod(Dir.c_str(), 0777);
    const std::string Theirs = Path("theirs.dfm");
    Put(Theirs, "old\n");
    ASSERT_EQ(::chown(Theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(Theirs.c_str(), 04750), 0);
    platform::WriteFileReplacing(Theirs, "new\n");
    struct stat S;
    ASSERT_EQ(::stat(Theirs.c_str(), &S), 0);
    EXPECT_EQ(S.st_uid, 65534u);
    EXPECT_EQ(S.st_gid, 65534u);
    EXPECT_EQ(S.st_mode & 07777, 04750u);

    // nobody replaces root's set-user file (the folder lets it): the new file
    // is nobody's and no set-user program of nobody's is made from it.
    const std::string Roots = Path("roots.dfm");
    Put(Roots, "old\n");
    ASSERT_EQ(::chmod(Roots.c_str(), 04777), 0);
    const std::string Save = "setpriv --reuid=65534 --regid=65534 --clear-groups " + std::string(FORMCONV_PATH) +
                             " " + Path("in.dfm") + " " + Roots + " 2>" + Path("err");
    Put(Path("in.dfm"), TinyForm);
    ::chmod(Path("in.dfm").c_str(), 0644);
    if (std::system(Save.c_str()) != 0) GTEST_SKIP() << "nobody cannot run the converter here: " << Slurp(Path("err"));
    ASSERT_EQ(::stat(Roots.c_str(), &S), 0);
    EXPECT_EQ(S.st_uid, 65534u);
    EXPECT_EQ(S.st_mode & 07777, 0777u) << "the set-user bit went with the owner";
}

// ---------------------------------------------------------------- reading

TEST_F(FileSafetyTest, ReadingRefusesWhatIsNotAFileWithPathAndReason) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0); // no writer: must not wait for one
    fs::create_directory(Path("dir"));
    { std::ofstream Huge(Path("huge.dfm")); }
    fs::resize_file(Path("huge.dfm"), platform::MaxInputFileSize + 1); // sparse: no disk taken
    struct TCase {
        std::string Source, Says;
    } Cases[] = {
        {Path("dir"), "directory"},
        {Path("fifo"), "FIFO"},
        {"/dev/zero", "device"},
        {"/dev/urandom", "device"},
        {Path("missing"), "No such file"},
        {Path("huge.dfm"), std::to_string(platform::MaxInputFileSize + 1) + " bytes"},
    };
    for (const TCase& C : Cases) {
        try {
            platform::ReadWholeFile(C.Source);
            ADD_FAILURE() << C.Source << " was read";
        } catch (const Exception& E) {
            EXPECT_NE(E.Message().find(C.Source), std::string::npos) << E.Message();
            EXPECT_NE(E.Message().find(C.Says), std::string::npos) << E.Message();
        }
    }
    EXPECT_EQ(platform::ReadWholeFile(Path("huge.dfm"), platform::MaxInputFileSize + 1).size(),
              platform::MaxInputFileSize + 1);
}

TEST(ExcerptTest, QuotesAtMostALine) {
    const std::string Long(50'000'000, 'a');
    const std::string E = platform::Excerpt(Long);
    EXPECT_LT(E.size(), 120u);
    EXPECT_NE(E.find("50000000 characters"), std::string::npos) << E;
    EXPECT_EQ(platform::Excerpt("two\nlines"), "two?lines");
    EXPECT_EQ(platform::Excerpt("short"), "short");
}

// ---------------------------------------------------------------- programs

struct TProgram {
    const char* Name;
    std::string Command; // with %IN% for the input and %OUT% for an output
};

TEST_F(FileSafetyTest, EveryProgramRefusesABadInputWithStatusOneAndThePath) {
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    fs::create_directory(Path("dir"));
    Put(Path("form.dfm"), TinyForm);
    const std::string Formconv = FORMCONV_PATH, Render = STATMACH_RENDER_PATH,
                      Designer = STATMACH_DESIGNER_PATH;
    const TProgram Programs[] = {
        {"formconv", Formconv + " %IN% " + Path("out.bin")},
        {"statmach-render", Render + " %IN% -o " + Path("out.png")},
        {"statmach-render --coverage",
         Render + " " + Path("form.dfm") + " --coverage %IN% -o " + Path("out.png")},
        {"statmach-designer FILE", Designer + " --headless --play close %IN%"},
        {"statmach-designer open:", Designer + " --headless --play open:%IN%"},
        {"statmach-designer opencoverage:", Designer + " --headless --play opencoverage:%IN%"},
        {"statmach-formc", std::string(STATMACH_FORMC_PATH) + " %IN% -o " + Path("out_form.h") + " --embed " + Path("out_form.cpp")},
    };
    const std::string Inputs[] = {Path("dir"), Path("fifo"), "/dev/zero", "/dev/urandom", Path("missing")};
    for (const TProgram& P : Programs)
        for (const std::string& In : Inputs) {
            std::string Command = P.Command;
            Command.replace(Command.find("%IN%"), 4, In);
            testing_support::TRun R = RunProgram("timeout 20 " + Command, "");
            EXPECT_EQ(R.Status, 1) << P.Name << " " << In << ": " << R.Err;
            EXPECT_NE(R.Err.find(In), std::string::npos) << P.Name << ": " << R.Err;
            EXPECT_EQ(std::count(R.Err.begin(), R.Err.end(), '\n'), 1) << P.Name << ": one line\n" << R.Err;
        }
    EXPECT_FALSE(fs::exists(Path("out.bin")));
    EXPECT_FALSE(fs::exists(Path("out.png")));
    EXPECT_FALSE(fs::exists(Path("out_form.h")));
    EXPECT_FALSE(fs::exists(Path("out_form.cpp")));
}

TEST_F(FileSafetyTest, AnEndlessStandardInputIsRefusedNotSwallowed) {
    // A memory limit far below what reading /dev/zero to its end would take
    // (not under AddressSanitizer, which reserves terabytes of address space
    // at start; there the time limit alone bounds the run).
#if defined(__SANITIZE_ADDRESS__)
    const std::string MemoryLimit;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    const std::string MemoryLimit;
#else
    const std::string MemoryLimit = "ulimit -v 1000000; ";
#endif
#else
    const std::string MemoryLimit = "ulimit -v 1000000; ";
#endif
    testing_support::TRun R =
        RunProgram("sh -c \"" + MemoryLimit + "timeout 60 " + std::string(FORMCONV_PATH) + " - " +
                       Path("out.bin") + " </dev/zero\"",
                   "");
    EXPECT_EQ(R.Status, 1) << R.Err;
    EXPECT_NE(R.Err.find("standard input"), std::string::npos) << R.Err;
    EXPECT_FALSE(fs::exists(Path("out.bin")));
}

TEST_F(FileSafetyTest, FormconvNeverDamagesItsOutput) {
    std::string Form = "object Form1: TForm\n  Caption = '" + std::string(200, 'c') + "'\n";
    for (int I = 0; I < 2000; ++I)
        Form += "  object P" + std::to_string(I) + ": TPanel\n  end\n";
    Form += "end\n";
    // Converting a file onto itself on a full disk: the only copy survives.
    const bool Small = MountSmallDisk();
    const std::string Dfm = (Small ? Full : Dir.string()) + "/x.dfm";
    Put(Dfm, Form);
    ASSERT_EQ(RunProgram(FORMCONV_PATH, Dfm + " " + Path("elsewhere.bin")).Status, 0)
        << "the form itself converts";
    if (Small) FillDisk();
    testing_support::TRun R = Small ? RunProgram(FORMCONV_PATH, Dfm + " " + Dfm)
                                    : RunProgram(Limited(FORMCONV_PATH) + " " + Dfm + " " + Dfm + "\"", "");
    EXPECT_EQ(R.Status, 1) << R.Err;
    EXPECT_NE(R.Err.find("x.dfm"), std::string::npos) << R.Err;
    EXPECT_EQ(Slurp(Dfm), Form) << "the input, which was also the output, is whole";
    // A device as output, and a full standard output.
    Put(Path("tiny.dfm"), TinyForm);
    R = RunProgram(FORMCONV_PATH, Path("tiny.dfm") + " /dev/full");
    EXPECT_EQ(R.Status, 1) << R.Err;
    EXPECT_NE(R.Err.find("/dev/full"), std::string::npos) << R.Err;
    R = RunProgram(FORMCONV_PATH, Path("tiny.dfm") + " - >/dev/full");
    EXPECT_EQ(R.Status, 1) << R.Err;
    EXPECT_NE(R.Err.find("standard output"), std::string::npos) << R.Err;
}

TEST_F(FileSafetyTest, PicturesAreWrittenWholeOrNotAtAll) {
    Put(Path("form.dfm"), TinyForm);
    const bool Small = MountSmallDisk();
    const std::string Out = (Small ? Full : Dir.string()) + "/picture";
    // A picture far larger than the room left: render (PNG and SVG) and the demo's snapshot.
    struct TCase {
        const char* Name;
        std::string Command, Target;
    } Cases[] = {
        {"render png",
         std::string(STATMACH_RENDER_PATH) + " " + STATMACH_DEMO_DFM + " --scale 4 -o " + Out + ".png",
         Out + ".png"},
        {"render svg", std::string(STATMACH_RENDER_PATH) + " " + STATMACH_DEMO_DFM + " -o " + Out + ".svg",
         Out + ".svg"},
        {"demo snapshot",
         std::string(STATMACH_DEMO_PATH) + " --headless --fast --play start,snapshot:" + Out +
             "-demo.png,close",
         Out + "-demo.png"},
    };
    for (const TCase& C : Cases)
        Put(C.Target, "old picture\n");
    if (Small) FillDisk();
    for (const TCase& C : Cases) {
        testing_support::TRun R =
            Small ? RunProgram(C.Command, "") : RunProgram(Limited(C.Command) + "\"", "");
        EXPECT_EQ(R.Status, 1) << C.Name << ": " << R.Err;
        EXPECT_EQ(Slurp(C.Target), "old picture\n") << C.Name;
    }
    EXPECT_EQ(Others(Small ? fs::path(Full) : Dir,
                     {"picture.png", "picture.svg", "picture-demo.png", "form.dfm", "full", "filler"}),
              std::vector<std::string>{});
}

TEST_F(FileSafetyTest, TheDemosPlayStopsAtAFailedActionWithStatusOne) {
    fs::create_directory(Path("dir"));
    struct TCase {
        std::string Play, Says;
    } Cases[] = {
        {"start,snapshot:" + Path("dir") + ",snapshot:" + Path("after.png") + ",close", "dir"},
        {"start,snapshot:" + Path("no/such/folder/x.png") + ",snapshot:" + Path("after.png"), "x.png"},
    };
    for (const TCase& C : Cases) {
        testing_support::TRun R = RunProgram(STATMACH_DEMO_PATH, "--headless --fast --play " + Quote(C.Play));
        EXPECT_EQ(R.Status, 1) << C.Play << "\n" << R.Err;
        EXPECT_NE(R.Err.find(C.Says), std::string::npos) << R.Err;
        EXPECT_FALSE(fs::exists(Path("after.png"))) << "nothing after the failed action is done: " << C.Play;
    }
    // A check box that is not there is refused, not a failure: said, status 1,
    // and the rest of the play is done.
    testing_support::TRun R = RunProgram(STATMACH_DEMO_PATH, "--headless --fast --play " +
                                         Quote("tick:NoSuchBox,snapshot:" + Path("after.png") + ",close"));
    EXPECT_EQ(R.Status, 1) << R.Err;
    EXPECT_NE(R.Err.find("action 1 (tick:NoSuchBox)"), std::string::npos) << R.Err;
    EXPECT_TRUE(fs::exists(Path("after.png"))) << "the play went on after the refused tick:";
}

TEST_F(FileSafetyTest, StatusTwoIsForAWrongCommandLineAndQuotesAreShort) {
    const std::string Long(100000, 'z');
    struct TCase {
        std::string Command;
        int Status;
    } Cases[] = {
        {std::string(FORMCONV_PATH) + " a", 2},
        {std::string(STATMACH_RENDER_PATH) + " --scale 17 a.dfm -o a.png", 2},
        {std::string(STATMACH_RENDER_PATH) + " --scale 99999999999999999999 a.dfm -o a.png", 2},
        {std::string(STATMACH_RENDER_PATH) + " --" + Long, 2},
        {std::string(STATMACH_DEMO_PATH) + " --" + Long, 2},
        {std::string(STATMACH_DEMO_PATH) + " --headless --play wait:" + Long, 2},
        {std::string(STATMACH_DEMO_PATH) + " --headless --play tick:" + Long, 1},
        {std::string(STATMACH_RENDER_PATH) + " " + Long + ".dfm -o a.png", 1},
    };
    for (const TCase& C : Cases) {
        testing_support::TRun R = RunProgram(C.Command, "");
        EXPECT_EQ(R.Status, C.Status) << C.Command.substr(0, 200) << "\n" << R.Err.substr(0, 500);
        EXPECT_LT(R.Err.size(), 2000u) << C.Command.substr(0, 200);
    }
}

TEST_F(FileSafetyTest, RenderRefusesPicturesItCannotMake) {
    // The largest form at scale 16: refused naming the limit, never an abort.
    Put(Path("large.dfm"),
        "object Form1: TForm\n  Left = 0\n  Top = 0\n  ClientWidth = 8000\n  ClientHeight = 8000\nend\n");
    testing_support::TRun R =
        RunProgram(STATMACH_RENDER_PATH, Path("large.dfm") + " --scale 16 -o " + Path("large.png"));
    EXPECT_EQ(R.Status, 1) << R.Err;
    EXPECT_NE(R.Err.find("pixels"), std::string::npos) << R.Err;
    EXPECT_FALSE(fs::exists(Path("large.png")));
    // A form with no width: no empty picture behind, and a message that says so.
    Put(Path("empty.dfm"),
        "object Form1: TForm\n  Left = 0\n  Top = 0\n  ClientWidth = 0\n  ClientHeight = 100\nend\n");
    for (const char* Out : {"empty.png", "empty.svg"}) {
        R = RunProgram(STATMACH_RENDER_PATH, Path("empty.dfm") + " -o " + Path(Out));
        EXPECT_EQ(R.Status, 1) << R.Err;
        EXPECT_NE(R.Err.find("nothing to draw"), std::string::npos) << R.Err;
        EXPECT_FALSE(fs::exists(Path(Out))) << Out;
    }
}

} // namespace

namespace {

// The designer's save: through a link, keeping the mode, never onto a FIFO
// or a device, with the longest legal name, and past a planted side file.
TEST_F(FileSafetyTest, TheDesignersSaveKeepsLinksModesAndOtherFiles) {
    const std::string Designer = STATMACH_DESIGNER_PATH, Demo = STATMACH_DEMO_DFM;
    Put(Path("real.dfm"), "old\n");
    ::chmod(Path("real.dfm").c_str(), 0600);
    fs::create_symlink("real.dfm", Path("link.dfm"));
    Put(Path("victim.txt"), "precious\n");
    fs::create_symlink(Path("victim.txt"), Path("link.dfm.saving"));
    testing_support::TRun R = RunProgram(Designer, "--headless --play save:" + Path("link.dfm") + " " + Demo);
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_TRUE(fs::is_symlink(Path("link.dfm")));
    EXPECT_EQ(Slurp(Path("real.dfm")), Slurp(Demo));
    struct stat S;
    ASSERT_EQ(::stat(Path("real.dfm").c_str(), &S), 0);
    EXPECT_EQ(S.st_mode & 07777, 0600u);
    EXPECT_EQ(Slurp(Path("victim.txt")), "precious\n");

    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
    for (const std::string& Target : {Path("fifo"), std::string("/dev/null")}) {
        R = RunProgram("timeout 20 " + Designer, "--headless --play save:" + Target + " " + Demo);
        EXPECT_EQ(R.Status, 1) << Target << ": " << R.Err;
        EXPECT_NE(R.Err.find("not a file to replace"), std::string::npos) << R.Err;
    }
    ASSERT_EQ(::lstat(Path("fifo").c_str(), &S), 0);
    EXPECT_TRUE(S_ISFIFO(S.st_mode));
    ASSERT_EQ(::lstat("/dev/null", &S), 0);
    EXPECT_TRUE(S_ISCHR(S.st_mode));

    const std::string Long = std::string(250, 'd') + ".dfm";
    R = RunProgram(Designer, "--headless --play save:" + Path(Long) + " " + Demo);
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(Slurp(Path(Long)), Slurp(Demo));
}

} // namespace

namespace {

// What a program lists or traces on standard output is part of its work: a
// full output is a failure, not a status 0.
TEST_F(FileSafetyTest, AFullStandardOutputIsAFailure) {
    const std::string Commands[] = {
        std::string(STATMACH_DESIGNER_PATH) + " --palette",
        std::string(STATMACH_DEMO_PATH) + " --headless --fast --trace --play start,wait:5,close",
        std::string(FORMCONV_PATH) + " " + STATMACH_DEMO_DFM + " -",
    };
    for (const std::string& C : Commands) {
        testing_support::TRun R = RunProgram(C + " >/dev/full", "");
        EXPECT_EQ(R.Status, 1) << C << "\n" << R.Err;
        EXPECT_NE(R.Err.find("standard output"), std::string::npos) << C << "\n" << R.Err;
    }
}

} // namespace
