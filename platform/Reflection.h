#pragma once
// Published properties: what form files read and write, per class, through
// the properties' own accessors. Enumeration names, the class registry.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Types.h"

namespace platform {

// The names of an enumeration's values, in ordinal order.
struct TEnumInfo {
    // The names, in ordinal order.
    std::vector<std::string> Names;
    // The ordinal of Name (any case), or -1.
    int32_t Find(std::string_view Name) const;
};

template <class E>
const TEnumInfo& EnumInfo();  // specialised with PLATFORM_ENUM

// At global scope: PLATFORM_ENUM(statmach::TLinkDirection, "ldIncoming", "ldOutgoing")
#define PLATFORM_ENUM(Enum, ...)                                                                              \
    template <>                                                                                               \
    inline const ::platform::TEnumInfo& ::platform::EnumInfo<Enum>() {                                        \
        static const ::platform::TEnumInfo Info{{__VA_ARGS__}};                                               \
        return Info;                                                                                          \
    }

// An integer whose values may have names in form files (colours, charsets, cursors).
struct TIdentMap {
    // A value's name ("" for none), and the value of a name (false when it names none).
    //@{
    std::function<std::string(int64_t)> ToIdent;              // "" when the value has no name
    std::function<bool(const std::string&, int64_t&)> FromIdent;
    //@}
};

enum TPropKind { pkInteger, pkBool, pkEnum, pkSet, pkString, pkComponent, pkMethod, pkClass };

// A bound method as a form file names it: the object, the method's bytes and
// the caller for its class.
struct TMethodRef {
    // The object, the member function's bytes, and the caller that calls such a member of the
    // object's class.
    //@{
    TObject* Data = nullptr;
    TMethodCode Code;
    void (*Thunk)() = nullptr;
    //@}
    bool Assigned = false;  // any handler, nameable or not
};

// A published property: its name and kind, how to read and write it on an object, and whether and
// when it is written to form files. The registration builds these (Property,
// PublishControlProperties).
class TPropInfo {
public:
    // The property's name in form files, and what kind of value it holds.
    //@{
    std::string Name;
    TPropKind Kind = pkInteger;
    //@}
    const TEnumInfo* Enum = nullptr;      // pkEnum, pkSet: the value names
    const TIdentMap* Idents = nullptr;    // pkInteger: names of some values
    const TClassInfo* RefClass = nullptr; // pkComponent: what it may refer to; pkClass: the object's class

    std::function<int64_t(TObject*)> GetOrd;  // pkInteger, pkBool, pkEnum, pkSet (the bits)
    // pkInteger: the values the property's type holds; a value outside is
    // refused, never cut to fit.
    //@{
    int64_t MinOrd = INT64_MIN, MaxOrd = INT64_MAX;
    //@}
    // pkInteger, pkBool, pkEnum, pkSet: the writer.
    std::function<void(TObject*, int64_t)> SetOrd;
    // pkString: the reader and the writer.
    //@{
    std::function<std::string(TObject*)> GetStr;
    std::function<void(TObject*, const std::string&)> SetStr;
    //@}
    // pkComponent: the reader and the writer of the reference.
    //@{
    std::function<TComponent*(TObject*)> GetRef;
    std::function<void(TObject*, TComponent*)> SetRef;
    //@}
    std::function<TPersistent*(TObject*)> GetObj;  // pkClass
    std::type_index Signature = typeid(void);       // pkMethod
    // pkMethod: the handler bound now.
    std::function<TMethodRef(TObject*)> GetMethod;
    // Binds Method of Target to the event; false when the signatures differ.
    std::function<bool(TObject*, TObject* Target, const TPublishedMethod& Method)> SetMethod;

    std::optional<int64_t> DefaultOrd;  // ordinal kinds: not written when equal
    bool NeverStored = false;           // read, never written (an obsolete name)
    // Written only when this says so (nil: always, defaults aside).
    std::function<bool(TObject*)> StoredWhen;

    // Not written when the ordinal value equals Value.
    TPropInfo& Default(int64_t Value) {
        DefaultOrd = Value;
        return *this;
    }
    // Read, never written (an obsolete name).
    TPropInfo& NotStored() {
        NeverStored = true;
        return *this;
    }
    // Written only when Condition says so.
    TPropInfo& Stored(std::function<bool(TObject*)> Condition) {
        StoredWhen = std::move(Condition);
        return *this;
    }
    // Names some of the integer's values (colours, cursors) in form files.
    TPropInfo& WithIdents(const TIdentMap& Map) {
        Idents = &Map;
        return *this;
    }
};

const TIdentMap& ColorIdents();
const TIdentMap& CursorIdents();
const TIdentMap& CharsetIdents();

namespace detail {
template <class T>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<Set<E>> : std::true_type {
    using Element = E;
};
} // namespace detail

// Publishes a property read by Get and written by Set, of the kind that the
// getter's type says (bool, integers, enumerations, sets, strings, component
// pointers).
template <class C, class R, class A>
TPropInfo& Property(TClassInfo& Class, std::string Name, R (C::*Get)() const, void (C::*Set)(A)) {
    using T = std::remove_cvref_t<R>;
    auto P = std::make_shared<TPropInfo>();
    P->Name = std::move(Name);
    if constexpr (std::is_same_v<T, std::string>) {
        P->Kind = pkString;
        P->GetStr = [Get](TObject* O) { return std::string((static_cast<C*>(O)->*Get)()); };
        P->SetStr = [Set](TObject* O, const std::string& V) { (static_cast<C*>(O)->*Set)(V); };
    } else if constexpr (std::is_pointer_v<T>) {
        using Target = std::remove_pointer_t<T>;
        P->Kind = pkComponent;
        P->RefClass = &Target::StaticClass();
        P->GetRef = [Get](TObject* O) -> TComponent* { return (static_cast<C*>(O)->*Get)(); };
        P->SetRef = [Set](TObject* O, TComponent* V) { (static_cast<C*>(O)->*Set)(static_cast<Target*>(V)); };
    } else if constexpr (detail::IsSet<T>::value) {
        P->Kind = pkSet;
        P->Enum = &EnumInfo<typename detail::IsSet<T>::Element>();
        P->GetOrd = [Get](TObject* O) { return static_cast<int64_t>((static_cast<C*>(O)->*Get)().Bits()); };
        P->SetOrd = [Set](TObject* O, int64_t V) { (static_cast<C*>(O)->*Set)(T::FromBits(static_cast<uint64_t>(V))); };
    } else if constexpr (std::is_same_v<T, bool>) {
        P->Kind = pkBool;
        P->GetOrd = [Get](TObject* O) -> int64_t { return (static_cast<C*>(O)->*Get)() ? 1 : 0; };
        P->SetOrd = [Set](TObject* O, int64_t V) { (static_cast<C*>(O)->*Set)(V != 0); };
    } else if constexpr (std::is_enum_v<T>) {
        P->Kind = pkEnum;
        P->Enum = &EnumInfo<T>();
        P->GetOrd = [Get](TObject* O) { return static_cast<int64_t>((static_cast<C*>(O)->*Get)()); };
        P->SetOrd = [Set](TObject* O, int64_t V) { (static_cast<C*>(O)->*Set)(static_cast<T>(V)); };
    } else {
        static_assert(std::is_integral_v<T>, "unsupported property type");
        P->Kind = pkInteger;
        if constexpr (sizeof(T) < sizeof(int64_t)) {
            P->MinOrd = static_cast<int64_t>(std::numeric_limits<T>::min());
            P->MaxOrd = static_cast<int64_t>(std::numeric_limits<T>::max());
        } else if constexpr (std::is_unsigned_v<T>) {
            P->MinOrd = 0;
        }
        P->GetOrd = [Get](TObject* O) { return static_cast<int64_t>((static_cast<C*>(O)->*Get)()); };
        P->SetOrd = [Set](TObject* O, int64_t V) { (static_cast<C*>(O)->*Set)(static_cast<T>(V)); };
    }
    return Class.AddProperty(std::move(P));
}

// Publishes an event field; a form file binds it to a published method of the form by name.
template <class C, class... Args>
TPropInfo& Event(TClassInfo& Class, std::string Name, TEvent<Args...> C::*Field) {
    auto P = std::make_shared<TPropInfo>();
    P->Name = std::move(Name);
    P->Kind = pkMethod;
    P->Signature = typeid(void(Args...));
    P->GetMethod = [Field](TObject* O) {
        const TEvent<Args...>& E = static_cast<C*>(O)->*Field;
        TMethodRef R;
        R.Assigned = E.Assigned();
        if (E.IsMethod()) {
            R.Data = E.Data();
            R.Code = E.Code();
            R.Thunk = E.ThunkPointer();
        }
        return R;
    };
    P->SetMethod = [Field](TObject* O, TObject* Target, const TPublishedMethod& M) {
        auto E = TEvent<Args...>::FromPublished(Target, M);
        if (!E.Assigned()) return false;
        static_cast<C*>(O)->*Field = E;
        return true;
    };
    return Class.AddProperty(std::move(P));
}

// Publishes an owned object whose own published properties are stored with
// dotted names ("Font.Height").
template <class C, class T>
TPropInfo& ObjectProperty(TClassInfo& Class, std::string Name, T* (C::*Get)() const) {
    auto P = std::make_shared<TPropInfo>();
    P->Name = std::move(Name);
    P->Kind = pkClass;
    P->RefClass = &T::StaticClass();
    P->GetObj = [Get](TObject* O) -> TPersistent* { return (static_cast<C*>(O)->*Get)(); };
    return Class.AddProperty(std::move(P));
}

// The class registry: classes a form file may name.
void RegisterClass(const TClassInfo& Class);
const TClassInfo* FindClass(std::string_view Name);

} // namespace platform
