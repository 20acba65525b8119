#pragma once
// Headless play: a script of actions done through the same input path as a
// person's mouse and keys.

#include <string>
#include <vector>

#include "Session.h"
#include "script/Script.h"

namespace designer {

// press, move, release, click, key, select, drop, set, ...: Args is what
// follows the verb, split at ':' for a point or a drop, else whole.
using TAction = script::TStep;

// What --help says of the actions: every verb, what follows it, what it does.
std::string PlayHelp();
// Its language and words, as the help writer reads them.
script::TMode PlayMode();

// Splits a script at commas that are not inside quotes, brackets or
// parentheses, and checks every action; false with a message naming the bad one.
bool ParseActions(const std::string& Script, std::vector<TAction>& Out, std::string& Error);

// Does the actions in order. Returns 0 when all was done; 1 when a save or an
// open failed (playing stops there) or an action was refused (a set: the
// property would not take, a drop: the class would not go there; playing goes
// on), the message on Errors; 2 for an action that names what is not there.
// Given Refused, refusals are counted there instead and leave the status 0.
// Every message names the action by its position in the script
// ("action 3: refused 'set:...'"), counted from FirstPosition.
int Play(TSession& Session, const std::vector<TAction>& Actions, std::ostream& Errors, size_t* Refused = nullptr,
         size_t FirstPosition = 1);

} // namespace designer
