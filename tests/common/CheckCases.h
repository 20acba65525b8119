/*
 * Builds small text forms from string pieces and pairs each with the problems expected in it.
 * Control writes the innermost block, Machine wraps controls and Form wraps machines, at indents
 * of four, two and zero spaces, so the pieces join by plain concatenation. Cases puts them
 * together into one table that is built once and shared. ObjectLine goes the other way and finds
 * the line where a named component begins in such a text. The functions are inline, so several
 * source files of one program can include the header.
 */
#pragma once
// Small diagrams, each with the problems the diagram checks must find in it
// and nothing else: shared by the library's tests and statmach-check's.

#include <string>
#include <vector>

namespace check_cases {

// One problem a case expects. It holds no line number: ObjectLine can work that out from Name,
// because component names are unique within each case's form.
struct TExpected {
    // Kept apart from Code because one code comes at different levels: "unresolved-reference" is
    // an error for the missing Ghost but a warning for Form2.Start, and "no-exit" is a warning
    // where the machine has a stop state and a note where it has none.
    std::string Severity; // "error", "warning", "note"
    std::string Code;
    // For a bad reference this is the control that holds it, not its target: "foreign-reference"
    // is told on Start, not on Far. A loop is told on one of its members, A for the loop of A and
    // B. One name may appear in several entries of a case.
    std::string Name; // the component the problem is told on
};

// The rows of the table fill this by position. Title and Form are both strings, so swapping the
// two members would still compile and silently mix up every row.
struct TCase {
    std::string Title;
    std::string Form; // a whole text form
    // An empty list is an expectation too: the form must give no problem at all, as with the clean
    // diagram, the empty machine and the sub-state whose sub-machine is hidden.
    std::vector<TExpected> Problems;
};

// One state control, 60 x 30 at (X, Y), with its extra property lines.
inline std::string Control(const std::string& Name, const std::string& Class, int X, int Y,
                           const std::vector<std::string>& Properties = {}, int Width = 60, int Height = 30) {
    // The numbers are written as given, with no range check, so a case can place a control outside
    // its machine on purpose. At X = 370 the default width of 60 ends at 430, past the machine's
    // 400, which is what the "outside" problem on Stop1 rests on.
    std::string T = "    object " + Name + ": " + Class + "\n      Left = " + std::to_string(X) +
                    "\n      Top = " + std::to_string(Y) + "\n      Width = " + std::to_string(Width) +
                    "\n      Height = " + std::to_string(Height) + "\n";
    // Each property is a finished "Name = Value" line, copied in the caller's order without
    // quoting or checking. A value that needs quotes must bring them along.
    for (const std::string& P : Properties)
        T += "      " + P + "\n";
    // Ends with a line break, so the next control or the machine's own "end" can be appended
    // directly.
    return T + "    end\n";
}

// A machine of 400 x 300 named Name holding Controls; shown at run time
// (soInteractive) unless Properties give Options of their own.
inline std::string Machine(const std::string& Name, const std::string& Controls,
                           const std::vector<std::string>& Properties = {}) {
    // Every machine gets the same place and size, so the machines of a two-machine form lie on top
    // of each other. No case expects a problem for that; the geometry cases are about controls
    // within one machine.
    std::string T = "  object " + Name +
                    ": TStateMachine\n    Left = 0\n    Top = 0\n    Width = 400\n    Height = 300\n";
    // True once the text has an Options line or is sure to get one from Properties. Either way it
    // keeps the default from being written a second time.
    bool Options = false;
    // Looks through the whole list before anything is written, because the caller's Options may
    // stand behind an event. Without this pass, an "OnChangeState = Changed" ahead of it would
    // bring in the default and the machine would end up with two Options lines. Calling rfind with
    // position 0 tests for a prefix only.
    for (const std::string& P : Properties) Options |= P.rfind("Options", 0) == 0;
    // Where the form writer writes it: after the state, before the events.
    for (const std::string& P : Properties) {
        // The first property with one of these prefixes is where the default has to go in. With
        // only "OnChangeState = Changed" given, the Options line comes out right before it. The
        // test is by prefix and case-sensitive, so a new property that belongs after Options needs
        // its own prefix here.
        if (!Options && (P.rfind("On", 0) == 0 || P.rfind("Align", 0) == 0 || P.rfind("Color", 0) == 0 ||
                         P.rfind("Font", 0) == 0)) {
            // Both flags bear on the expected problems. Without soInteractive a machine that no
            // sub-state runs gets the note "hidden-machine". Without soVerifyTransitions a step
            // that would be the error "refused-transition" becomes the warning
            // "unverified-transition".
            T += "    Options = [soInteractive, soVerifyTransitions]\n";
            // Later events in the list then pass without writing the default again.
            Options = true;
        }
        T += "    " + P + "\n";
    }
    // Covers an empty list and one in which nothing has to follow Options; the default then
    // becomes the last property.
    if (!Options) T += "    Options = [soInteractive, soVerifyTransitions]\n";
    // The controls come after all the properties, since a text form lists an object's own
    // properties before its nested objects. Controls may be empty, which gives the machine without
    // states.
    return T + Controls + "  end\n";
}

// The client area is as large as a machine, so one machine fills the form. The name is fixed as
// Form1, which is what makes "Form2.Start" a reference to another form. There is no way to pass
// properties or controls of the form itself, so the last case writes its outer text by hand.
inline std::string Form(const std::string& Machines) {
    return "object Form1: TForm\n  ClientWidth = 400\n  ClientHeight = 300\n" + Machines + "end\n";
}

// The 1-based line of "object NAME:" in a text form; 0 when it is not there.
inline int ObjectLine(const std::string& Text, const std::string& Name) {
    // The colon makes the whole name count: looking for L does not stop at "object L1:". Upper and
    // lower case must match.
    const std::string Wanted = "object " + Name + ":";
    // Counting from 1 leaves 0 free to mean that the name was not found.
    int Line = 1;
    // At is the start of the current line and moves on at the end of the body. An empty text skips
    // the loop, and a final line break leaves At at the text's size, so no empty last line is
    // looked at.
    for (size_t At = 0; At < Text.size();) {
        size_t End = Text.find('\n', At);
        // A last line without a line break ends at the end of the text; At then goes one past it
        // and the loop stops.
        if (End == std::string::npos) End = Text.size();
        std::string L = Text.substr(At, End - At);
        // Skipping the indent lets one search find the form, a machine or a control, whatever its
        // depth. Only spaces are skipped, which is all the helpers above write.
        size_t First = L.find_first_not_of(' ');
        if (First != std::string::npos && L.compare(First, Wanted.size(), Wanted) == 0) return Line;
        At = End + 1;
        ++Line;
    }
    return 0;
}

// Both statics are built on the first call and live until the program ends, so callers may keep
// the reference. Clean has to come before All, whose rows copy it. The usual columns are X = 10,
// 100 and 190: at a width of 60 they cover 10 to 70, 100 to 160 and 190 to 250, so nothing
// overlaps unless a row means it to. In "a connector under a state" the control Between fills the
// middle column, right across the straight way from Start to Stop1.
inline const std::vector<TCase>& Cases() {
    // Start -> A -> End, every control in view: nothing to say.
    static const std::string Clean = Control("Start", "TStateStart", 10, 10, {"DefaultTransition = A"}) +
                                     Control("A", "TStateNode", 100, 10, {"DefaultTransition = Stop1"}) +
                                     Control("Stop1", "TStateStop", 190, 10);
    // A row must list everything its form gives, follow-on problems included: the missing Ghost
    // also leaves A a dead end. Order in the text decides what covers what: A, at 110 to 150
    // across and 15 to 35 down, is hidden because Stop1, at 100 to 180 and 10 to 50, is written
    // after it. The row with Far at X = 1000000000 expects A to be found hidden all the same;
    // Far's right edge, 1000000060, still fits a 32-bit int. Where a sub-state runs a machine that
    // is also interactive, "submachine-runs-alone" is expected, so the faultless sub-machine row
    // leaves out soInteractive.
    static const std::vector<TCase> All = {
        {"a clean diagram", Form(Machine("Machine", Clean)), {}},
        {"an empty machine", Form(Machine("Machine", "")), {}},
        {"a machine with no state to start from",
         Form(Machine("Machine", Control("Stop1", "TStateStop", 10, 10))),
         {{"warning", "no-start", "Machine"}, {"error", "no-initial-state", "Machine"}}},
        {"a decision without its default branch",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = D"}) +
                                     Control("D", "TStateBoolean", 100, 10, {"FalseState = Stop1"}) +
                                     Control("Stop1", "TStateStop", 190, 10))),
         {{"error", "missing-branch", "D"}}},
        {"a decision without its other branch",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = D"}) +
                                     Control("D", "TStateBoolean", 100, 10, {"TrueState = Stop1"}) +
                                     Control("Stop1", "TStateStop", 190, 10))),
         {{"error", "missing-branch", "D"}}},
        {"a transition without FromState",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = T"}) +
                                     Control("T", "TStateTransition", 100, 10, {"ToState = Stop1"}) +
                                     Control("Stop1", "TStateStop", 190, 10))),
         {{"error", "missing-from", "T"}}},
        {"a transition without ToState",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = T"}) +
                                     Control("T", "TStateTransition", 100, 10, {"FromState = Start"}))),
         {{"error", "missing-to", "T"}}},
        {"a link without a destination",
         Form(
             Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = L"}) +
                                    Control("L", "TStateLink", 100, 10, {"Direction = ldOutgoing"}, 30, 30))),
         {{"error", "no-destination", "L"}}},
        {"links that lead to each other",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = L1"}) +
                                     Control("L1", "TStateLink", 100, 10, {"Destination = L2"}, 30, 30) +
                                     Control("L2", "TStateLink", 150, 10, {"Destination = L1"}, 30, 30))),
         {{"error", "refused-transition", "L1"},
          {"error", "link-circle", "L1"},
          {"note", "no-exit", "L1"},
          {"error", "refused-transition", "L2"}}},
        {"a reference to a control on another machine",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = Far"})) +
              Machine("Other", Control("Far", "TStateStart", 10, 10, {"DefaultTransition = Stop2"}) +
                                   Control("Stop2", "TStateStop", 100, 10))),
         {{"error", "foreign-reference", "Start"}}},
        {"a decision's branch into a transition drawn from another state",
         Form(
             Machine("Machine",
                     Control("Start", "TStateStart", 10, 10, {"DefaultTransition = D"}) +
                         Control("D", "TStateBoolean", 100, 10, {"TrueState = T", "FalseState = Stop1"}) +
                         Control("T", "TStateTransition", 100, 100, {"FromState = Start", "ToState = Stop1"}) +
                         Control("Stop1", "TStateStop", 190, 100))),
         {{"error", "refused-transition", "D"}}},
        {"a transition drawn out of a transition that leads elsewhere",
         Form(Machine(
             "Machine",
             Control("Start", "TStateStart", 10, 10, {"DefaultTransition = T1"}) +
                 Control("T1", "TStateTransition", 100, 10, {"FromState = Start", "ToState = Stop1"}) +
                 Control("T2", "TStateTransition", 100, 60, {"FromState = T1", "ToState = Stop1"}) +
                 Control("Stop1", "TStateStop", 190, 10))),
         {{"error", "refused-transition", "T1"}}},
        {"a state leading into an incoming link",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = L"}) +
                                     Control("L", "TStateLink", 100, 10, {"Destination = Stop1"}, 30, 30) +
                                     Control("Stop1", "TStateStop", 190, 10))),
         {{"error", "refused-transition", "Start"}}},
        {"a refused step on a machine that does not verify",
         Form(Machine("Machine",
                      Control("Start", "TStateStart", 10, 10, {"DefaultTransition = L"}) +
                          Control("L", "TStateLink", 100, 10, {"Destination = Stop1"}, 30, 30) +
                          Control("Stop1", "TStateStop", 190, 10),
                      {"Options = [soInteractive]"})),
         {{"warning", "unverified-transition", "Start"}}},
        {"a machine without a start state",
         Form(Machine("Machine", Control("A", "TStateNode", 10, 10, {"DefaultTransition = Stop1"}) +
                                     Control("Stop1", "TStateStop", 100, 10))),
         {{"warning", "no-start", "Machine"}}},
        {"a state nothing leads to",
         Form(Machine("Machine",
                      Clean + Control("Lost", "TStateNode", 190, 100, {"DefaultTransition = Stop1"}))),
         {{"warning", "unreachable", "Lost"}}},
        {"a state from which nothing leads on",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = A"}) +
                                     Control("A", "TStateNode", 100, 10))),
         {{"warning", "dead-end", "A"}}},
        {"a loop that never reaches the stop state",
         Form(Machine("Machine",
                      Control("Start", "TStateStart", 10, 10, {"DefaultTransition = D"}) +
                          Control("D", "TStateBoolean", 100, 10, {"TrueState = A", "FalseState = Stop1"}) +
                          Control("A", "TStateNode", 100, 60, {"DefaultTransition = B"}) +
                          Control("B", "TStateNode", 190, 60, {"DefaultTransition = A"}) +
                          Control("Stop1", "TStateStop", 190, 10))),
         {{"warning", "no-exit", "A"}}},
        {"a loop on a machine without a stop state",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = A"}) +
                                     Control("A", "TStateNode", 100, 10, {"DefaultTransition = Start"}))),
         {{"note", "no-exit", "Start"}}},
        {"a state control outside the machine",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = A"}) +
                                     Control("A", "TStateNode", 500, 10, {"DefaultTransition = Stop1"}) +
                                     Control("Stop1", "TStateStop", 370, 100))),
         {{"warning", "outside", "A"}, {"warning", "outside", "Stop1"}}},
        {"a state control under another",
         Form(Machine("Machine",
                      Control("Start", "TStateStart", 10, 10, {"DefaultTransition = A"}) +
                          Control("A", "TStateNode", 110, 15, {"DefaultTransition = Stop1"}, 40, 20) +
                          Control("Stop1", "TStateStop", 100, 10, {}, 80, 40))),
         {{"warning", "hidden", "A"}}},
        {"a state control under another, far from the rest",
         Form(Machine("Machine",
                      Control("Start", "TStateStart", 10, 10, {"DefaultTransition = A"}) +
                          Control("A", "TStateNode", 110, 15, {"DefaultTransition = Stop1"}, 40, 20) +
                          Control("Stop1", "TStateStop", 100, 10, {}, 80, 40) +
                          Control("Far", "TStateNode", 1000000000, 20, {"DefaultTransition = Stop1"}))),
         {{"warning", "hidden", "A"}, {"warning", "unreachable", "Far"}, {"warning", "outside", "Far"}}},
        {"a state control under a button",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = Stop1"}) +
                                     Control("Stop1", "TStateStop", 100, 10) +
                                     Control("Button1", "TButton", 5, 5, {}, 80, 40))),
         {{"warning", "hidden", "Start"}}},
        {"event names that are not identifiers",
         Form(Machine(
             "Machine",
             Control("Start", "TStateStart", 10, 10,
                     {"OnEnterState = Form1.Enter", "DefaultTransition = A"}) +
                 Control("A", "TStateNode", 100, 10, {"OnExitState = delete", "DefaultTransition = Stop1"}) +
                 Control("Stop1", "TStateStop", 190, 10),
             {"OnChangeState = Changed"})),
         {{"warning", "event-name", "Start"}, {"warning", "event-name", "A"}}},
        {"a reference to nothing",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = A"}) +
                                     Control("A", "TStateNode", 100, 10, {"DefaultTransition = Ghost"}))),
         {{"warning", "dead-end", "A"}, {"error", "unresolved-reference", "A"}}},
        {"a transition element leading to another machine",
         Form(Machine("Machine",
                      Control("Start", "TStateStart", 10, 10, {"DefaultTransition = T"}) +
                          Control("T", "TStateTransition", 100, 10, {"FromState = Start", "ToState = Far"})) +
              Machine("Other", Control("Far", "TStateStart", 10, 10, {"DefaultTransition = Stop2"}) +
                                   Control("Stop2", "TStateStop", 100, 10))),
         {{"error", "missing-to", "T"}, {"error", "unresolved-reference", "T"}}},
        {"a reference to a control of another form",
         Form(Machine("Machine",
                      Control("Start", "TStateStart", 10, 10, {"DefaultTransition = Form2.Start"}))),
         {{"warning", "dead-end", "Start"}, {"warning", "unresolved-reference", "Start"}}},
        {"a sub-state and its hidden sub-machine",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = Sub"}) +
                                     Control("Sub", "TStateSubmachine", 100, 10,
                                             {"DefaultTransition = Stop1", "Submachine = Inner"}) +
                                     Control("Stop1", "TStateStop", 190, 10)) +
              Machine("Inner", Control("In1", "TStateStart", 10, 10, {"DefaultTransition = In2"}) +
                                   Control("In2", "TStateStop", 100, 10),
                      {"Options = [soVerifyTransitions]"})),
         {}},
        {"a sub-state without Submachine",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = Sub"}) +
                                     Control("Sub", "TStateSubmachine", 100, 10, {"DefaultTransition = Stop1"}) +
                                     Control("Stop1", "TStateStop", 190, 10))),
         {{"error", "no-submachine", "Sub"}}},
        {"a sub-state that runs its own machine",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = Sub"}) +
                                     Control("Sub", "TStateSubmachine", 100, 10,
                                             {"DefaultTransition = Stop1", "Submachine = Machine"}) +
                                     Control("Stop1", "TStateStop", 190, 10))),
         {{"error", "submachine-recursion", "Sub"}, {"note", "submachine-runs-alone", "Machine"}}},
        {"a recursion two levels deep",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = Sub"}) +
                                     Control("Sub", "TStateSubmachine", 100, 10,
                                             {"DefaultTransition = Stop1", "Submachine = Inner"}) +
                                     Control("Stop1", "TStateStop", 190, 10)) +
              Machine("Inner", Control("In1", "TStateStart", 10, 10, {"DefaultTransition = Back"}) +
                                   Control("Back", "TStateSubmachine", 100, 10,
                                           {"DefaultTransition = In2", "Submachine = Machine"}) +
                                   Control("In2", "TStateStop", 190, 10),
                      {"Options = [soVerifyTransitions]"})),
         {{"error", "submachine-recursion", "Sub"},
          {"error", "submachine-recursion", "Back"},
          {"note", "submachine-runs-alone", "Machine"}}},
        {"a sub-machine that never reaches a stop state, also shown on its own",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = Sub"}) +
                                     Control("Sub", "TStateSubmachine", 100, 10,
                                             {"DefaultTransition = Stop1", "Submachine = Inner"}) +
                                     Control("Stop1", "TStateStop", 190, 10)) +
              Machine("Inner", Control("In1", "TStateStart", 10, 10, {"DefaultTransition = In2"}) +
                                   Control("In2", "TStateNode", 100, 10, {"DefaultTransition = In1"}))),
         {{"note", "no-exit", "In1"},
          {"warning", "submachine-never-ends", "Sub"},
          {"note", "submachine-runs-alone", "Inner"}}},
        {"a machine hidden at run time",
         Form(Machine("Machine", Clean, {"Options = [soVerifyTransitions]"})),
         {{"note", "hidden-machine", "Machine"}}},
        {"a connector under a state",
         Form(Machine("Machine", Control("Start", "TStateStart", 10, 10, {"DefaultTransition = Stop1"}) +
                                     Control("Between", "TStateNode", 100, 10, {"DefaultTransition = Stop1"}) +
                                     Control("Stop1", "TStateStop", 190, 10))),
         {{"warning", "under-state", "Start"}, {"warning", "unreachable", "Between"}}},
        {"event names off the diagram",
         "object Form1: TForm\n  OnShow = Form1.Show\n  object Button1: TButton\n    OnClick = class\n  "
         "end\n" +
             Machine("Machine", Clean + Control("Button2", "TButton", 10, 200, {"OnClick = Go.On"})) +
             "end\n",
         {{"warning", "event-name", "Form1"},
          {"warning", "event-name", "Button1"},
          {"warning", "event-name", "Button2"}}},
    };
    // Returned by reference, so the forms are not built or copied again for each caller; being
    // const, the table cannot be changed by one test for the next.
    return All;
}

} // namespace check_cases
