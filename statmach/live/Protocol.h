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
// A field as the protocol writes it: line breaks as \r and \n, tabs as spaces.
std::string Field(std::string_view Text);

enum TCommandKind { ckStream, ckCoverage, ckPause, ckContinue, ckStep, ckBreak, ckClear, ckDetach };

struct TCommand {
    TCommandKind Kind;
    std::string Argument;  // the form (stream, coverage) or the state (break, clear)
};

// The endpoint's side. Feed bytes as they come; Take gives each command read.
// A line too long, empty, not text, of an unknown verb or with a wrong
// argument makes the reader Failed (with the reason): the connection closes.
class TCommandReader {
public:
    // False once the input is bad; nothing more is read then.
    bool Feed(const char* Data, size_t Size);
    std::vector<TCommand>& Commands() { return FCommands; }
    bool Failed() const { return !FError.empty(); }
    const std::string& Error() const { return FError; }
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
    std::vector<std::string> Fields;
    std::string Block;
    bool HasBlock = false;
    const std::string& Verb() const { return Fields.front(); }
};

// The client's side: lines and blocks, bounded; a fault makes it Failed.
// The hello line is checked for the protocol's word and version.
class TMessageReader {
public:
    bool Feed(const char* Data, size_t Size);
    std::vector<TMessage>& Messages() { return FMessages; }
    bool Failed() const { return !FError.empty(); }
    const std::string& Error() const { return FError; }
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

} // namespace statmach::live
