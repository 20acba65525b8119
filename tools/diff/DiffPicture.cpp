/*
 * Paints the new version of a form with its changes outlined and listed in a strip at its right,
 * as SVG or PNG. WriteDiffPicture reads the new data into a real form, shows it, paints it to the
 * target and then lets Draw add the marks and the list on top. New places are asked of the live
 * controls, so the form must be loaded before marks are drawn. The old version is never built as a
 * form: its places are summed from the stored records, with sizes taken from a sample instance of
 * the class where a record has none.
 */
#include "DiffPicture.h"

#include <algorithm>
#include <map>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "platform/Controls/Placeholder.h"
#include "platform/Encoding.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Graphics/Png.h"
#include "platform/Graphics/SvgTarget.h"
#include "platform/Stream/File.h"
#include "platform/Stream/Filer.h"
#include "platform/WindowSystem.h"
#include "statmach/Statmach.h"

namespace formdiff {

using namespace platform;

namespace {

constexpr int32_t ListWidth = 420;   // the change list beside the picture
constexpr int32_t LineHeight = 16;
// 0x00BBGGRR
constexpr TColor Added = 0x00AA00, Changed = 0x00A0E6, Removed = 0x0000DC, Moved = 0xAAAAAA, ChangedText = 0x006496;

// A name given twice yields its last integer value. The type test is a range, so it leans on the
// integer types from vaInt8 to vaInt32 standing together in TValueType; a value of another type
// leaves Otherwise.
int64_t IntegerOf(const TFormObject& R, const char* Name, int64_t Otherwise = 0) {
    int64_t V = Otherwise;
    for (const TFormProperty& P : R.Properties)
        if (SameText(P.Name, Name) && P.Value.Type >= vaInt8 && P.Value.Type <= vaInt32) V = P.Value.Int;
    return V;
}

// The size a control of Class has where its record does not say (a state
// left at its class's size stores none): the class's own.
TPoint DefaultSize(const TClassInfo* Class) {
    // Kept for the life of the program, since finding a size means building a component. The map
    // has no lock, so calls must come from one thread at a time.
    static std::map<const TClassInfo*, TPoint> Known;
    // Without a class or a factory the size is 0 x 0, and Mark draws nothing for a side missing
    // this way.
    if (!Class || !Class->Factory()) return {0, 0};
    auto It = Known.find(Class);
    if (It != Known.end()) return It->second;
    TPoint Size{0, 0};
    // A throwaway instance without an owner, freed below; a component that is no control keeps 0 x
    // 0.
    TComponent* C = Class->Factory()(nullptr);
    if (auto* Control = dynamic_cast<TControl*>(C)) Size = {Control->Width(), Control->Height()};
    TObject::Free(C);
    return Known[Class] = Size;
}

// Where an old part was: its bounds in its parent, the parents' places
// summed from the old version.
TRect OldPlace(const TFormModel& Old, int32_t Part) {
    // Part must be a valid index: callers pass the OldPart of a change only where it is set.
    const TPart& P = Old.Parts()[static_cast<size_t>(Part)];
    TPoint Origin{0, 0};
    // Part 0 is the form itself, where form coordinates begin, so a part directly on the form has
    // no origin to add.
    if (P.Parent > 0) {
        // The parent's client origin in the form: summed from the old version.
        for (int32_t Up = P.Parent; Up > 0; Up = Old.Parts()[static_cast<size_t>(Up)].Parent) {
            // A state at Left 10 in a panel at Left 100 on the form gives 100 here and 110 for L
            // below. A missing Left or Top counts as 0.
            Origin.X += static_cast<int32_t>(IntegerOf(*Old.Parts()[static_cast<size_t>(Up)].Record, "Left"));
            Origin.Y += static_cast<int32_t>(IntegerOf(*Old.Parts()[static_cast<size_t>(Up)].Record, "Top"));
        }
    }
    const int32_t L = Origin.X + static_cast<int32_t>(IntegerOf(*P.Record, "Left"));
    const int32_t T = Origin.Y + static_cast<int32_t>(IntegerOf(*P.Record, "Top"));
    const TPoint Size = DefaultSize(P.Class);
    return {L, T, L + static_cast<int32_t>(IntegerOf(*P.Record, "Width", Size.X)),
            T + static_cast<int32_t>(IntegerOf(*P.Record, "Height", Size.Y))};
}

// Gives an empty rectangle for a name that is no control, for the form itself and for a control
// without a parent; Mark then draws nothing.
TRect NewPlace(TCustomForm* Root, const std::string& Name) {
    auto* C = dynamic_cast<TControl*>(Root->FindComponent(Name));
    if (!C || C == Root || !C->Parent()) return {};
    const TPoint O = C->Parent()->ClientToForm({C->Left(), C->Top()});
    return {O.X, O.Y, O.X + C->Width(), O.Y + C->Height()};
}

// Draws just outside R: for {10, 10, 50, 30} the lines run at 8 and 51 across and at 8 and 31
// down, so a thin pen leaves the control's own edge visible.
void Mark(TCanvas& C, const TRect& R, TColor Color, TPenStyle Style, int32_t Width) {
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    C.Pen()->SetColor(Color);
    C.Pen()->SetStyle(Style);
    C.Pen()->SetWidth(Width);
    // As lines, so that a dashed pen shows its dashes.
    const int32_t L = R.Left - 2, T = R.Top - 2, Rt = R.Right + 1, B = R.Bottom + 1;
    C.MoveTo(L, T);
    C.LineTo(Rt, T);
    C.LineTo(Rt, B);
    C.LineTo(L, B);
    C.LineTo(L, T);
}

} // namespace

void DrawDiffMarks(TCanvas& C, const TFormModel& Old, const TFormDiff& D, bool WithLayout, TCustomForm* Root) {
    // One mark per component, the strongest change wins.
    std::map<std::string, TColor> Marked;
    for (const TChange& Ch : D.Changes) {
        // Skipped here as in the list, so marks and lines tell of the same changes.
        if (Ch.Kind == ckLayout && !WithLayout) continue;
        if (Ch.Kind == ckRemoved) {
            // Drawn at once from the old records: a removed component has no place in Root to look
            // up later.
            Mark(C, OldPlace(Old, Ch.OldPart), Removed, psDash, 1);
            continue;
        }
        // A moved component gets two marks: this outline where it was, and through Marked a solid
        // one where it is now.
        if (Ch.Kind == ckLayout && Ch.OldPart >= 0) Mark(C, OldPlace(Old, Ch.OldPart), Moved, psDot, 1);
        const TColor Color = Ch.Kind == ckAdded ? Added : Changed;
        if (!Marked.count(LowerKey(Ch.Component)) || Ch.Kind == ckAdded) Marked[LowerKey(Ch.Component)] = Color;
    }
    // Drawn after the loop, so the solid marks lie over the outlines of old places.
    for (const auto& [Name, Color] : Marked) Mark(C, NewPlace(Root, Name), Color, psSolid, 2);
    // Mark leaves its last style and width in the pen; what is drawn next starts from a plain one.
    C.Pen()->SetStyle(psSolid);
    C.Pen()->SetWidth(1);
}

namespace {

void Draw(TCanvas& C, const TFormModel& Old, const TFormDiff& D, bool WithLayout, TCustomForm* Root, int32_t FormWidth,
          int32_t Height) {
    DrawDiffMarks(C, Old, D, WithLayout, Root);
    // The list.
    C.Pen()->SetStyle(psSolid);
    C.Pen()->SetWidth(1);
    C.Brush()->SetStyle(bsSolid);
    C.Brush()->SetColor(clWhite);
    C.FillRect({FormWidth, 0, FormWidth + ListWidth, Height});
    C.Brush()->SetStyle(bsClear);
    int32_t Y = 4;
    for (const TChange& Ch : D.Changes) {
        if (Ch.Kind == ckLayout && !WithLayout) continue;
        // Stops before a line that would be cut off. WriteDiffPicture makes the height 16 for each
        // change and one more, so three changes give at least 64 and the third line ends at 52.
        if (Y + LineHeight > Height) break;
        C.Font()->SetColor(Ch.Kind == ckAdded ? Added : Ch.Kind == ckRemoved ? Removed : Ch.Kind == ckLayout ? clGray : ChangedText);
        C.TextOut(FormWidth + 6, Y, Ch.Text());
        Y += LineHeight;
    }
}

} // namespace

void WriteDiffPicture(const TFormModel& Old, std::string_view NewData, const TFormDiff& Diff, bool WithLayout,
                      const std::string& Out) {
    // Only the ending .svg picks SVG; with any other name a PNG is written.
    const bool Svg = EndsWith(Out, ".svg");
    statmach::RegisterStatmachClasses();
    // Application owns the form, yet it is freed here on both ways out rather than left until
    // Application goes.
    auto* Root = new TForm(Application);
    try {
        // Set before the data is read, so the components arrive in a form that is already being
        // designed.
        Root->SetDesigning(true);
        TStoredForm Stored = DesignReadContext();
        ReadComponentFromData(Root, NewData, &Stored);
        Root->Show();
        // Changes counts the layout entries even when WithLayout leaves them out, so the strip may
        // end in blank space but is never too short.
        const int32_t W = WindowSide(Root->ClientWidth()), H = std::max<int32_t>(WindowSide(Root->ClientHeight()),
                                                                                    LineHeight * static_cast<int32_t>(Diff.Changes.size() + 1));
        // At most 2^27 pixels, multiplied in 64 bits so that the product cannot overflow. A form
        // 10000 wide makes a picture 10420 wide, which may be 12880 high but not 12881.
        if (W <= 0 || H <= 0 || int64_t{W + ListWidth} * H > (int64_t{1} << 27))
            throw Exception("the form's picture would be " + std::to_string(W) + " x " + std::to_string(H) + " pixels");
        if (Svg) {
            TSvgTarget Target(W + ListWidth, H);
            // The form goes first, as the marks have to lie over it.
            Root->PaintTo(Target);
            TCanvas C(Target);
            Draw(C, Old, Diff, WithLayout, Root, W, H);
            WriteFileReplacing(Out, Target.Document(1));
        } else {
            // The fill shows below the form where the list is the taller of the two.
            TSurface Picture(W + ListWidth, H, clBtnFace);
            Root->PaintTo(Picture.Target());
            TCanvas C(Picture);
            Draw(C, Old, Diff, WithLayout, Root, W, H);
            SavePng(Picture, Out);
        }
    } catch (...) {
        TObject::Free(Root);
        throw;
    }
    TObject::Free(Root);
}

} // namespace formdiff
