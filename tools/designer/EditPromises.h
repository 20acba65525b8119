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
    // An action naming what is not there (any more) is skipped.
    std::string Step(const TAction& Action);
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
};

// Plays Actions with the checks after each and at the end. 0 when everything
// held, 3 with the broken promise on Errors; 1 for a save or open that failed.
// A refused action is an edit the form did not take, which is what the
// checks are about: it is no failure here.
int PlayChecked(TSession& Session, const std::vector<TAction>& Actions, std::ostream& Errors);

} // namespace designer
