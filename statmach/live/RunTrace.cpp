/*
 * Turns a live program's messages into run events, and run events into tab-separated trace lines.
 * The RunEventOf overloads put what each message carries into State and Text, and TraceLine writes
 * out just the fields its kind uses.
 */
#include "statmach/live/RunTrace.h"

#include "platform/Encoding.h"

namespace statmach::live {

std::string TraceLine(const TRunEvent& E) {
    using platform::TraceField;
    switch (E.Kind) {
    case evEnter:
        return "enter\t" + TraceField(E.State) + "\t" + TraceField(E.Text) +
               (E.Machine.empty() ? std::string() : "\t" + TraceField(E.Machine));
    case evPause: return "pause\t" + TraceField(E.State);
    case evEnded: return "ended\t" + TraceField(E.Text);
    case evException: return "exception\t" + TraceField(E.State) + "\t" + TraceField(E.Text);
    case evDropped: return "dropped\t" + TraceField(E.Text);
    case evAsk: return "ask\t" + TraceField(E.State);
    case evAnswer: return "answer\t" + TraceField(E.State) + "\t" + TraceField(E.Text);
    }
    // Reached only when Kind holds a value outside the enumerators; the result is then an empty
    // string.
    return {};
}

TRunEvent RunEventOf(const TEnterLine& L, bool Nested) {
    if (!Nested) return {evEnter, L.State, L.Caption, {}};
    // Cuts at the last dot: "Form1.Inner" gives "Inner", and a name without a dot stays whole.
    const size_t Dot = L.Machine.rfind('.');
    return {evEnter, L.State, L.Caption, Dot == std::string::npos ? L.Machine : L.Machine.substr(Dot + 1)};
}
TRunEvent RunEventOf(const TPauseLine& L) { return {evPause, L.State, {}}; }
TRunEvent RunEventOf(const TEndedLine& L) { return {evEnded, {}, L.Reason}; }
TRunEvent RunEventOf(const TExceptionLine& L) { return {evException, L.Node, L.Message}; }
TRunEvent RunEventOf(const TDroppedLine& L) { return {evDropped, {}, std::to_string(L.Count)}; }

} // namespace statmach::live
