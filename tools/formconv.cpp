// formconv IN OUT: converts a form file between its text and binary forms.
// The input's form is detected; "-" is standard input or output. Binary input
// may carry the resource header that form files from the IDE have; binary
// output is the bare stream, beginning with TPF0.

#include <iostream>
#include <string>

#include "platform/Stream/File.h"
#include "platform/Stream/FormData.h"
#include "cli/CommandLine.h"
#include "tools/SameFile.h"

using namespace platform;

namespace {

// One line, whatever the message holds.
std::string OneLine(std::string S) {
    for (char& C : S)
        if (C == '\n' || C == '\r') C = ' ';
    return S;
}

const cli::TProgram Program{
    .Name = "formconv",
    .Summary = "converts a form file between its text and binary forms",
    .Synopsis = {"IN OUT"},
    .Description =
        "Reads the form file IN, text or binary (the input's form is detected), and writes it to OUT in the "
        "other form; a round trip gives back the same bytes. Binary input may carry the resource header that "
        "form files from the IDE have; binary output is the bare stream, beginning with TPF0. '-' is standard "
        "input or output.",
    .Options = {},
    .Exits = {{0, "the form was converted"}, {1, "IN could not be read or converted, or OUT not written"},
              {2, "a wrong command line"}},
    .SeeAlso = {"statmach-designer(1)"},
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 2) {
        if (auto Status = cli::AnswerStandard(Program, argv[1])) return *Status;
    }
    if (argc != 3) {
        std::cerr << cli::Usage(Program);
        return 2;
    }
    std::string In = argv[1], Out = argv[2];
    if (auto Why = tools::OutputIsAnInput(Out, {In})) {
        std::cerr << "formconv: " << *Why << '\n';
        return 1;
    }
    std::string Data;
    try {
        Data = In == "-" ? ReadStandardInput() : ReadWholeFile(In);
    } catch (const Exception& E) {
        std::cerr << "formconv: " << OneLine(E.Message()) << '\n';
        return 1;
    }
    std::string Result;
    bool Binary = IsBinaryForm(Data);
    try {
        Result = Binary ? BinaryFormToText(StripResourceHeader(Data)) : TextFormToBinary(Data);
    } catch (const EReadError& E) {
        std::cerr << "formconv: " << Excerpt(In, 200) << ": " << E.PlaceText() << ": "
                  << OneLine(E.Message()) << '\n';
        return 1;
    } catch (const Exception& E) {
        std::cerr << "formconv: " << Excerpt(In, 200) << ": " << OneLine(E.Message()) << '\n';
        return 1;
    }
    try {
        WriteOutputFile(Out, Result);
    } catch (const Exception& E) {
        std::cerr << "formconv: " << OneLine(E.Message()) << '\n';
        return 1;
    }
    return 0;
}
