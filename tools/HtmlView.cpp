/*
 * Turns a form with state machines into one HTML page that needs no other file: the form's picture
 * as SVG, a second SVG over it that marks states and connectors, and a script fed by JSON.
 * WritePage drives it: Collect takes the geometry, StartData or RecordingData makes the JSON, and
 * Page joins the parts. With a recording the page is a player that replays the events over the
 * marks; without one it only highlights where the machines start. The order matters in WritePage,
 * since the machines' states are read for the JSON before they are cleared for the picture. The
 * JSON keys, element ids and data attributes written in C++ are the ones the script looks up, so
 * both sides must change together.
 */
#include "tools/HtmlView.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Controls/Form.h"
#include "platform/Graphics/SvgTarget.h"
#include "platform/Stream/File.h"
#include "platform/WindowSystem.h"
#include "statmach/Statmach.h"
#include "tools/DiagramText.h"

namespace html_view {

using namespace platform;
using namespace statmach;

namespace {

// Everything from the form or the recording goes through one of these two:
// text in the page is never markup, and nothing ends the data's script element.
std::string Clean(const std::string& S) {
    // CleanText needs somewhere to report a change; the page has no use for the answer, so it is
    // dropped.
    bool Changed = false;
    return diagram_text::CleanText(S, Changed);
}

// Cleans first and escapes after, one byte at a time. Both kinds of quote are replaced as well, so
// the result may stand inside an attribute value and not only between elements. Bytes of
// multi-byte UTF-8 characters never equal one of the five ASCII characters and pass through as
// they are.
std::string Html(const std::string& S) {
    std::string Out;
    for (char C : Clean(S)) {
        switch (C) {
        case '&': Out += "&amp;"; break;
        case '<': Out += "&lt;"; break;
        case '>': Out += "&gt;"; break;
        case '"': Out += "&quot;"; break;
        case '\'': Out += "&#39;"; break;
        default: Out += C;
        }
    }
    return Out;
}

// A JSON string that may stand inside <script>: no '<', '>' or '&' as they are,
// no line separators that older script engines end a line at.
std::string Json(const std::string& S) {
    // The quotes are part of the result, so callers add none; an empty string comes out as a pair
    // of quotes.
    std::string Out = "\"";
    const std::string T = Clean(S);
    for (size_t I = 0; I < T.size(); ++I) {
        // Where char is signed, a byte such as 0xE2 would be negative: it would pass the test for
        // control characters below and never match the test for separators.
        const unsigned char C = static_cast<unsigned char>(T[I]);
        // Room for a backslash, the u, four hex digits and the closing zero: seven bytes. C is one
        // byte, so four digits always hold it.
        char Buf[8];
        if (C == '"' || C == '\\') {
            Out += '\\';
            Out += static_cast<char>(C);
        } else if (C < 0x20 || C == '<' || C == '>' || C == '&') {
            std::snprintf(Buf, sizeof Buf, "\\u%04x", C);
            Out += Buf;
        } else if (C == 0xE2 && I + 2 < T.size() && static_cast<unsigned char>(T[I + 1]) == 0x80 &&
                   (static_cast<unsigned char>(T[I + 2]) == 0xA8 || static_cast<unsigned char>(T[I + 2]) == 0xA9)) {
            // U+2028 is the bytes E2 80 A8 and U+2029 is E2 80 A9. The test on I + 2 above keeps
            // the look-ahead inside the string when it ends in the middle of a sequence.
            Out += static_cast<unsigned char>(T[I + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
            // Two bytes are skipped here and the third by the loop's own step, so the three bytes
            // leave one escape.
            I += 2;
        } else {
            Out += static_cast<char>(C);
        }
    }
    return Out + "\"";
}

// A state as the page marks it: the machine as the live endpoint names it
// (FORM.MACHINE), its bounds in the form's client area.
struct TMark {
    // Machine and Name together are the key CheckBelongs looks up; Caption only goes into the
    // tooltip.
    std::string Machine, Name, Caption;
    TRect R;
};

// A connector as the page draws it: the names of the states at its two ends, which the script
// joins into the key for counting requests, and the five points of its line in the form's client
// area.
struct TLine {
    std::string From, To;
    TPoint P[5];
};

// A machine M1 owned by Form1 gives "Form1.M1"; one without an owner gives its bare name. The same
// text must appear in the marks, in the start data and in the recording, because CheckBelongs and
// the script compare it as a string.
std::string MachineId(const TStateMachine* M) { return M->Owner() ? M->Owner()->Name() + "." + M->Name() : M->Name(); }

// Appends the marks and lines of the machines under Root. What it leaves out cannot be highlighted
// or counted on the page, and a recording that enters such a state is refused by CheckBelongs.
void Collect(TComponent* Root, std::vector<TMark>& Marks, std::vector<TLine>& Lines) {
    std::vector<TStateMachine*> Machines;
    diagram_text::FindMachines(Root, Machines);
    for (TStateMachine* M : Machines) {
        // The bounds of a control and the points of a connector are relative to the machine, so
        // its client origin within the form is added to both. With the origin at 100,50 a state at
        // 10,20 is marked at 110,70.
        const TPoint O = M->ClientToForm({0, 0});
        for (int32_t I = 0; I < M->ControlCount(); ++I) {
            auto* C = dynamic_cast<TStateControl*>(M->Controls(I));
            // Children that are no state control, or are of the kind "other", get no mark, and
            // their connectors are skipped with them.
            if (!C || diagram_text::KindOf(C) == "other") continue;
            TRect R = C->BoundsRect();
            Marks.push_back({MachineId(M), C->Name(), C->Label(), {R.Left + O.X, R.Top + O.Y, R.Right + O.X, R.Bottom + O.Y}});
            for (int32_t K = 0; K < C->ConnectorCount(); ++K) {
                TStateConnector* Conn = C->Connectors(K);
                TConnectorLines L;
                // A connector with a loose end has no pair of names to be counted under, and one
                // without lines has nothing to draw. The tests for null must come first, as the
                // next statement reads both names.
                if (!Conn->Source() || !Conn->Target() || !Conn->GetLines(L)) continue;
                TLine Line{Conn->Source()->Name(), Conn->Target()->Name(), {}};
                for (int J = 0; J < 5; ++J) Line.P[J] = {L[J].X + O.X, L[J].Y + O.Y};
                Lines.push_back(Line);
            }
        }
    }
}

// The recording names machines and states of this form, or it is another form's run.
// Returns what is wrong, or nothing.
std::optional<std::string> CheckBelongs(const TRecording& R, const std::vector<TMark>& Marks,
                                        const std::string& Path, const std::string& Form) {
    // States are known only together with their machine, so a state's name under the wrong machine
    // is refused. The machines are kept apart as well, so that the message can tell an unknown
    // machine from an unknown state.
    std::set<std::pair<std::string, std::string>> Known;
    std::set<std::string> Machines;
    for (const TMark& M : Marks) {
        Known.insert({M.Machine, M.Name});
        Machines.insert(M.Machine);
    }
    auto Refusal = [&](size_t Line, const std::string& Machine, const std::string& State) {
        std::string Where = Excerpt(Path, 200) + (Line ? ":" + std::to_string(Line) : std::string()) + ": ";
        if (!Machines.count(Machine))
            return Where + "the machine '" + Excerpt(Machine) + "' is not on " + Excerpt(Form, 200) +
                   ": the recording is of another form";
        return Where + "the state '" + Excerpt(State) + "' of " + Excerpt(Machine) + " is not on " +
               Excerpt(Form, 200) + ": the recording is of another form";
    };
    // An empty name means the machine had no state at the start, so there is nothing to look up.
    // Start entries carry no line, hence the 0.
    for (const auto& [Machine, State] : R.Start)
        if (!State.empty() && !Known.count({Machine, State})) return Refusal(0, Machine, State);
    for (const designer::TReplayEvent& E : R.Events) {
        const std::string& Machine = R.Name(E.Machine);
        const std::string& State = R.Name(E.State);
        // A dropped event is passed over whatever it names, and an event without a state names
        // nothing that could be missing. The first event that fails the test ends the check.
        if (E.Kind == live::evDropped || State.empty()) continue;
        if (!Known.count({Machine, State})) return Refusal(E.Line, Machine, State);
    }
    return std::nullopt;
}

// The recording as the page's script replays it: each event with the
// transitions requested just before it (counted when it is played).
std::string RecordingData(const TRecording& R) {
    // The result is one object with "program", "start" and "events". The presence of "events" is
    // what makes the script build the player instead of only marking the start.
    std::ostringstream Out;
    Out << "{\"program\":" << Json(R.Program) << ",\"start\":{";
    bool First = true;
    for (const auto& [Machine, State] : R.Start) {
        Out << (First ? "" : ",") << Json(Machine) << ":" << Json(State);
        First = false;
    }
    Out << "},\"events\":[";
    // Times are written relative to the first event, which lands at 0. An empty recording has no
    // front() to read, so it takes 0 and gives an empty events array.
    const uint64_t T0 = R.Events.empty() ? 0 : R.Events.front().Time;
    // The order of the events is kept, because the script has no other state than what it gets by
    // applying them in turn. Seeking back resets it to the start and replays up to the wanted
    // moment.
    for (size_t I = 0; I < R.Events.size(); ++I) {
        const designer::TReplayEvent& E = R.Events[I];
        // The script acts on "enter", "pause" and "ended"; the other kinds only move the timeline
        // on and count their requests. A kind not tested for here is written as "dropped".
        const char* Kind = E.Kind == live::evEnter       ? "enter"
                           : E.Kind == live::evPause     ? "pause"
                           : E.Kind == live::evEnded     ? "ended"
                           : E.Kind == live::evException ? "exception"
                                                         : "dropped";
        // The subtraction is unsigned, so an event stamped before the first one would wrap to a
        // huge number; it gets 0 instead. With the first event at 5000000, one at 7500000 gets
        // 2500000, which the script divides by a million and shows as 2.500 s.
        Out << (I ? ",\n" : "\n") << "{\"k\":\"" << Kind << "\",\"m\":" << Json(R.Name(E.Machine))
            << ",\"s\":" << Json(R.Name(E.State)) << ",\"t\":" << (E.Time >= T0 ? E.Time - T0 : 0)
            << ",\"line\":" << Json(R.TraceLine(E)) << ",\"r\":[";
        // Begin and End bound a half-open range in R.Requests. Its pairs go out as source and
        // target names, which the script joins and compares with the data-from and data-to of the
        // connectors.
        auto [Begin, End] = R.RequestsOf(I);
        for (size_t K = Begin; K < End; ++K)
            Out << (K > Begin ? "," : "") << "[" << Json(R.Name(R.Requests[K].first)) << ","
                << Json(R.Name(R.Requests[K].second)) << "]";
        Out << "]}";
    }
    Out << "]}";
    return Out.str();
}

// The data of a page without a recording. It has no "events" key, which tells the script to mark
// these states and stop. A machine without a current state gets an empty name. It must run before
// the states are cleared for the picture.
std::string StartData(const std::vector<TStateMachine*>& Machines) {
    std::string Out = "{\"start\":{";
    bool First = true;
    for (TStateMachine* M : Machines) {
        Out += (First ? "" : ",") + Json(MachineId(M)) + ":" + Json(M->State() ? M->State()->Name() : "");
        First = false;
    }
    return Out + "}}";
}

// Declared ahead because Page uses both texts and they are defined after it. Without extern these
// lines would be definitions of constants that lack a value.
extern const char* const Style;
extern const char* const Script;

// Joins the finished parts into the document. Names, captions and the program's name pass through
// Html here, but Svg and Data are put in as they are, so the caller must hand over ready markup
// and JSON made with Json.
std::string Page(TForm* Root, const TRecording* Recording, const std::string& Svg,
                 const std::vector<TMark>& Marks, const std::vector<TLine>& Lines, const std::string& Data) {
    std::ostringstream P;
    // A form without a caption is titled with its name, so the title and heading don't come out
    // blank for it.
    const std::string Title = Root->Caption().empty() ? Root->Name() : Root->Caption();
    P << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      // Nothing is fetched: no network, no other file; only this page's own style and script run.
      << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
         "script-src 'unsafe-inline'\">\n"
      << "<meta name=\"generator\" content=\"statmach-export " << STATMACH_VERSION << "\">\n"
      << "<title>" << Html(Title) << "</title>\n<style>" << Style << "</style>\n</head>\n<body>\n"
      << "<h1>" << Html(Title) << "</h1>\n";
    // The slider runs from 0 to the number of events: a run of 3 events has 4 positions, the first
    // being the state before anything happened. The script looks these controls up only when it
    // has events, so they may be absent otherwise.
    if (Recording)
        P << "<p class=\"about\">A recorded run of <strong>" << Html(Recording->Program) << "</strong> (" << Recording->Events.size()
          << " moments). Click a state to stop the play before it is entered.</p>\n"
          << "<div id=\"player\">"
          << "<button id=\"play\" type=\"button\" title=\"Play or pause (Space)\">Play</button> "
          << "<button id=\"step\" type=\"button\" title=\"One moment on (Right arrow)\">Step</button> "
          << "<input id=\"slider\" type=\"range\" min=\"0\" max=\"" << Recording->Events.size()
          << "\" value=\"0\" aria-label=\"moment\"> "
          << "<label>speed <select id=\"speed\"><option value=\"0.25\">0.25x</option><option value=\"1\" selected>1x</option>"
             "<option value=\"4\">4x</option><option value=\"16\">16x</option><option value=\"100\">100x</option></select></label> "
          << "<label><input id=\"coverage\" type=\"checkbox\" checked> coverage</label> "
          << "<span id=\"moment\"></span></div>\n";
    // The class "cov" switches the counts and coverage colours on and must agree with the
    // checkbox, which starts checked. Without a recording there is nothing to count and the class
    // is left out.
    P << "<div id=\"view\"" << (Recording ? " class=\"cov\"" : "") << ">\n" << Svg;
    // The viewBox equals the width and height, so one unit is one pixel and the coordinates from
    // Collect are used without scaling.
    const TRect E{0, 0, Root->ClientWidth(), Root->ClientHeight()};
    P << "<svg id=\"marks\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" << E.Right << "\" height=\"" << E.Bottom
      << "\" viewBox=\"0 0 " << E.Right << " " << E.Bottom << "\">\n";
    // Connectors come before states, so that the states' boxes lie on top of them.
    for (const TLine& L : Lines) {
        P << "<g class=\"conn\" data-from=\"" << Html(L.From) << "\" data-to=\"" << Html(L.To) << "\"><polyline points=\"";
        // Half a pixel moves the line to the middle of the pixels, where a stroke of odd width is
        // sharp: 10 becomes 10.5.
        for (int J = 0; J < 5; ++J) P << (J ? " " : "") << L.P[J].X + 0.5 << "," << L.P[J].Y + 0.5;
        // The count sits beside the middle of the line, halfway between its second and fourth
        // points. With those at 100,40 and 100,80 the text is placed at 104,72. It stays empty
        // until the script fills it.
        P << "\"/><text class=\"count\" x=\"" << (L.P[1].X + L.P[3].X) / 2 + 4 << "\" y=\""
          << (L.P[1].Y + L.P[3].Y) / 2 + 12 << "\"></text></g>\n";
    }
    // The box stands 3 pixels outside the state on each side, so that its frame doesn't cover the
    // drawing: a state from 10 to 110 gets a box at 7 that is 106 wide. The count goes above its
    // top right corner.
    for (const TMark& M : Marks)
        P << "<g class=\"state\" data-machine=\"" << Html(M.Machine) << "\" data-name=\"" << Html(M.Name) << "\"><title>"
          << Html(M.Name) << ": " << Html(M.Caption) << "</title><rect x=\"" << M.R.Left - 3 << "\" y=\"" << M.R.Top - 3
          << "\" width=\"" << M.R.Width() + 6 << "\" height=\"" << M.R.Height() + 6 << "\"/><text class=\"count\" x=\""
          << M.R.Right - 2 << "\" y=\"" << M.R.Top - 6 << "\"></text></g>\n";
    P << "</svg>\n</div>\n";
    if (Recording)
        P << "<p id=\"summary\"></p>\n<ol id=\"trace\"></ol>\n";
    else
        P << "<p class=\"about\">The highlighted states are where each machine starts.</p>\n";
    // The data and the elements stand before the script, which runs as soon as it is parsed and
    // looks them up at once. The JSON type keeps the browser from running the data as code.
    P << "<script type=\"application/json\" id=\"data\">" << Data << "</script>\n"
      << "<script>" << Script << "</script>\n</body>\n</html>\n";
    return P.str();
}

// The script only toggles classes; how they look is settled here. The boxes of the states are
// filled with transparent rather than none, because an unfilled shape takes no clicks inside. The
// rules for current, held and break weigh the same, so the later one wins: a current state with a
// breakpoint keeps its yellow fill but gets the red frame.
const char* const Style = R"CSS(
body { font: 14px/1.4 sans-serif; margin: 16px; color: #222; }
h1 { font-size: 18px; margin: 0 0 8px; }
.about { color: #555; margin: 4px 0 8px; }
#player { display: flex; align-items: center; gap: 8px; margin-bottom: 8px; flex-wrap: wrap; }
#slider { width: 320px; }
#moment { font-variant-numeric: tabular-nums; }
#view { position: relative; display: inline-block; border: 1px solid #bbb; }
#view > svg { display: block; }
#marks { position: absolute; left: 0; top: 0; }
.state rect { fill: transparent; stroke: none; cursor: pointer; }
.state.current rect { fill: rgba(255, 190, 0, 0.30); stroke: #e08000; stroke-width: 3; }
.state.held rect { stroke: #e08000; stroke-width: 2; stroke-dasharray: 6 3; }
.state.break rect { stroke: #c00000; stroke-width: 2; }
.conn polyline { fill: none; stroke: none; pointer-events: none; }
.count { font: bold 11px sans-serif; fill: #0080d0; paint-order: stroke; stroke: #fff; stroke-width: 3px; pointer-events: none; }
#view:not(.cov) .count { display: none; }
.cov .state.unentered:not(.current) rect { stroke: #e03c2c; stroke-width: 1; stroke-dasharray: 2 2; }
.cov .conn.taken polyline { stroke: #0080d0; stroke-width: 3; }
.cov .conn.untaken polyline { stroke: #e03c2c; stroke-width: 1; stroke-dasharray: 1 2; }
#trace { font: 12px monospace; color: #444; white-space: pre; max-height: 16em; overflow: auto; }
#trace li.now { color: #000; font-weight: bold; }
)CSS";

// The timeline follows the designer's replay: moment N is after the first N
// events; entering a state moves its machine there and counts it, a pause
// holds the run before a state, the end of a run leaves the machine where it
// ended; what was requested before an event counts when the event is played.
const char* const Script = R"JS(
"use strict";
(function () {
  const data = JSON.parse(document.getElementById("data").textContent);
  const view = document.getElementById("view");
  const states = Array.from(document.querySelectorAll("#marks g.state"));
  const conns = Array.from(document.querySelectorAll("#marks g.conn"));
  function mark(current, held, entered, requested) {
    for (const g of states) {
      const name = g.dataset.name;
      g.classList.toggle("current", current[g.dataset.machine] === name);
      g.classList.toggle("held", held === name);
      const n = entered ? entered.get(name) || 0 : 0;
      g.classList.toggle("entered", n > 0);
      g.classList.toggle("unentered", entered !== null && n === 0);
      g.querySelector("text").textContent = n > 0 ? String(n) : "";
    }
    for (const g of conns) {
      const n = requested ? requested.get(g.dataset.from + "\n" + g.dataset.to) || 0 : 0;
      g.classList.toggle("taken", n > 0);
      g.classList.toggle("untaken", requested !== null && n === 0);
      g.querySelector("text").textContent = n > 0 ? String(n) : "";
    }
  }
  if (!data.events) {
    mark(data.start, "", null, null);
    document.body.dataset.ready = "1";
    return;
  }

  const events = data.events;
  const slider = document.getElementById("slider");
  const playButton = document.getElementById("play");
  const speed = document.getElementById("speed");
  const label = document.getElementById("moment");
  const summary = document.getElementById("summary");
  const trace = document.getElementById("trace");
  const breaks = new Set();
  let moment = 0, current = {}, held = "", timer = null;
  const entered = new Map(), requested = new Map();

  function reset() {
    moment = 0;
    current = Object.assign({}, data.start);
    held = "";
    entered.clear();
    requested.clear();
  }
  function apply(e) {
    for (const r of e.r) {
      const key = r[0] + "\n" + r[1];
      requested.set(key, (requested.get(key) || 0) + 1);
    }
    if (e.k === "enter") {
      current[e.m] = e.s;
      entered.set(e.s, (entered.get(e.s) || 0) + 1);
      held = "";
    } else if (e.k === "pause") {
      held = e.s;
    } else if (e.k === "ended") {
      if (e.s) current[e.m] = e.s;
      held = "";
    }
  }
  function seek(n) {
    n = Math.max(0, Math.min(n, events.length));
    if (n < moment) reset();
    while (moment < n) apply(events[moment++]);
    show();
  }
  function elapsed() {
    return moment === 0 ? 0 : events[moment - 1].t;
  }
  function show() {
    mark(current, held, entered, requested);
    slider.value = String(moment);
    label.textContent = "moment " + moment + " of " + events.length + ", " + (elapsed() / 1e6).toFixed(3) + " s";
    document.body.dataset.moment = String(moment);
    const seen = states.filter(g => g.classList.contains("entered")).length;
    const taken = conns.filter(g => g.classList.contains("taken")).length;
    summary.textContent = seen + " of " + states.length + " states entered, " + taken + " of " + conns.length +
        " connectors taken up to this moment";
    trace.textContent = "";
    const from = Math.max(0, moment - 12);
    trace.start = from + 1;
    for (let i = from; i < Math.min(events.length, moment + 3); ++i) {
      const li = document.createElement("li");
      li.textContent = events[i].line.replace(/\t/g, "  ");
      if (i === moment - 1) li.className = "now";
      trace.appendChild(li);
    }
  }
  function remember() {
    try { history.replaceState(null, "", "#t=" + moment); } catch (e) { /* a page opened from a file may not */ }
  }
  function pause() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    playButton.textContent = "Play";
    remember();
  }
  // The recorded pace, faster by the speed chosen; a wait of the program
  // (held at a breakpoint, say) is cut to two seconds.
  function tick(first) {
    if (moment >= events.length) { pause(); return; }
    const e = events[moment];
    if (!first && e.k === "enter" && breaks.has(e.s)) { pause(); return; }
    apply(e);
    ++moment;
    show();
    if (moment >= events.length) { pause(); return; }
    const wait = Math.min(2000, (events[moment].t - e.t) / 1000 / Number(speed.value));
    timer = setTimeout(() => tick(false), wait);
  }
  function play() {
    if (timer !== null) { pause(); return; }
    if (moment >= events.length) seek(0);
    playButton.textContent = "Pause";
    tick(true);
  }
  function fromAddress() {
    const m = /^#t=(\d+)$/.exec(location.hash);
    return m ? Number(m[1]) : 0;
  }

  playButton.addEventListener("click", play);
  document.getElementById("step").addEventListener("click", () => { pause(); seek(moment + 1); remember(); });
  slider.addEventListener("input", () => { pause(); seek(Number(slider.value)); });
  slider.addEventListener("change", remember);
  document.getElementById("coverage").addEventListener("change", ev => view.classList.toggle("cov", ev.target.checked));
  window.addEventListener("hashchange", () => { if (timer === null) seek(fromAddress()); });
  document.addEventListener("keydown", ev => {
    if (ev.target instanceof HTMLInputElement || ev.target instanceof HTMLSelectElement) return;
    if (ev.key === " ") { play(); ev.preventDefault(); }
    else if (ev.key === "ArrowRight") { pause(); seek(moment + 1); }
    else if (ev.key === "ArrowLeft") { pause(); seek(moment - 1); }
  });
  for (const g of states)
    g.addEventListener("click", () => {
      const name = g.dataset.name;
      if (breaks.has(name)) breaks.delete(name); else breaks.add(name);
      for (const h of states) h.classList.toggle("break", breaks.has(h.dataset.name));
    });

  reset();
  seek(fromAddress());
  document.body.dataset.ready = "1";
})();
)JS";

} // namespace

// Returns 0 once the page is written, and 1 when the recording names a machine or state the form
// lacks; the reason then goes to the error stream and Out is left alone. A form without machines
// or with an empty client area raises an Exception. A null Recording asks for the page of starting
// states, and RecordingPath serves only the messages. The machines are left without a current
// state afterwards.
int WritePage(TComponent* RootComponent, const std::string& Form, const std::string& Out,
              const TRecording* Recording, const std::string& RecordingPath) {
    auto* Root = dynamic_cast<TForm*>(RootComponent);
    std::vector<TStateMachine*> Machines;
    diagram_text::FindMachines(Root, Machines);
    if (!Root || Machines.empty()) throw Exception("the form holds no state machine");
    Root->Show();  // as at start-up, as statmach-render draws it
    std::vector<TMark> Marks;
    std::vector<TLine> Lines;
    Collect(Root, Marks, Lines);
    // Taken now, while the machines still have their states; after the loop below that clears
    // them, each name would be empty.
    std::string PageData = StartData(Machines);
    if (Recording) {
        if (auto Why = CheckBelongs(*Recording, Marks, RecordingPath, Form)) {
            std::cerr << "statmach-export: " << *Why << "\n";
            return 1;
        }
        // Replaces the start data altogether: the recording brings its own "start", which may
        // differ from where the form's machines begin.
        PageData = RecordingData(*Recording);
    }
    // The page marks the states itself; the picture under the marks shows
    // none as current, so that it holds still as the run moves.
    for (TStateMachine* M : Machines) M->SetState(nullptr);
    // A side of 0 is refused before the target is made, so no page without a picture is written.
    const int32_t W = WindowSide(Root->ClientWidth()), H = WindowSide(Root->ClientHeight());
    if (W == 0 || H == 0) throw Exception("the form's client area is empty: there is nothing to draw");
    TSvgTarget Target(W, H);
    Root->PaintTo(Target);
    std::string Svg = Target.Document();
    // rfind limited to position 0 tests only the beginning of the text. The erase takes the
    // prolog's line with its newline; if there were no newline, npos + 1 wraps to 0 and nothing is
    // erased.
    if (Svg.rfind("<?xml", 0) == 0) Svg.erase(0, Svg.find('\n') + 1);  // markup in a page has no prolog
    // The whole page is built in memory before the file is touched, so an exception while painting
    // or joining leaves no half-written page.
    WriteOutputFile(Out, Page(Root, Recording, Svg, Marks, Lines, PageData));
    return 0;
}

} // namespace html_view
