#pragma once
// The live protocol's readers, without any I/O: bytes in, messages out. The
// endpoint reads its peer's commands with TCommandReader, a watching client
// reads the program's lines with TMessageReader. docs/live-protocol.md
// describes the protocol; both readers are fuzzed.
//
// A message is one line of tab-separated fields ending in '\n'. A few
// messages (stream, coverage) carry a block: their last field is a byte
// count, and exactly that many bytes and a '\n' follow the line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace statmach::live {

constexpr int ProtocolVersion = 1;
// The first field of the program's first line.
constexpr std::string_view HelloWord = "statmach-live";
// The longest command line a peer may send, '\n' included.
constexpr size_t MaxCommandLine = 1024;
// The longest line the program sends, and the largest block.
constexpr size_t MaxMessageLine = 64 * 1024;
constexpr size_t MaxBlock = 16 * 1024 * 1024;

// Splits a line at its tabs.
std::vector<std::string> SplitFields(std::string_view Line);
// A field as the protocol writes it: line breaks as \r and \n, tabs as
// spaces, other control characters as \xHH (the trace's own field rule).
// A reader takes a field as it came: nothing is unescaped.
std::string Field(std::string_view Text);
// A count as the protocol writes it (decimal, at most 20 digits); false
// when Text is none.
bool ReadCount(std::string_view Text, uint64_t& Count);

enum TCommandKind { ckStream, ckCoverage, ckPause, ckContinue, ckStep, ckBreak, ckClear, ckDetach };

// A command a peer sends to the program.
struct TCommand {
    // What to do.
    TCommandKind Kind;
    std::string Argument;  // the form (stream, coverage) or the state (break, clear)
};
// The verb of a kind of command, as a peer sends it and an "ok" names it.
std::string_view CommandVerb(TCommandKind Kind);
// A command's line, '\n' included.
std::string WriteCommand(const TCommand& Command);
// At most this many commands a connection may have outstanding at the
// program: more are not read until the program has taken these.
constexpr size_t MaxCommandBatch = 64;

// The endpoint's side. Feed bytes as they come; Take gives each command read.
// A line too long, empty, not text, of an unknown verb or with a wrong
// argument makes the reader Failed (with the reason): the connection closes.
class TCommandReader {
public:
    // False once the input is bad; nothing more is read then.
    bool Feed(const char* Data, size_t Size);
    // The commands read so far (taken from here by the caller), and why reading stopped, when it
    // did.
    //@{
    std::vector<TCommand>& Commands() { return FCommands; }
    bool Failed() const { return !FError.empty(); }
    const std::string& Error() const { return FError; }
    //@}
    // At the end of the input: a line left unfinished is a fault as well.
    bool Finish();

private:
    bool Line(std::string_view Text);
    std::string FLine;
    std::vector<TCommand> FCommands;
    std::string FError;
};

// One message from the program: its fields, and the block it carries.
struct TMessage {
    // The message's fields (the verb first), and its block when the verb carries one.
    //@{
    std::vector<std::string> Fields;
    std::string Block;
    bool HasBlock = false;
    //@}
    // The first field.
    const std::string& Verb() const { return Fields.front(); }
};

// The client's side: lines and blocks, bounded; a fault makes it Failed.
// The hello line is checked for the protocol's word and version.
class TMessageReader {
public:
    // False once the input is bad; nothing more is read then.
    bool Feed(const char* Data, size_t Size);
    // The messages read so far (taken from here by the caller), and why reading stopped, when it
    // did.
    //@{
    std::vector<TMessage>& Messages() { return FMessages; }
    bool Failed() const { return !FError.empty(); }
    const std::string& Error() const { return FError; }
    //@}
    // At the end of the input: a line or a block left unfinished is a fault as well.
    bool Finish();

private:
    bool Line(std::string_view Text);
    std::string FLine;
    TMessage FPending;       // a message whose block is being read
    size_t FBlockLeft = 0;   // bytes of the block still to come (+1 for its '\n')
    bool FInBlock = false;
    bool FHadHello = false;
    std::vector<TMessage> FMessages;
    std::string FError;
};


// ---------------------------------------------------------------- typed messages
//
// One struct per verb the program sends, its fields in line order. Ties
// names them for the one writer (Write) and the one reader (Read) below;
// Doc is how docs/live-protocol.md shows the line. A reader takes what
// follows the fields it knows and ignores it: a later program may say more.
// Text fields are written through Field and read as they came; counts are
// decimal; a machine is FORM.MACHINE.

// The program's first line: the protocol's word and version, the program's name and pid.
struct THello {
    // The verb, how the protocol's page shows the fields, and the fields in line order (Ties, for
    // Write and Read).
    //@{
    static constexpr std::string_view Verb = "hello", Doc = "statmach-live  1  PROGRAM  PID";
    std::string Word{HelloWord};
    uint64_t Version = ProtocolVersion;
    std::string Program, Pid;
    template <class S> static auto Ties(S& M) { return std::tie(M.Word, M.Version, M.Program, M.Pid); }
    //@}
};
// A machine of the program: its form, its name (FORM.MACHINE), its state, and whether it is
// running; and, for a machine that a sub-state runs as its sub-diagram, that sub-state.
struct TMachineLine {
    // The verb, how the protocol's page shows the fields, and the fields in line order (Ties, for
    // Write and Read).
    //@{
    static constexpr std::string_view Verb = "machine", Doc = "FORM  MACHINE  STATE  active\\|idle";
    std::string Form, Machine, State;
    bool Active = false;  // written active or idle
    template <class S> static auto Ties(S& M) { return std::tie(M.Form, M.Machine, M.State, M.Active); }
    //@}
    // The sub-state that runs this machine (the first in the form's order):
    // a field more at the end of the line, written only when there is one,
    // so a one-level form's lines are as they always were; a line without
    // it reads as none.
    std::string Runner = {};
};
// Whether a verb's line may end in one optional field after its Ties (Tail).
template <class T> constexpr bool HasTail = std::is_same_v<T, TMachineLine>;
// The hello is complete (after the machine lines).
struct TReady {
    // The verb, how the protocol's page shows the fields, and the fields in line order (Ties, for
    // Write and Read).
    //@{
    static constexpr std::string_view Verb = "ready", Doc = "";
    template <class S> static auto Ties(S&) { return std::tie(); }
    //@}
};
// A state was entered, with its caption.
struct TEnterLine {
    // The verb, how the protocol's page shows the fields, and the fields in line order (Ties, for
    // Write and Read).
    //@{
    static constexpr std::string_view Verb = "enter", Doc = "TIME  MACHINE  STATE  CAPTION";
    uint64_t Time = 0;
    std::string Machine, State, Caption;
    template <class S> static auto Ties(S& M) { return std::tie(M.Time, M.Machine, M.State, M.Caption); }
    //@}
};
// A state was left.
struct TLeftLine {
    // The verb, how the protocol's page shows the fields, and the fields in line order (Ties, for
    // Write and Read).
    //@{
    static constexpr std::string_view Verb = "left", Doc = "TIME  MACHINE  STATE";
    uint64_t Time = 0;
    std::string Machine, State;
    template <class S> static auto Ties(S& M) { return std::tie(M.Time, M.Machine, M.State); }
    //@}
};
// A transition from one state to another was requested.
struct TRequestLine {
    // The verb, how the protocol's page shows the fields, and the fields in line order (Ties, for
    // Write and Read).
    //@{
    static constexpr std::string_view Verb = "request", Doc = "TIME  MACHINE  FROM  TO";
    uint64_t Time = 0;
    std::string Machine, From, To;
    template <class S> static auto Ties(S& M) { return std::tie(M.Time, M.Machine, M.From, M.To); }
    //@}
};
// An exception was routed at a state, with its message.
struct TExceptionLine {
    // The verb, how the protocol's page shows the fields, and the fields in line order (Ties, for
    // Write and Read).
    //@{
    static constexpr std::string_view Verb = "exception", Doc = "TIME  MACHINE  NODE  MESSAGE";
    uint64_t Time = 0;
    std::string Machine, Node, Message;
    template <class S> static auto Ties(S& M) { return std::tie(M.Time, M.Machine, M.Node, M.Message); }
    //@}
};
// A run ended: why, and in which state.
struct TEndedLine {
    // The verb, how the protocol's page shows the fields, and the fields in line order (Ties, for
    // Write and Read).
    //@{
    static constexpr std::string_view Verb = "ended", Doc = "TIME  MACHINE  REASON  STATE";
    uint64_t Time = 0;
    std::string Machine, Reason, State;
    template <class S> static auto Ties(S& M) { return std::tie(M.Time, M.Machine, M.Reason, M.State); }
    //@}
};
// The run is held before a state (a breakpoint, or a step done).
struct TPauseLine {
    // The verb, how the protocol's page shows the fields, and the fields in line order (Ties, for
    // Write and Read).
    //@{
    static constexpr std::string_view Verb = "pause", Doc = "TIME  MACHINE  STATE";
    uint64_t Time = 0;
    std::string Machine, State;
    template <class S> static auto Ties(S& M) { return std::tie(M.Time, M.Machine, M.State); }
    //@}
};
// Events that were lost because the peer read too slowly: how many.
struct TDroppedLine {
    // The verb, how the protocol's page shows the fields, and the fields in line order (Ties, for
    // Write and Read).
    //@{
    static constexpr std::string_view Verb = "dropped", Doc = "N";
    uint64_t Count = 0;
    template <class S> static auto Ties(S& M) { return std::tie(M.Count); }
    //@}
};
// The form as the program has it now, in the text form format, as a block.
struct TStreamBlock {
    // The verb, how the protocol's page shows the fields, and the fields in line order (Ties, for
    // Write and Read).
    //@{
    static constexpr std::string_view Verb = "stream", Doc = "FORM  N";
    std::string Form, Block;
    template <class S> static auto Ties(S& M) { return std::tie(M.Form); }
    //@}
};
// A form's coverage so far, in the coverage file's format, as a block.
struct TCoverageBlock {
    // The verb, how the protocol's page shows the fields, and the fields in line order (Ties, for
    // Write and Read).
    //@{
    static constexpr std::string_view Verb = "coverage", Doc = "FORM  N";
    std::string Form, Block;
    template <class S> static auto Ties(S& M) { return std::tie(M.Form); }
    //@}
};
// A command was done.
struct TOkLine {
    // The verb, how the protocol's page shows the fields, and the fields in line order (Ties, for
    // Write and Read).
    //@{
    static constexpr std::string_view Verb = "ok", Doc = "VERB";
    std::string Command;
    template <class S> static auto Ties(S& M) { return std::tie(M.Command); }
    //@}
};
// A command could not be done, and why; the connection stays.
struct TErrorLine {
    // The verb, how the protocol's page shows the fields, and the fields in line order (Ties, for
    // Write and Read).
    //@{
    static constexpr std::string_view Verb = "error", Doc = "TEXT";
    std::string Text;
    template <class S> static auto Ties(S& M) { return std::tie(M.Text); }
    //@}
};
// The program ends; its final coverage of each form comes just before.
struct TByeLine {
    // The verb, how the protocol's page shows the fields, and the fields in line order (Ties, for
    // Write and Read).
    //@{
    static constexpr std::string_view Verb = "bye", Doc = "";
    template <class S> static auto Ties(S&) { return std::tie(); }
    //@}
};

template <class T> constexpr bool IsBlock = std::is_same_v<T, TStreamBlock> || std::is_same_v<T, TCoverageBlock>;
// Events carry the program's time in their first field.
template <class T> constexpr bool IsEvent = std::is_same_v<T, TEnterLine> || std::is_same_v<T, TLeftLine> ||
                                            std::is_same_v<T, TRequestLine> || std::is_same_v<T, TExceptionLine> ||
                                            std::is_same_v<T, TEndedLine> || std::is_same_v<T, TPauseLine>;

// Every verb the program sends, in the order the protocol's page lists them.
using TProgramLine = std::variant<THello, TMachineLine, TReady, TEnterLine, TLeftLine, TRequestLine, TExceptionLine,
                                  TEndedLine, TPauseLine, TDroppedLine, TStreamBlock, TCoverageBlock, TOkLine, TErrorLine,
                                  TByeLine>;

// A verb as the protocol's page shows it: the line without its verb.
struct TVerbDoc {
    // The verb and its fields as the page writes them.
    //@{
    std::string_view Verb, Fields;
    //@}
    size_t FieldCount;  // the fields after the verb (a block's count included)
};
const std::vector<TVerbDoc>& ProgramVerbs();

namespace detail {
// What field I (1 the first after the verb) is called in a verb's Doc.
std::string FieldName(std::string_view Doc, size_t I);
inline void Put(std::string& Line, const std::string& V) { Line += Field(V); }
inline void Put(std::string& Line, uint64_t V) { Line += std::to_string(V); }
inline void Put(std::string& Line, bool V) { Line += V ? "active" : "idle"; }
inline bool Get(const std::string& F, std::string& V) { V = F; return true; }
inline bool Get(const std::string& F, uint64_t& V) { return ReadCount(F, V); }
inline bool Get(const std::string& F, bool& V) {
    V = F == "active";
    return V || F == "idle";
}
template <class T> constexpr size_t FieldCount = std::tuple_size_v<decltype(T::Ties(std::declval<T&>()))>;
} // namespace detail

// The line of a message, '\n' included (and its block, with its own '\n').
template <class T> std::string Write(const T& Message) {
    std::string Line(T::Verb);
    std::apply([&](const auto&... F) { ((Line += '\t', detail::Put(Line, F)), ...); }, T::Ties(Message));
    if constexpr (HasTail<T>)
        if (!Message.Runner.empty()) (Line += '\t', detail::Put(Line, Message.Runner));
    if constexpr (IsBlock<T>) {
        Line += '\t' + std::to_string(Message.Block.size()) + '\n';
        Line += Message.Block;
    }
    Line += '\n';
    return Line;
}

// Reads M as a T; "" when it is one, else what is wrong with it.
template <class T> std::string Read(const TMessage& M, T& Out) {
    if (M.Fields.empty() || M.Verb() != T::Verb) return "not a '" + std::string(T::Verb) + "' line";
    constexpr size_t Count = detail::FieldCount<T>;
    if (M.Fields.size() < Count + 1)
        return "'" + std::string(T::Verb) + "' needs " + std::to_string(Count + 1 + (IsBlock<T> ? 1 : 0)) + " fields, it has " +
               std::to_string(M.Fields.size() + (M.HasBlock ? 1 : 0));
    size_t I = 0;
    std::string Error;
    std::apply(
        [&](auto&... F) {
            ((++I, Error.empty() && !detail::Get(M.Fields[I], F)
                       ? void(Error = "the " + detail::FieldName(T::Doc, I) + " of '" + std::string(T::Verb) + "' is not " +
                                      (std::is_same_v<std::decay_t<decltype(F)>, bool> ? "active or idle" : "a count") +
                                      " ('" + M.Fields[I].substr(0, 40) + "')")
                       : void()),
             ...);
        },
        T::Ties(Out));
    if constexpr (HasTail<T>) Out.Runner = M.Fields.size() > Count + 1 ? M.Fields[Count + 1] : std::string();
    if constexpr (IsBlock<T>) {
        if (!M.HasBlock) return "'" + std::string(T::Verb) + "' without its block";
        Out.Block = M.Block;
    }
    return Error;
}

// Reads whichever verb M is; "" when it is one of the program's lines.
std::string ReadProgramLine(const TMessage& M, TProgramLine& Out);

} // namespace statmach::live
