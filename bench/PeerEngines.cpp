// The peers of the engine, each running the ring of EngineBench: ten states,
// each entry posting the step to the next, one step per iteration. Built only
// when the peer's library is there (scripts/bench.sh installs them).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace {

[[maybe_unused]] uint64_t Entered = 0;  // states entered, by every peer

} // namespace

#ifdef STATMACH_HAVE_BOOST
#include <boost/mpl/vector.hpp>
#include <boost/msm/back/state_machine.hpp>
#include <boost/msm/front/state_machine_def.hpp>
#include <boost/statechart/asynchronous_state_machine.hpp>
#include <boost/statechart/event.hpp>
#include <boost/statechart/fifo_scheduler.hpp>
#include <boost/statechart/state.hpp>
#include <boost/statechart/transition.hpp>

namespace {

namespace msm = boost::msm;
namespace mpl = boost::mpl;

// ---- Boost.MSM: entry actions enqueue the next event; one queued event a step.
struct Next {};
struct MsmRingDef : msm::front::state_machine_def<MsmRingDef> {
    template <int N>
    struct S : msm::front::state<> {
        template <class Event, class Fsm>
        void on_entry(const Event&, Fsm& Machine) {
            ++Entered;
            Machine.enqueue_event(Next());
        }
    };
    using initial_state = S<0>;
    template <int N>
    using Step = _row<S<N>, Next, S<(N + 1) % 10>>;
    struct transition_table : mpl::vector<Step<0>, Step<1>, Step<2>, Step<3>, Step<4>, Step<5>, Step<6>, Step<7>,
                                          Step<8>, Step<9>> {};
};
using MsmRing = msm::back::state_machine<MsmRingDef>;

void PeerBoostMsmRing(benchmark::State& State) {
    MsmRing Machine;
    Machine.start();
    for (auto _ : State) Machine.execute_single_queued_event();
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(PeerBoostMsmRing);

// ---- Boost.Statechart, asynchronous: each state's constructor queues the
// next event with the fifo scheduler; the scheduler runs one event a step.
namespace sc = boost::statechart;
struct ScNext : sc::event<ScNext> {};
template <int N>
struct ScState;
struct ScRing : sc::asynchronous_state_machine<ScRing, ScState<0>> {
    explicit ScRing(my_context Context) : my_base(Context) {}
    void PostNext() { my_scheduler().queue_event(my_handle(), boost::intrusive_ptr<ScNext>(new ScNext)); }
};
template <int N>
struct ScState : sc::state<ScState<N>, ScRing> {
    using reactions = sc::transition<ScNext, ScState<(N + 1) % 10>>;
    explicit ScState(typename ScState::my_context Context) : ScState::my_base(Context) {
        ++Entered;
        this->outermost_context().PostNext();
    }
};

void PeerBoostStatechartAsyncRing(benchmark::State& State) {
    sc::fifo_scheduler<> Scheduler(true);
    auto Handle = Scheduler.create_processor<ScRing>();
    Scheduler.initiate_processor(Handle);
    Scheduler(2);  // creation and initiation
    for (auto _ : State) Scheduler(1);
    State.SetItemsProcessed(State.iterations());
    Scheduler.terminate();
    Scheduler(0);
}
BENCHMARK(PeerBoostStatechartAsyncRing);

} // namespace
#endif

#ifdef STATMACH_HAVE_QT5
#include <QAbstractTransition>
#include <QCoreApplication>
#include <QEvent>
#include <QState>
#include <QStateMachine>

namespace {

// ---- Qt 5 QStateMachine: each state's entry posts the next event with
// postEvent. The machine takes events posted while it runs in the same pass,
// so one iteration lets it run 1,000 steps and the time is divided by them.
const QEvent::Type NextType = static_cast<QEvent::Type>(QEvent::User + 17);
int Budget = 0;

class TQtNext : public QAbstractTransition {
protected:
    bool eventTest(QEvent* E) override { return E->type() == NextType; }
    void onTransition(QEvent*) override {}
};

class TQtState : public QState {
public:
    TQtState(QStateMachine* M) : QState(M), FMachine(M) {}

protected:
    void onEntry(QEvent*) override {
        ++Entered;
        if (Budget > 0) {
            --Budget;
            FMachine->postEvent(new QEvent(NextType));
        }
    }

private:
    QStateMachine* FMachine;
};

void PeerQt5StateMachineRing(benchmark::State& State) {
    static int Argc = 1;
    static char Name[] = "engine_bench";
    static char* Argv[] = {Name, nullptr};
    static QCoreApplication App(Argc, Argv);
    QStateMachine Machine;
    TQtState* States[10];
    for (auto& S : States) S = new TQtState(&Machine);
    for (int I = 0; I < 10; ++I) {
        auto* T = new TQtNext;
        T->setTargetState(States[(I + 1) % 10]);
        States[I]->addTransition(T);
    }
    Machine.setInitialState(States[0]);
    const uint64_t Started = Entered;
    Machine.start();
    while (Entered == Started) QCoreApplication::processEvents();
    constexpr int Steps = 1000;
    for (auto _ : State) {
        const auto T0 = std::chrono::steady_clock::now();
        const uint64_t Goal = Entered + Steps;
        Budget = Steps - 1;
        Machine.postEvent(new QEvent(NextType));
        while (Entered < Goal) QCoreApplication::processEvents();
        State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count() / Steps);
    }
    State.SetItemsProcessed(State.iterations());
    Machine.stop();
    QCoreApplication::processEvents();
}
BENCHMARK(PeerQt5StateMachineRing)->UseManualTime()->Iterations(300);  // 300,000 steps a run

} // namespace
#endif
