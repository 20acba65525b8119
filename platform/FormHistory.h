#pragma once
// The undo history of a designed form. It keeps the form's stream as it
// stands, one record per component (the record's own bytes and the records
// inside it), and each step as what it changed: components added at the end
// of what sits in one component (a drop, a paste), or, for any other change,
// the span of the stream that differs. A step that adds components costs what
// they cost, to record, undo and redo; any other step costs one write of the
// form to record, and one reading of it to undo or redo, as before.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Stream/FormData.h"

namespace platform {

// What undoing or redoing one step asks of the form: read Stream in place of
// the whole form, or (Stream empty) take out the components named Remove, or
// read the records of Add (a stream whose root holds them) into the component
// named Parent (IsRoot: the form itself).
struct TFormChange {
    // The whole form to read; empty for a step that adds or removes components.
    std::string Stream;
    // Where the components go or come from: the form (IsRoot) or its component named Parent.
    //@{
    bool IsRoot = false;
    std::string Parent;
    //@}
    // The components to free, last first.
    std::vector<std::string> Remove;
    // The records to read into Parent, at the end of what sits in it, as a stream whose root holds them.
    std::string Add;
};

// The undo history of a designed form: the form's stream as it stands, every
// step as what it changed, and which step is shown.
class TFormHistory {
public:
    TFormHistory();
    ~TFormHistory();
    TFormHistory(const TFormHistory&) = delete;
    TFormHistory& operator=(const TFormHistory&) = delete;

    // Starts again from the form read from Stream (text or binary) alone:
    // nothing to undo or redo. Stream is taken apart only once a step needs it.
    void Reset(std::string Stream);
    // A step after the step shown, and shown: the form (as the writer gives
    // it) now. What could have been redone is gone; at most Depth steps back
    // are kept, the oldest go first.
    void Record(const TFormObject& Form, size_t Depth);
    // A step that only added Records at the end of what sits in the component
    // named Parent (IsRoot: the form), whose own record (without what sits in
    // it) is ParentHead as the writer gives it now. False, recording nothing,
    // when the history's Parent is not that: the step must be recorded whole.
    bool RecordAdded(bool IsRoot, const std::string& Parent, const TFormObject& ParentHead,
                     const std::vector<TFormObject>& Records, size_t Depth);

    // Whether there is a step back, or one forward.
    //@{
    bool CanUndo() const { return FStep > 0; }
    bool CanRedo() const { return FStep < FSteps.size(); }
    //@}
    // What the form must do to show the step back (forward). The step moves
    // only with MovedBack (MovedForward), once the form shows it.
    //@{
    TFormChange Back() const;
    TFormChange Forward() const;
    //@}
    // The form shows the step back (forward) now, having done Change: the history follows.
    //@{
    void MovedBack(const TFormChange& Change);
    void MovedForward(const TFormChange& Change);
    //@}

    // How many steps are kept, the one shown included.
    size_t Count() const { return FSteps.size() + 1; }
    // The step shown now (0: the oldest kept).
    size_t Position() const { return FStep; }
    // The form's stream (binary) as the history holds it: what a write of the form gives now.
    std::string Stream() const;

private:
    struct TNode;
    struct TStep;

    void Build() const;  // the records, from the stream Reset was given, once a step needs them
    void Rebuild(std::string_view Stream);
    void Push(std::unique_ptr<TStep> Step, size_t Depth);
    TNode* Find(bool IsRoot, const std::string& Name) const;
    void Index(TNode* Node) const;
    void Unindex(const TNode* Node) const;
    std::string Whole(bool Forward) const;

    mutable std::unique_ptr<TNode> FRoot;                        // nil until Build
    mutable std::unordered_map<std::string, TNode*> FByName;     // the records by component name
    std::string FBase;        // the stream the history started from
    bool FBaseShown = true;   // the oldest step kept is FBase's form (no step has gone for Depth)
    std::deque<std::unique_ptr<TStep>> FSteps;
    size_t FStep = 0;         // how many of FSteps the form shows
};

} // namespace platform
