#include "platform/Controls/Placeholder.h"

#include <algorithm>

#include "platform/Controls/Control.h"
#include "platform/Controls/Form.h"
#include "platform/Encoding.h"
#include "platform/Graphics/Canvas.h"
#include "platform/Stream/Filer.h"

namespace platform {

namespace {

// Stands for a component whose class is not registered: a labelled grey box
// at its bounds that can be moved and deleted, and is written back as the
// record it was read from, what it holds included.
class TPlaceholder : public TGraphicControl, public TRecordHolder {
    PLATFORM_CLASS(TPlaceholder, TGraphicControl)

protected:
    ~TPlaceholder() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    TPlaceholder(TComponent* AOwner, const TFormObject& Record) : TGraphicControl(AOwner), FRecord(Record) {
        int32_t Box[4] = {0, 0, 28, 28};
        const char* Names[4] = {"Left", "Top", "Width", "Height"};
        // Only whole numbers are taken; a bound that is absent or of another type keeps its
        // default. A record with just Left = 10 and Top = 20 gives a box at 10, 20 of 28 x 28.
        for (const TFormProperty& P : FRecord.Properties)
            for (int I = 0; I < 4; ++I)
                if (SameText(P.Name, Names[I]) && P.Value.Type >= vaInt8 && P.Value.Type <= vaInt32)
                    Box[I] = static_cast<int32_t>(P.Value.Int);
        SetBounds(Box[0], Box[1], Box[2], Box[3]);
        // Taken back from the control after SetBounds, so that HeldRecord compares with the bounds
        // the control really has.
        FRead = BoundsRect();
    }

    TFormObject HeldRecord() const override {
        TFormObject Out = FRecord;
        Out.Name = Name();
        if (BoundsRect() == FRead) return Out;
        // Moved or resized in the designer: the bounds follow, in their places.
        const char* Names[4] = {"Left", "Top", "Width", "Height"};
        const int32_t Now[4] = {Left(), Top(), Width(), Height()};
        // One changed bound writes all four: after a move from Left 10 to 40, Left and Top are set
        // where they stand in the record, and a missing Width and Height are added at the end.
        for (int I = 0; I < 4; ++I) {
            auto It = std::find_if(Out.Properties.begin(), Out.Properties.end(),
                                   [&](const TFormProperty& P) { return SameText(P.Name, Names[I]); });
            // The insertion can move the whole list, so the iterator is taken anew from its
            // result.
            if (It == Out.Properties.end()) It = Out.Properties.insert(Out.Properties.end(), TFormProperty{Names[I], {}, 0});
            // The type is chosen again for each number, since a new value may not fit the width
            // the old one was stored in.
            It->Value.Type = IntegerType(Now[I]);
            It->Value.Int = Now[I];
        }
        return Out;
    }

protected:
    void Paint() override {
        TCanvas* C = Canvas();
        C->Brush()->SetColor(clSilver);
        C->Brush()->SetStyle(bsSolid);
        C->Pen()->SetColor(clGray);
        C->Pen()->SetWidth(1);
        C->Pen()->SetStyle(psSolid);
        C->Pen()->SetMode(pmCopy);
        C->Rectangle(0, 0, Width(), Height());
        C->Font()->SetColor(clBlack);
        TRect R{2, 2, Width() - 2, Height() - 2};
        DrawText(C, Name() + ": " + FRecord.ClassName, R, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    }

private:
    // Stays as it was read: HeldRecord edits a copy, so a box moved back to its old place gives
    // its original bounds again.
    TFormObject FRecord;
    TRect FRead;
};

PLATFORM_IMPLEMENT_CLASS(TPlaceholder)

} // namespace

TComponent* MakePlaceholder(TComponent* Owner, const TFormObject& Record) { return new TPlaceholder(Owner, Record); }

TStoredForm DesignReadContext() { return TStoredForm(&MakePlaceholder); }

void WithDesignedForm(TComponent* Owner, std::string_view Data,
                      const std::function<void(TComponent* Form, const TStoredForm* Stored)>& Use) {
    const bool Binary = IsBinaryForm(Data);
    // Parsing is finished before the other overload makes the form, so data that can't be parsed
    // leaves no form behind. Only text gives places as lines.
    WithDesignedForm(Owner, Binary ? ReadBinaryForm(StripResourceHeader(Data)) : ReadTextForm(Data), !Binary, Use);
}

void WithDesignedForm(TComponent* Owner, const TFormObject& Parsed, bool PlacesAreLines,
                      const std::function<void(TComponent* Form, const TStoredForm* Stored)>& Use) {
    auto* Root = new TForm(Owner);
    try {
        // Design mode is set before reading, so that the form is already in it when its components
        // arrive.
        Root->SetDesigning(true);
        TStoredForm Stored = DesignReadContext();
        Stored.LookOnly();
        TReader(Parsed, PlacesAreLines, &Stored).ReadRootComponent(Root);
        // Use must neither free the form nor keep either pointer: the context ends with this block
        // and the form is freed right after it, whether Use returns or raises.
        Use(Root, &Stored);
    } catch (...) {
        TObject::Free(Root);
        throw;
    }
    TObject::Free(Root);
}

} // namespace platform
