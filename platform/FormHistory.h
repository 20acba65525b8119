#pragma once
// The undo history of a designed form: one form stream per step, the step
// shown now among them. A step costs the stream of the form as it was then,
// so recording, undoing and redoing one costs what the form's size costs.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <cstddef>
#include <deque>
#include <string>

namespace platform {

// The undo history of a designed form: the form's stream after each step, and which step is shown.
class TFormHistory {
public:
    // Starts again from Stream alone: nothing to undo or redo.
    void Reset(std::string Stream);
    // Stream follows the step shown now, and is shown; what could have been
    // redone is gone. At most Depth steps back are kept, the oldest go first.
    void Record(std::string Stream, size_t Depth);

    // Whether there is a step back, or one forward.
    //@{
    bool CanUndo() const { return FStep > 0; }
    bool CanRedo() const { return FStep + 1 < FSteps.size(); }
    //@}
    // The stream one step back / forward, to be shown; nil when there is none.
    // The step moves only with Moved(), once the form shows it.
    const std::string* Previous() const { return CanUndo() ? &FSteps[FStep - 1] : nullptr; }
    // The stream one step forward; nil when there is none.
    const std::string* Next() const { return CanRedo() ? &FSteps[FStep + 1] : nullptr; }
    // The form shows the step back (forward) now: the history follows.
    //@{
    void MovedBack() { if (CanUndo()) --FStep; }
    void MovedForward() { if (CanRedo()) ++FStep; }
    //@}

    // How many steps are kept, the one shown included.
    size_t Count() const { return FSteps.size(); }
    // The step shown now (0: the oldest kept).
    size_t Position() const { return FStep; }

private:
    std::deque<std::string> FSteps;
    size_t FStep = 0;
};

} // namespace platform
