// statmach-designer: lays out, wires, routes and saves state diagrams.
//   statmach-designer [--binary] [FILE]                  (a window)
//   statmach-designer --headless [--trace] [--check] [--play ACTIONS] [--binary] [FILE]
//   statmach-designer --palette
// (the whole command line: CommandLine.cpp, which --help and the manual page print)

#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "Attach.h"
#include "CommandLine.h"
#include "Replay.h"
#include "EditPromises.h"
#include "Play.h"
#include "Session.h"
#include "Window.h"
#include "platform/Application.h"
#include "platform/Stream/File.h"
#include "platform/backend/Headless.h"

using namespace platform;

namespace {

std::string Usage() { return cli::Usage(designer::DesignerProgram()); }

} // namespace

// Takes its steps in a fixed order: arguments, refused combinations, the headless replay and
// attach runs, the palette list, and last the session for a file or a window. The early runs
// return before a window system is chosen further down, so each sets up what it needs itself. A
// bad command line ends with 2, a file or source that cannot be opened with 1.
int main(int argc, char** argv) {
    bool Headless = false, Trace = false, TraceInput = false, Palette = false, Binary = false, Check = false;
    std::string Script, File, Attach, Replay, Screenshot = "statmach-designer.png";
    for (int I = 1; I < argc; ++I) {
        std::string A = argv[I];
        if (A == "--headless") {
            Headless = true;
        } else if (A == "--trace") {
            Trace = true;
        } else if (A == "--trace-input") {
            // Input tracing turns plain tracing on too, as the session's trace stream is set only
            // under Trace.
            Trace = TraceInput = true;
        } else if (A == "--check") {
            Check = true;
        } else if (A == "--palette") {
            Palette = true;
        } else if (A == "--binary") {
            Binary = true;
        } else if (A == "--play" && I + 1 < argc) {
            // An option with a value matches only when another argument follows. As the last one
            // it falls through to the tests below and, unless cli::AnswerStandard answers it, is
            // reported as unknown.
            Script = argv[++I];
        } else if (A == "--attach" && I + 1 < argc) {
            Attach = argv[++I];
        } else if (A == "--replay" && I + 1 < argc) {
            Replay = argv[++I];
        } else if (A == "--screenshot" && I + 1 < argc) {
            Screenshot = argv[++I];
        } else if (auto Status = cli::AnswerStandard(designer::DesignerProgram(), A)) {
            // The answer ends the run at once: arguments after it are not looked at.
            return *Status;
        } else if (!A.empty() && A[0] == '-') {
            std::cerr << "statmach-designer: unknown argument '" << Excerpt(A) << "'\n" << Usage();
            return 2;
        } else if (File.empty()) {
            // An empty argument lands here as well and leaves File empty, so a real file name may
            // still follow.
            File = A;
        } else {
            std::cerr << "statmach-designer: one file at a time ('" << Excerpt(A) << "')\n" << Usage();
            return 2;
        }
    }
    // Refused are a file beside --attach, and --play beside it without --headless; --attach with
    // --play is let through when headless.
    if (!Attach.empty() && (!File.empty() || (!Headless && !Script.empty()))) {
        std::cerr << "statmach-designer: --attach opens no file, and plays only headless\n" << Usage();
        return 2;
    }
    if (!Replay.empty() && (!Attach.empty() || !File.empty() || (!Headless && !Script.empty()))) {
        std::cerr << "statmach-designer: --replay opens no other file, and plays only headless\n" << Usage();
        return 2;
    }
    if (!Replay.empty() && Headless) {
        // The window system has to be in place before the replay runs.
        Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
        int Status = designer::PlayReplay(Replay, Script, std::cout, std::cerr);
        // Freed and then cleared, so that the global is not left pointing at a freed object.
        TObject::Free(Application);
        Application = nullptr;
        return StatusAfterStandardOutput(Status, "statmach-designer");
    }
    if (!Attach.empty() && Headless) {
        int Status = designer::PlayAttached(Attach, Script, std::cout, std::cerr);
        TObject::Free(Application);
        Application = nullptr;
        return StatusAfterStandardOutput(Status, "statmach-designer");
    }
    if (Palette) {
        // The palette is empty of meaning until its classes are registered; the listing needs no
        // window system and no session.
        designer::RegisterPalette();
        for (const designer::TPalettePage& P : designer::Palette())
            for (const std::string& C : P.Classes) std::cout << P.Name << '\t' << C << '\n';
        return StatusAfterStandardOutput(0, "statmach-designer");
    }
    std::vector<designer::TAction> Actions;
    std::string Error;
    // Parsed before a window system or session is made, so a mistake in the actions ends the run
    // with nothing opened.
    if (!Script.empty() && !designer::ParseActions(Script, Actions, Error)) {
        std::cerr << "statmach-designer: " << Error << "\n" << Usage() << designer::PlayHelp();
        return 2;
    }
    // Headless, the designed form lives on the headless window system; in a
    // window, on the form host, whose windows are pictures in the designer's.
    designer::TFormAreaWindowSystem* Host = nullptr;
    if (Headless) {
        Application->SetWindowSystem(std::make_unique<THeadlessWindowSystem>());
    } else {
        auto Made = std::make_unique<designer::TFormAreaWindowSystem>();
        // The form's window holds what the form area shows, from the start:
        // opening a form paints none of it before the first frame.
        Made->FollowView(true);
        // Kept before the move empties Made. Application owns the host, so this pointer holds
        // until Application is freed; it stays null when headless and is dereferenced only on the
        // window path.
        Host = Made.get();
        Application->SetWindowSystem(std::move(Made));
    }
    int Status = 0;
    {
        // Lives in a block of its own so that the session, and the form in it, are gone before
        // Application is freed below.
        designer::TSession Session(Binary);
        if (Trace) Session.SetTrace(&std::cout);
        Session.SetInputTraced(TraceInput);
        if (!File.empty()) {
            try {
                Session.Open(File);
            } catch (const Exception& E) {
                // A file that could not be read says its path itself.
                const std::string Message = E.Message().rfind(Excerpt(File, 200) + ": ", 0) == 0 ? E.Message()
                                                                                                   : Excerpt(File, 200) + ": " + E.Message();
                // The path is put in front only when the message does not already begin with it,
                // so it shows once.
                std::cerr << "statmach-designer: " << Message << "\n";
                return 1;
            }
        }
        // Works off what opening the file has queued, before the first action or the window.
        Application->ProcessMessages();
        if (Headless) {
            Status = Check ? designer::PlayChecked(Session, Actions, std::cerr)
                           : designer::Play(Session, Actions, std::cerr);
        } else {
            std::string Why;
            // Only a window gets here with either set: their headless runs have returned above.
            if (!Attach.empty() || !Replay.empty()) {
                try {
                    if (!Attach.empty())
                        Session.AttachLive(Attach);
                    else
                        Session.OpenReplay(Replay);
                } catch (const Exception& E) {
                    std::cerr << "statmach-designer: " << E.Message() << "\n";
                    return 1;
                }
            }
            // Host is set on this path, since Headless is false. Why stays empty when the window
            // did open, whatever the status.
            Status = designer::RunWindow(Session, *Host, Why, Screenshot);
            if (!Why.empty()) std::cerr << "statmach-designer: no window could be opened (" << Why << "); use --headless\n";
        }
    }
    TObject::Free(Application);
    Application = nullptr;
    // Comes after the session is gone, whose trace goes to the same standard output.
    return StatusAfterStandardOutput(Status, "statmach-designer");
}
