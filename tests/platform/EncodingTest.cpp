// Strings as form files store them, turned into the platform's UTF-8, and the
// case-insensitive comparison of names.

#include <gtest/gtest.h>

#include <string>

#include "platform/Encoding.h"

using namespace platform;

namespace {

std::string Utf16(std::u16string_view Units) {
    std::string Bytes;
    for (char16_t U : Units) {
        Bytes += static_cast<char>(U & 0xFF);
        Bytes += static_cast<char>(U >> 8);
    }
    return Bytes;
}

} // namespace

TEST(Encoding, StoredStringsBecomeUtf8) {
    struct TCase {
        const char* What;
        std::string Got, Want;
    } Cases[] = {
        {"ASCII as Latin-1", Latin1ToUtf8("Read page"), "Read page"},
        {"Latin-1 above 127", Latin1ToUtf8("Zust\xe4nde"), "Zust\xc3\xa4nde"},
        {"UTF-16, two-byte and three-byte characters", Utf16ToUtf8(Utf16(u"\u00e4\u20ac")), "\xc3\xa4\xe2\x82\xac"},
        {"UTF-16 surrogate pair", Utf16ToUtf8(Utf16(u"\U0001F4D6")), "\xf0\x9f\x93\x96"},
        {"a lone high surrogate stands for itself", Utf16ToUtf8(Utf16(std::u16string(1, char16_t(0xD800)) + u"a")),
         "\xed\xa0\x80" "a"},
        {"an odd trailing byte is dropped", Utf16ToUtf8(std::string("a\0b", 3)), "a"},
    };
    for (const TCase& C : Cases) EXPECT_EQ(C.Got, C.Want) << C.What;
    // The one-pass forms agree with the way through code points.
    std::string Wide = Utf16(u"Z\u00e4\U0001F4D6");
    EXPECT_EQ(Utf16ToUtf8(Wide), CodePointsToUtf8(Utf16ToCodePoints(Wide)));
    EXPECT_EQ(CodePointsToUtf16(Utf16ToCodePoints(Wide)), Wide);
}

TEST(Encoding, StrictUtf8DecodingRefusesWhatIsNotUtf8) {
    TCodePoints Out = U"kept";
    for (std::string Bad : {std::string("\xc3"), std::string("\xc0\xaf"), std::string("\xed\xa0\x80"),
                            std::string("\xf4\x90\x80\x80"), std::string("a\x80")}) {
        EXPECT_FALSE(DecodeUtf8(Bad, Out)) << Bad.size();
        EXPECT_EQ(Out, U"kept") << "a refusal leaves the output alone";
    }
    ASSERT_TRUE(DecodeUtf8("\xc3\xa4\xf0\x9f\x93\x96", Out));
    EXPECT_EQ(Out, U"\u00e4\U0001F4D6");
}

TEST(Encoding, NamesCompareWithoutRegardToTheCaseOfAsciiLetters) {
    EXPECT_TRUE(SameText("StateNode1", "STATENODE1"));
    EXPECT_TRUE(SameText("", ""));
    EXPECT_FALSE(SameText("StateNode1", "StateNode"));
    EXPECT_FALSE(SameText("Node_1", "Node 1"));
    EXPECT_FALSE(SameText("\xc3\xa4", "\xc3\x84")) << "only ASCII letters fold";
    EXPECT_EQ(LowerKey("TStateMachine"), "tstatemachine");
    EXPECT_EQ(LowerKey("Zust\xc3\x84nde"), "zust\xc3\x84nde");
}
