#pragma once
// The platform's base exception and message formatting.
// Threads: values and functions without shared state; any thread may use
// them, one thread per object at a time.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

// Every error the platform and the components raise. Handlers that route
// errors (a machine's OnException, the application's exception display) take
// this class and its descendants only.
class Exception : public std::exception {
public:
    // An exception that says Message.
    explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
    // The message, in plain words; a handler may add to it before raising it again.
    //@{
    const std::string& Message() const { return FMessage; }
    void SetMessage(std::string Message) { FMessage = std::move(Message); }
    //@}
    // The message, for code that catches std::exception.
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// Raised by Format for a format that does not fit its arguments.
class EConvertError : public Exception {
public:
    // An exception that says Message.
    using Exception::Exception;
};

namespace detail {
struct TFormatArg {
    enum TKind { akString, akInteger } Kind;
    std::string Text;
    int64_t Value = 0;
};
std::string FormatArgs(std::string_view Fmt, const std::vector<TFormatArg>& Args);

inline TFormatArg MakeArg(std::string_view S) { return {TFormatArg::akString, std::string(S), 0}; }
inline TFormatArg MakeArg(const std::string& S) { return {TFormatArg::akString, S, 0}; }
inline TFormatArg MakeArg(const char* S) { return {TFormatArg::akString, S ? S : "", 0}; }
template <class T>
    requires std::is_integral_v<T>
TFormatArg MakeArg(T V) {
    return {TFormatArg::akInteger, {}, static_cast<int64_t>(V)};
}
} // namespace detail

// Fills a message such as "Invalid transition from %s to %s:\r%s".
// Understands %s (text), %d (integer), %x (hex integer) and %%; raises
// EConvertError when a specifier has no argument of its kind or an argument
// is left over.
template <class... Args>
std::string Format(std::string_view Fmt, const Args&... A) {
    return detail::FormatArgs(Fmt, {detail::MakeArg(A)...});
}

} // namespace platform
