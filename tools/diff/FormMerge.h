#pragma once
// A three-way merge of forms, per component and per property: what each side
// changed from the base is kept when the other left it alone; the same edit
// on both sides is made once; a conflict (one property changed two ways, a
// component removed on one side and changed on the other, two components
// added under one name) is listed and the result holds our side for it.

#include <string>
#include <vector>

#include "FormDiff.h"

namespace formdiff {

struct TConflict {
    std::string Component;  // as our side names it (theirs, for what only they have)
    std::string Property;   // "Name", a property, or "(removed)" / "(added)" for the component itself
    std::string Why;
    // "StateNode1: Hint: changed on both sides".
    std::string Text() const { return Component + ": " + Property + ": " + Why; }
};

struct TMergeResult {
    platform::TFormObject Form;
    bool Binary = false;  // written as our side was
    std::vector<TConflict> Conflicts;
    // The merged form as a file, in our side's form (text or binary).
    std::string Bytes() const;
};

TMergeResult MergeForms(const TFormModel& Base, const TFormModel& Ours, const TFormModel& Theirs);

// References in a form that name no component of it (for classes this
// program knows): "StateNode1.DefaultTransition = Gone".
std::vector<std::string> UnresolvedReferences(const platform::TFormObject& Root);

} // namespace formdiff
