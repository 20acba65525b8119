// statmach-formc: the C++ a program needs for a designed form, written from
// the form file itself, so that the build catches what the diagram and the
// code no longer agree on.
//   statmach-formc FORM -o HEADER [--embed SOURCE]   the form's base class (and its bytes)
//   statmach-formc FORM --scaffold DIR                a first Unit.h/Unit.cpp, never overwritten
//
// The header holds <FormClass>Base: a typed pointer field per named component,
// a pure virtual member per handler the form names, with its event's exact
// signature, and the registration that lets the form reader bind both by name.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>

#include "FormCompiler.h"
#include "cli/CommandLine.h"
#include "platform/Exception.h"
#include "platform/Stream/File.h"

using namespace platform;

namespace {

const cli::TProgram Program{
    .Name = "statmach-formc",
    .Summary = "writes the C++ base class of a designed form",
    .Synopsis = {"FORM -o HEADER [--embed SOURCE]", "FORM --scaffold DIR"},
    .Description =
        "Reads the form file FORM and writes the C++ a program needs for it, so that the build catches what the "
        "diagram and the code no longer agree on. The header holds <FormClass>Base: a typed pointer field per "
        "named component, a pure virtual member per handler the form names, with its event's exact signature, "
        "and the registration that lets the form reader bind both by name.\n"
        "\n"
        "A header is rewritten only when its bytes change. Every output is made before any is written: a fault "
        "leaves none behind. CMake's statmach_add_forms runs this program for each form of a target.",
    .Options = {{"-o", "HEADER", "the form's base class, <FormClass>Base (NAME.dfm: NAME_form.h)"},
                {"--embed", "SOURCE", "also a C++ source holding the form's bytes as its form resource"},
                {"--scaffold", "DIR", "a first Unit.h and Unit.cpp for the form; an existing file is never replaced"}},
    .Exits = {{0, "all was written"},
              {1, "the form could not be read or compiled, or a scaffold file was already there"},
              {2, "a wrong command line"}},
    .SeeAlso = {"statmach-check(1)", "statmach-designer(1)"},
};

int Fail(const std::string& What, int Status) {
    std::cerr << "statmach-formc: " << What << "\n";
    if (Status == 2) std::cerr << cli::Usage(Program);
    return Status;
}

// Creates Path with Text; a file (or anything) already there is left alone.
bool WriteNew(const std::string& Path, const std::string& Text) {
    int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (Fd < 0) {
        if (errno == EEXIST) return false;
        throw Exception(Excerpt(Path, 200) + ": " + std::strerror(errno));
    }
    size_t Done = 0;
    while (Done < Text.size()) {
        ssize_t N = ::write(Fd, Text.data() + Done, Text.size() - Done);
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) {
            int Error = errno;
            ::close(Fd);
            ::unlink(Path.c_str());
            throw Exception(Excerpt(Path, 200) + ": " + std::strerror(Error));
        }
        Done += static_cast<size_t>(N);
    }
    if (::close(Fd) != 0) {
        int Error = errno;
        ::unlink(Path.c_str());
        throw Exception(Excerpt(Path, 200) + ": " + std::strerror(Error));
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string Form, Out, Embed, ScaffoldDir;
    for (int I = 1; I < argc; ++I) {
        std::string A = argv[I];
        if (auto Status = cli::AnswerStandard(Program, A)) {
            return *Status;
        } else if (A == "-o" && I + 1 < argc) {
            Out = argv[++I];
        } else if (A == "--embed" && I + 1 < argc) {
            Embed = argv[++I];
        } else if (A == "--scaffold" && I + 1 < argc) {
            ScaffoldDir = argv[++I];
        } else if (!A.empty() && A[0] == '-') {
            return Fail("unknown argument '" + Excerpt(A) + "'", 2);
        } else if (Form.empty()) {
            Form = A;
        } else {
            return Fail("one form at a time ('" + Excerpt(A) + "')", 2);
        }
    }
    if (Form.empty()) return Fail("a form is needed", 2);
    if (Out.empty() == ScaffoldDir.empty()) return Fail("either -o HEADER or --scaffold DIR is needed, not both", 2);
    if (!Embed.empty() && Out.empty()) return Fail("--embed goes with -o", 2);

    const std::string Name = Excerpt(Form, 200);
    std::string Data;
    // What is written carries the time the form was read, not a later one: a
    // form saved while this runs is then newer than every output, and the
    // build runs the compiler again.
    const auto ReadAt = std::filesystem::file_time_type::clock::now();
    try {
        Data = ReadWholeFile(Form);
    } catch (const Exception& E) {
        return Fail(E.Message(), 1);
    }
    try {
        // Every output is made before any is written: a fault leaves none behind.
        formc::TFormOutput Made = formc::CompileForm(Data, Form, !Embed.empty());
        if (!ScaffoldDir.empty()) {
            int Written = 0;
            for (auto [File, Text] : {std::pair{std::string("Unit.h"), Made.ScaffoldHeader},
                                      std::pair{std::string("Unit.cpp"), Made.ScaffoldSource}}) {
                std::string Path = (std::filesystem::path(ScaffoldDir) / File).string();
                if (WriteNew(Path, Text)) {
                    ++Written;
                    std::cout << "wrote " << Path << '\n';
                } else {
                    std::cerr << "statmach-formc: " << Excerpt(Path, 200) << " is already there; left as it is\n";
                }
            }
            return Written == 2 ? 0 : 1;
        }
        std::error_code Ignored;
        if (formc::WriteIfChanged(Out, Made.Header)) std::filesystem::last_write_time(Out, ReadAt, Ignored);
        if (!Embed.empty() && formc::WriteIfChanged(Embed, Made.Source))
            std::filesystem::last_write_time(Embed, ReadAt, Ignored);
    } catch (const Exception& E) {
        return Fail(Name + ": " + E.Message(), 1);
    } catch (const std::bad_alloc&) {
        return Fail(Name + ": out of memory", 1);
    }
    return 0;
}
