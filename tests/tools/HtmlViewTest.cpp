// statmach-export FORM -o VIEW.html [--recording RUN.trace] as a person sees
// it: the page opened in a real browser (headless Chromium) with no console
// error; at #t=N the states it highlights are those the designer's replay
// tells at moment N; captions and names that look like markup stay text; and
// the command line's refusals.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/CheckCases.h"
#include "common/Programs.h"

using check_cases::Control;
using check_cases::Machine;
using testing_support::RunProgram;

namespace {

// The binary mode keeps every byte as it is on disk. A file that cannot be opened reads as an
// empty string.
std::string Read(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of the statement, so a program run next finds the whole
// file.
void Write(const std::string& Path, const std::string& Data) { std::ofstream(Path, std::ios::binary) << Data; }

// What the browser made of a page: its DOM after the scripts ran, and what
// its console said.
struct TLoaded {
    std::string Dom;
    // Raw log lines, kept whole so that a failed comparison prints them. Empty means the console
    // said nothing, warnings included.
    std::vector<std::string> Console;
};

class HtmlView : public testing_support::FilesTest {
protected:
    // The base's SetUp comes first. A skip here keeps the test body from running, so without a
    // browser even the refusals test, which opens no page, is skipped.
    void SetUp() override {
        FilesTest::SetUp();
        if (std::string(STATMACH_CHROMIUM).empty()) GTEST_SKIP() << "chromium is not installed";
    }

    // Fragment carries its own '#', as in "#t=12", and goes straight after the file's path. The
    // URL is passed in single quotes, so the path must hold none. A browser that hangs is ended by
    // timeout after 120 seconds and shows up as a nonzero status.
    TLoaded Open(const std::string& Page, const std::string& Fragment = "") {
        const std::string Url = "file://" + std::filesystem::absolute(Page).string() + Fragment;
        // A profile of its own, so that tests side by side do not share one.
        auto R = RunProgram("timeout 120 " STATMACH_CHROMIUM,
                            "--headless --no-sandbox --disable-gpu --no-first-run --no-default-browser-check "
                            "--user-data-dir=" + Path("profile") + " --enable-logging=stderr --v=0 --dump-dom '" + Url + "'");
        // EXPECT, since gtest's ASSERT cannot be used in a function that returns a value. After a
        // failure the caller still gets whatever was printed.
        EXPECT_EQ(R.Status, 0) << R.Err;
        TLoaded L;
        for (const std::string& Line : R.Lines) L.Dom += Line + "\n";
        std::stringstream Err(R.Err);
        for (std::string Line; std::getline(Err, Line);)
            if (Line.find(":CONSOLE") != std::string::npos) L.Console.push_back(Line);
        return L;
    }

    // (machine, state) of every state the page marks with Class ("current", "held").
    static std::set<std::pair<std::string, std::string>> Marked(const std::string& Dom, const std::string& Class) {
        std::set<std::pair<std::string, std::string>> Out;
        // The three attributes must stand side by side in this order, or the state is not seen at
        // all. For "current", <g class="state current" data-machine="M" data-name="A" gives {M,
        // A}.
        static const std::regex State(R"re(<g class="([^"]*)" data-machine="([^"]*)" data-name="([^"]*)")re");
        for (auto It = std::sregex_iterator(Dom.begin(), Dom.end(), State); It != std::sregex_iterator(); ++It) {
            // The class list is split at spaces and compared word by word, so a longer class name
            // that merely contains Class does not count.
            std::stringstream Classes((*It)[1].str());
            for (std::string C; Classes >> C;)
                if (C == Class) Out.insert({(*It)[2].str(), (*It)[3].str()});
        }
        return Out;
    }
};

const std::string DemoForm = STATMACH_DEMO_DFM;
const std::string DemoRun = STATMACH_TEST_DATA_DIR "/live/demo-run.trace";

// Two programs read the same recording and must agree. The page is exported once and then opened
// anew for each moment, with only the fragment changing.
TEST_F(HtmlView, AtEachMomentTheHighlightIsTheReplays) {
    auto E = RunProgram(STATMACH_EXPORT_PATH, DemoForm + " -o " + Path("run.html") + " --recording " + DemoRun);
    ASSERT_EQ(E.Status, 0) << E.Err;
    // The start, the first pause, a held run, the middle and the end.
    for (int N : {0, 1, 8, 12, 28}) {
        SCOPED_TRACE("moment " + std::to_string(N));
        auto R = RunProgram(STATMACH_DESIGNER_PATH, "--headless --replay " + DemoRun + " --play seek:" + std::to_string(N));
        ASSERT_EQ(R.Status, 0) << R.Err;
        std::set<std::pair<std::string, std::string>> Current, Held;
        // Fields are separated by tabs: "state", machine, state name, or "held", state name. The
        // strings are new for each line, so a missing field stays empty and a state line without a
        // name adds nothing.
        for (const std::string& Line : R.Lines) {
            std::stringstream S(Line);
            std::string Kind, A, B;
            std::getline(S, Kind, '\t');
            std::getline(S, A, '\t');
            std::getline(S, B, '\t');
            if (Kind == "state" && !B.empty()) Current.insert({A, B});
            // A held line is read as naming only the state, so the demo's machine is filled in to
            // match the pairs that Marked returns.
            if (Kind == "held") Held.insert({"FormDemo.StateMachine1", A});
        }
        // Without this, a replay that printed nothing would agree with a page that highlights
        // nothing.
        ASSERT_FALSE(Current.empty()) << "the replay told no state";

        TLoaded L = Open(Path("run.html"), "#t=" + std::to_string(N));
        EXPECT_EQ(L.Console, std::vector<std::string>{});
        EXPECT_NE(L.Dom.find("data-ready=\"1\""), std::string::npos) << "the page's script did not finish";
        // The closing quote is part of the search, so moment 1 is not satisfied by 12.
        EXPECT_NE(L.Dom.find("data-moment=\"" + std::to_string(N) + "\""), std::string::npos);
        EXPECT_EQ(Marked(L.Dom, "current"), Current);
        EXPECT_EQ(Marked(L.Dom, "held"), Held);
    }
}

TEST_F(HtmlView, WithoutARecordingItShowsWhereEachMachineStarts) {
    auto E = RunProgram(STATMACH_EXPORT_PATH, DemoForm + " -o " + Path("form.html"));
    ASSERT_EQ(E.Status, 0) << E.Err;
    TLoaded L = Open(Path("form.html"));
    EXPECT_EQ(L.Console, std::vector<std::string>{});
    // Whole sets are compared, so a second highlighted state fails as surely as a missing one.
    EXPECT_EQ(Marked(L.Dom, "current"),
              (std::set<std::pair<std::string, std::string>>{{"FormDemo.StateMachine1", "StateStart1"}}));
    // The captions are text in the picture.
    for (const char* Caption : {"Read page", "Lick finger", "More pages?", "Get new book"})
        EXPECT_NE(L.Dom.find(Caption), std::string::npos) << Caption;
}

// The page stands alone: nothing it refers to is fetched, and it says so to the browser.
TEST_F(HtmlView, ThePageFetchesNothing) {
    ASSERT_EQ(RunProgram(STATMACH_EXPORT_PATH, DemoForm + " -o " + Path("run.html") + " --recording " + DemoRun).Status, 0);
    // The file as written is searched, not the DOM, so the browser has had no chance to change it.
    const std::string Page = Read(Path("run.html"));
    EXPECT_NE(Page.find("Content-Security-Policy\" content=\"default-src 'none'"), std::string::npos);
    // References inside the page pass, as url(#arrow) does, while url(a.png) is caught. The only
    // web address let through is the SVG namespace, which is a name and is not fetched.
    static const std::regex Refers(R"re(\s(src|href|xlink:href)\s*=|url\((?!#)|@import|https?://(?!www\.w3\.org/2000/svg))re");
    std::smatch M;
    EXPECT_FALSE(std::regex_search(Page, M, Refers)) << "refers to '" << M.str() << "'";
}

// Captions, the form's title and what the program sent come from outside:
// in the page they are text, never markup or script.
TEST_F(HtmlView, HostileCaptionsStayText) {
    // It opens by closing a script element, in case the page embeds the caption in one. If it ran,
    // the title would change, which the title check below would notice.
    const std::string Script = "</script><script>document.title=\"owned\"</script>";
    const std::string Image = "<img src=x onerror=document.title=''owned''>";  // '' is one quote in a form file
    const std::string Form =
        "object Main: TForm\n  Caption = '<b>Title</b> & <i>more</i>'\n  ClientWidth = 400\n  ClientHeight = 300\n" +
        Machine("Machine1", Control("A", "TStateStart", 10, 10, {"Hint = '" + Script + "'", "DefaultTransition = B"}) +
                                Control("B", "TStateNode", 120, 10, {"Hint = '" + Image + "'", "DefaultTransition = C"}) +
                                Control("C", "TStateStop", 230, 10, {"Hint = '\"><svg onload=alert(1)>'"}),
                {"State = A"}) +
        "end\n";
    Write(Path("hostile.dfm"), Form);
    // The stream line gives the length of the form text that follows, so it is computed from Form
    // and stays right when the form is edited.
    const std::string Recording = "hello\tstatmach-live\t1\t<script>alert(1)</script>\t42\n"
                                  "machine\tMain\tMain.Machine1\tA\tactive\n"
                                  "ready\n"
                                  "stream\tMain\t" + std::to_string(Form.size()) + "\n" + Form + "\n" +
                                  "enter\t100\tMain.Machine1\tA\t" + Script + "\n"
                                  "enter\t200\tMain.Machine1\tB\t<img src=x onerror=alert(1)>\n"
                                  "ended\t300\tMain.Machine1\tstopped\tB\n";
    Write(Path("hostile.trace"), Recording);
    struct {
        std::string Arguments, Fragment;
    } Cases[] = {
        {"", ""},
        {" --recording " + Path("hostile.trace"), "#t=2"},
    };
    // Both cases write the same page, first without a recording and then with one. Moment 2 is the
    // second enter, so B is current.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Arguments);
        auto E = RunProgram(STATMACH_EXPORT_PATH, Path("hostile.dfm") + " -o " + Path("hostile.html") + C.Arguments);
        ASSERT_EQ(E.Status, 0) << E.Err;
        TLoaded L = Open(Path("hostile.html"), C.Fragment);
        EXPECT_EQ(L.Console, std::vector<std::string>{});
        EXPECT_NE(L.Dom.find("data-ready=\"1\""), std::string::npos);
        EXPECT_NE(L.Dom.find("<title>&lt;b&gt;Title&lt;/b&gt; &amp; &lt;i&gt;more&lt;/i&gt;</title>"), std::string::npos);
        // The browser prints a '<' in ordinary text as &lt;, so a bare "<img" means a real
        // element. Script contents are printed unescaped, so data embedded there must not hold
        // these pieces either.
        for (const char* Made : {"<img", "<b>", "<i>", "<svg onload", "owned\"</script"})
            EXPECT_EQ(L.Dom.find(Made), std::string::npos) << Made << " became markup";
        // The doubled quotes of the form file have become single ones, which shows the caption was
        // read whole and not dropped.
        EXPECT_NE(L.Dom.find("&lt;img src=x onerror=document.title='owned'&gt;"), std::string::npos);
        if (!C.Fragment.empty()) {
            EXPECT_EQ(Marked(L.Dom, "current"), (std::set<std::pair<std::string, std::string>>{{"Main.Machine1", "B"}}));
            EXPECT_NE(L.Dom.find("enter  B  &lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
        }
    }
}

TEST_F(HtmlView, RefusalsSayWhatAndWhere) {
    const std::string Other = check_cases::Form(Machine("Machine1", Control("Start", "TStateStart", 10, 10)));
    Write(Path("other.dfm"), Other);
    // The first 200 bytes only, so the recording breaks off early and the message has to point at
    // a line.
    Write(Path("cut.trace"), Read(DemoRun).substr(0, 200));
    // A copy, because one case names it as both output and recording, and the shared test data
    // must not be at risk.
    Write(Path("run.trace"), Read(DemoRun));
    // Status 1 is expected where the files named are at fault, and 2 where the options do not fit
    // together or lack a value. Says is a piece of the error text, not all of it.
    struct {
        std::string Arguments;
        int Status;
        std::string Says;
    } Cases[] = {
        {Path("other.dfm") + " -o " + Path("v.html") + " --recording " + DemoRun, 1,
         "demo-run.trace: the machine 'FormDemo.StateMachine1' is not on"},
        {DemoForm + " -o " + Path("v.html") + " --recording " + Path("cut.trace"), 1, "cut.trace: line "},
        {DemoForm + " -o " + Path("v.html") + " --recording " + Path("none.trace"), 1, "none.trace"},
        {DemoForm + " -o " + Path("run.trace") + " --format html --recording " + Path("run.trace"), 1, "run.trace"},
        {DemoForm + " -o " + Path("v.scxml") + " --recording " + DemoRun, 2, "--recording is for a web page"},
        {DemoForm + " -o " + Path("v.html") + " --machine StateMachine1", 2, "--machine is not for a web page"},
        {DemoForm + " -o " + Path("v.html") + " --recording", 2, "--recording needs a file"},
    };
    for (const auto& C : Cases) {
        auto R = RunProgram(STATMACH_EXPORT_PATH, C.Arguments);
        EXPECT_EQ(R.Status, C.Status) << C.Arguments << ": " << R.Err;
        EXPECT_NE(R.Err.find(C.Says), std::string::npos) << C.Arguments << ": " << R.Err;
        // The cases share one directory, so a page left behind by one refusal would also fail
        // those after it.
        EXPECT_FALSE(std::filesystem::exists(Path("v.html"))) << C.Arguments;
    }
}

} // namespace
