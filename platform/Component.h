#pragma once
// The component model: run-time class information, TObject, TPersistent and
// TComponent with ownership, names and removal notification.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Messages.h"
#include "platform/Event.h"
#include "platform/Types.h"

namespace platform {

class TObject;
class TComponent;
class TClassInfo;
class TPropInfo;

// A component field of a form class that the form reader fills by name
// ("StateMachine1"), and clears when that component goes.
struct TPublishedField {
    // The field's name in the form class.
    std::string Name;
    std::function<bool(TObject* Owner, TComponent* Value)> Set;  // false: the component is of another class
};

using TMessageHandler = void (*)(TObject*, TMessage&);

template <class C>
TComponent* (*ClassFactory())(TComponent*);

// What the platform knows of a class at run time: its name, its parent, how to
// create it from a form file, the window messages it handles and the methods
// it publishes. Each class's table already holds everything it inherits.
class TClassInfo {
public:
    // A class named Name, derived from Parent (nil for the root), made by Create (nil when it
    // cannot be made by name); PLATFORM_CLASS writes this.
    TClassInfo(const char* Name, const TClassInfo* Parent, TComponent* (*Create)(TComponent*));

    // The class's name and parent, and whether it is Other or derives from it.
    //@{
    const char* Name() const { return FName; }
    const TClassInfo* Parent() const { return FParent; }
    bool InheritsFrom(const TClassInfo& Other) const;
    //@}
    // Creates an instance owned by Owner; nil for classes that cannot be created by name.
    TComponent* (*Factory() const)(TComponent*) { return FCreate; }

    // Newest registrations first: a class's own messages are found soonest.
    TMessageHandler FindHandler(uint32_t Msg) const {
        for (auto It = FHandlers.rbegin(); It != FHandlers.rend(); ++It)
            if (It->first == Msg) return It->second;
        return nullptr;
    }
    // The published methods (a form class's handlers): by name, by the member function they call,
    // and all of them.
    //@{
    const TPublishedMethod* FindMethod(std::string_view Name) const;
    const TPublishedMethod* FindMethodByCode(const TMethodCode& Code, void (*Thunk)()) const;
    const std::vector<TPublishedMethod>& Methods() const { return FMethods; }
    //@}

    // Published properties, inherited ones first; names compared without regard to case.
    const TPropInfo* FindProperty(std::string_view Name) const;
    // Every published property, and adding one (the registration does).
    //@{
    const std::vector<std::shared_ptr<TPropInfo>>& Properties() const { return FProperties; }
    TPropInfo& AddProperty(std::shared_ptr<TPropInfo> Property);
    //@}
    // The published component fields of a form class: by name, and all of them.
    //@{
    const TPublishedField* FindField(std::string_view Name) const;
    const std::vector<TPublishedField>& Fields() const { return FFields; }
    //@}

    // Publishes a component field of a form class under its name.
    template <class C, class T>
    void Field(std::string Name, T* C::*Member) {
        AddField({std::move(Name), [Member](TObject* Owner, TComponent* Value) {
                      T* Typed = Value ? dynamic_cast<T*>(Value) : nullptr;
                      if (Value && !Typed) return false;
                      static_cast<C*>(Owner)->*Member = Typed;
                      return true;
                  }});
    }

    // Registers Handler (a member `void C::H(TMessage&)`, or taking a record
    // such as TWMMouse) for message number Msg,
    // replacing an inherited handler of the same number.
    template <auto Handler>
    void Message(uint32_t Msg) {
        AddHandler(Msg, &CallHandler<Handler>);
    }

    // Publishes a method under Name so that form files can bind events to it.
    template <class C, class... Args>
    void Method(std::string Name, void (C::*M)(Args...)) {
        AddMethod({std::move(Name), typeid(void(Args...)), MakeMethodCode(M),
                   TEvent<Args...>::template ThunkFor<C>()});
    }

private:
    template <class C>
    struct MemberClass;
    template <class C, class R>
    struct MemberClass<void (C::*)(R&)> {
        using Type = C;
        using Record = R;
    };
    // A handler takes the message itself, or a record read from it (TWMMouse)
    // whose Result goes back into the message.
    template <auto Handler>
    static void CallHandler(TObject* Object, TMessage& M) {
        using C = typename MemberClass<decltype(Handler)>::Type;
        using R = typename MemberClass<decltype(Handler)>::Record;
        if constexpr (std::is_same_v<R, TMessage>) {
            (static_cast<C*>(Object)->*Handler)(M);
        } else {
            R Record = R::FromMessage(M);
            (static_cast<C*>(Object)->*Handler)(Record);
            M.Result = Record.Result;
        }
    }

    void AddHandler(uint32_t Msg, TMessageHandler Handler);
    void AddMethod(TPublishedMethod Method);
    void AddField(TPublishedField Field);

    const char* FName;
    const TClassInfo* FParent;
    TComponent* (*FCreate)(TComponent*);
    std::vector<std::pair<uint32_t, TMessageHandler>> FHandlers;
    std::vector<TPublishedMethod> FMethods;
    std::vector<std::shared_ptr<TPropInfo>> FProperties;
    std::unordered_map<std::string, size_t> FPropertyIndex;  // lower-cased name -> index
    std::vector<TPublishedField> FFields;
};

// Declares the run-time class information of Class, a descendant of Parent.
#define PLATFORM_CLASS(Class, Parent)                                                                         \
public:                                                                                                       \
    using inherited = Parent;                                                                                 \
    static const ::platform::TClassInfo& StaticClass();                                                       \
    const ::platform::TClassInfo& ClassType() const override { return StaticClass(); }                        \
                                                                                                              \
private:

// Defines it, in the class's source file. The optional body runs once with
// `C` the class's TClassInfo, and has the class's access rights:
//   PLATFORM_IMPLEMENT_CLASS(TStateMachine, C.Message<&TStateMachine::SMStateTransition>(SM_STATETRANSITION);)
#define PLATFORM_IMPLEMENT_CLASS(Class, ...)                                                                  \
    const ::platform::TClassInfo& Class::StaticClass() {                                                      \
        static const ::platform::TClassInfo Info = [] {                                                       \
            ::platform::TClassInfo C(#Class, &inherited::StaticClass(), ::platform::ClassFactory<Class>());   \
            __VA_ARGS__                                                                                       \
            return C;                                                                                         \
        }();                                                                                                  \
        return Info;                                                                                          \
    }

// The root of every class. Objects are freed with Free, which lets them do
// their last work (notifications) while still whole, then deletes them.
// Components can be freed in no other way: their destructors are protected.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // The class of this object as the registry knows it: StaticClass for the class itself,
    // ClassType for the object's own class (PLATFORM_CLASS overrides both), its name, and whether
    // it is Class or derives from it.
    //@{
    static const TClassInfo& StaticClass();
    virtual const TClassInfo& ClassType() const { return StaticClass(); }
    std::string_view ClassName() const { return ClassType().Name(); }
    bool InheritsFrom(const TClassInfo& Class) const { return ClassType().InheritsFrom(Class); }
    //@}

    // Runs BeforeDestruction, then deletes the object. Free(nullptr) does nothing.
    static void Free(TObject* Object);
    // Called by Free before the destructor, while the object is whole.
    virtual void BeforeDestruction() {}

    // Calls the handler registered for Message.Msg by this object's class or
    // the nearest ancestor; DefaultHandler when there is none.
    virtual void Dispatch(TMessage& Message);
    // What a message that no handler of the class takes gets: nothing, unless overridden.
    virtual void DefaultHandler(TMessage&) {}
};

// The deleter of TOwned: frees by TObject::Free, the one way a component goes.
struct TFreeDeleter {
    // Frees Object by TObject::Free.
    void operator()(TObject* Object) const { TObject::Free(Object); }
};

// A component held for a scope, for code that wants RAII: freed by
// TObject::Free when the pointer goes. Only for a component nobody else frees
// first: one without an owner, or one whose owner outlives the pointer (freeing
// it takes it out of its owner). Components' destructors are protected, so
// std::unique_ptr<TStateNode>, a component on the stack and `delete` do not compile.
template <class T>
using TOwned = std::unique_ptr<T, TFreeDeleter>;

// TOwned<T>(new T(Args...)): MakeOwned<TStateMachine>(nullptr).
template <class T, class... Args>
TOwned<T> MakeOwned(Args&&... Arguments) {
    return TOwned<T>(new T(std::forward<Args>(Arguments)...));
}

// Frees Object and sets the reference to nil before the object goes.
template <class T>
void FreeAndNil(T*& Object) {
    T* Doomed = Object;
    Object = nullptr;
    TObject::Free(Doomed);
}

class TFiler;

// An object that form files can store: its published properties, and more through DefineProperties.
class TPersistent : public TObject {
    PLATFORM_CLASS(TPersistent, TObject)

public:
    // Declares properties that are stored in form files without being
    // published (TFiler::DefineProperty). Overrides call the inherited version first.
    virtual void DefineProperties(TFiler&) {}
};

enum TComponentStateFlag {
    csLoading,
    csReading,
    csWriting,
    csDestroying,
    csDesigning,
    csAncestor,
    csUpdating,
    csFixups,
    csFreeNotification,
    csInline,
    csDesignInstance
};
using TComponentState = Set<TComponentStateFlag>;

enum TOperation { opInsert, opRemove };

// An object with an owner, a name and owned components: the owner frees what it owns, a component's
// name is unique among its owner's, and components hear of one another's removal (Notification).
// Controls, forms and the application are components.
class TComponent : public TPersistent {
    PLATFORM_CLASS(TComponent, TPersistent)

public:
    // Owned by AOwner (nil: by no one, freed by TObject::Free), which frees it when it goes.
    explicit TComponent(TComponent* AOwner);
    // Everything that involves other objects while this one is whole: it
    // takes its owned components along, tells whoever refers to it, and
    // leaves its owner. Overrides do their own part, then call the inherited version.
    void BeforeDestruction() override;

    // The owner, and how many components this one owns.
    //@{
    TComponent* Owner() const { return FOwner; }
    int32_t ComponentCount() const { return FLinks ? static_cast<int32_t>(FLinks->Components.size()) : 0; }
    //@}
    // Raises std::out_of_range past the last.
    TComponent* Components(int32_t Index) const;
    // This component's place among its owner's components; -1 without an owner.
    int32_t ComponentIndex() const;

    // The name, unique among the owner's components (any case); may be empty.
    const std::string& Name() const { return FName; }
    // A valid identifier (or empty), unique among the owner's components
    // regardless of case; raises otherwise and keeps the old name.
    virtual void SetName(const std::string& NewName);
    // A number kept for the program (saved in form files), not used by the platform.
    //@{
    int32_t Tag() const { return FTag; }
    void SetTag(int32_t Value) { FTag = Value; }
    //@}

    // The flags of this component's state: loading, designing, being destroyed...
    TComponentState ComponentState() const { return FComponentState; }
    // Part of a form being designed: it runs none of its handlers.
    bool Designing() const { return FComponentState.Contains(csDesigning); }
    // Marks this component and, recursively, everything it owns as being designed.
    void SetDesigning(bool Value, bool SetChildren = true);
    // The reader's and designer's switch for single flags (csLoading, csReading...).
    void SetComponentStateFlag(TComponentStateFlag Flag, bool Value);

    // The owned component named Name (any case), or nil.
    TComponent* FindComponent(std::string_view Name) const;
    // Takes AComponent into this component's owned list, or out of it; both tell the components
    // concerned (Notification).
    //@{
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    //@}
    // Frees every owned component, the last first.
    void DestroyComponents();
    // The same while this component stays: it hears of each removal (its
    // Notification), the owned ones, all going, do not hear of each other,
    // as when the owner goes; so clearing N components costs N, not N squared.
    void ClearComponents();
    // Makes room for Count more owned components at once (a reader that
    // knows how many it will create saves the growing on the way).
    void ReserveComponents(size_t Count);
    // Sets csDestroying on this component and everything it owns.
    void Destroying();

    // Asks for Notification(AComponent, opRemove) when AComponent is freed,
    // also across owners; mutual, like the references it protects.
    void FreeNotification(TComponent* AComponent);
    // Undoes FreeNotification, both ways.
    void RemoveFreeNotification(TComponent* AComponent);

    // Called after a form file has been read into the component; clears csLoading.
    virtual void Loaded();

    // How form files nest components. The component a record sits in when it
    // is not its owner (a control's parent window); nil for one that sits
    // directly in its owner.
    virtual TComponent* GetParentComponent() const { return nullptr; }
    // The reader's call with the component the record was read inside of.
    virtual void SetParentComponent(TComponent*) {}
    // Calls Proc for every component that is written inside this one when Root
    // is written: for the root itself, the components it owns that have no
    // parent component. Overrides call the inherited version first.
    virtual void GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root);

protected:
    // Only Free destroys a component. A destructor releases what the object
    // itself holds, and undoes its constructor when that failed half-way.
    ~TComponent() override;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

    // Told when a component is inserted into or removed from this component's
    // owner (the owner hears it for its own components), and when a component
    // registered with FreeNotification is freed. A removed component is still
    // whole while its notifications run. Overrides call the inherited version first.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    // Asked before AComponent, owned by this one, is renamed from CurName to NewName; raises when
    // the name is taken.
    virtual void ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName);

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void NotifyRemoval();

    // What only an owner, or a component linked to another across owners,
    // needs: made on first use and kept, so the many components that own
    // nothing and watch nothing carry one pointer for it.
    struct TLinks {
        std::vector<TComponent*> Components;
        std::unordered_map<std::string, TComponent*> NameIndex;  // lower-cased name -> owned component
        std::vector<TComponent*> FreeNotifies;
    };
    TLinks& Links();

    TComponent* FOwner = nullptr;
    std::string FName;
    int32_t FTag = 0;
    bool FClearing = false;  // ClearComponents runs: removals are not passed on
    TComponentState FComponentState;
    std::unique_ptr<TLinks> FLinks;
};

// True for "A", "_a1"; false for "", "1a", "a b".
bool IsValidIdent(std::string_view Ident);

// Every registration of a class passes through here (PLATFORM_IMPLEMENT_CLASS,
// the form compiler's classes, a user's own TClassInfo), so a component class
// whose destructor is public is refused at compile time: with a public
// destructor a std::unique_ptr, a variable on the stack or a plain delete
// would compile and skip BeforeDestruction, and the owner would free it again.
template <class C>
TComponent* (*ClassFactory())(TComponent*) {
    static_assert(!std::is_base_of_v<TComponent, C> || !std::is_destructible_v<C>,
                  "a component class declares its destructor protected "
                  "(protected: ~TMyClass() override = default;): components are freed by "
                  "TObject::Free or their owner, and platform::TOwned<T> (MakeOwned) holds one in a scope");
    if constexpr (std::is_base_of_v<TComponent, C> && !std::is_abstract_v<C> &&
                  requires(TComponent* Owner) { new C(Owner); })
        return [](TComponent* Owner) -> TComponent* { return new C(Owner); };
    else
        return nullptr;
}

} // namespace platform
