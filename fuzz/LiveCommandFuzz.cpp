// The live endpoint's reader of a peer's commands, from any input: read whole
// and in pieces it takes the same commands and fails the same way; a line
// never grows past its limit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "statmach/live/Protocol.h"

using statmach::live::TCommandReader;

namespace {

void Read(TCommandReader& R, const uint8_t* Data, size_t Size, size_t Piece) {
    for (size_t I = 0; I < Size; I += Piece)
        if (!R.Feed(reinterpret_cast<const char*>(Data) + I, std::min(Piece, Size - I))) break;
    R.Finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0) return 0;
    size_t Piece = 1 + Data[0] % 7;
    TCommandReader Whole, Pieces;
    Read(Whole, Data + 1, Size - 1, Size);
    Read(Pieces, Data + 1, Size - 1, Piece);
    if (Whole.Failed() != Pieces.Failed() || Whole.Error() != Pieces.Error()) std::abort();
    if (Whole.Commands().size() != Pieces.Commands().size()) std::abort();
    for (size_t I = 0; I < Whole.Commands().size(); ++I) {
        const auto& A = Whole.Commands()[I];
        const auto& B = Pieces.Commands()[I];
        if (A.Kind != B.Kind || A.Argument != B.Argument) std::abort();
        if (A.Argument.size() >= statmach::live::MaxCommandLine) std::abort();
        // Written again, a command reads back as itself.
        TCommandReader Again;
        const std::string Line = statmach::live::WriteCommand(A);
        if (!Again.Feed(Line.data(), Line.size()) || Again.Commands().size() != 1) std::abort();
        if (Again.Commands()[0].Kind != A.Kind || Again.Commands()[0].Argument != A.Argument) std::abort();
    }
    return 0;
}
