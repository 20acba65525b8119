// Form files as the programs meet them: from a path that may be a file, a
// link, a FIFO or a directory, read with a bound, converted, and written over
// an output that already holds something. Every failure is an Exception; the
// output is then either the whole new file or exactly the old one, and no
// temporary file is left beside it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/Stream/File.h"
#include "platform/Stream/FormData.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
    static const fs::path Dir = [] {
        fs::path D = fs::temp_directory_path() / ("form-file-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(D);
        return D;
    }();
    return Dir;
}

std::string Slurp(const fs::path& P) {
    std::ifstream In(P, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 2) return 0;
    const uint8_t Kind = Data[0], Bound = Data[1];
    std::string_view Bytes(reinterpret_cast<const char*>(Data + 2), Size - 2);
    const fs::path Dir = Folder();
    for (const auto& E : fs::directory_iterator(Dir)) fs::remove_all(E.path());
    const fs::path In = Dir / "in.dfm", Out = Dir / "out.bin";
    {
        std::ofstream(Dir / "real.dfm", std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    }
    switch (Kind % 5) {
    case 0: fs::rename(Dir / "real.dfm", In); break;
    case 1: fs::create_symlink("real.dfm", In); break;
    case 2: ::mkfifo(In.c_str(), 0600); break;
    case 3: fs::create_directory(In); break;
    default: fs::create_symlink("nowhere.dfm", In); break;
    }
    // The output: an old file, or (Kind & 8) a link to one.
    const std::string Old = "old output\n";
    std::ofstream(Dir / "old.bin", std::ios::binary) << Old;
    if (Kind & 8)
        fs::create_symlink("old.bin", Out);
    else
        fs::rename(Dir / "old.bin", Out);
    const fs::path Written = (Kind & 8) ? Dir / "old.bin" : Out;

    std::string Result;
    try {
        const std::string Input = platform::ReadWholeFile(In.string(), Bound ? Bound * 64u : platform::MaxInputFileSize);
        Result = platform::IsBinaryForm(Input) ? platform::BinaryFormToText(platform::StripResourceHeader(Input))
                                               : platform::TextFormToBinary(Input);
        platform::WriteFileReplacing(Out.string(), Result);
    } catch (const platform::Exception&) {
        if (Slurp(Written) != Old) std::abort();  // a failure leaves the old output
        Result.clear();
    }
    if (!Result.empty() && Slurp(Written) != Result) std::abort();
    if ((Kind & 8) && !fs::is_symlink(Out)) std::abort();  // the link stays a link
    for (const auto& E : fs::directory_iterator(Dir)) {
        const std::string Name = E.path().filename().string();
        if (!Name.empty() && Name[0] == '.') std::abort();  // a temporary left behind
    }
    return 0;
}
