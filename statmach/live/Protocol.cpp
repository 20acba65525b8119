/*
 * Turns bytes of the live protocol into commands and messages, and commands back into lines. Both
 * readers work alike: Feed gathers bytes up to a '\n' and passes the finished line to Line, which
 * queues a result or sets the error text. That text is the whole failed state and is not cleared,
 * so one bad line ends the reader. Finish belongs after the last Feed, to catch input cut short.
 * Queued messages are still plain fields; ReadProgramLine then finds the struct whose verb matches
 * and fills it.
 */
#include "statmach/live/Protocol.h"

#include <charconv>

#include "platform/Encoding.h"

namespace statmach::live {

namespace {

// Tab passes because it separates fields. Bytes from 0x80 up pass too, so UTF-8 goes through
// unchecked; the unsigned char keeps them from comparing as negative.
bool IsText(std::string_view S) {
    for (unsigned char C : S)
        if (C < 0x20 && C != '\t') return false;
    return true;
}

// A printable excerpt of bad input for an error message.
std::string Shown(std::string_view S) {
    std::string Out;
    for (unsigned char C : S.substr(0, 40)) Out += (C < 0x20 || C == 0x7F) ? '?' : static_cast<char>(C);
    if (S.size() > 40) Out += "...";
    return Out;
}

} // namespace

std::vector<std::string> SplitFields(std::string_view Line) {
    std::vector<std::string> Out;
    size_t Start = 0;
    for (;;) {
        size_t Tab = Line.find('\t', Start);
        // There is one field more than there are tabs: "a\t\tb" gives "a", "" and "b", and an
        // empty line gives one empty field, so the result is never empty.
        Out.emplace_back(Line.substr(Start, Tab == std::string_view::npos ? std::string_view::npos : Tab - Start));
        if (Tab == std::string_view::npos) return Out;
        Start = Tab + 1;
    }
}

std::string Field(std::string_view Text) { return platform::TraceField(Text); }

bool ReadCount(std::string_view Text, uint64_t& Count) {
    // Written by to_string: no sign, no leading zero, at most 20 digits.
    if (Text.empty() || Text.size() > 20 || (Text.size() > 1 && Text[0] == '0')) return false;
    // Twenty digits can still overflow: 18446744073709551616 is refused through Ec. The End check
    // refuses "12a", though Count is 12 by then, so Count means something only when the result is
    // true.
    auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Count);
    return Ec == std::errc() && End == Text.data() + Text.size();
}

// Walks Doc word by word, taking a run of spaces as one gap: field 2 of "TIME  MACHINE  STATE" is
// "machine". A Doc with too few words gives "field I" instead.
std::string detail::FieldName(std::string_view Doc, size_t I) {
    std::string Word;
    size_t Start = 0;
    for (size_t N = 1; N <= I; ++N) {
        Start = Doc.find_first_not_of(' ', Start);
        if (Start == std::string_view::npos) return "field " + std::to_string(I);
        size_t End = Doc.find(' ', Start);
        Word = std::string(Doc.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start));
        Start = End == std::string_view::npos ? Doc.size() : End;
    }
    if (Word == "N") return "count";
    for (char& C : Word) {
        // Only words wholly in capitals are names. The "1" in the hello's Doc is a literal, so
        // that field is called "field 2".
        if (C < 'A' || C > 'Z') return "field " + std::to_string(I);
        C = static_cast<char>(C - 'A' + 'a');
    }
    return Word;
}

const std::vector<TVerbDoc>& ProgramVerbs() {
    static const std::vector<TVerbDoc> Verbs = [] {
        std::vector<TVerbDoc> Out;
        // The tuple's values are unused; only their types matter, each adding one entry in order.
        // The list repeats TProgramLine by hand, so a new verb has to go into both. A block's
        // count is not in Ties, hence the 1 added: "stream" has 2 fields.
        std::apply(
            [&](auto... Each) {
                (Out.push_back({decltype(Each)::Verb, decltype(Each)::Doc,
                                detail::FieldCount<decltype(Each)> + (IsBlock<decltype(Each)> ? 1 : 0)}),
                 ...);
            },
            std::tuple<THello, TMachineLine, TReady, TEnterLine, TLeftLine, TRequestLine, TExceptionLine, TEndedLine,
                       TPauseLine, TDroppedLine, TStreamBlock, TCoverageBlock, TOkLine, TErrorLine, TByeLine>());
        return Out;
    }();
    return Verbs;
}

namespace {

// Tries the variant's types in turn, by recursion at compile time, until one has the message's
// verb; the index past the last type means that none did.
template <size_t I = 0> std::string ReadAlternative(const TMessage& M, TProgramLine& Out) {
    if constexpr (I == std::variant_size_v<TProgramLine>) {
        return "'" + Shown(M.Verb()) + "' is not a line of the live protocol";
    } else {
        using T = std::variant_alternative_t<I, TProgramLine>;
        if (M.Verb() != T::Verb) return ReadAlternative<I + 1>(M, Out);
        T Line;
        std::string Error = Read(M, Line);
        // Out is assigned only after a full read, so on an error the caller keeps what was there.
        if (Error.empty()) Out = std::move(Line);
        return Error;
    }
}

} // namespace

std::string ReadProgramLine(const TMessage& M, TProgramLine& Out) {
    // Verb() takes the front of Fields, which must not be done on an empty vector.
    if (M.Fields.empty()) return "an empty line";
    return ReadAlternative(M, Out);
}

// ---------------------------------------------------------------- commands

namespace {

// Indexed by TCommandKind, so the order here must be that of the enum.
constexpr std::string_view CommandVerbs[] = {"stream", "coverage", "pause", "continue", "step", "break", "clear", "detach"};

} // namespace

std::string_view CommandVerb(TCommandKind Kind) { return CommandVerbs[Kind]; }

std::string WriteCommand(const TCommand& Command) {
    std::string Line(CommandVerb(Command.Kind));
    // Without an argument no tab is written either, since the reader refuses "pause" followed by a
    // bare separator.
    if (!Command.Argument.empty()) Line += '\t' + Field(Command.Argument);
    return Line + '\n';
}

bool TCommandReader::Feed(const char* Data, size_t Size) {
    if (Failed()) return false;
    for (size_t I = 0; I < Size; ++I) {
        char C = Data[I];
        if (C != '\n') {
            // The '\n' counts towards the limit, so a line holds at most 1023 bytes before it. The
            // check comes before the append, which bounds FLine whatever the peer sends.
            if (FLine.size() + 1 >= MaxCommandLine) {
                FError = "a command longer than " + std::to_string(MaxCommandLine - 1) + " bytes";
                return false;
            }
            FLine += C;
            continue;
        }
        std::string Text;
        // FLine is emptied before the line is judged, so the next one starts clean.
        Text.swap(FLine);
        if (!Text.empty() && Text.back() == '\r') Text.pop_back();  // a hand-typed line
        if (!Line(Text)) return false;
    }
    return true;
}

bool TCommandReader::Finish() {
    if (!Failed() && !FLine.empty()) FError = "the input ends inside a command ('" + Shown(FLine) + "')";
    return !Failed();
}

bool TCommandReader::Line(std::string_view Text) {
    // DEL too: a command is written with it escaped, so one read with it raw
    // would not be the command written again.
    if (!IsText(Text) || Text.find('\x7f') != std::string_view::npos) {
        FError = "a command with control characters ('" + Shown(Text) + "')";
        return false;
    }
    // The verb ends at the first tab or space; the rest is its argument.
    size_t Cut = Text.find_first_of("\t ");
    std::string_view Verb = Text.substr(0, Cut);
    std::string_view Argument = Cut == std::string_view::npos ? std::string_view() : Text.substr(Cut + 1);
    struct TVerb {
        std::string_view Name;
        TCommandKind Kind;
        enum { None, Needed, Optional } Takes;
    };
    static constexpr TVerb Verbs[] = {
        {CommandVerbs[ckStream], ckStream, TVerb::Optional}, {CommandVerbs[ckCoverage], ckCoverage, TVerb::Optional},
        {CommandVerbs[ckPause], ckPause, TVerb::None},       {CommandVerbs[ckContinue], ckContinue, TVerb::None},
        {CommandVerbs[ckStep], ckStep, TVerb::None},         {CommandVerbs[ckBreak], ckBreak, TVerb::Needed},
        {CommandVerbs[ckClear], ckClear, TVerb::Needed},     {CommandVerbs[ckDetach], ckDetach, TVerb::None},
    };
    for (const TVerb& V : Verbs) {
        if (V.Name != Verb) continue;
        // Tests for the separator, not for an empty argument, so "pause" with a trailing space is
        // refused as well.
        if (V.Takes == TVerb::None && Cut != std::string_view::npos) {
            FError = "'" + std::string(Verb) + "' takes no argument";
            return false;
        }
        if (V.Takes == TVerb::Needed && Argument.empty()) {
            FError = "'" + std::string(Verb) + "' needs an argument";
            return false;
        }
        if (Argument.find('\t') != std::string_view::npos) {
            FError = "'" + std::string(Verb) + "' takes one argument";
            return false;
        }
        FCommands.push_back({V.Kind, std::string(Argument)});
        return true;
    }
    FError = Verb.empty() ? std::string("an empty command") : "an unknown command '" + Shown(Verb) + "'";
    return false;
}

// ---------------------------------------------------------------- messages

bool TMessageReader::Feed(const char* Data, size_t Size) {
    if (Failed()) return false;
    size_t I = 0;
    while (I < Size) {
        if (FInBlock) {
            // The block's bytes, then the '\n' that closes it.
            size_t Take = std::min(FBlockLeft - 1, Size - I);
            FPending.Block.append(Data + I, Take);
            I += Take;
            FBlockLeft -= Take;
            // When the chunk ends just before the '\n', the loop stops here with 1 left and the
            // next Feed resumes at this check.
            if (FBlockLeft == 1 && I < Size) {
                if (Data[I] != '\n') {
                    FError = "a block of '" + FPending.Fields.front() + "' longer than its count";
                    return false;
                }
                ++I;
                FInBlock = false;
                FBlockLeft = 0;
                FMessages.push_back(std::move(FPending));
                // A move leaves HasBlock set and the strings unspecified, so the pending message
                // is reset explicitly.
                FPending = {};
            }
            continue;
        }
        char C = Data[I++];
        if (C != '\n') {
            if (FLine.size() + 1 >= MaxMessageLine) {
                FError = "a line longer than " + std::to_string(MaxMessageLine - 1) + " bytes";
                return false;
            }
            FLine += C;
            continue;
        }
        std::string Text;
        Text.swap(FLine);
        if (!Line(Text)) return false;
    }
    return true;
}

bool TMessageReader::Finish() {
    if (Failed()) return false;
    // At most one of the two cases holds: FLine was emptied before Line opened the block, and
    // block bytes do not go into it.
    if (FInBlock)
        FError = "the input ends inside the block of '" + FPending.Fields.front() + "'";
    else if (!FLine.empty())
        FError = "the input ends inside a line ('" + Shown(FLine) + "')";
    return !Failed();
}

bool TMessageReader::Line(std::string_view Text) {
    if (Text.empty() || !IsText(Text)) {
        FError = Text.empty() ? std::string("an empty line") : "a line with control characters ('" + Shown(Text) + "')";
        return false;
    }
    TMessage M;
    M.Fields = SplitFields(Text);
    if (!FHadHello) {
        if (M.Fields.size() < 5 || M.Fields[0] != "hello" || M.Fields[1] != HelloWord) {
            FError = "not a statmach live program (it said '" + Shown(Text) + "')";
            return false;
        }
        // Compared as text, so "01" is not version 1. An accepted hello goes on below and is
        // queued like other messages.
        if (M.Fields[2] != std::to_string(ProtocolVersion)) {
            FError = "the program speaks live protocol version " + Shown(M.Fields[2]) + ", this one " +
                     std::to_string(ProtocolVersion);
            return false;
        }
        FHadHello = true;
    }
    if (M.Verb() == "stream" || M.Verb() == "coverage") {
        const std::string& Count = M.Fields.back();
        uint64_t N = 0;
        // For a bare "stream" the last field is the verb itself, which the size check refuses. The
        // MaxBlock check has to precede the reserve below, or the sender's number would decide how
        // much memory is taken.
        if (M.Fields.size() < 2 || !ReadCount(Count, N) || N > MaxBlock) {
            FError = "the block size of '" + M.Verb() + "' is not a count up to " + std::to_string(MaxBlock) + " ('" +
                     Shown(Count) + "')";
            return false;
        }
        // Count refers to this field and must not be used after it is removed. The fields left are
        // those that Ties names, which is what Read expects.
        M.Fields.pop_back();
        M.HasBlock = true;
        M.Block.reserve(N);
        FPending = std::move(M);
        FInBlock = true;
        FBlockLeft = N + 1;
        return true;
    }
    FMessages.push_back(std::move(M));
    return true;
}

} // namespace statmach::live
