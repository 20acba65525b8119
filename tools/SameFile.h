#pragma once
// No program writes over a file it is reading: an output is compared with
// each input by device and inode (so another spelling, a link or standard
// output sent to the input are the same file too), before anything is written.

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Stream/File.h"

namespace tools {

// Out ("-" for standard output) is one of Inputs ("-" for standard input
// is none): the refusal to say, naming both; nothing when Out is another
// file or not there yet.
inline std::optional<std::string> OutputIsAnInput(const std::string& Out, const std::vector<std::string>& Inputs) {
    struct stat O {};
    if (Out == "-" ? ::fstat(STDOUT_FILENO, &O) != 0 : ::stat(Out.c_str(), &O) != 0) return std::nullopt;
    if (!S_ISREG(O.st_mode)) return std::nullopt;
    for (const std::string& In : Inputs) {
        struct stat I {};
        if (In == "-" || ::stat(In.c_str(), &I) != 0) continue;
        if (I.st_dev == O.st_dev && I.st_ino == O.st_ino)
            return (Out == "-" ? std::string("standard output") : platform::Excerpt(Out, 200)) + " is " +
                   platform::Excerpt(In, 200) + ", which is being read: nothing was written; give another output";
    }
    return std::nullopt;
}

} // namespace tools
