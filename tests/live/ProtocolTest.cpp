// The live protocol's readers, fed whole and a byte at a time.

#include <gtest/gtest.h>

#include <string>

#include "statmach/live/Protocol.h"

using namespace statmach::live;

namespace {

struct TCommandCase {
    const char* Input;
    bool Good;
    size_t Commands;
    const char* Error;  // part of the message when bad
};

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
        for (bool Bytewise : {false, true}) {
            TCommandReader R;
            std::string In = C.Input;
            if (Bytewise)
                for (char Ch : In) R.Feed(&Ch, 1);
            else
                R.Feed(In.data(), In.size());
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
    std::string Long(MaxCommandLine + 10, 'a');
    EXPECT_FALSE(R.Feed(Long.data(), Long.size()));
    EXPECT_NE(R.Error().find("longer than"), std::string::npos);
    EXPECT_FALSE(R.Feed("pause\n", 6));  // nothing more once bad
}

const std::string Hello = "hello\tstatmach-live\t1\tdemo\t42\n";

struct TMessageCase {
    std::string Input;
    bool Good;
    size_t Messages;
    const char* Error;
};

TEST(LiveProtocol, MessageReaderReadsLinesAndBlocksInAnyPieces) {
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
    std::string In = Hello + "coverage\tFormDemo\t6\nab\ncd\n\nbye\n";
    ASSERT_TRUE(R.Feed(In.data(), In.size()));
    ASSERT_EQ(R.Messages().size(), 3u);
    EXPECT_TRUE(R.Messages()[1].HasBlock);
    EXPECT_EQ(R.Messages()[1].Fields, (std::vector<std::string>{"coverage", "FormDemo"}));
    EXPECT_EQ(R.Messages()[1].Block, "ab\ncd\n");
    EXPECT_EQ(R.Messages()[2].Verb(), "bye");
}

} // namespace
