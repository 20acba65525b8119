#pragma once
// Scope helpers: a value set for the length of a scope and given back at its
// end, whether the scope ends normally or through an exception.
// Threads: values and functions without shared state; any thread may use
// them, one thread per object at a time.

#include <utility>

namespace platform {

// Sets Variable to Value now and gives it back its old value when the scope ends.
template <class T>
class TScopedValue {
public:
    // Sets Variable to Value until the scope ends.
    TScopedValue(T& Variable, T Value) : FVariable(Variable), FOld(std::exchange(Variable, std::move(Value))) {}
    ~TScopedValue() { FVariable = std::move(FOld); }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

private:
    T& FVariable;
    T FOld;
};

// Runs Action when the scope ends.
template <class F>
class TScopeExit {
public:
    // Runs Action when the scope ends.
    explicit TScopeExit(F Action) : FAction(std::move(Action)) {}
    ~TScopeExit() { FAction(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    F FAction;
};

} // namespace platform
