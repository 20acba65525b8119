#pragma once
// What the inspector shows of several selected components: a property's
// value as each has it, and whether they share it.

#include <string>
#include <vector>

#include "platform/Component.h"

namespace designer {

// The value of the property at Path ("Hint", "Font.Color") of Object, as a
// comparable text; false when Object has no such property.
bool PropertyText(platform::TObject* Object, const std::string& Path, std::string& Out);

// The value Components share at Path; Mixed (and "") when they do not all have the same.
std::string SharedValue(const std::vector<platform::TComponent*>& Components, const std::string& Path, bool& Mixed);

} // namespace designer
