// The designer's reader of a live program's lines, from any input: read whole
// and in pieces it gives the same messages and fails the same way; no line or
// block passes its limit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "statmach/live/Protocol.h"

using statmach::live::TMessageReader;

namespace {

void Read(TMessageReader& R, const uint8_t* Data, size_t Size, size_t Piece) {
    for (size_t I = 0; I < Size; I += Piece)
        if (!R.Feed(reinterpret_cast<const char*>(Data) + I, std::min(Piece, Size - I))) break;
    R.Finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0) return 0;
    size_t Piece = 1 + Data[0] % 13;
    TMessageReader Whole, Pieces;
    Read(Whole, Data + 1, Size - 1, Size);
    Read(Pieces, Data + 1, Size - 1, Piece);
    if (Whole.Failed() != Pieces.Failed() || Whole.Error() != Pieces.Error()) std::abort();
    if (Whole.Messages().size() != Pieces.Messages().size()) std::abort();
    for (size_t I = 0; I < Whole.Messages().size(); ++I) {
        const auto& A = Whole.Messages()[I];
        const auto& B = Pieces.Messages()[I];
        if (A.Fields != B.Fields || A.Block != B.Block || A.HasBlock != B.HasBlock) std::abort();
        if (A.Fields.empty() || A.Block.size() > statmach::live::MaxBlock) std::abort();
        // A line read as its verb's struct is written again as it came:
        // the fields it knows, then its block.
        statmach::live::TProgramLine Typed;
        if (statmach::live::ReadProgramLine(A, Typed).empty()) {
            const std::string Line = std::visit([](const auto& L) { return statmach::live::Write(L); }, Typed);
            std::string Expected;
            const size_t Known = Line.substr(0, Line.find('\n')).empty() ? 0 : statmach::live::SplitFields(Line.substr(0, Line.find('\n'))).size();
            const size_t Count = A.HasBlock ? Known - 1 : Known;  // the block's count is no field read
            for (size_t F = 0; F < Count; ++F) Expected += (F ? "\t" : "") + A.Fields[F];
            // A DEL read raw (an older program sent it so) is written escaped.
            if (Expected.find('\x7f') != std::string::npos) continue;
            if (A.HasBlock) Expected += "\t" + std::to_string(A.Block.size()) + "\n" + A.Block;
            if (Line != Expected + "\n") std::abort();
        }
    }
    return 0;
}
