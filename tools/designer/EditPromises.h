#pragma once
// What a user relies on while editing, checked while a script is played:
// nothing changes the form without saying so (a refused action leaves it as
// it was), no reference outlives what it names, undoing every step gives back
// the form as opened and redoing them the form as it was, and what is saved
// reads back the same. The editing fuzzer and the designer's --check use it.

#include <string>
#include <vector>

#include "Play.h"
#include "Session.h"

namespace designer {

class TEditCheck {
public:
    // Takes the form as it stands as the one opened.
    explicit TEditCheck(TSession& Session);

    // Plays one action and checks the form after it; "" or what broke.
    // An action naming what is not there (any more) is skipped. A refusal
    // is said on Said, if given, as the action at Position, and counted.
    std::string Step(const TAction& Action, std::ostream* Said = nullptr, size_t Position = 1);
    // How many actions were refused, and how many named what is not there, so far.
    size_t Refusals() const { return FRefusals; }
    size_t Missing() const { return FMissing; }
    // Ends a drag still going, then undoes every step (the form as opened),
    // redoes every step (the form of the newest one, before any undo), and
    // saves and reads back, text and binary; "" or what broke.
    std::string Finish();

private:
    std::string Stream() const;
    bool Busy() const;
    std::string CheckReferences() const;

    TSession& FSession;
    std::string FOpened;   // the form as opened
    std::string FAtRest;   // the form when no drag was last going
    std::string FNewest;   // the form at the newest step (nothing to redo)
    size_t FChangesAtRest;
    size_t FRefusals = 0, FMissing = 0;
};

// Plays Actions with the checks after each and at the end. 3 with the broken
// promise on Errors; else, as without the checks, 2 at an action naming what
// is not there, 1 when an action was refused (each said) or a save or open
// failed, and 0 when everything was done. A refused action is no broken
// promise: the form must simply not have changed.
int PlayChecked(TSession& Session, const std::vector<TAction>& Actions, std::ostream& Errors);

} // namespace designer
