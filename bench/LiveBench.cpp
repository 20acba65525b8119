// A shown step of a ring of ten states with the live endpoint closed, open
// with nobody attached, and open with a peer attached that reads everything.
// And a million such steps with the peer attached: resident memory at the
// start, after every hundred thousand steps, and at the end, which should
// stay flat however long the run.

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Application.h"
#include "platform/Controls/Form.h"
#include "statmach/Statmach.h"
#include "statmach/live/Live.h"

using namespace platform;
using namespace statmach;

namespace {

TForm* StartShownRing(TStateMachine*& Machine) {
    auto* Form = new TForm(Application);
    Form->SetName("BenchForm");
    Form->SetBounds(0, 0, 920, 65);
    Machine = new TStateMachine(Form);
    Machine->SetName("Ring");
    Machine->SetParent(Form);
    Machine->SetAlign(alClient);
    Machine->SetOptions({soInteractive, soVerifyTransitions});
    Machine->Show();
    std::vector<TStateNode*> Ring(10);
    for (int32_t I = 0; I < 10; ++I) {
        Ring[I] = new TStateNode(Form);
        Ring[I]->SetName("State" + std::to_string(I));
        Ring[I]->SetParent(Machine);
        Ring[I]->SetBounds(10 + I * 90, 10, 80, 35);
    }
    for (int32_t I = 0; I < 10; ++I) Ring[I]->SetDefaultTransition(Ring[(I + 1) % 10]);
    Form->Show();
    Application->ProcessMessages();
    Machine->SetState(Ring[0]);
    return Form;
}

// A peer that reads and throws away everything until the socket closes.
class TReader {
public:
    explicit TReader(const std::string& Path) {
        FFd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un A{};
        A.sun_family = AF_UNIX;
        std::strncpy(A.sun_path, Path.c_str(), sizeof A.sun_path - 1);
        if (connect(FFd, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0) return;
        FThread = std::thread([this] {
            char Buffer[65536];
            std::string Seen;
            ssize_t N;
            while ((N = read(FFd, Buffer, sizeof Buffer)) > 0) {
                if (!FReady) {
                    Seen.append(Buffer, static_cast<size_t>(N));
                    if (Seen.find("ready\n") != std::string::npos) FReady = true;
                }
                FBytes += static_cast<uint64_t>(N);
            }
        });
    }
    ~TReader() {
        shutdown(FFd, SHUT_RDWR);
        if (FThread.joinable()) FThread.join();
        close(FFd);
    }
    std::atomic<bool> FReady{false};
    std::atomic<uint64_t> FBytes{0};

private:
    int FFd = -1;
    std::thread FThread;
};

void LiveShownStep(benchmark::State& State) {
    const int Mode = static_cast<int>(State.range(0));  // 0 closed, 1 open, 2 attached
    TStateMachine* Machine = nullptr;
    TForm* Form = StartShownRing(Machine);
    std::unique_ptr<TReader> Peer;
    if (Mode >= 1) {
        // A folder of the benchmark's own, so no runtime folder is needed.
        static std::string Folder = [] {
            char Template[] = "/tmp/statmach-live-bench-XXXXXX";
            return std::string(mkdtemp(Template) ? Template : "/tmp");
        }();
        live::TLiveOptions Options;
        Options.Folder = Folder;
        std::string Path = live::StartLiveEndpoint(Options);
        if (Mode == 2) {
            Peer = std::make_unique<TReader>(Path);
            while (!Peer->FReady) {
                if (!Application->ProcessOneMessage()) Application->WaitMessage(10);
            }
        }
    }
    Machine->Execute();
    for (int I = 0; I < 20; ++I) Application->ProcessOneMessage();
    for (auto _ : State) Application->ProcessOneMessage();
    State.SetItemsProcessed(State.iterations());
    if (!Machine->Active()) State.SkipWithError("the run ended");
    if (Peer) State.counters["bytes sent"] = static_cast<double>(Peer->FBytes.load());
    Machine->Stop();
    live::StopLiveEndpoint();
    Peer.reset();
    TObject::Free(Form);
    Application->ProcessMessages();
}
BENCHMARK(LiveShownStep)->ArgName("live")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Resident memory in KiB, as the kernel counts it.
double ResidentKiB() {
    std::ifstream In("/proc/self/statm");
    long Pages = 0, Resident = 0;
    In >> Pages >> Resident;
    return static_cast<double>(Resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

void LiveShownMillionSteps(benchmark::State& State) {
    TStateMachine* Machine = nullptr;
    TForm* Form = StartShownRing(Machine);
    static std::string Folder = [] {
        char Template[] = "/tmp/statmach-live-bench-XXXXXX";
        return std::string(mkdtemp(Template) ? Template : "/tmp");
    }();
    live::TLiveOptions Options;
    Options.Folder = Folder;
    auto Peer = std::make_unique<TReader>(live::StartLiveEndpoint(Options));
    while (!Peer->FReady) {
        if (!Application->ProcessOneMessage()) Application->WaitMessage(10);
    }
    Machine->Execute();
    // Warm: the queue, the caches and the endpoint's buffers at their working size.
    for (int I = 0; I < 1000; ++I) Application->ProcessOneMessage();
    const double Start = ResidentKiB();
    double Least = Start, Most = Start, FirstBlock = Start;
    for (auto _ : State) {
        for (int Block = 0; Block < 10; ++Block) {
            for (int I = 0; I < 100000; ++I) Application->ProcessOneMessage();
            const double Now = ResidentKiB();
            if (Block == 0) FirstBlock = Now;
            Least = std::min(Least, Now);
            Most = std::max(Most, Now);
        }
    }
    // Growth after the first hundred thousand steps is what a long run keeps adding.
    State.counters["rss_after_100000_KiB"] = FirstBlock;
    State.counters["rss_start_KiB"] = Start;
    State.counters["rss_end_KiB"] = ResidentKiB();
    State.counters["rss_least_KiB"] = Least;
    State.counters["rss_most_KiB"] = Most;
    State.counters["bytes sent"] = static_cast<double>(Peer->FBytes.load());
    State.SetItemsProcessed(State.iterations() * 1000000);
    if (!Machine->Active()) State.SkipWithError("the run ended");
    Machine->Stop();
    live::StopLiveEndpoint();
    Peer.reset();
    TObject::Free(Form);
    Application->ProcessMessages();
}
BENCHMARK(LiveShownMillionSteps)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
