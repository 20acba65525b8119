#pragma once
// Files on disk, read and written the same way by every program: a read is
// bounded and refuses what is not a regular file; a write never leaves a
// half-written file where the old one was.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The largest form or coverage file read. The biggest real forms are tens of
// kilobytes and a form of 64 MiB holds some hundred thousand controls, far
// beyond what anyone lays out; the bound keeps /dev/zero, a runaway pipe or a
// wrong file from being read until memory runs out.
inline constexpr size_t MaxInputFileSize = size_t{64} << 20;

// The whole of Path, at most Limit bytes. A directory, a FIFO, a device, a
// missing or unreadable file, or one larger than Limit raises an Exception
// that names the path and the reason. "-" is a file of that name here.
std::string ReadWholeFile(const std::string& Path, size_t Limit = MaxInputFileSize);
// Standard input to its end, at most Limit bytes: an endless stream is
// refused at the limit, not swallowed.
std::string ReadStandardInput(size_t Limit = MaxInputFileSize);

// Replaces the file at Path with Data. Data goes to a new file created
// exclusively beside it (an unpredictable name, never through a link), is
// flushed and synced, and is renamed over the target only when all of it was
// written, so any failure leaves the old file as it was and removes the new
// one. A symbolic link at Path is followed where the kernel would follow it:
// the file it points at is replaced and the link stays. A link of another
// user's in a sticky folder that everyone may write to (unless that user
// owns the folder) is refused, as the kernel's protected-links rule has it.
// The old file's owner and permissions are kept as far as the writer may
// give them (a set-user or set-group bit only with that owner or group); a
// new file gets the usual ones (0666 less the umask). A target that is not
// a regular file (directory, FIFO, device, socket) is refused. A file with
// other hard links is replaced under this name only: the other names keep
// the old contents, which nothing half-written can then damage.
// Raises an Exception naming the path and the reason.
void WriteFileReplacing(const std::string& Path, std::string_view Data);

// Like WriteFileReplacing, but "-" is standard output (written, flushed and
// checked, so a full or closed output is an error).
void WriteOutputFile(const std::string& Path, std::string_view Data);

// A program's status at its end, once what it wrote to standard output has
// been flushed: 1 with a message when any of it could not be written (a full
// disk, a closed pipe), so a lost trace or listing is not reported as done.
int StatusAfterStandardOutput(int Status, const std::string& Program);

// Text from outside, quoted for a message: at most a line, control
// characters shown as '?', a long one cut with its length said.
std::string Excerpt(std::string_view Text, size_t Max = 80);

} // namespace platform
