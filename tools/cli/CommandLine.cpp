/*
 * Turns a TProgram table into the text of --help, the usage lines and a roff manual page, and
 * answers the standard options by printing one of them. Help and ManPage walk the same table and
 * share the helpers that add the standard options and split text into lines; Help lays the text
 * out in columns, while ManPage passes it through RoffText so that roff takes it literally.
 * Nothing is kept between calls. A program calls AnswerStandard on an argument first and reads it
 * itself when no status comes back.
 */
#include "CommandLine.h"

#include <algorithm>
#include <iostream>

namespace cli {

namespace {

std::vector<TOption> WithStandardOptions(const TProgram& Program) {
    // A copy, so the program's own table stays as declared; the standard options come after its
    // own in both outputs.
    std::vector<TOption> All = Program.Options;
    All.push_back({"--help", "", "prints this help and exits"});
    All.push_back({"--version", "", "prints the program's name and version and exits"});
    All.push_back({"--man", "", "prints this program's manual page (roff) and exits"});
    return All;
}

std::string Term(const TOption& O) { return O.Argument.empty() ? O.Flag : O.Flag + " " + O.Argument; }

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> Out;
    size_t Begin = 0;
    // A newline ends a line and does not start another: "a\n\nb\n" gives "a", "" and "b", and
    // empty text gives no lines.
    while (Begin < Text.size()) {
        size_t End = Text.find('\n', Begin);
        if (End == std::string::npos) End = Text.size();
        Out.push_back(Text.substr(Begin, End - Begin));
        Begin = End + 1;
    }
    return Out;
}

std::string Padded(const std::string& S, size_t Width) {
    // At least two spaces follow S. A term too long for the column pushes its text to the right
    // and is not cut.
    return S.size() + 2 <= Width ? S + std::string(Width - S.size(), ' ') : S + "  ";
}

// A word in bold, then its arguments in italics where they are names of
// things (upper case), as man pages set a synopsis.
std::string RoffSynopsisLine(const std::string& Name, const std::string& Words) {
    return "\\fB" + RoffText(Name) + "\\fR " + RoffText(Words);
}

std::string RoffParagraphs(const std::string& Text) {
    std::string Out;
    bool Open = false;
    for (const std::string& L : Lines(Text)) {
        if (L.find_first_not_of(' ') == std::string::npos) {
            Open = false;
            continue;
        }
        // The request goes between paragraphs, not before the first, which follows the section
        // heading directly. Several blank lines in a row still give one break.
        if (!Open && !Out.empty()) Out += ".PP\n";
        Open = true;
        // A line that begins with a space would break the fill there.
        Out += RoffText(L.substr(L.find_first_not_of(' '))) + "\n";
    }
    return Out;
}

// A heading in capitals, but an option named in it as it is typed.
std::string Upper(std::string S) {
    bool InOption = false;
    for (size_t I = 0; I < S.size(); ++I) {
        char& C = S[I];
        if (C == ' ' || C == '(') InOption = false;
        // A hyphen starts an option only at the beginning of a word, so "statmach-check" becomes
        // "STATMACH-CHECK", while "Use (--play FILE)" becomes "USE (--play FILE)".
        if (C == '-' && (I == 0 || S[I - 1] == ' ' || S[I - 1] == '(')) InOption = true;
        if (!InOption && C >= 'a' && C <= 'z') C = static_cast<char>(C - 'a' + 'A');
    }
    return S;
}

} // namespace

std::string RoffText(const std::string& Text) {
    std::string Out;
    for (char C : Text) {
        if (C == '\\')
            Out += "\\e";
        else if (C == '-')
            Out += "\\-";
        else
            Out += C;
    }
    // A control character at the start of a line makes the line a request.
    size_t Begin = 0;
    // Runs after the escaping above, or the backslash of the inserted "\&" would itself be
    // escaped. The mark prints nothing but keeps the dot or quote from being first on its line.
    while (Begin < Out.size()) {
        if (Out[Begin] == '.' || Out[Begin] == '\'') Out.insert(Begin, "\\&");
        size_t End = Out.find('\n', Begin);
        if (End == std::string::npos) break;
        Begin = End + 1;
    }
    return Out;
}

TSection VerbSection(const std::string& ScriptHelp) {
    // Without a newline End is npos: the whole string is then the title, and the section's text is
    // empty.
    const size_t End = ScriptHelp.find('\n');
    std::string Title = ScriptHelp.substr(0, End);
    if (!Title.empty() && Title.back() == ':') Title.pop_back();
    return {Title, End == std::string::npos ? "" : ScriptHelp.substr(End + 1), TSectionKind::Verbatim};
}

std::string Usage(const TProgram& Program) {
    std::string Out;
    // Later lines are indented by seven spaces, the width of "usage: ", so the program names stand
    // under each other.
    for (size_t I = 0; I < Program.Synopsis.size(); ++I)
        Out += (I == 0 ? "usage: " : "       ") + Program.Name + " " + Program.Synopsis[I] + "\n";
    return Out;
}

std::string Help(const TProgram& Program) {
    std::string Out = Usage(Program) + Program.Summary + "\n";
    const std::vector<TOption> Options = WithStandardOptions(Program);
    size_t Column = 0;
    // The 4 is two spaces of indent and two of gap. If the longest term is "--format text|json",
    // 18 characters, the column is 22 and Padded gets 20. The cap of 24 keeps one long term from
    // pushing all the texts far right.
    for (const TOption& O : Options) Column = std::max(Column, Term(O).size() + 4);
    Column = std::min<size_t>(Column, 24);
    Out += "\noptions:\n";
    for (const TOption& O : Options) Out += "  " + Padded(Term(O), Column - 2) + O.Text + "\n";
    for (const TSection& S : Program.Sections) {
        Out += "\n" + S.Title + ":\n";
        // Prose is indented by two spaces; a verbatim section keeps its own layout, and empty
        // lines get no trailing blanks.
        for (const std::string& L : Lines(S.Text))
            Out += (S.Kind == TSectionKind::Prose && !L.empty() ? "  " : "") + L + "\n";
    }
    if (!Program.Exits.empty()) {
        Out += "\nexit status:\n";
        for (const TExitStatus& E : Program.Exits) Out += "  " + std::to_string(E.Status) + "  " + E.Meaning + "\n";
    }
    return Out;
}

std::string ManPage(const TProgram& Program) {
    std::string Out = ".\\\" Written by " + RoffText(Program.Name) + " --man from the table its --help is written from.\n";
    // STATMACH_VERSION is joined to the literals around it, so it must be defined as a string
    // literal.
    Out += ".TH " + Upper(Program.Name) + " " + Program.ManSection + " \"\" \"statmach " STATMACH_VERSION
           "\" \"statmach manual\"\n";
    // Ragged right, no hyphenation: the page's words are those --help prints.
    Out += ".ad l\n.nh\n";
    Out += ".SH NAME\n" + RoffText(Program.Name) + " \\- " + RoffText(Program.Summary) + "\n";
    Out += ".SH SYNOPSIS\n";
    for (size_t I = 0; I < Program.Synopsis.size(); ++I) {
        // Without the break, roff would fill the ways to call the program into one paragraph.
        if (I) Out += ".br\n";
        Out += RoffSynopsisLine(Program.Name, Program.Synopsis[I]) + "\n";
    }
    if (!Program.Description.empty()) Out += ".SH DESCRIPTION\n" + RoffParagraphs(Program.Description);
    Out += ".SH OPTIONS\n";
    for (const TOption& O : WithStandardOptions(Program)) {
        Out += ".TP\n\\fB" + RoffText(O.Flag) + "\\fR";
        if (!O.Argument.empty()) Out += " \\fI" + RoffText(O.Argument) + "\\fR";
        Out += "\n" + RoffText(O.Text) + "\n";
    }
    for (const TSection& S : Program.Sections) {
        Out += ".SH \"" + Upper(S.Title) + "\"\n";
        if (S.Kind == TSectionKind::Prose) {
            Out += RoffParagraphs(S.Text);
            continue;
        }
        // Filling is off between .nf and .fi, so the columns of a verb table survive; leaving out
        // .fi would carry that on into the next sections.
        Out += ".nf\n";
        for (const std::string& L : Lines(S.Text)) Out += L.empty() ? "\n" : RoffText(L) + "\n";
        Out += ".fi\n";
    }
    if (!Program.Exits.empty()) {
        Out += ".SH \"EXIT STATUS\"\n";
        for (const TExitStatus& E : Program.Exits)
            Out += ".TP\n.B " + std::to_string(E.Status) + "\n" + RoffText(E.Meaning) + "\n";
    }
    if (!Program.SeeAlso.empty()) {
        Out += ".SH \"SEE ALSO\"\n";
        for (size_t I = 0; I < Program.SeeAlso.size(); ++I) {
            const std::string& Ref = Program.SeeAlso[I];
            const size_t Paren = Ref.find('(');
            // .BR alternates bold and roman: "statmach-formc(1)" gives the name in bold and "(1),"
            // in roman. The npos test is needed because substr would throw on it.
            Out += ".BR " + RoffText(Ref.substr(0, Paren)) + " " + (Paren == std::string::npos ? "" : Ref.substr(Paren)) +
                   (I + 1 < Program.SeeAlso.size() ? "," : "") + "\n";
        }
    }
    return Out;
}

std::optional<int> AnswerStandard(const TProgram& Program, const std::string& Argument) {
    if (Argument == "--help" || Argument == "-h") {
        std::cout << Help(Program);
    } else if (Argument == "--version") {
        std::cout << Program.Name << ' ' << STATMACH_VERSION << '\n';
    } else if (Argument == "--man") {
        std::cout << ManPage(Program);
    } else {
        return std::nullopt;
    }
    // Flushed before the stream is tested, so output that could not be written, to a full disk for
    // instance, gives status 1 and not 0.
    std::cout.flush();
    return std::cout ? 0 : 1;
}

} // namespace cli
