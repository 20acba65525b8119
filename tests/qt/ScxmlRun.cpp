// statmach-scxml-run: runs an SCXML file in Qt's own state-chart engine, as a
// check on our export by an engine nobody here wrote.
//   statmach-scxml-run FILE.scxml [yes|no]...
// Prints "enter ID" for every state the engine enters, in order. Each time
// the machine comes to rest (a decision waiting for its event) the next
// answer is submitted as the event "yes" or "no". Ends with one line:
// "ended final" (a top-level final state), "ended no answer left" or
// "ended after N states" (a cycle that never rests). Exit status 0 when the
// file ran, 1 when Qt refused it, 2 for a wrong command line.

#include <QCoreApplication>
#include <QScxmlError>
#include <QScxmlStateMachine>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <string>

namespace {

// A diagram whose states lead round for ever without a decision never
// rests; the run stops there rather than spin.
constexpr long MostStates = 100000;

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: statmach-scxml-run FILE.scxml [yes|no]...\n");
        return 2;
    }
    std::deque<QString> Answers;
    for (int I = 2; I < argc; ++I) {
        std::string A = argv[I];
        if (A != "yes" && A != "no") {
            std::fprintf(stderr, "statmach-scxml-run: an answer is yes or no, not '%s'\n", argv[I]);
            return 2;
        }
        Answers.push_back(QString::fromStdString(A));
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication App(argc, argv);
    QScxmlStateMachine* Machine = QScxmlStateMachine::fromFile(QString::fromLocal8Bit(argv[1]));
    if (!Machine || !Machine->parseErrors().isEmpty()) {
        if (Machine)
            for (const QScxmlError& E : Machine->parseErrors())
                std::fprintf(stderr, "%s\n", qPrintable(E.toString()));
        else
            std::fprintf(stderr, "statmach-scxml-run: %s: not loaded\n", argv[1]);
        return 1;
    }
    long Entered = 0;
    bool Done = false;
    auto End = [&](const std::string& Why) {
        if (Done) return;
        Done = true;
        std::printf("ended %s\n", Why.c_str());
        std::fflush(stdout);
        Machine->stop();
        QTimer::singleShot(0, &App, &QCoreApplication::quit);
    };
    for (const QString& Id : Machine->stateNames(false)) {
        Machine->connectToState(Id, [&, Id](bool Active) {
            if (!Active || Done) return;
            std::printf("enter %s\n", qPrintable(Id));
            if (++Entered >= MostStates) End("after " + std::to_string(Entered) + " states");
        });
    }
    QObject::connect(Machine, &QScxmlStateMachine::finished, &App, [&] { End("final"); });
    QObject::connect(Machine, &QScxmlStateMachine::reachedStableState, &App, [&] {
        if (Done || !Machine->isRunning()) return;
        if (Answers.empty()) return End("no answer left");
        // Submitted from within the engine's own step the event would wait
        // for another; after it, it is taken at once.
        QString Answer = Answers.front();
        Answers.pop_front();
        QTimer::singleShot(0, Machine, [Machine, Answer] { Machine->submitEvent(Answer); });
    });
    Machine->start();
    App.exec();
    delete Machine;
    return 0;
}
