#pragma once
// What a designed form shows for a component whose class the program does
// not have: a labelled grey box that can be moved and deleted and is written
// back as the record it was read from.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <functional>
#include <string_view>

#include "platform/Component.h"
#include "platform/Stream/FormData.h"
#include "platform/Stream/StoredForm.h"

namespace platform {

// The stand-in for Record, owned by Owner (a TPlaceholderFactory).
TComponent* MakePlaceholder(TComponent* Owner, const TFormObject& Record);

// A read context that keeps what cannot be built as placeholders: reading
// with it reads a form as the form designer does, without one.
TStoredForm DesignReadContext();

// Reads the form file Data as a designer reads it, without a designer: into a
// new form owned by Owner, in design mode, with a read context of its own
// (nothing runs, events keep the names the file gives, classes that are not
// registered stay as placeholders). Use sees both while they live; the form
// is freed after. A fault raises (an EReadError says where). The context is
// for looking only: writing the form back from it is refused.
void WithDesignedForm(TComponent* Owner, std::string_view Data,
                      const std::function<void(TComponent* Form, const TStoredForm* Stored)>& Use);
// The same for a form file already parsed (PlacesAreLines: it was a text
// form), for a caller that reads the records too.
void WithDesignedForm(TComponent* Owner, const TFormObject& Parsed, bool PlacesAreLines,
                      const std::function<void(TComponent* Form, const TStoredForm* Stored)>& Use);

} // namespace platform
