/*
 * Describes the designer's command line as data: synopsis, options, exit codes and the tables of
 * actions. The tables come from the help texts of play, attach and replay, so the wording of an
 * action is changed there and not here. No argument is read in this code; it builds the
 * description once and hands out a reference to it.
 */
#include "CommandLine.h"

#include "Attach.h"
#include "Play.h"
#include "Replay.h"

namespace designer {

// Makes the sections afresh on each call and returns them by value, in the order play, attach,
// replay.
std::vector<cli::TSection> VerbSections() {
    return {cli::VerbSection(PlayHelp()), cli::VerbSection(AttachHelp()), cli::VerbSection(ReplayHelp())};
}

const cli::TProgram& DesignerProgram() {
    // Built on the first call and kept until the program exits, so the reference returned stays
    // good and later calls rebuild nothing. Threads that arrive during that first call wait for
    // it, and if building throws, the next call tries again. The help functions run inside this
    // initialization, so none of them may call DesignerProgram: entering it again before it is
    // done is undefined. The named members must stay in the order cli::TProgram declares them.
    static const cli::TProgram Program{
        .Name = "statmach-designer",
        .Summary = "lays out, wires, runs and saves state diagrams",
        .Synopsis = {"[--binary] [--screenshot FILE.png] [FILE]",
                     "--headless [--trace|--trace-input] [--check] [--play ACTIONS] [--binary] [FILE]",
                     "--attach PID|SOCKET", "--headless --attach PID|SOCKET --play ACTIONS", "--replay FILE",
                     "--headless --replay FILE --play ACTIONS", "--palette"},
        .Description =
            "Opens the form file FILE (text or binary; a new form without one) in design mode in a window: a "
            "palette, the component tree, an inspector, the problems of the diagram and the form itself, where "
            "states are placed, moved, wired and routed, with undo and redo. Run mode runs a copy of the form "
            "and shows the current state and the coverage; saving writes the form file whole or not at all.\n"
            "\n"
            "With --attach it watches a program that runs with its live endpoint open (started with --live, or "
            "with STATMACH_LIVE=1 in its environment); with --replay it plays a recorded run again.\n"
            "\n"
            "With --headless there is no window: the actions of --play edit, run, attach or replay in turn, as "
            "the tables below say, for scripts and tests.",
        .Options = {{"--headless", "", "no window: the actions of --play are done one after the other"},
                    {"--play", "ACTIONS", "(headless) the actions below, comma-separated"},
                    {"--trace", "", "(headless) one line per action and what it did on standard output"},
                    {"--trace-input", "", "--trace, and every mouse and key message as it reaches the form"},
                    {"--check", "",
                     "after every action, and after undoing and redoing everything at the end, checks that nothing "
                     "changed unsaid, no reference dangles, and what is saved reads back the same"},
                    {"--binary", "", "saves in the binary form whatever the file's name"},
                    {"--screenshot", "FILE.png", "where F12 writes the window's picture (statmach-designer.png)"},
                    {"--attach", "PID|SOCKET", "watches the running program PID, or the live endpoint at SOCKET"},
                    {"--replay", "FILE", "plays the recorded run FILE again"},
                    {"--palette", "", "lists the palette, one page and class per line"}},
        .Sections = VerbSections(),
        .Exits = {{0, "all was done"},
                  {1, "a file could not be read or written, or an action failed or was refused"},
                  {2, "a wrong command line, or an action names what is not there"},
                  {3, "with --check: something did not hold"}},
        .SeeAlso = {"statmach-check(1)", "statmach-formc(1)", "statmach-render(1)", "statmach-export(1)",
                    "statmach-demo(6)"},
    };
    return Program;
}

} // namespace designer
