// Strings as form files store them, turned into the platform's UTF-8, and the
// case-insensitive comparison of names.

#include <gtest/gtest.h>

#include <string>

#include "platform/Encoding.h"
#include "platform/Stream/FormData.h"

using namespace platform;

namespace {

// Puts the low byte of each unit first, whatever the byte order of the machine: U+20AC becomes AC
// 20. A pair of surrogates is simply two units.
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
    // Got is computed while the table is built. The euro sign shows the three-byte form, E2 82 AC;
    // the lone surrogate D800 is encoded the same way, as ED A0 80, rather than replaced. The
    // odd-byte case needs an explicit length because its text contains a zero byte.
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
    // Wide mixes one-byte, two-byte and four-byte characters, so both routes must handle each
    // width and join the surrogate pair.
    EXPECT_EQ(Utf16ToUtf8(Wide), CodePointsToUtf8(Utf16ToCodePoints(Wide)));
    EXPECT_EQ(CodePointsToUtf16(Utf16ToCodePoints(Wide)), Wide);
}

TEST(Encoding, StrictUtf8DecodingRefusesWhatIsNotUtf8) {
    TCodePoints Out = U"kept";
    // In order: a sequence cut short, an overlong slash, an encoded surrogate, a value past
    // U+10FFFF, and a stray continuation byte after a good letter. The last one shows that a valid
    // start is not left in the output either.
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
    // These are the small and capital forms of the same letter, differing only in the second byte.
    EXPECT_FALSE(SameText("\xc3\xa4", "\xc3\x84")) << "only ASCII letters fold";
    EXPECT_EQ(LowerKey("TStateMachine"), "tstatemachine");
    EXPECT_EQ(LowerKey("Zust\xc3\x84nde"), "zust\xc3\x84nde");
}

// A form saved as UTF-16 or UTF-32 (with its byte-order mark or without) is
// refused by both readers with a message that says so, not read as a broken
// binary stream or as text with stray zero bytes; UTF-8 with its mark reads.
TEST(Encoding, FormsInUtf16OrUtf32AreRefusedSayingSo) {
    const std::string Form = "object Form1: TForm\nend\n";
    // Writes each character in Width bytes. For the letter o, 6F, a width of 2 gives 6F 00 in
    // little-endian order and 00 6F in big-endian order, where the shifts run 8, then 0.
    auto Wide = [&](int Width, bool Little, bool Mark) {
        std::u32string Text = (Mark ? U"\uFEFF" : U"") + std::u32string(Form.begin(), Form.end());
        std::string Bytes;
        for (char32_t C : Text)
            for (int K = 0; K < Width; ++K) {
                const int Shift = 8 * (Little ? K : Width - 1 - K);
                Bytes += static_cast<char>((C >> Shift) & 0xFF);
            }
        return Bytes;
    };
    struct TCase {
        const char* What;
        std::string Data;
        const char* Says;  // nil: it reads
    } Cases[] = {
        {"UTF-16 LE with mark", Wide(2, true, true), "UTF-16, little-endian"},
        {"UTF-16 BE with mark", Wide(2, false, true), "UTF-16, big-endian"},
        {"UTF-16 LE without mark", Wide(2, true, false), "UTF-16, little-endian"},
        {"UTF-16 BE without mark", Wide(2, false, false), "UTF-16, big-endian"},
        {"UTF-32 LE with mark", Wide(4, true, true), "UTF-32, little-endian"},
        {"UTF-32 BE with mark", Wide(4, false, true), "UTF-32, big-endian"},
        {"UTF-32 LE without mark", Wide(4, true, false), "UTF-32, little-endian"},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + Form, nullptr},
        {"UTF-8", Form, nullptr},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        // Null stands for no wide encoding on both sides and is turned into an empty string, since
        // a std::string cannot be made from null.
        EXPECT_EQ(WideUnicodeEncoding(C.Data) ? std::string(WideUnicodeEncoding(C.Data)) : "", C.Says ? C.Says : "");
        try {
            // The reader is chosen as a caller would choose it, so the refusal has to hold
            // whichever way IsBinaryForm answers.
            const TFormObject Read = IsBinaryForm(C.Data) ? ReadBinaryForm(StripResourceHeader(C.Data)) : ReadTextForm(C.Data);
            EXPECT_EQ(C.Says, nullptr) << "read";
            EXPECT_EQ(Read.Name, "Form1");
        } catch (const EReadError& E) {
            // The ASSERT must come first: searching the message for a null Says would be
            // undefined.
            ASSERT_NE(C.Says, nullptr) << E.Message();
            EXPECT_NE(E.Message().find(C.Says), std::string::npos) << E.Message();
            EXPECT_NE(E.Message().find("convert it to UTF-8"), std::string::npos) << E.Message();
            EXPECT_EQ(E.PlaceText(), "line 1");
        }
    }
}
