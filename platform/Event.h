#pragma once
// Events: a handler is either a bound method (an object and one of its member
// functions, which a form file can name) or, for code users, any callable.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace platform {

class TObject;

// The bytes of a member function pointer, so bound methods of any class can be
// stored, compared and looked up by name without knowing the class.
struct TMethodCode {
    alignas(void*) unsigned char Bytes[2 * sizeof(void*)] = {};
    friend bool operator==(const TMethodCode& A, const TMethodCode& B) {
        return std::memcmp(A.Bytes, B.Bytes, sizeof A.Bytes) == 0;
    }
};

template <class M>
TMethodCode MakeMethodCode(M Method) {
    static_assert(sizeof(M) <= sizeof(TMethodCode::Bytes), "member pointer too large");
    TMethodCode Code;
    std::memcpy(Code.Bytes, &Method, sizeof(M));
    return Code;
}

// A method that a class publishes by name, so that a form file can bind an
// event to it ("OnClick = Button1Click").
struct TPublishedMethod {
    std::string Name;
    std::type_index Signature = typeid(void);  // typeid(void(Args...))
    TMethodCode Code;
    void (*Thunk)() = nullptr;                 // the event's caller for this class, type-erased
};

template <class... Args>
class TEvent {
public:
    using TSignature = void(Args...);

    TEvent() = default;
    TEvent(std::nullptr_t) {}

    // A bound method: Object->*Method.
    template <class O, class C>
        requires std::is_base_of_v<C, O> && std::is_base_of_v<TObject, C>
    TEvent(O* Object, void (C::*Method)(Args...))
        : FThunk(&CallMethod<C>), FData(static_cast<TObject*>(static_cast<C*>(Object))),
          FCode(MakeMethodCode(Method)) {}

    // Any callable, for code that does not need the handler to be nameable.
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, TEvent> && std::is_invocable_v<F&, Args...>)
    TEvent(F&& Callable)
        : FThunk(&CallCallable),
          FCallable(std::make_shared<std::function<TSignature>>(std::forward<F>(Callable))) {}

    // Binds a published method of Object; an empty event when the method's
    // parameters differ from the event's.
    static TEvent FromPublished(TObject* Object, const TPublishedMethod& Method) {
        TEvent E;
        if (Method.Signature != std::type_index(typeid(TSignature)) || !Method.Thunk) return E;
        E.FThunk = reinterpret_cast<TThunk>(Method.Thunk);
        E.FData = Object;
        E.FCode = Method.Code;
        return E;
    }

    // The caller used for methods of class C; what TPublishedMethod::Thunk holds.
    template <class C>
    static void (*ThunkFor())() {
        return reinterpret_cast<void (*)()>(&CallMethod<C>);
    }

    bool Assigned() const { return FThunk != nullptr; }
    explicit operator bool() const { return Assigned(); }

    void operator()(Args... A) const { FThunk(*this, std::forward<Args>(A)...); }

    // The bound object (nil for a callable) and the method's bytes, for writing
    // the handler's name back to a form file.
    TObject* Data() const { return FData; }
    const TMethodCode& Code() const { return FCode; }
    bool IsMethod() const { return FThunk != nullptr && !FCallable; }
    // The caller, type-erased: with Code() it identifies a published method.
    void (*ThunkPointer() const)() { return reinterpret_cast<void (*)()>(FThunk); }

    // Two bound methods are equal when object and method match; two callables
    // only when they are the same stored callable.
    friend bool operator==(const TEvent& A, const TEvent& B) {
        return A.FThunk == B.FThunk && A.FData == B.FData && A.FCode == B.FCode && A.FCallable == B.FCallable;
    }

private:
    using TThunk = void (*)(const TEvent&, Args...);

    template <class C>
    static void CallMethod(const TEvent& E, Args... A) {
        void (C::*Method)(Args...);
        std::memcpy(&Method, E.FCode.Bytes, sizeof Method);
        (static_cast<C*>(E.FData)->*Method)(std::forward<Args>(A)...);
    }
    static void CallCallable(const TEvent& E, Args... A) { (*E.FCallable)(std::forward<Args>(A)...); }

    TThunk FThunk = nullptr;
    TObject* FData = nullptr;
    TMethodCode FCode;
    std::shared_ptr<std::function<TSignature>> FCallable;
};

using TNotifyEvent = TEvent<TObject*>;

} // namespace platform
