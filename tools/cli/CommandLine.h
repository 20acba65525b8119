#pragma once
// A program's command line described once: its synopsis, options, further
// sections (verb tables, git set-up) and exit statuses. --help and the manual
// page are both written from it, so the two cannot tell different stories.
//
//   const cli::TProgram Program{
//       .Name = "statmach-check", .Summary = "checks the state diagrams of form files",
//       .Synopsis = {"[--werror] [--format text|json] FORM..."},
//       .Options = {{"--werror", "", "warnings fail the check as errors do"}},
//       .Exits = {{0, "no error"}, {1, "errors"}, {2, "a wrong command line"}},
//   };
//   if (auto Status = cli::AnswerStandard(Program, Argument)) return *Status;   // --help, --version, --man
//
// This room knows nothing of forms: it links nothing of ours.

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct TOption {
    std::string Flag = {};      // "--format", "-o"
    std::string Argument = {};  // "F", "FILE"; empty for a switch
    std::string Text = {};      // one line: what it does
};

struct TExitStatus {
    int Status;
    std::string Meaning;
};

enum class TSectionKind {
    Prose,     // paragraphs, separated by an empty line; filled by the page
    Verbatim,  // lines kept as they are (a verb table as --play's help writes it)
};

struct TSection {
    std::string Title = {};  // "Actions", "Use with git"
    std::string Text = {};
    TSectionKind Kind = TSectionKind::Prose;
};

struct TProgram {
    std::string Name = {};
    std::string ManSection = "1";        // 6 for the demo
    std::string Summary = {};                 // one line, no full stop: the page's NAME line
    std::vector<std::string> Synopsis = {};   // each a way to call it, the words after the name
    std::string Description = {};             // the page's DESCRIPTION: paragraphs, separated by an empty line
    std::vector<TOption> Options = {};        // --help, --version and --man are added to these
    std::vector<TSection> Sections = {};      // after the options
    std::vector<TExitStatus> Exits = {};
    std::vector<std::string> SeeAlso = {};    // "statmach-designer(1)"
};

// "usage: NAME ...", one line per way to call it.
std::string Usage(const TProgram& Program);

// A verb table as a script's help writes it (its first line the title, ending
// in ':'), as a verbatim section.
TSection VerbSection(const std::string& ScriptHelp);

// What --help prints: the usage, the summary, the options, the sections and
// the exit statuses.
std::string Help(const TProgram& Program);

// The manual page (man(7) roff) of the same table: everything --help says and
// the description.
std::string ManPage(const TProgram& Program);

// The options every program answers: --help, --version and --man print to
// standard output; the status to exit with, or nothing for any other argument.
std::optional<int> AnswerStandard(const TProgram& Program, const std::string& Argument);

// Text as roff reads it literally: backslashes, a leading '.' or '\'' and
// minus signs escaped.
std::string RoffText(const std::string& Text);

} // namespace cli
