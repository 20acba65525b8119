#pragma once
// What a designed form shows for a component whose class the program does
// not have: a labelled grey box that can be moved and deleted and is written
// back as the record it was read from.

#include "platform/Component.h"
#include "platform/Stream/FormData.h"
#include "platform/Stream/StoredForm.h"

namespace platform {

// The stand-in for Record, owned by Owner (a TPlaceholderFactory).
TComponent* MakePlaceholder(TComponent* Owner, const TFormObject& Record);

// A read context that keeps what cannot be built as placeholders: reading
// with it reads a form as the form designer does, without one.
TStoredForm DesignReadContext();

} // namespace platform
