#pragma once
// The run's rules read plainly from the diagram, with no engine: where a run
// from the initial state can go, what it can enter and take. The tests of
// the paths and of Run > Cover the rest hold what the engine does against it.

#include <ostream>
#include <set>
#include <string>
#include <utility>

#include "statmach/Coverage.h"
#include "statmach/Statmach.h"

namespace statmach {
// How a failing comparison shows a connector.
inline void PrintTo(const TConnectorKey& K, std::ostream* Out) { *Out << K.Owner << " " << K.Index << " -> " << K.Target; }
} // namespace statmach

namespace testing_support {

struct TPlain {
    std::set<std::string> States;
    std::set<std::pair<std::string, std::string>> Steps;
    std::set<statmach::TConnectorKey> Connectors;
    std::set<std::string> Pairs;  // "A>B>C"
};

// What a run of M from its State can take: links followed, transition
// elements entered, and on a verifying machine the steps its kinds refuse left out.
TPlain PlainSearch(statmach::TStateMachine* M);

} // namespace testing_support
