// The demo program: the book-reading diagram in a real window when a display
// is there, headless otherwise (or with --headless).

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "Play.h"
#include "statmach/Coverage.h"
#include "statmach/live/Live.h"
#include "Unit1.h"
#include "cli/CommandLine.h"
#include "platform/Application.h"
#include "platform/Stream/File.h"
#include "platform/backend/Headless.h"
#include "platform/backend/Sdl.h"

using namespace platform;

namespace {

// The demo's command line; its actions are the play's own table.
cli::TProgram DemoProgram() {
    // Built afresh on each call; Parse hands it to AnswerStandard and main prints its usage after
    // a bad command line, so both speak from one description.
    return {
        .Name = "statmach-demo",
        .ManSection = "6",
        .Summary = "a state machine on a form, running",
        .Synopsis = {"[--headless] [--play ACTIONS] [--trace] [--fast] [--coverage FILE] [--live|--live-wait]"},
        .Description =
            "Shows the demo form: a state machine of states, a decision, a transition and links, buttons that "
            "start, continue and stop it, and check boxes that steer it. It runs in a real window when a display "
            "is there, and with the headless window system otherwise (or with --headless), where --play drives "
            "it.\n"
            "\n"
            "Headless without --play it starts the machine, waits for twenty states and writes its picture to "
            "statmach-demo.png.",
        .Options = {{"--headless", "", "no window, even when a display is there"},
                    {"--play", "ACTIONS", "(headless) the actions below, comma-separated"},
                    {"--trace", "", "one line per state entered, exception and message box on standard output"},
                    {"--fast", "", "the demo's pauses take no time"},
                    {"--coverage", "FILE", "count the states entered and connectors taken, saved to FILE at the end"},
                    {"--live", "",
                     "let a designer attach and watch the run (statmach-designer --attach PID); STATMACH_LIVE=1 in "
                     "the environment does the same"},
                    {"--live-wait", "",
                     "as --live, and the first state waits until a designer has attached and continued"}},
        .Sections = {cli::VerbSection(PlayHelp())},
        .Exits = {{0, "the run ended as asked"},
                  {1, "the run failed: an exception, a refused action, a coverage file not written"},
                  {2, "a wrong command line"}},
        .SeeAlso = {"statmach-designer(1)"},
    };
}

// Parse fills this in, and main then amends it: Headless also becomes true when no display opens,
// and Play when the default script is put in.
struct TOptions {
    bool Headless = false;
    bool Trace = false;
    bool Fast = false;
    bool Play = false;
    bool Live = false;
    bool LiveWait = false;
    std::string Coverage;
    std::vector<TAction> Actions;
};

// Takes the arguments left to right and stops at the first bad one, returning false with the
// reason in Error. It may also not return at all, since a standard argument ends the process here.
bool Parse(int argc, char** argv, TOptions& O, std::string& Error) {
    for (int I = 1; I < argc; ++I) {
        std::string A = argv[I];
        if (A == "--headless") {
            O.Headless = true;
        } else if (A == "--trace") {
            O.Trace = true;
        } else if (A == "--fast") {
            O.Fast = true;
        } else if (A == "--live") {
            O.Live = true;
        } else if (A == "--live-wait") {
            // Waiting implies being live: main looks at LiveWait only inside its Live branch, so
            // setting it alone would have no effect.
            O.Live = O.LiveWait = true;
        } else if (A == "--coverage") {
            // The value is whatever comes next, even if it looks like an option: "--coverage
            // --trace" saves to a file named "--trace" and leaves tracing off. Given twice, the
            // last file wins.
            if (I + 1 >= argc) {
                Error = "--coverage needs the file to save to";
                return false;
            }
            O.Coverage = argv[++I];
        } else if (A == "--play") {
            if (I + 1 >= argc) {
                Error = "--play needs a list of actions";
                return false;
            }
            if (!ParseActions(argv[++I], O.Actions, Error)) return false;
            O.Play = true;
        } else if (auto Status = cli::AnswerStandard(DemoProgram(), A)) {
            // Exits before main has set up a window system or a form, so there is nothing to tear
            // down. An empty Status means the argument is not a standard one and falls through to
            // the error below.
            std::exit(*Status);
        } else {
            Error = "unknown argument '" + Excerpt(A) + "'";
            return false;
        }
    }
    // Checked after the loop so that the order of the two options doesn't matter. Only the option
    // counts here: --play alone is refused even on a machine without a display, because the
    // fallback to headless is decided later, in main.
    if (O.Play && !O.Headless) {
        Error = "--play plays through the headless window system; add --headless";
        return false;
    }
    return true;
}

// Time that only moves when the program sleeps.
class TVirtualClock : public TClock {
public:
    // Returns at once: after Sleep(100) and Sleep(250), Now() is 350 higher. A loop that polls
    // Now() without sleeping would never see time pass.
    void Sleep(uint32_t Milliseconds) override { FNow += Milliseconds; }
    uint64_t Now() const override { return FNow; }

private:
    uint64_t FNow = 0;
};

} // namespace

int main(int argc, char** argv) {
    TOptions Options;
    std::string Error;
    if (!Parse(argc, argv, Options, Error)) {
        std::cerr << "statmach-demo: " << Error << '\n' << cli::Usage(DemoProgram());
        return 2;
    }
    // The one place that chooses the window system.
    if (Options.Headless) {
        std::cerr << "statmach-demo: headless window system (asked for with --headless)\n";
    } else {
        std::string Why;
        // Why is printed on both paths: it describes the window when one opened, and the reason
        // when none did.
        if (auto Sdl = OpenSdlWindowSystem(Why)) {
            std::cerr << "statmach-demo: SDL2 window (" << Why << ")\n";
            Application->SetWindowSystem(std::move(Sdl));
        } else {
            // Recorded in the options so that the steps below treat this just like --headless,
            // default script included.
            Options.Headless = true;
            std::cerr << "statmach-demo: headless window system (no display could be opened: " << Why << ")\n";
        }
    }
    if (Options.Headless) Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    if (Options.Fast) Application->SetClock(std::make_unique<TVirtualClock>());
    if (Options.Headless && !Options.Play) {
        std::string Default = "start,wait:20,snapshot:statmach-demo.png,close";
        ParseActions(Default, Options.Actions, Error);
        Options.Play = true;
    }

    // Declared outside the try block because Player is still asked for its refusals after it, and
    // both must be released before Application.
    std::unique_ptr<TTracer> Tracer;
    std::unique_ptr<TPlayer> Player;
    statmach::TCoverageObserver Coverage;
    int Status = 0;
    try {
        Application->Initialize();
        statmach::RegisterStatmachClasses();
        RegisterUnit1();
        // Sets FormDemo, which the tracer, the player and the coverage watch below all use, so it
        // has to come before them and after the classes are registered.
        Application->CreateForm(FormDemo);
        if (Options.Trace) Tracer = std::make_unique<TTracer>(FormDemo, std::cout);
        if (Options.Play) Player = std::make_unique<TPlayer>(FormDemo, Options.Actions);
        if (!Options.Coverage.empty()) Coverage.Watch(FormDemo->StateMachine1);
        // Opened once the form exists and before Run, so that a waiting designer can hold the very
        // first state.
        if (Options.Live) {
            statmach::live::TLiveOptions Live;
            Live.WaitForPeer = Options.LiveWait;
            const std::string Path = statmach::live::StartLiveEndpoint(Live);
            std::cerr << "statmach-demo: live at " << Path << '\n';
        } else {
            statmach::live::StartLiveEndpointFromEnvironment();
        }
        Application->Run();
        statmach::live::StopLiveEndpoint();
    } catch (const Exception& E) {
        Application->ShowException(&E);
        Status = 1;  // the program could not do what it was run for
    }
    if (Player && !Player->Refusals().empty()) Status = 1;  // each was said as it happened
    // Reached after a failed run too, so the counts gathered up to the exception are still saved.
    if (!Options.Coverage.empty()) {
        try {
            Coverage.Save(Options.Coverage);
        } catch (const Exception& E) {
            std::cerr << "statmach-demo: " << E.Message() << '\n';
            Status = 1;
        }
    }
    statmach::live::StopLiveEndpoint();  // when the run ended by an exception
    // Both were built on FormDemo, so they go before Application is torn down.
    Player.reset();
    Tracer.reset();
    TObject::Free(Application);
    Application = nullptr;
    // Comes last, when the tracer that writes to std::cout is gone and no trace line can follow.
    return StatusAfterStandardOutput(Status, "statmach-demo");
}
