#include "statmach/live/RunTrace.h"

#include "platform/Encoding.h"

namespace statmach::live {

std::string TraceLine(const TRunEvent& E) {
    using platform::TraceField;
    switch (E.Kind) {
    case reEnter: return "enter\t" + TraceField(E.State) + "\t" + TraceField(E.Text);
    case rePause: return "pause\t" + TraceField(E.State);
    case reEnded: return "ended\t" + TraceField(E.Text);
    case reException: return "exception\t" + TraceField(E.State) + "\t" + TraceField(E.Text);
    case reDropped: return "dropped\t" + TraceField(E.Text);
    case reAsk: return "ask\t" + TraceField(E.State);
    case reAnswer: return "answer\t" + TraceField(E.State) + "\t" + TraceField(E.Text);
    }
    return {};
}

TRunEvent RunEventOf(const TEnterLine& L) { return {reEnter, L.State, L.Caption}; }
TRunEvent RunEventOf(const TPauseLine& L) { return {rePause, L.State, {}}; }
TRunEvent RunEventOf(const TEndedLine& L) { return {reEnded, {}, L.Reason}; }
TRunEvent RunEventOf(const TExceptionLine& L) { return {reException, L.Node, L.Message}; }
TRunEvent RunEventOf(const TDroppedLine& L) { return {reDropped, {}, std::to_string(L.Count)}; }

} // namespace statmach::live
