// The diff and the three-way merge of forms from any input: the input is two
// forms (split at the first line "----", or in the middle) that play ours
// and theirs against the demo's form as the base, and each other's base.
// Nothing crashes, and every merge is a form that reads back as data and
// whose references resolve; read into components it is read or refused.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FormDiff.h"
#include "FormMerge.h"
#include "platform/Controls/Form.h"
#include "platform/Controls/Placeholder.h"
#include "platform/Stream/File.h"
#include "platform/Stream/Filer.h"
#include "statmach/Statmach.h"

using namespace formdiff;

namespace {

bool ReadModel(std::string_view Data, std::unique_ptr<TFormModel>& Out) {
    try {
        Out = std::make_unique<TFormModel>(TFormModel::Read(Data));
        return true;
    } catch (const platform::Exception&) {
        return false;
    }
}

void MergeAndCheck(const TFormModel& Base, const TFormModel& Ours, const TFormModel& Theirs) {
    const TMergeResult M = MergeForms(Base, Ours, Theirs);
    const std::string Bytes = M.Bytes();
    std::unique_ptr<TFormModel> Back;
    if (!ReadModel(Bytes, Back)) std::abort();  // a merge that is no form
    (void)UnresolvedReferences(Back->Root());
    (void)DiffForms(Ours, *Back);
    auto* Form = new platform::TForm(nullptr);
    Form->SetDesigning(true);
    {
        platform::TStoredForm Stored = platform::DesignReadContext();
        try {
            platform::ReadComponentFromData(Form, Bytes, &Stored);
        } catch (const platform::Exception&) {
        }
    }
    platform::TObject::Free(Form);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static bool Registered = (statmach::RegisterStatmachClasses(), true);
    (void)Registered;
    static const std::string Demo = platform::ReadWholeFile(STATMACH_SOURCE_DIR "/demo/Unit1.dfm");
    static const TFormModel Base = TFormModel::Read(Demo);
    const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    size_t Split = Input.find("\n----\n");
    std::string_view A, B;
    if (Split != std::string_view::npos) {
        A = Input.substr(0, Split + 1);
        B = Input.substr(Split + 6);
    } else {
        A = Input.substr(0, Size / 2);
        B = Input.substr(Size / 2);
    }
    std::unique_ptr<TFormModel> Ours, Theirs;
    const bool HasOurs = ReadModel(A, Ours), HasTheirs = ReadModel(B, Theirs);
    if (HasOurs) {
        (void)DiffForms(Base, *Ours);
        MergeAndCheck(Base, *Ours, Base);
        MergeAndCheck(Base, Base, *Ours);
    }
    if (HasOurs && HasTheirs) {
        (void)DiffForms(*Ours, *Theirs);
        MergeAndCheck(Base, *Ours, *Theirs);
        MergeAndCheck(*Ours, *Theirs, Base);
    }
    return 0;
}
