// The designer's reader of a recorded live trace: any input is read or
// refused with a line, never a crash; what is read gives the same states at
// a moment whether the timeline was stepped there or dragged there from
// either side.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Replay.h"
#include "platform/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    designer::TRecording Recording;
    try {
        Recording = designer::ReadRecording(std::string_view(reinterpret_cast<const char*>(Data), Size));
    } catch (const platform::Exception& E) {
        if (E.Message().empty()) std::abort();
        return 0;
    }
    designer::TReplay Stepped(Recording), Dragged(Recording);
    const size_t Middle = Stepped.Moments() / 2;
    for (size_t I = 0; I < Middle; ++I)
        if (!Stepped.Step()) std::abort();
    Dragged.Seek(Dragged.Moments());
    Dragged.Seek(Middle);
    if (Stepped.States() != Dragged.States() || Stepped.Entered() != Dragged.Entered() || Stepped.Held() != Dragged.Held())
        std::abort();
    for (const designer::TReplayEvent& E : Recording.Events)
        if (Recording.TraceLine(E).find('\n') != std::string::npos) std::abort();
    return 0;
}
