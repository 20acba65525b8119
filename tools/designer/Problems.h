#pragma once
// The diagram checks' problems of the form as it stands, found again the
// first time they are asked for after a change, and their badges over the
// components concerned. An observer of the session.

#include <cstddef>
#include <string>
#include <vector>

#include "SessionObserver.h"
#include "platform/Controls/Form.h"
#include "platform/Designer.h"
#include "statmach/Checks.h"

namespace designer {

class TProblems : public TSessionObserver {
public:
    // Form and Designer as the session has them now (they are replaced
    // with a new form: Form is asked each time).
    TProblems(platform::TForm* const& Form, const std::unique_ptr<platform::TFormDesigner>& Designer)
        : FForm(Form), FDesigner(Designer) {}

    // Good until the next change: a change frees and makes components, so
    // what was found before it is never handed out.
    const std::vector<statmach::TProblem>& List() const;
    size_t Count(statmach::TProblemSeverity Severity) const;
    // "2 errors, 1 warning", notes added when there are any.
    std::string Summary() const;
    // Whether badges mark the components concerned on the picture.
    bool Shown() const { return FShown; }
    void SetShown(bool Value) { FShown = Value; }
    // Bumped by every change: what was said of the problems at one
    // generation holds until the next.
    size_t Generation() const { return FGeneration; }

    void FormChanged() override { ++FGeneration; }
    void PaintOver(platform::TCanvas& Canvas, const platform::TRect& Area) override;

private:
    platform::TForm* const& FForm;
    const std::unique_ptr<platform::TFormDesigner>& FDesigner;
    size_t FGeneration = 0;
    mutable size_t FFoundAt = SIZE_MAX;  // the generation FList was found at
    mutable std::vector<statmach::TProblem> FList;
    bool FShown = true;
};

} // namespace designer
