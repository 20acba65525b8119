#pragma once
// The session's trace: one line per event to a stream (statmach-designer
// --trace). The lines the session tells, and what changed since the last
// look that no event tells: the connector under a drag, the cursor, its
// clip, the problems found, each connector's route. An observer of the session.

#include <ostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "Problems.h"
#include "SessionObserver.h"
#include "platform/Controls/Form.h"

namespace designer {

class TSessionTrace : public TSessionObserver {
public:
    TSessionTrace(platform::TForm* const& Form, const TProblems& Problems) : FForm(Form), FProblems(Problems) {}

    // Where the lines go (nil: nowhere).
    void SetOut(std::ostream* Out) { FOut = Out; }
    // A line of every input message the form takes, in form coordinates with its shift state.
    static std::string InputLine(const platform::TInputMessage& In);

    void Told(const std::string& Line) override { Write(Line); }
    void Look() override;
    // What the new form is now is taken without being said.
    void FormOpened() override;

private:
    void Write(const std::string& Line) {
        if (FOut && !FQuiet) *FOut << Line << '\n' << std::flush;
    }

    platform::TForm* const& FForm;
    const TProblems& FProblems;
    std::ostream* FOut = nullptr;
    std::ostringstream FNowhere;
    bool FQuiet = false;
    // What the trace last said.
    std::string FSaidConnector = "-", FSaidCursor = "crDefault", FSaidClip = "-", FSaidDrag;
    std::unordered_map<std::string, std::string> FSaidPaths;  // connector -> "Path Offset"
    // The problems the trace last knew, "CODE\tNAME", and when.
    std::vector<std::string> FSaidProblems;
    size_t FSaidProblemsAt = SIZE_MAX;
};

} // namespace designer
