// formconv IN OUT: converts a form file between its text and binary forms.
// The input's form is detected; "-" is standard input or output. Binary input
// may carry the resource header that form files from the IDE have; binary
// output is the bare stream, beginning with TPF0.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/Stream/FormData.h"

using namespace platform;

namespace {

bool ReadAll(const std::string& Path, std::string& Data) {
    if (Path == "-") {
        std::ostringstream S;
        S << std::cin.rdbuf();
        Data = S.str();
        return true;
    }
    std::ifstream In(Path, std::ios::binary);
    if (!In) return false;
    Data.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    return !In.bad();
}

bool WriteAll(const std::string& Path, const std::string& Data) {
    if (Path == "-") {
        std::cout.write(Data.data(), static_cast<std::streamsize>(Data.size()));
        std::cout.flush();
        return static_cast<bool>(std::cout);
    }
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Data.data(), static_cast<std::streamsize>(Data.size()));
    return static_cast<bool>(Out);
}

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
    std::string Data;
    if (!ReadAll(In, Data)) {
        std::cerr << "formconv: " << In << ": cannot read the file\n";
        return 1;
    }
    std::string Result;
    bool Binary = IsBinaryForm(Data);
    try {
        Result = Binary ? BinaryFormToText(StripResourceHeader(Data)) : TextFormToBinary(Data);
    } catch (const EReadError& E) {
        std::cerr << "formconv: " << In << ": " << E.PlaceText() << ": "
                  << OneLine(E.Message()) << '\n';
        return 1;
    } catch (const Exception& E) {
        std::cerr << "formconv: " << In << ": " << OneLine(E.Message()) << '\n';
        return 1;
    }
    if (!WriteAll(Out, Result)) {
        std::cerr << "formconv: " << Out << ": cannot write the file\n";
        return 1;
    }
    return 0;
}
