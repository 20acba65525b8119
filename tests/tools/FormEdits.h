#pragma once
// Versions of a form made from a base text by replacing pieces of it, for
// the diff and merge tests.

#include <stdexcept>
#include <string>
#include <vector>

namespace form_edits {

struct TEdit {
    const char* From;
    const char* To;
};

// Start with each edit's From (its first occurrence, in turn) replaced by its To.
inline std::string Edited(std::string S, const std::vector<TEdit>& Edits) {
    for (const TEdit& E : Edits) {
        const size_t At = S.find(E.From);
        if (At == std::string::npos) throw std::runtime_error(std::string("no '") + E.From + "' in the form");
        S.replace(At, std::string(E.From).size(), E.To);
    }
    return S;
}

} // namespace form_edits
