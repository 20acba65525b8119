// The live protocol's readers, fed whole and a byte at a time.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "statmach/live/Protocol.h"
#include "statmach/live/RunTrace.h"

using namespace statmach::live;

namespace {

// Commands is compared only when Good is true, and Error only when it is false, so the other of
// the two is a filler in each row. Error is looked for as a substring, which leaves the rest of
// the message free to change.
struct TCommandCase {
    const char* Input;
    bool Good;
    size_t Commands;
    const char* Error;  // part of the message when bad
};

// The rows fix the line's grammar: a space or a tab parts verb and argument ("break StateNode1",
// "clear\tStateNode1"), a carriage return before the line break is dropped, and stream is good
// with or without an argument. A tab inside the argument is refused, since "break A\tB" would make
// two.
const TCommandCase CommandCases[] = {
    {"pause\ncontinue\nstep\ndetach\n", true, 4, ""},
    {"break StateNode1\nclear\tStateNode1\n", true, 2, ""},
    {"coverage\nstream FormDemo\nstream\n", true, 3, ""},
    {"pause\r\n", true, 1, ""},
    {"bogus\n", false, 0, "unknown command"},
    {"\n", false, 0, "empty command"},
    {"pause now\n", false, 0, "takes no argument"},
    {"break\n", false, 0, "needs an argument"},
    {"break A\tB\n", false, 0, "one argument"},
    {"step\x01\n", false, 0, "control characters"},
    {"pau", false, 0, "ends inside a command"},
};

TEST(LiveProtocol, CommandReaderTakesGoodLinesAndRefusesBadOnes) {
    for (const TCommandCase& C : CommandCases) {
        // Each input runs twice, whole and one byte per Feed, because a stream may be cut
        // anywhere; count and error must come out the same.
        for (bool Bytewise : {false, true}) {
            TCommandReader R;
            std::string In = C.Input;
            if (Bytewise)
                for (char Ch : In) R.Feed(&Ch, 1);
            else
                R.Feed(In.data(), In.size());
            // Finish tells the reader that no more bytes come. Without it "pau" would only be a
            // line still under way, and its row could not fail as expected.
            R.Finish();
            EXPECT_EQ(!R.Failed(), C.Good) << C.Input << " " << R.Error();
            if (C.Good) {
                EXPECT_EQ(R.Commands().size(), C.Commands) << C.Input;
            } else {
                EXPECT_NE(R.Error().find(C.Error), std::string::npos) << C.Input << ": " << R.Error();
            }
        }
    }
}

TEST(LiveProtocol, CommandReaderRefusesALineOverTheLimitWithoutWaitingForItsEnd) {
    TCommandReader R;
    // No line break is in this text and Finish is not called, so the refusal can come from the
    // length alone. That keeps a peer that never ends its line from growing the buffer without
    // bound.
    std::string Long(MaxCommandLine + 10, 'a');
    EXPECT_FALSE(R.Feed(Long.data(), Long.size()));
    EXPECT_NE(R.Error().find("longer than"), std::string::npos);
    // The length 6 counts the line break but not the literal's closing NUL. A good command after a
    // failure is still refused: the failed state lasts.
    EXPECT_FALSE(R.Feed("pause\n", 6));  // nothing more once bad
}

// Put before the cases below that test later lines, and counted as a message itself: Hello plus
// ready and enter gives 3.
const std::string Hello = "hello\tstatmach-live\t1\tdemo\t42\n";

struct TMessageCase {
    std::string Input;
    bool Good;
    size_t Messages;
    const char* Error;
};

TEST(LiveProtocol, MessageReaderReadsLinesAndBlocksInAnyPieces) {
    // A block's count covers its own bytes, not the line break that closes it. With count 5,
    // "ab\ncd" is the block and the next break ends it; in "abcdef" the sixth byte stands where
    // that break must be, hence "longer than its count". A block of 0 bytes still needs its
    // closing break. A count made only of digits can be refused too, as 99999999999 is.
    const TMessageCase Cases[] = {
        {Hello + "ready\nenter\t1\tF.M\tA\tAy\n", true, 3, ""},
        {Hello + "coverage\tF\t5\nab\ncd\nready\n", true, 3, ""},
        {Hello + "stream\tF\t0\n\n", true, 2, ""},
        {"hello\tsomething-else\t1\tx\t1\n", false, 0, "not a statmach live program"},
        {"hello\tstatmach-live\t2\tx\t1\n", false, 0, "version 2"},
        {Hello + "coverage\tF\t5\nabcdef\n", false, 0, "longer than its count"},
        {Hello + "coverage\tF\tmany\n", false, 0, "not a count"},
        {Hello + "coverage\tF\t99999999999\n", false, 0, "not a count"},
        {Hello + "coverage\tF\t5\nab", false, 0, "ends inside the block"},
        {Hello + "enter\t1", false, 0, "ends inside a line"},
        {Hello + "\n", false, 0, "empty line"},
    };
    for (const TMessageCase& C : Cases) {
        for (bool Bytewise : {false, true}) {
            TMessageReader R;
            if (Bytewise)
                for (char Ch : C.Input) R.Feed(&Ch, 1);
            else
                R.Feed(C.Input.data(), C.Input.size());
            R.Finish();
            EXPECT_EQ(!R.Failed(), C.Good) << C.Input << " " << R.Error();
            if (C.Good) {
                EXPECT_EQ(R.Messages().size(), C.Messages) << C.Input;
            } else {
                EXPECT_NE(R.Error().find(C.Error), std::string::npos) << C.Input << ": " << R.Error();
            }
        }
    }
}

TEST(LiveProtocol, ABlockKeepsItsBytesLineBreaksIncluded) {
    TMessageReader R;
    // The 6 bytes are "ab\ncd\n"; the second break in a row closes the block and is not part of
    // it, nor is it read as an empty line.
    std::string In = Hello + "coverage\tFormDemo\t6\nab\ncd\n\nbye\n";
    ASSERT_TRUE(R.Feed(In.data(), In.size()));
    ASSERT_EQ(R.Messages().size(), 3u);
    EXPECT_TRUE(R.Messages()[1].HasBlock);
    // The count is taken off the fields once the block is read, so a block message holds only its
    // verb and form name here.
    EXPECT_EQ(R.Messages()[1].Fields, (std::vector<std::string>{"coverage", "FormDemo"}));
    EXPECT_EQ(R.Messages()[1].Block, "ab\ncd\n");
    EXPECT_EQ(R.Messages()[2].Verb(), "bye");
}

// Each verb's struct writes the bytes the program has always sent, and reads
// them back as they were.
TEST(LiveProtocol, TypedMessagesWriteTheirLinesAndReadThemBack) {
    // This local hides the Hello string above. Only Program and Pid are set, so the protocol name
    // and version in the expected bytes come from the struct or its Write.
    THello Hello;
    Hello.Program = "demo";
    Hello.Pid = "42";
    // An empty state keeps its place as two tabs in a row, and an empty caption leaves a tab at
    // the end of the line. The last field of machine differs: when not given, its tab is left out
    // as well. 18446744073709551615 is the largest 64-bit unsigned value and must pass without
    // loss.
    const std::pair<std::string, TProgramLine> Cases[] = {
        {"hello\tstatmach-live\t1\tdemo\t42\n", Hello},
        {"machine\tF\tF.M\tA\tactive\n", TMachineLine{"F", "F.M", "A", true}},
        {"machine\tF\tF.M\t\tidle\n", TMachineLine{"F", "F.M", "", false}},
        {"machine\tF\tF.Sub\t\tidle\tRunner\n", TMachineLine{"F", "F.Sub", "", false, "Runner"}},
        {"ready\n", TReady{}},
        {"enter\t18446744073709551615\tF.M\tA\tAy\n", TEnterLine{18446744073709551615u, "F.M", "A", "Ay"}},
        {"left\t7\tF.M\tA\n", TLeftLine{7, "F.M", "A"}},
        {"request\t8\tF.M\tA\t\n", TRequestLine{8, "F.M", "A", ""}},
        {"exception\t9\tF.M\t\tboom\n", TExceptionLine{9, "F.M", "", "boom"}},
        {"ended\t10\tF.M\tnowhere to go\tB\n", TEndedLine{10, "F.M", "nowhere to go", "B"}},
        {"pause\t11\tF.M\tB\n", TPauseLine{11, "F.M", "B"}},
        {"dropped\t18446744073709551615\n", TDroppedLine{18446744073709551615u}},
        {"stream\tF\t4\nab\nc\n", TStreamBlock{"F", "ab\nc"}},
        {"coverage\tF\t0\n\n", TCoverageBlock{"F", ""}},
        {"ok\tbreak\n", TOkLine{"break"}},
        {"error\tthere is no form 'X'\n", TErrorLine{"there is no form 'X'"}},
        {"bye\n", TByeLine{}},
    };
    for (const auto& [Bytes, Line] : Cases) {
        EXPECT_EQ(std::visit([](const auto& L) { return Write(L); }, Line), Bytes);
        TMessageReader R;
        // The reader wants a hello first, so every other line gets one in front; the hello case
        // goes in alone. Either way the message under test is the last one, which back() picks.
        const std::string In = Hello.Verb == std::visit([](const auto& L) { return L.Verb; }, Line)
                                   ? Bytes
                                   : "hello\tstatmach-live\t1\tdemo\t42\n" + Bytes;
        ASSERT_TRUE(R.Feed(In.data(), In.size())) << R.Error();
        TProgramLine Back;
        // An empty string means success; otherwise the result is the error text.
        ASSERT_EQ(ReadProgramLine(R.Messages().back(), Back), "") << Bytes;
        // The index shows that the same struct was chosen; writing it again then compares its
        // fields through their bytes.
        EXPECT_EQ(Back.index(), Line.index()) << Bytes;
        EXPECT_EQ(std::visit([](const auto& L) { return Write(L); }, Back), Bytes);
    }
}

TEST(LiveProtocol, ALineOfAKnownVerbWithBadFieldsIsSaidAsSuch) {
    // These messages are built by hand, so only the field checks are at work, not the reader. The
    // verb counts as a field: "enter", "1", "F.M" is 3 of 5. A count may not start with a spare
    // zero ("01"), and 18446744073709551616 is one more than 64 bits hold.
    const std::pair<TMessage, const char*> Cases[] = {
        {{{"enter", "1", "F.M"}, "", false}, "'enter' needs 5 fields, it has 3"},
        {{{"enter", "soon", "F.M", "A", "Ay"}, "", false}, "the time of 'enter' is not a count ('soon')"},
        {{{"enter", "01", "F.M", "A", "Ay"}, "", false}, "the time of 'enter' is not a count"},
        {{{"dropped", "18446744073709551616"}, "", false}, "the count of 'dropped' is not a count"},
        {{{"machine", "F", "F.M", "A", "busy"}, "", false}, "is not active or idle"},
        {{{"jump", "1"}, "", false}, "'jump' is not a line of the live protocol"},
    };
    for (const auto& [M, Says] : Cases) {
        TProgramLine Out;
        const std::string Error = ReadProgramLine(M, Out);
        EXPECT_NE(Error.find(Says), std::string::npos) << Error;
    }
}

// A caption or message with control characters (ESC, BEL, NUL, DEL) is sent
// escaped: the line stays one line of text that the reader takes.
TEST(LiveProtocol, ControlCharactersInAFieldAreEscaped) {
    static const char Raw[] = "red\x1b[31m\a\0end\x7f\r\n\tx";
    // The length is given because the text holds a NUL, at which a string made from the pointer
    // alone would stop; the 1 taken off is the literal's own terminator.
    const std::string Caption(Raw, sizeof Raw - 1);
    const std::string Line = Write(TEnterLine{5, "F.M", "A", Caption});
    // A tab becomes a plain space, since a real one would start a new field. Carriage return and
    // line break become \r and \n, other control characters \x and two capital hex digits.
    EXPECT_EQ(Line, "enter\t5\tF.M\tA\tred\\x1B[31m\\x07\\x00end\\x7F\\r\\n x\n");
    TMessageReader R;
    const std::string In = "hello\tstatmach-live\t1\tdemo\t42\n" + Line;
    EXPECT_TRUE(R.Feed(In.data(), In.size())) << R.Error();
    ASSERT_EQ(R.Messages().size(), 2u);
    // Field 4 is the caption, after verb, time, machine and state.
    EXPECT_EQ(TraceLine({evEnter, "A", R.Messages()[1].Fields[4]}), "enter\tA\tred\\x1B[31m\\x07\\x00end\\x7F\\r\\n x");
    // The trace's own rule is the same: a field already escaped stays as it is.
    EXPECT_EQ(TraceLine({evEnter, "A", Caption}), TraceLine({evEnter, "A", R.Messages()[1].Fields[4]}));
}

TEST(LiveProtocol, CommandsAreWrittenAsTheReaderReadsThem) {
    for (TCommandKind Kind : {ckStream, ckCoverage, ckPause, ckContinue, ckStep, ckBreak, ckClear, ckDetach}) {
        // Only break, clear and stream get an argument here; the reader refuses one after a verb
        // such as pause.
        const TCommand C{Kind, Kind == ckBreak || Kind == ckClear || Kind == ckStream ? "StateNode1" : ""};
        TCommandReader R;
        const std::string Line = WriteCommand(C);
        // Finish is not called, so WriteCommand must end the line itself or no command would be
        // there to count.
        ASSERT_TRUE(R.Feed(Line.data(), Line.size())) << Line << R.Error();
        ASSERT_EQ(R.Commands().size(), 1u);
        EXPECT_EQ(R.Commands()[0].Kind, Kind);
        EXPECT_EQ(R.Commands()[0].Argument, C.Argument);
    }
}

// The protocol's page shows every verb as the structs write it.
TEST(LiveProtocol, ThePageOfTheProtocolShowsEveryVerbOfTheTable) {
    std::ifstream In(STATMACH_LIVE_PROTOCOL_DOC);
    std::stringstream Page;
    Page << In.rdbuf();
    // A page that cannot be opened also reads as empty, so the test stops here instead of failing
    // once for each verb.
    ASSERT_FALSE(Page.str().empty());
    for (const TVerbDoc& V : ProgramVerbs()) {
        // Verb and fields stand two spaces apart inside one pair of backticks, at the start of a
        // table cell; a verb without fields is closed at once.
        const std::string Shown = "`" + std::string(V.Verb) + (V.Fields.empty() ? "" : "  " + std::string(V.Fields)) + "`";
        EXPECT_NE(Page.str().find("| " + Shown), std::string::npos) << Shown;
    }
    // A command is matched without the closing backtick, so its argument may follow. The list is
    // written by hand: a new kind must be added here and in the test above.
    for (TCommandKind Kind : {ckStream, ckCoverage, ckPause, ckContinue, ckStep, ckBreak, ckClear, ckDetach})
        EXPECT_NE(Page.str().find("| `" + std::string(CommandVerb(Kind))), std::string::npos) << CommandVerb(Kind);
}

} // namespace

// The trace drops the time (12) and the form's name: "Form1.Payment" gives "Payment", added as a
// last field only when Nested is true.
TEST(RunTrace, AnEnterNamesItsMachineOnlyInAFormWithSubDiagrams) {
    const TEnterLine Line{12, "Form1.Payment", "Charge", "Charge the card"};
    const struct {
        bool Nested;
        const char* Trace;
    } Cases[] = {
        {false, "enter\tCharge\tCharge the card"},
        {true, "enter\tCharge\tCharge the card\tPayment"},
    };
    for (const auto& Case : Cases) EXPECT_EQ(TraceLine(RunEventOf(Line, Case.Nested)), Case.Trace);
    EXPECT_EQ(TraceLine({evEnter, "A", "a", "M"}), "enter\tA\ta\tM");
    EXPECT_EQ(TraceLine({evEnter, "A", "a"}), "enter\tA\ta") << "one-level lines stay as they were";
}
