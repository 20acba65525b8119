#include "platform/Graphics/TextLayout.h"

#include <algorithm>

#include "platform/Graphics/FontEngine.h"

namespace platform {

namespace {

// A line's text without its prefix marks: "&&" stands for '&', a single '&'
// marks the next character for underlining (the first such mark counts).
TTextLine StripPrefix(const std::string& S, bool NoPrefix) {
    TTextLine L;
    if (NoPrefix) {
        L.Text = S;
        return L;
    }
    int32_t Chars = 0;
    for (size_t I = 0; I < S.size(); ++I) {
        if (S[I] == '&') {
            if (I + 1 < S.size() && S[I + 1] == '&') {
                L.Text += '&';
                ++I;
                ++Chars;
                continue;
            }
            if (L.Underline < 0) L.Underline = Chars;
            continue;
        }
        L.Text += S[I];
        if ((static_cast<uint8_t>(S[I]) & 0xC0) != 0x80) ++Chars;
    }
    return L;
}

// Fills a paragraph word by word into lines no wider than Width.
void WrapParagraph(TFontFace& Face, const std::string& Paragraph, int32_t Width, bool NoPrefix,
                   std::vector<TTextLine>& Lines) {
    std::string Current;
    size_t P = 0;
    bool Any = false;
    while (P < Paragraph.size()) {
        size_t WordEnd = Paragraph.find(' ', P);
        std::string Word = Paragraph.substr(P, WordEnd == std::string::npos ? std::string::npos : WordEnd - P);
        std::string Candidate = Current.empty() ? Word : Current + " " + Word;
        if (!Current.empty() && Face.TextWidth(StripPrefix(Candidate, NoPrefix).Text) > Width) {
            Lines.push_back(StripPrefix(Current, NoPrefix));
            Current = Word;
        } else {
            Current = Candidate;
        }
        Any = true;
        if (WordEnd == std::string::npos) break;
        P = WordEnd + 1;
    }
    if (Any || Paragraph.empty()) Lines.push_back(StripPrefix(Current, NoPrefix));
}

// Text cut at a character boundary, and an ellipsis added, to fit Width;
// nothing but the ellipsis when not even one character and it fit.
std::string Elide(TFontFace& Face, const std::string& Text, int32_t Width) {
    static const std::string Ellipsis = "\xE2\x80\xA6";  // U+2026
    size_t Keep = Text.size();
    while (Keep > 0) {
        // Back to the start of the character before Keep.
        do --Keep;
        while (Keep > 0 && (static_cast<uint8_t>(Text[Keep]) & 0xC0) == 0x80);
        std::string Cut = Text.substr(0, Keep) + Ellipsis;
        if (Face.TextWidth(Cut) <= Width) return Cut;
    }
    return Ellipsis;
}

} // namespace

TTextLayout LayoutText(TFontFace& Face, const std::string& Text, const TRect& R, uint32_t Flags) {
    TTextLayout Layout;
    std::vector<TTextLine>& Lines = Layout.Lines;
    const bool NoPrefix = Flags & DT_NOPREFIX;
    if (Flags & DT_SINGLELINE) {
        Lines.push_back(StripPrefix(Text, NoPrefix));
    } else {
        // Paragraphs at line breaks (CR, LF or CR LF).
        size_t Start = 0;
        while (Start <= Text.size()) {
            size_t End = Text.find_first_of("\r\n", Start);
            std::string Paragraph = Text.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
            if (Flags & DT_WORDBREAK)
                WrapParagraph(Face, Paragraph, R.Width(), NoPrefix, Lines);
            else
                Lines.push_back(StripPrefix(Paragraph, NoPrefix));
            if (End == std::string::npos) break;
            Start = End + ((Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n') ? 2 : 1);
        }
    }
    const int32_t LineHeight = Face.LineHeight();
    Layout.Height = LineHeight * static_cast<int32_t>(Lines.size());
    int32_t Y = R.Top;
    if ((Flags & DT_SINGLELINE) && (Flags & DT_VCENTER)) Y = (R.Top + R.Bottom - LineHeight) / 2;
    if ((Flags & DT_SINGLELINE) && (Flags & DT_BOTTOM)) Y = R.Bottom - LineHeight;
    for (TTextLine& L : Lines) {
        L.Width = Face.TextWidth(L.Text);
        if ((Flags & DT_WORD_ELLIPSIS) && L.Width > R.Width()) {
            L.Text = Elide(Face, L.Text, R.Width());
            L.Width = Face.TextWidth(L.Text);
            if (L.Underline >= 0 && static_cast<size_t>(L.Underline) >= L.Text.size()) L.Underline = -1;
        }
        Layout.Width = std::max(Layout.Width, L.Width);
        L.X = R.Left;
        if (Flags & DT_CENTER)
            L.X = (R.Left + R.Right - L.Width) / 2;
        else if (Flags & DT_RIGHT)
            L.X = R.Right - L.Width;
        L.Y = Y;
        Y += LineHeight;
    }
    return Layout;
}

} // namespace platform
