#include "platform/FormHistory.h"

#include <utility>

namespace platform {

void TFormHistory::Reset(std::string Stream) {
    FSteps.clear();
    FSteps.push_back(std::move(Stream));
    FStep = 0;
}

void TFormHistory::Record(std::string Stream, size_t Depth) {
    FSteps.resize(FStep + 1);
    FSteps.push_back(std::move(Stream));
    while (FSteps.size() > Depth + 1) FSteps.pop_front();
    FStep = FSteps.size() - 1;
}

} // namespace platform
