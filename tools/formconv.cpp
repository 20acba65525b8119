// formconv IN OUT: converts a form file between its text and binary forms.
// The input's form is detected; "-" is standard input or output. Binary input
// may carry the resource header that form files from the IDE have; binary
// output is the bare stream, beginning with TPF0.

#include <iostream>
#include <string>

#include "platform/Stream/File.h"
#include "platform/Stream/FormData.h"
#include "tools/SameFile.h"

using namespace platform;

namespace {

// One line, whatever the message holds.
std::string OneLine(std::string S) {
    for (char& C : S)
        if (C == '\n' || C == '\r') C = ' ';
    return S;
}

} // namespace

int main(int argc, char** argv) {
    const char* Usage = "usage: formconv IN OUT   (text <-> binary; '-' is standard input or output)\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << Usage;
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::cout << "formconv " << STATMACH_VERSION << '\n';
        return 0;
    }
    if (argc != 3) {
        std::cerr << Usage;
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
