// The message box of ShowMessage, a small form of our own: the text, an OK
// button that Enter, Escape and a click all press, and a loop of its own.

#include <algorithm>
#include <sstream>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Controls/StdCtrls.h"
#include "platform/Graphics/FontEngine.h"

namespace platform {

namespace {

// Measures its text once in the constructor and sizes itself to it; Paint then draws the same
// lines with the same font, margin and line height, so the two must change together.
class TMessageForm : public TForm {
public:
    TMessageForm(const std::string& Title, const std::string& Text) : TForm(nullptr) {
        SetCaption(Title);
        SetPosition(poScreenCenter);
        Font()->SetName("Arial");
        Font()->SetHeight(-11);
        // The text's lines: a carriage return, a line feed or both break them.
        std::string Line;
        // Runs one step past the end so that the last line is stored too; empty text therefore
        // gives one empty line.
        for (size_t I = 0; I <= Text.size(); ++I) {
            if (I == Text.size() || Text[I] == '\r' || Text[I] == '\n') {
                FLines.push_back(Line);
                Line.clear();
                // Skips the second half of a CR LF pair, which would otherwise add an empty line.
                if (I + 1 < Text.size() && Text[I] == '\r' && Text[I + 1] == '\n') ++I;
            } else {
                Line += Text[I];
            }
        }
        TFontFace& Face = FaceFor(*Font());
        int32_t TextWidth = 0;
        for (const std::string& L : FLines) TextWidth = std::max(TextWidth, Face.TextWidth(L));
        FLineHeight = Face.LineHeight();
        // Short texts still leave room for the button, 75 wide, and both margins.
        int32_t Width = std::max(TextWidth + 2 * Margin, 75 + 2 * Margin);
        int32_t TextHeight = FLineHeight * static_cast<int32_t>(FLines.size());
        SetClientWidth(Width);
        // One 13-pixel line gives 16 + 13 + 16 + 25 + 12 = 82.
        SetClientHeight(Margin + TextHeight + Margin + 25 + 12);
        FButton = new TButton(this);
        FButton->SetParent(this);
        FButton->SetCaption("OK");
        FButton->SetBounds((Width - 75) / 2, Margin + TextHeight + Margin, 75, 25);
        FButton->SetDefault(true);
        FButton->SetCancel(true);
        FButton->SetModalResult(1);
    }

protected:
    void Paint() override {
        TForm::Paint();
        TCanvas* C = Canvas();
        C->Font()->Assign(*Font());
        // A clear brush keeps TextOut from filling a background behind the letters.
        C->Brush()->SetStyle(bsClear);
        int32_t Y = Margin;
        for (const std::string& L : FLines) {
            C->TextOut(Margin, Y, L);
            Y += FLineHeight;
        }
    }

private:
    static constexpr int32_t Margin = 16;
    std::vector<std::string> FLines;
    int32_t FLineHeight = 13;
    TButton* FButton = nullptr;
};

} // namespace

// Frees the box on both ways out, passing on an exception raised while it was shown.
void ShowMessageForm(const std::string& Title, const std::string& Text) {
    auto* Box = new TMessageForm(Title, Text);
    try {
        Box->ShowModal();
    } catch (...) {
        TObject::Free(Box);
        throw;
    }
    TObject::Free(Box);
}

} // namespace platform
