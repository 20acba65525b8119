// The component stream as data: binary and text forms, both ways, on real form
// files and on hand-made ones; refused input says what and where.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/Hex.h"
#include "common/TestSupport.h"
#include "platform/Stream/FormData.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

using testing_support::ReadFile;

// The directory is fixed when the tests are compiled, through a macro.
fs::path Corpus() { return fs::path(STATMACH_CORPUS_DIR); }

} // namespace

// The form files written by others live beside the repository, not in it: a
// clone on its own skips the tests that read them.
#define REQUIRE_CORPUS()                                                                                     \
    if (!fs::is_directory(Corpus()))                                                                       \
    GTEST_SKIP() << "the form corpus is not beside the repository (" << Corpus().string() << ")"

namespace {

// Directory order is unspecified, so the files are sorted to make runs and failures repeatable.
// Subdirectories are not entered.
std::vector<fs::path> FilesIn(const fs::path& Dir) {
    std::vector<fs::path> Files;
    for (const auto& E : fs::directory_iterator(Dir))
        if (E.is_regular_file()) Files.push_back(E.path());
    std::sort(Files.begin(), Files.end());
    return Files;
}

// The binary encoding of the first property of the root of Text.
std::string FirstValueBytes(const std::string& Text) {
    // Text must give the root at least one property; at(0) raises otherwise.
    TFormObject O = ReadTextForm(Text);
    std::string Out;
    WriteBinaryValue(Out, O.Properties.at(0).Value);
    return Out;
}

// Returns the place of an EReadError and hands its message out through Message. Zero is also a
// genuine place, the start of a stream, so the message is what tells that nothing was raised.
// Other exceptions pass through and fail the test.
uint32_t FailurePlace(const std::function<void()>& F, std::string& Message) {
    try {
        F();
    } catch (const EReadError& E) {
        Message = E.Message();
        return E.Where();
    }
    Message = "(nothing raised)";
    return 0;
}

} // namespace

TEST(FormCorpus, EveryBinaryFileRoundTripsThroughTextToTheSameBytes) {
    REQUIRE_CORPUS();
    auto Files = FilesIn(Corpus() / "binary");
    // The exact count keeps an incomplete corpus from passing merely because there was little to
    // check.
    ASSERT_EQ(Files.size(), 14u);
    for (const auto& F : Files) {
        std::string Data = ReadFile(F);
        // Stream is a view into Data, not a copy, so Data has to stay alive and unchanged until
        // the comparison is done.
        std::string_view Stream = StripResourceHeader(Data);
        std::string Text = BinaryFormToText(Stream);
        EXPECT_EQ(TextFormToBinary(Text), Stream) << F.filename();
    }
}

TEST(FormCorpus, EveryTextFileConvertsAndTheWritersLayoutIsStable) {
    REQUIRE_CORPUS();
    auto Files = FilesIn(Corpus() / "text");
    ASSERT_EQ(Files.size(), 52u);
    for (const auto& F : Files) {
        std::string Binary = TextFormToBinary(ReadFile(F));
        std::string Text = BinaryFormToText(Binary);
        // The text is not compared with the file, whose layout may differ from the writer's.
        // Instead the writer's own text must give the same binary, and that binary the same text
        // again.
        std::string Binary2 = TextFormToBinary(Text);
        EXPECT_EQ(Binary2, Binary) << F.filename();
        EXPECT_EQ(BinaryFormToText(Binary2), Text) << F.filename();
    }
}

TEST(FormCorpus, TextTwinsGiveExactlyTheBytesOfTheirBinaryForms) {
    REQUIRE_CORPUS();
    int Pairs = 0;
    for (const auto& F : FilesIn(Corpus() / "binary")) {
        fs::path Twin = Corpus() / "text" / F.filename();
        if (!fs::exists(Twin)) continue;
        ++Pairs;
        std::string Data = ReadFile(F);
        EXPECT_EQ(TextFormToBinary(ReadFile(Twin)), StripResourceHeader(Data)) << F.filename();
    }
    // A binary file without a twin is skipped, so the number of pairs is checked to show that the
    // comparison really took place.
    EXPECT_EQ(Pairs, 9);
}

TEST(FormStream, IntegersTakeTheSmallestEncoding) {
    // The first byte is the tag: 02 for one byte, 03 for two, 04 for four and 13 for eight, with
    // the value following low byte first. The values are signed, so 255 cannot be the single byte
    // FF, which would mean -1, and becomes 03 FF 00. The cases sit on both sides of each limit.
    struct {
        const char* Text;
        const char* Bytes;
    } Cases[] = {
        {"0", "02 00"},          {"-128", "02 80"},          {"127", "02 7F"},
        {"-129", "03 7F FF"},    {"128", "03 80 00"},        {"255", "03 FF 00"},
        {"-32768", "03 00 80"},  {"32767", "03 FF 7F"},      {"-32769", "04 FF 7F FF FF"},
        {"32768", "04 00 80 00 00"}, {"200", "03 C8 00"},    {"-40000", "04 C0 63 FF FF"},
        {"4294967296", "13 00 00 00 00 01 00 00 00"},        {"$FF", "03 FF 00"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Hex(FirstValueBytes(std::string("object A: T\n  V = ") + C.Text + "\nend\n")), C.Bytes) << C.Text;
}

TEST(FormStream, ValuesOfEveryKindReadFromText) {
    struct {
        const char* Value;
        const char* Bytes;
    } Cases[] = {
        {"'abc'", "06 03 61 62 63"},
        {"'it''s'", "06 04 69 74 27 73"},
        {"'a'#13#10'b'", "06 04 61 0D 0A 62"},
        {"'ab' +\n    'cd'", "06 04 61 62 63 64"},
        {"'Copyright '#169", "14 0C 00 00 00 43 6F 70 79 72 69 67 68 74 20 C2 A9"},
        {"#1061", "14 02 00 00 00 D0 A5"},
        {"'\xE2\x80\x9Cw\xE2\x80\x9D'", "14 07 00 00 00 E2 80 9C 77 E2 80 9D"},
        {"'' + '' + '' + ''", "12 00 00 00 00"},
        {"clBtnFace", "07 09 63 6C 42 74 6E 46 61 63 65"},
        {"True", "09"},
        {"false", "08"},
        {"nil", "0D"},
        {"[]", "0B 00"},
        {"[akTop, akRight]", "0B 05 61 6B 54 6F 70 07 61 6B 52 69 67 68 74 00"},
        {"(\n 1\n 'x')", "01 02 01 06 01 78 00"},
        {"{\n 0A0b\n FF}", "0A 03 00 00 00 0A 0B FF"},
        {"<\n item\n  Width = 50\n end>", "0E 01 05 57 69 64 74 68 02 32 00 00"},
        {"<>", "0E 00"},
        {"1.0", "05 00 00 00 00 00 00 00 80 FF 3F"},
        {"36854.4251693056", "05 00 D0 46 E5 D7 6C F6 8F 0E 40"},
        {"1.5s", "0F 00 00 C0 3F"},
        {"12.5c", "10 48 E8 01 00 00 00 00 00"},
        {"2.0d", "11 00 00 00 00 00 00 00 40"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Hex(FirstValueBytes(std::string("object A: T\n  V = ") + C.Value + "\nend\n")), C.Bytes) << C.Value;
}

TEST(FormStream, HeadersFlagsAndNesting) {
    const char* Text = "inherited Main: TMain\n"
                       "  object Panel1: TPanel [2]\n"
                       "    inline Frame1: TFrame1\n"
                       "    end\n"
                       "  end\n"
                       "  object TTimer\n"
                       "  end\n"
                       "end\n";
    TFormObject Root = ReadTextForm(Text);
    EXPECT_EQ(Root.Flags, ffInherited);
    ASSERT_EQ(Root.Children.size(), 2u);
    EXPECT_EQ(Root.Children[0].Flags, ffChildPos);
    EXPECT_EQ(Root.Children[0].Position, 2);
    EXPECT_EQ(Root.Children[0].Children.at(0).Flags, ffInline);
    // A header with a single word names the class, and the component has no name.
    EXPECT_EQ(Root.Children[1].Name, "");
    EXPECT_EQ(Root.Children[1].ClassName, "TTimer");
    std::string Binary = WriteBinaryForm(Root);
    // After the signature, F1 is the prefix F0 with the inherited flag in its low bits, and 05 is
    // the length of TMain. An object without flags has no such byte.
    EXPECT_EQ(Hex(Binary.substr(0, 6)), "54 50 46 30 F1 05");
    EXPECT_EQ(BinaryFormToText(Binary), Text) << "the writer's own layout";
}

TEST(FormStream, StringsOfAnyTagSurviveTheTextForm) {
    for (TValueType T : {vaString, vaLString, vaWString, vaUTF8String}) {
        for (std::string Content : {std::string(), std::string("plain"), std::string(300, 'x')}) {
            // A vaString stores its length in one byte, so the 300 characters cannot be written
            // with that tag.
            if (T == vaString && Content.size() > 255) continue;
            TFormObject O;
            O.ClassName = "T";
            TFormProperty P;
            P.Name = "S";
            P.Value.Type = T;
            // A wide string holds UTF-16 with the low byte first. The contents are ASCII, so
            // adding a zero byte to each character is enough.
            if (T == vaWString)
                for (char C : Content) P.Value.Bytes += std::string{C, '\0'};
            else
                P.Value.Bytes = Content;
            O.Properties.push_back(P);
            std::string Binary = WriteBinaryForm(O);
            // The bytes include the tag, so the text form has to preserve which kind of string it
            // was, even for an empty one or one that would fit a shorter kind.
            EXPECT_EQ(TextFormToBinary(BinaryFormToText(Binary)), Binary) << int(T) << " " << Content.size();
        }
    }
}

// Characters beyond U+FFFF as other writers store them, as two surrogates:
// read as one valid UTF-8 character, written back as they were.
TEST(FormStream, SurrogatePairsReadAsOneCharacterAndWriteBackAsTheyWere) {
    // In the first case 55357 is D83D and 56832 is DE00: 10000 + 3D * 400 + 200, all in
    // hexadecimal, gives U+1F600, which is F0 9F 98 80 in UTF-8. Encoding each half by itself
    // would give six bytes that are not valid UTF-8.
    struct {
        const char* Text;
        std::string Utf8;
    } Cases[] = {
        {"object A: TA\n  S = #55357#56832\nend\n", "\xF0\x9F\x98\x80"},
        {"object A: TA\n  S = 'smile '#55357#56832' end'\nend\n", "smile \xF0\x9F\x98\x80 end"},
        {"object A: TA\n  S = #56319#57343\nend\n", "\xF4\x8F\xBF\xBF"},  // U+10FFFF
    };
    for (const auto& C : Cases) {
        TFormObject O = ReadTextForm(C.Text);
        ASSERT_EQ(O.Properties.size(), 1u);
        EXPECT_EQ(O.Properties[0].Value.Type, vaUTF8String) << C.Text;
        EXPECT_EQ(O.Properties[0].Value.Bytes, C.Utf8) << C.Text;
        EXPECT_EQ(WriteTextForm(O), C.Text);
    }
}

TEST(FormStream, ResourceHeaderIsOptional) {
    std::string Bare = TextFormToBinary("object A: TA\nend\n");
    // The header is built by hand: FF 0A 00, the resource name closed by a zero, two bytes of
    // flags, then the size of the stream that follows. The lengths are explicit because the pieces
    // contain zero bytes.
    std::string Header = std::string("\xFF\x0A\x00", 3) + "TA" + std::string("\0\x30\x10", 3);
    uint32_t Size = static_cast<uint32_t>(Bare.size());
    Header.append(reinterpret_cast<const char*>(&Size), 4);
    EXPECT_EQ(StripResourceHeader(Header + Bare), Bare);
    EXPECT_EQ(StripResourceHeader(Bare), Bare);
    EXPECT_TRUE(IsBinaryForm(Header + Bare));
    EXPECT_FALSE(IsBinaryForm("object A: TA\nend\n"));
    // The header still gives the full size while one byte is missing at the end.
    std::string Short = Header + Bare.substr(0, Bare.size() - 1);
    EXPECT_THROW(StripResourceHeader(Short), EReadError) << "a size past the end of the file";
}

TEST(FormStream, BadBinaryInputSaysWhatAndWhere) {
    std::string Good = TextFormToBinary("object A: TA\n  Caption = 'abc'\n  L = (\n    1)\nend\n");
    // 0: TPF0, 4: class, 7: name, 9: "Caption" name, 17: tag 06, 18: length 3.
    std::string Truncated = Good.substr(0, 20);
    std::string WrongTag = Good;
    WrongTag[17] = '\x1F';
    std::string LongLength = Good;
    LongLength[18] = '\x7F';
    std::string NoSignature = "TPF1" + Good.substr(4);
    std::string Trailing = Good + "x";
    // Each 01 opens a list inside the one before. The lists begin at offset 11, so a refusal at
    // 211 comes after 200 levels, long before the 100000 are read. The literal is split before the
    // A because a hexadecimal escape would otherwise take it as another digit.
    std::string Deep = "TPF0\x02TA\x01" "A" "\x01V" + std::string(100000, '\x01');
    struct {
        std::string Data;
        const char* Message;
        uint32_t Where;
    } Cases[] = {
        {Truncated, "unexpected end of stream", 19},
        {WrongTag, "unknown value tag 0x1F", 17},
        {LongLength, "unexpected end of stream", 19},
        {NoSignature, "the stream does not begin with the signature TPF0", 0},
        {Trailing, "data after the end of the root component", static_cast<uint32_t>(Good.size())},
        {Deep, "components or values nested too deeply", 211},
    };
    for (const auto& C : Cases) {
        std::string Message;
        uint32_t Where = FailurePlace([&] { ReadBinaryForm(C.Data); }, Message);
        EXPECT_EQ(Message, C.Message);
        EXPECT_EQ(Where, C.Where) << C.Message;
    }
}

TEST(FormStream, BadTextInputSaysWhatAndOnWhichLine) {
    struct {
        const char* Text;
        const char* Message;
        uint32_t Line;
    } Cases[] = {
        {"object A: TA\n  X = 'open\nend\n", "a string is not closed on its line", 2},
        {"object A: TA\n  X = 1\n", "'end' expected before the end of the text", 3},
        {"thing A: TA\nend\n", "'object', 'inherited' or 'inline' expected, found 'thing'", 1},
        {"object A: TA\n  X 1\nend\n", "'=' expected after the property name 'X'", 2},
        {"object A: TA\n  X = {0A0}\nend\n", "binary data with an odd number of hexadecimal digits", 2},
        {"object A: TA\n\n  X = 99999999999999999999\nend\n", "the integer '99999999999999999999' is out of range", 3},
        {"object A: TA\n  X = #1114112\nend\n", "the character code #1114112 is too large", 2},
        {"object A: TA\nend\nend\n", "text after the end of the root object", 3},
        {"object A: TA\n  X = ;\nend\n", "a value was expected", 2},
    };
    for (const auto& C : Cases) {
        std::string Message;
        uint32_t Line = FailurePlace([&] { ReadTextForm(C.Text); }, Message);
        EXPECT_EQ(Message, C.Message) << C.Text;
        EXPECT_EQ(Line, C.Line) << C.Text;
    }
    // Only the message is checked here; the line is ignored. The text reader has a limit on depth
    // of its own, with its own wording.
    std::string Deep = "object A: TA\n  X = " + std::string(100000, '(') + "\nend\n";
    std::string Message;
    FailurePlace([&] { ReadTextForm(Deep); }, Message);
    EXPECT_EQ(Message, "objects or values nested too deeply");
}

TEST(FormStream, PropertiesNamedLikeKeywordsRoundTrip) {
    // A keyword followed by an equals sign is a property name; otherwise it keeps its meaning.
    // Inside the collection, end = 4 sets a property while the following end closes the item.
    const char* Text = "object A: TA\n"
                       "  inherited = 1\n"
                       "  object = 2\n"
                       "  end = 3\n"
                       "  C = <\n"
                       "    item\n"
                       "      end = 4\n"
                       "    end>\n"
                       "  object B: TB\n"
                       "  end\n"
                       "end\n";
    TFormObject O = ReadTextForm(Text);
    ASSERT_EQ(O.Properties.size(), 4u);
    EXPECT_EQ(O.Properties[2].Name, "end");
    EXPECT_EQ(O.Children.size(), 1u);
    EXPECT_EQ(BinaryFormToText(TextFormToBinary(Text)), Text);
}

TEST(FormStream, PrefixByteWithoutFlagsIsKept) {
    // F0 carries no flags and could be left out without changing the meaning, yet the same bytes
    // must come back, so the reader has to remember that it was there. The explicit length of 12
    // keeps the two closing zeros, which end the properties and the children.
    std::string Stream("TPF0\xF0\x02TA\x01" "A\x00\x00", 12);
    EXPECT_EQ(WriteBinaryForm(ReadBinaryForm(Stream)), Stream);
}

TEST(FormStream, ExtendedNumbersInOddEncodingsSettleAfterOneTextPass) {
    // Builds the value directly from its ten bytes, low byte first, because such encodings cannot
    // be asked for in text. The last two bytes are the sign and exponent.
    auto Form = [](const std::string& Bits) {
        TFormObject O;
        O.ClassName = "TA";
        TFormProperty P;
        P.Name = "X";
        P.Value.Type = vaExtended;
        P.Value.Bytes = Bits;
        O.Properties.push_back(P);
        return O;
    };
    // Pseudo-denormals: the integer bit set with a zero exponent.
    for (std::string Bits : {std::string("\x00\x00\x00\x00\x00\x00\x40\xA0\x00\x00", 10),
                             std::string("\x00\x00\x00\x00\x00\x00\x00\x80\x00\x80", 10)}) {
        // The bits may change on the way through text, so the first text is the reference: reading
        // it and writing it again must change nothing more.
        std::string Text = WriteTextForm(Form(Bits));
        EXPECT_EQ(BinaryFormToText(TextFormToBinary(Text)), Text);
    }
    // An unnormal (exponent set, integer bit clear) is not a number at all.
    EXPECT_THROW(WriteTextForm(Form(std::string("\x00\x00\x00\x00\x00\x00\x00\x40\xA0\x00", 10))), Exception);
}

TEST(FormStream, CurrencyValuesComeBackExactly) {
    // The second and third values are the largest and smallest that fit in 64 bits at a scale of
    // 10000. They need more digits than the 53 bits of a double hold, so any step through a double
    // would change the last decimals.
    for (const char* V : {"-922224613265295.0488c", "922337203685477.5807c", "-922337203685477.5808c", "0.0001c", "12.5c"}) {
        std::string Text = std::string("object A: TA\n  V = ") + V + "\nend\n";
        EXPECT_EQ(BinaryFormToText(TextFormToBinary(Text)), Text) << V;
    }
}

// A date or a single written as text reads back as exactly the same bits:
// the text is read at the value's own width, not rounded through a wider one.
TEST(FormStream, DatesAndSinglesComeBackBitForBit) {
    // Among these are the next value after 1.0, the largest subnormal and the largest finite
    // number, where one bit lost in rounding shows at once.
    const uint64_t Dates[] = {0x1111111111111111ull, 0x3FF0000000000001ull, 0x000FFFFFFFFFFFFFull, 0x7FEFFFFFFFFFFFFFull,
                              0xC08F400000000001ull};
    for (uint64_t Bits : Dates) {
        // The eleven bytes before the value are the signature, the class T, the name A, the
        // property V and the tag 11 for a date. The value is copied from memory as it lies, which
        // fits the stream on a little-endian machine.
        std::string Binary = std::string("TPF0\x01T\x01" "A\x01V\x11", 11) + std::string(reinterpret_cast<const char*>(&Bits), 8) +
                             std::string("\0\0", 2);
        const std::string Text = BinaryFormToText(Binary);
        EXPECT_EQ(Hex(TextFormToBinary(Text)), Hex(Binary)) << Text;
    }
    // The second is the next single after 1.0 and the third is the largest subnormal. Tag 0F takes
    // four bytes in place of eight.
    const uint32_t Singles[] = {0x11111111u, 0x3F800001u, 0x007FFFFFu};
    for (uint32_t Bits : Singles) {
        std::string Binary = std::string("TPF0\x01T\x01" "A\x01V\x0F", 11) + std::string(reinterpret_cast<const char*>(&Bits), 4) +
                             std::string("\0\0", 2);
        const std::string Text = BinaryFormToText(Binary);
        EXPECT_EQ(Hex(TextFormToBinary(Text)), Hex(Binary)) << Text;
    }
    // The fuzzer's finding, through text twice.
    std::ifstream In(std::string(STATMACH_TEST_DATA_DIR) + "/findings/roundtrip-date-double-rounding.bin", std::ios::binary);
    std::string Data{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    // A file that cannot be opened gives an empty string and no error, so this check tells a
    // missing test file from a bad conversion.
    ASSERT_FALSE(Data.empty());
    const std::string Text1 = BinaryFormToText(Data);
    EXPECT_EQ(BinaryFormToText(TextFormToBinary(Text1)), Text1);
}

// A child position or a collection item's order keeps the width it was
// stored with: reading and writing a binary form gives the same bytes.
TEST(FormStream, IntegerWidthsOfPositionsAndOrdersAreKept) {
    // The first two hold position 5 after the prefix F2, once behind tag 13 in eight bytes and
    // once behind tag 04 in four, although one byte would do. In the third, 03 07 00 is the order
    // 7 in two bytes, standing before the 01 that opens the item.
    struct TCase {
        const char* What;
        std::string Bytes;
    } Cases[] = {
        {"child position in 8 bytes", std::string("TPF0\xF2\x13\x05\0\0\0\0\0\0\0\x01T\x01" "A\0\0", 20)},
        {"child position in 4 bytes", std::string("TPF0\xF2\x04\x05\0\0\0\x01T\x01" "A\0\0", 16)},
        {"item order in 2 bytes",
         std::string("TPF0\x01T\x01" "A\x05Items\x0E\x03\x07\0\x01\x01V\x02\x01\0\0\0\0", 27)},
    };
    for (const TCase& C : Cases) {
        TFormObject O = ReadBinaryForm(C.Bytes);
        EXPECT_EQ(Hex(WriteBinaryForm(O)), Hex(C.Bytes)) << C.What;
        // Text shows only the number, so its stored width is lost. The eight-byte position shrinks
        // to 02 05, which takes the stream from 20 bytes to 13.
        EXPECT_EQ(TextFormToBinary(BinaryFormToText(C.Bytes)).size() <= C.Bytes.size(), true)
            << C.What << ": through text the smallest width is taken";
    }
}

TEST(FormStream, TheInt64ChildPositionFindingRoundTrips) {
    std::ifstream In(std::string(STATMACH_TEST_DATA_DIR) + "/findings/binary-int64-child-position.bin", std::ios::binary);
    std::string Data{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(Data.empty());
    std::string_view Stream = StripResourceHeader(Data);
    // The round trip stays in binary on purpose: passing through text would narrow the position
    // and change the bytes.
    EXPECT_EQ(Hex(WriteBinaryForm(ReadBinaryForm(Stream))), Hex(Stream));
}
