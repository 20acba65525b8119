#pragma once
// Events: a handler is either a bound method (an object and one of its member
// functions, which a form file can name) or, for code users, any callable.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <atomic>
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
    // The member function pointer's bytes.
    alignas(void*) unsigned char Bytes[2 * sizeof(void*)] = {};
    // The same member function.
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
    // The name form files bind the method by ("Button1Click").
    std::string Name;
    std::type_index Signature = typeid(void);  // typeid(void(Args...))
    // The member function's bytes.
    TMethodCode Code;
    void (*Thunk)() = nullptr;                 // the event's caller for this class, type-erased
};

// An event is one pointer: empty, or a binding made when it is assigned and
// shared (never changed) by its copies, so the many events a control carries
// cost nothing until a handler is set.
template <class... Args>
class TEvent {
public:
    // The handler's signature.
    using TSignature = void(Args...);

    TEvent() = default;
    // An empty event, as `OnClick = nullptr` gives.
    TEvent(std::nullptr_t) {}

    // A bound method: Object->*Method.
    template <class O, class C>
        requires std::is_base_of_v<C, O> && std::is_base_of_v<TObject, C>
    TEvent(O* Object, void (C::*Method)(Args...))
        : FBinding(new TBinding(&CallMethod<C>, static_cast<TObject*>(static_cast<C*>(Object)),
                                MakeMethodCode(Method), {})) {}

    // Any callable, for code that does not need the handler to be nameable.
    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, TEvent> && std::is_invocable_v<F&, Args...>)
    TEvent(F&& Callable)
        : FBinding(new TBinding(&CallCallable, nullptr, {}, std::function<TSignature>(std::forward<F>(Callable)))) {}

    // Shares Other's binding.
    TEvent(const TEvent& Other) : FBinding(Other.FBinding) {
        if (FBinding) FBinding->Refs.fetch_add(1, std::memory_order_relaxed);
    }
    // Takes Other's binding; Other is left empty.
    TEvent(TEvent&& Other) noexcept : FBinding(std::exchange(Other.FBinding, nullptr)) {}
    // Shares (or takes) Other's binding.
    TEvent& operator=(TEvent Other) noexcept {
        std::swap(FBinding, Other.FBinding);
        return *this;
    }
    ~TEvent() {
        if (FBinding && FBinding->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete FBinding;
    }

    // Binds a published method of Object; an empty event when the method's
    // parameters differ from the event's.
    static TEvent FromPublished(TObject* Object, const TPublishedMethod& Method) {
        TEvent E;
        if (Method.Signature != std::type_index(typeid(TSignature)) || !Method.Thunk) return E;
        E.FBinding = new TBinding(reinterpret_cast<TThunk>(Method.Thunk), Object, Method.Code, {});
        return E;
    }

    // The caller used for methods of class C; what TPublishedMethod::Thunk holds.
    template <class C>
    static void (*ThunkFor())() {
        return reinterpret_cast<void (*)()>(&CallMethod<C>);
    }

    // Whether a handler is set.
    //@{
    bool Assigned() const { return FBinding != nullptr; }
    explicit operator bool() const { return Assigned(); }
    //@}

    // Calls the handler; it must be set (test with Assigned).
    void operator()(Args... A) const { FBinding->Thunk(*FBinding, std::forward<Args>(A)...); }

    // The bound object (nil for a callable) and the method's bytes, for writing
    // the handler's name back to a form file.
    TObject* Data() const { return FBinding ? FBinding->Data : nullptr; }
    // The bound method's bytes; none for an empty event or a callable.
    const TMethodCode& Code() const {
        static const TMethodCode None;
        return FBinding ? FBinding->Code : None;
    }
    // Whether the handler is a bound method (which a form file can name) rather than a callable.
    bool IsMethod() const { return FBinding && FBinding->Thunk != &CallCallable; }
    // The caller, type-erased: with Code() it identifies a published method.
    void (*ThunkPointer() const)() { return FBinding ? reinterpret_cast<void (*)()>(FBinding->Thunk) : nullptr; }

    // Two bound methods are equal when object and method match; two callables
    // only when they are the same stored callable.
    friend bool operator==(const TEvent& A, const TEvent& B) {
        if (A.FBinding == B.FBinding) return true;
        if (!A.FBinding || !B.FBinding || !A.IsMethod() || !B.IsMethod()) return false;
        return A.FBinding->Thunk == B.FBinding->Thunk && A.FBinding->Data == B.FBinding->Data &&
               A.FBinding->Code == B.FBinding->Code;
    }

private:
    struct TBinding;
    using TThunk = void (*)(const TBinding&, Args...);
    struct TBinding {
        TBinding(TThunk AThunk, TObject* AData, const TMethodCode& ACode, std::function<TSignature> ACallable)
            : Thunk(AThunk), Data(AData), Code(ACode), Callable(std::move(ACallable)) {}
        TThunk Thunk;
        TObject* Data;
        TMethodCode Code;
        std::function<TSignature> Callable;  // empty for a bound method
        std::atomic<uint32_t> Refs{1};
    };

    template <class C>
    static void CallMethod(const TBinding& B, Args... A) {
        void (C::*Method)(Args...);
        std::memcpy(&Method, B.Code.Bytes, sizeof Method);
        (static_cast<C*>(B.Data)->*Method)(std::forward<Args>(A)...);
    }
    static void CallCallable(const TBinding& B, Args... A) { B.Callable(std::forward<Args>(A)...); }

    TBinding* FBinding = nullptr;
};

using TNotifyEvent = TEvent<TObject*>;

} // namespace platform
