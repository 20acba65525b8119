#include "platform/Stream/File.h"

#include <cerrno>
#include <ctime>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Exception.h"

namespace platform {

namespace {

std::string Reason(int Error) { return std::strerror(Error); }

// What kind of thing a non-regular file is, for the message that refuses it.
const char* KindOf(mode_t Mode) {
    if (S_ISDIR(Mode)) return "a directory";
    if (S_ISFIFO(Mode)) return "a FIFO";
    if (S_ISCHR(Mode)) return "a character device";
    if (S_ISBLK(Mode)) return "a block device";
    if (S_ISSOCK(Mode)) return "a socket";
    return "not a regular file";
}

std::string Size(size_t Bytes) {
    if (Bytes >= (size_t{1} << 20) && Bytes % (size_t{1} << 20) == 0)
        return std::to_string(Bytes >> 20) + " MiB";
    return std::to_string(Bytes) + " bytes";
}

class TFd {
  public:
    explicit TFd(int Fd) : FFd(Fd) {}
    ~TFd() {
        if (FFd >= 0) ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    // Closes now and says whether the close reported an error (a deferred
    // write error shows up here on some file systems).
    int Close() {
        int R = ::close(FFd);
        FFd = -1;
        return R == 0 ? 0 : errno;
    }

  private:
    int FFd;
};

// Reads Fd to its end, refusing more than Limit bytes. Returns 0 or an errno;
// EFBIG when there was more than the limit.
int ReadBounded(int Fd, size_t Limit, std::string& Out) {
    Out.clear();
    char Buffer[65536];
    for (;;) {
        ssize_t N = ::read(Fd, Buffer, sizeof Buffer);
        if (N < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (N == 0) return 0;
        if (Out.size() + static_cast<size_t>(N) > Limit) return EFBIG;
        Out.append(Buffer, static_cast<size_t>(N));
    }
}

int WriteAllTo(int Fd, std::string_view Data) {
    while (!Data.empty()) {
        ssize_t N = ::write(Fd, Data.data(), Data.size());
        if (N < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (N == 0) return EIO;
        Data.remove_prefix(static_cast<size_t>(N));
    }
    return 0;
}

std::string DirectoryOf(const std::string& Path) {
    size_t Slash = Path.find_last_of('/');
    if (Slash == std::string::npos) return ".";
    if (Slash == 0) return "/";
    return Path.substr(0, Slash);
}

std::string BaseOf(const std::string& Path) {
    size_t Slash = Path.find_last_of('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// Whether the kernel would follow the link Link (whose lstat is L): not in a
// sticky folder that everyone may write to (/tmp, a shared drop folder)
// when the link is neither the writer's own nor the folder's owner's, as
// the kernel's protected-links rule has it. Another user may plant a link
// there under the name about to be written; following it by hand would
// write wherever that user chose with this writer's rights. Raises naming
// the path when it must not be followed.
void CheckLinkMayBeFollowed(const std::string& Path, const std::string& Link, const struct stat& L) {
    const std::string Folder = DirectoryOf(Link);
    struct stat F;
    if (::stat(Folder.c_str(), &F) != 0) throw Exception("cannot write " + Excerpt(Path) + ": " + Reason(errno));
    const bool Shared = (F.st_mode & S_ISVTX) && (F.st_mode & S_IWOTH);
    if (!Shared || L.st_uid == ::geteuid() || L.st_uid == F.st_uid) return;
    throw Exception("cannot write " + Excerpt(Path, 200) + ": " + (Link == Path ? "it" : Excerpt(Link, 200)) +
                    " is a link of another user's (uid " + std::to_string(L.st_uid) + ") in the shared folder " +
                    Excerpt(Folder, 200) + "; such a link is not followed, nothing was written");
}

// The file a chain of symbolic links at Path ends at (which need not exist
// yet: saving through a dangling link creates the file it names). Each link
// is followed only where the kernel would follow it.
std::string FollowLinks(const std::string& Path) {
    std::string At = Path;
    for (int Hops = 0; Hops < 40; ++Hops) {
        struct stat S;
        if (::lstat(At.c_str(), &S) != 0 || !S_ISLNK(S.st_mode)) return At;
        CheckLinkMayBeFollowed(Path, At, S);
        std::string Target(static_cast<size_t>(S.st_size > 0 ? S.st_size : PATH_MAX) + 1, '\0');
        ssize_t N = ::readlink(At.c_str(), Target.data(), Target.size());
        if (N < 0) throw Exception("cannot write " + Excerpt(Path) + ": " + Reason(errno));
        Target.resize(static_cast<size_t>(N));
        At = !Target.empty() && Target[0] == '/' ? Target : DirectoryOf(At) + "/" + Target;
    }
    throw Exception("cannot write " + Excerpt(Path) + ": " + Reason(ELOOP));
}

// Over a file size limit (ulimit -f) a write raises SIGXFSZ, which ends the
// program and leaves the temporary behind. While this lives the signal is
// held back for this thread, so the write fails with EFBIG instead and is
// handled like any other failure; a signal raised meanwhile is taken away.
class TFileSizeSignalHeld {
public:
    TFileSizeSignalHeld() {
        sigemptyset(&FSignal);
        sigaddset(&FSignal, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &FSignal, &FOld);
    }
    ~TFileSizeSignalHeld() {
        if (!sigismember(&FOld, SIGXFSZ)) {
            const timespec Now{0, 0};
            while (sigtimedwait(&FSignal, nullptr, &Now) == SIGXFSZ) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }
    TFileSizeSignalHeld(const TFileSizeSignalHeld&) = delete;
    TFileSizeSignalHeld& operator=(const TFileSizeSignalHeld&) = delete;

private:
    sigset_t FSignal, FOld;
};

mode_t CurrentUmask() {
    mode_t Mask = ::umask(022);
    ::umask(Mask);
    return Mask;
}

} // namespace

std::string Excerpt(std::string_view Text, size_t Max) {
    std::string Out;
    const bool Cut = Text.size() > Max;
    size_t End = Cut ? Max : Text.size();
    // Cut at a character's start, not inside one.
    while (Cut && End > 0 && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80)
        --End;
    for (char C : Text.substr(0, End))
        Out += static_cast<unsigned char>(C) < 0x20 || C == 0x7F ? '?' : C;
    if (Cut) Out += "... (" + std::to_string(Text.size()) + " characters)";
    return Out;
}

std::string ReadStandardInput(size_t Limit) {
    std::string Data;
    int Error = ReadBounded(STDIN_FILENO, Limit, Data);
    if (Error == EFBIG)
        throw Exception("standard input: more than " + Size(Limit) +
                        " came in, more than any file this reads; refused");
    if (Error) throw Exception("standard input: " + Reason(Error));
    return Data;
}

std::string ReadWholeFile(const std::string& Path, size_t Limit) {
    std::string Data;
    const std::string Name = Excerpt(Path, 200);
    // Not blocking, so a FIFO with no writer is refused instead of waited on.
    TFd Fd(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (Fd.Get() < 0) throw Exception(Name + ": " + Reason(errno));
    struct stat S;
    if (::fstat(Fd.Get(), &S) != 0) throw Exception(Name + ": " + Reason(errno));
    if (!S_ISREG(S.st_mode))
        throw Exception(Name + ": is " + std::string(KindOf(S.st_mode)) + ", not a file to read");
    if (static_cast<uint64_t>(S.st_size) > Limit)
        throw Exception(Name + ": is " + std::to_string(S.st_size) + " bytes, more than the " + Size(Limit) +
                        " any file this reads can be; refused");
    ::fcntl(Fd.Get(), F_SETFL, ::fcntl(Fd.Get(), F_GETFL) & ~O_NONBLOCK);
    int Error = ReadBounded(Fd.Get(), Limit, Data);
    if (Error == EFBIG) throw Exception(Name + ": grew past " + Size(Limit) + " while being read; refused");
    if (Error) throw Exception(Name + ": " + Reason(Error));
    return Data;
}

void WriteFileReplacing(const std::string& Path, std::string_view Data) {
    const std::string Name = Excerpt(Path, 200);
    auto Fail = [&](int Error, const std::string& What = {}) -> void {
        throw Exception("cannot write " + Name + ": " + (What.empty() ? Reason(Error) : What));
    };
    if (Path.empty()) Fail(ENOENT);
    const std::string Target = FollowLinks(Path);
    struct stat Old;
    bool Exists = ::stat(Target.c_str(), &Old) == 0;
    if (!Exists && errno != ENOENT) Fail(errno);
    if (Exists && !S_ISREG(Old.st_mode))
        Fail(0, std::string("it is ") + KindOf(Old.st_mode) + ", not a file to replace; nothing was written");
    const mode_t Mode = Exists ? (Old.st_mode & 07777) : (0666 & ~CurrentUmask());

    // ".NAME.XXXXXX" beside the target, the name cut so that the whole stays
    // within NAME_MAX however long the target's name is.
    std::string Base = BaseOf(Target);
    const size_t Room = NAME_MAX - std::strlen(".") - std::strlen(".XXXXXX");
    if (Base.size() > Room) {
        size_t End = Room;
        while (End > 0 && (static_cast<unsigned char>(Base[End]) & 0xC0) == 0x80)
            --End;
        Base.resize(End);
    }
    std::string Temp = DirectoryOf(Target) + "/." + Base + ".XXXXXX";
    // mkostemp: O_CREAT | O_EXCL (never through a link), mode 0600, a random name.
    TFd Fd(::mkostemp(Temp.data(), O_CLOEXEC));
    if (Fd.Get() < 0) Fail(errno);
    int Error;
    {
        TFileSizeSignalHeld Held;
        Error = WriteAllTo(Fd.Get(), Data);
    }
    // The old file's owner, then its mode, each only as far as this writer
    // may give them: root saving a user's file gives it back to the user; a
    // plain user cannot give a file away, and that is no failure, but then
    // the new file (now the writer's, or of the writer's group) does not
    // take a set-user or set-group bit meant for someone else.
    mode_t Kept = Mode;
    struct stat New;
    if (!Error && Exists && ::fstat(Fd.Get(), &New) != 0) Error = errno;
    if (!Error && Exists) {
        bool OwnerKept = New.st_uid == Old.st_uid, GroupKept = New.st_gid == Old.st_gid;
        if (!OwnerKept || !GroupKept) {
            if (::fchown(Fd.Get(), Old.st_uid, Old.st_gid) == 0)
                OwnerKept = GroupKept = true;
            else if (::fchown(Fd.Get(), static_cast<uid_t>(-1), Old.st_gid) == 0)
                GroupKept = true;
        }
        if (!OwnerKept) Kept &= ~mode_t{S_ISUID};
        if (!GroupKept) Kept &= ~mode_t{S_ISGID};
    }
    if (!Error && ::fchmod(Fd.Get(), Kept) != 0) Error = errno;
    if (!Error && ::fsync(Fd.Get()) != 0) Error = errno;
    if (int CloseError = Fd.Close(); !Error) Error = CloseError;
    // Always a rename, also over a file with other hard links: this name gets
    // the new file and the other names keep the old one whole. Writing in
    // place would keep the link, but a failure half-way would damage the
    // file under every name, and a link another user made to a file of this
    // writer's would be written through; so the link is given up instead.
    if (!Error && ::rename(Temp.c_str(), Target.c_str()) != 0) Error = errno;
    if (Error) {
        ::unlink(Temp.c_str());
        Fail(0, Reason(Error) + "; the file is as it was");
    }
    // The rename itself reaches the disk with the directory.
    if (int Dir = ::open(DirectoryOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); Dir >= 0) {
        (void)::fsync(Dir);
        ::close(Dir);
    }
}

int StatusAfterStandardOutput(int Status, const std::string& Program) {
    std::cout.flush();
    const bool Lost = !std::cout || std::fflush(stdout) != 0 || std::ferror(stdout);
    if (!Lost) return Status;
    std::cerr << Program << ": cannot write to standard output: what was written there is incomplete\n";
    return Status == 0 ? 1 : Status;
}

void WriteOutputFile(const std::string& Path, std::string_view Data) {
    if (Path != "-") return WriteFileReplacing(Path, Data);
    std::fflush(stdout);
    if (int Error = WriteAllTo(STDOUT_FILENO, Data))
        throw Exception("cannot write to standard output: " + Reason(Error));
}

} // namespace platform
