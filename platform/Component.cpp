/*
 * Builds the run-time class tables and keeps the ownership tree of components. A class starts with
 * a copy of its parent's tables and overwrites or extends them, so one lookup in its own table
 * also finds what it inherits. Components hang in their owner's list, with a lower-cased name
 * index beside it, and a second, mutual list links components that must hear of each other's end.
 * Destruction starts at TObject::Free: BeforeDestruction marks the subtree, tells linked
 * components, frees the owned ones and leaves the owner, and then the destructor runs. Names,
 * index and published fields change together, so a change to one of them must keep the others in
 * step.
 */
#include "platform/Component.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "platform/Encoding.h"
#include "platform/Exception.h"
#include "platform/Reflection.h"
#include "platform/Scope.h"

namespace platform {

// ---------------------------------------------------------------- TClassInfo

TClassInfo::TClassInfo(const char* Name, const TClassInfo* Parent, TComponent* (*Create)(TComponent*))
    : FName(Name), FParent(Parent), FCreate(Create) {
    // The tables are copied once, here, so a parent must be fully registered before its
    // descendants are built; what it gains later does not reach them. The property entries are
    // shared pointers, so parent and descendant refer to the same TPropInfo objects.
    if (Parent) {
        FHandlers = Parent->FHandlers;
        FMethods = Parent->FMethods;
        FProperties = Parent->FProperties;
        FPropertyIndex = Parent->FPropertyIndex;
        FFields = Parent->FFields;
    }
}

bool TClassInfo::InheritsFrom(const TClassInfo& Other) const {
    for (const TClassInfo* C = this; C; C = C->FParent)
        if (C == &Other) return true;
    return false;
}

void TClassInfo::AddHandler(uint32_t Msg, TMessageHandler Handler) {
    // An inherited entry is overwritten in this class's own copy, which leaves the parent's
    // handler as it was and keeps one entry per message number.
    for (auto& Entry : FHandlers) {
        if (Entry.first == Msg) {
            Entry.second = Handler;
            return;
        }
    }
    FHandlers.emplace_back(Msg, Handler);
}

void TClassInfo::AddMethod(TPublishedMethod Method) {
    for (auto& M : FMethods) {
        if (SameText(M.Name, Method.Name)) {
            M = std::move(Method);
            return;
        }
    }
    FMethods.push_back(std::move(Method));
}

// The pointer leads into the vector, so a later AddMethod may leave it dangling.
const TPublishedMethod* TClassInfo::FindMethod(std::string_view Name) const {
    for (const auto& M : FMethods)
        if (SameText(M.Name, Name)) return &M;
    return nullptr;
}

// Code and thunk must both match. A method published under two names is found under the one
// registered first.
const TPublishedMethod* TClassInfo::FindMethodByCode(const TMethodCode& Code, void (*Thunk)()) const {
    for (const auto& M : FMethods)
        if (M.Code == Code && M.Thunk == Thunk) return &M;
    return nullptr;
}

// ---------------------------------------------------------------- TObject

const TClassInfo& TObject::StaticClass() {
    static const TClassInfo Info("TObject", nullptr, nullptr);
    return Info;
}

void TObject::Free(TObject* Object) {
    if (!Object) return;
    Object->BeforeDestruction();
    delete Object;
}

void TObject::Dispatch(TMessage& Message) {
    if (TMessageHandler Handler = ClassType().FindHandler(Message.Msg))
        Handler(this, Message);
    else
        DefaultHandler(Message);
}

PLATFORM_IMPLEMENT_CLASS(TPersistent)

// ---------------------------------------------------------------- TComponent

PLATFORM_IMPLEMENT_CLASS(TComponent)

bool IsValidIdent(std::string_view Ident) {
    if (Ident.empty()) return false;
    // The casts matter: isalpha and isdigit are undefined for negative values, which a plain char
    // above 127 can have.
    auto Alpha = [](char C) { return std::isalpha(static_cast<unsigned char>(C)) || C == '_'; };
    if (!Alpha(Ident[0])) return false;
    return std::all_of(Ident.begin() + 1, Ident.end(),
                       [&](char C) { return Alpha(C) || std::isdigit(static_cast<unsigned char>(C)); });
}

TComponent::TComponent(TComponent* AOwner) {
    // Only the TComponent part exists at this point, so an owner's Notification for opInsert sees
    // a component without a name and without its descendant's members.
    if (AOwner) AOwner->InsertComponent(this);
}

TComponent::TLinks& TComponent::Links() {
    if (!FLinks) FLinks = std::make_unique<TLinks>();
    return *FLinks;
}

TComponent* TComponent::Components(int32_t Index) const {
    // Raises what at() raises for a bad index. A negative Index becomes a huge unsigned one and is
    // refused as well.
    if (!FLinks) throw std::out_of_range("TComponent::Components");
    return FLinks->Components.at(Index);
}

// Free has taken the component out of everything by now. Only a constructor
// that failed half-way (a descendant's raised after this one ran) leaves
// something to undo: the place in the owner and the links asked for so far.
TComponent::~TComponent() {
    if (FLinks)
        for (TComponent* Other : FLinks->FreeNotifies) {
            auto& Theirs = Other->Links().FreeNotifies;
            Theirs.erase(std::remove(Theirs.begin(), Theirs.end(), this), Theirs.end());
        }
    // Remove rather than RemoveComponent: nobody is notified about an object whose descendant
    // parts are already gone.
    if (FOwner) FOwner->Remove(this);
}

void TComponent::BeforeDestruction() {
    // The order counts: the whole subtree carries csDestroying before the first callback runs, and
    // the owner is left last. A component freed by DestroyComponents has no owner any more and
    // skips that last step.
    Destroying();
    NotifyRemoval();
    DestroyComponents();
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::NotifyRemoval() {
    // The list is read afresh on each pass because a Notification may change it. The pair is
    // unlinked on both sides before the call, so Other keeps no pointer to this component.
    while (FLinks && !FLinks->FreeNotifies.empty()) {
        TComponent* Other = FLinks->FreeNotifies.back();
        FLinks->FreeNotifies.pop_back();
        auto& Theirs = Other->Links().FreeNotifies;
        Theirs.erase(std::remove(Theirs.begin(), Theirs.end(), this), Theirs.end());
        Other->Notification(this, opRemove);
    }
}

void TComponent::Destroying() {
    // TWinControl, TControl and TComponent each call this on the way through BeforeDestruction;
    // the flag stops the later calls from walking the subtree again.
    if (FComponentState.Contains(csDestroying)) return;
    FComponentState.Include(csDestroying);
    if (FLinks)
        for (TComponent* C : FLinks->Components) C->Destroying();
}

void TComponent::DestroyComponents() {
    // The owner is going as a whole: its components leave without telling each
    // other (every one of them is going too), which keeps this linear.
    while (FLinks && !FLinks->Components.empty()) {
        // Taken from the back, where the reverse search in Remove finds it at once. Remove also
        // clears the owner, so Free does not come back through RemoveComponent.
        TComponent* C = FLinks->Components.back();
        Remove(C);
        TObject::Free(C);
    }
}

void TComponent::ClearComponents() {
    if (!FLinks) return;
    for (TComponent* C : FLinks->Components) C->Destroying();
    // Unlike DestroyComponents, this leaves the removal to Free, which calls RemoveComponent and
    // so this component's Notification; FClearing stops that from being passed on to the others.
    TScopedValue Clearing(FClearing, true);
    while (!FLinks->Components.empty()) TObject::Free(FLinks->Components.back());
}

void TComponent::ReserveComponents(size_t Count) {
    TLinks& L = Links();
    L.Components.reserve(L.Components.size() + Count);
    L.NameIndex.reserve(L.NameIndex.size() + Count);
}

int32_t TComponent::ComponentIndex() const {
    if (!FOwner) return -1;
    const auto& List = FOwner->Links().Components;
    auto It = std::find(List.rbegin(), List.rend(), this);
    // The distance to rend counts from the front: for the last of three components it is 3, which
    // gives index 2.
    return It == List.rend() ? -1 : static_cast<int32_t>(List.rend() - It - 1);
}

// Neither checks the name nor notifies. A name already taken would silently replace the other
// component's index entry, so InsertComponent validates first.
void TComponent::Insert(TComponent* AComponent) {
    TLinks& L = Links();
    L.Components.push_back(AComponent);
    AComponent->FOwner = this;
    if (!AComponent->FName.empty()) L.NameIndex[LowerKey(AComponent->FName)] = AComponent;
}

void TComponent::Remove(TComponent* AComponent) {
    if (!FLinks) return;
    auto& List = FLinks->Components;
    auto It = std::find(List.rbegin(), List.rend(), AComponent);
    if (It == List.rend()) return;
    // A reverse iterator's base lies one past its element, hence the step before taking it.
    List.erase(std::next(It).base());
    if (!AComponent->FName.empty()) {
        // The field is looked up by name in the owner's class, so this must run while the owner is
        // still whole and the component still has its name.
        if (const TPublishedField* Field = ClassType().FindField(AComponent->FName)) Field->Set(this, nullptr);
        auto Found = FLinks->NameIndex.find(LowerKey(AComponent->FName));
        if (Found != FLinks->NameIndex.end() && Found->second == AComponent) FLinks->NameIndex.erase(Found);
    }
    AComponent->FOwner = nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    // The current name is passed as empty on purpose: with the real one, ValidateRename would see
    // no change and let a duplicate in.
    ValidateRename(AComponent, {}, AComponent->FName);
    Insert(AComponent);
    if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (AComponent->FOwner != this) return;
    // Everyone that shares the owner hears of the removal, the component itself
    // included; while the owner itself is going they are all going too.
    if (!FComponentState.Contains(csDestroying)) Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation != opRemove || !AComponent) return;
    // Drops the mutual link first, so the freed component does not stay in either list.
    RemoveFreeNotification(AComponent);
    // An owner passes a removal on to everything it owns, the newest first;
    // the loop tolerates components that leave while it runs.
    if (FClearing || !FLinks) return;  // they are all going
    // With five components, if the call at index 4 makes two leave, the size is 3: index 3 is
    // skipped and the walk goes on at 2.
    for (size_t I = FLinks->Components.size(); I-- > 0;) {
        if (I >= FLinks->Components.size()) continue;
        FLinks->Components[I]->Notification(AComponent, Operation);
    }
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName, const std::string& NewName) {
    if (!AComponent || NewName.empty()) return;
    // A change of case alone, such as Button1 to BUTTON1, cannot clash with another component.
    if (SameText(CurName, NewName)) return;
    TComponent* Existing = FindComponent(NewName);
    if (Existing && Existing != AComponent)
        throw Exception(Format("A component named %s already exists", NewName));
}

void TComponent::SetName(const std::string& NewName) {
    if (FName == NewName) return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw Exception(Format("'%s' is not a valid component name", NewName));
    if (FOwner) {
        // Runs before anything is changed, so a refused name leaves index, fields and FName as
        // they were.
        FOwner->ValidateRename(this, FName, NewName);
        auto& Index = FOwner->Links().NameIndex;
        if (!FName.empty()) {
            auto Found = Index.find(LowerKey(FName));
            if (Found != Index.end() && Found->second == this) Index.erase(Found);
        }
        if (!NewName.empty()) Index[LowerKey(NewName)] = this;
        // A form's fields follow the names of its components.
        if (const TPublishedField* Field = FOwner->ClassType().FindField(FName)) Field->Set(FOwner, nullptr);
        // Set after the old field is cleared; in the other order, two names leading to the same
        // field would leave it nil. A field of another class refuses the component and keeps its
        // value.
        if (const TPublishedField* Field = FOwner->ClassType().FindField(NewName)) Field->Set(FOwner, this);
    }
    // Assigned last, since the index and field lookups above still need the old name.
    FName = NewName;
}

TComponent* TComponent::FindComponent(std::string_view Name) const {
    // Searches the directly owned components, not those that they own in turn.
    if (Name.empty() || !FLinks) return nullptr;
    auto Found = FLinks->NameIndex.find(LowerKey(Name));
    return Found == FLinks->NameIndex.end() ? nullptr : Found->second;
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    SetComponentStateFlag(csDesigning, Value);
    if (SetChildren && FLinks)
        for (TComponent* C : FLinks->Components) C->SetDesigning(Value, true);
}

void TComponent::SetComponentStateFlag(TComponentStateFlag Flag, bool Value) {
    if (Value)
        FComponentState.Include(Flag);
    else
        FComponentState.Exclude(Flag);
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this) return;
    // Both lists get an entry, at most once each; NotifyRemoval and the destructor rely on finding
    // the partner from either side.
    auto& Mine = Links().FreeNotifies;
    if (std::find(Mine.begin(), Mine.end(), AComponent) == Mine.end()) Mine.push_back(AComponent);
    auto& Theirs = AComponent->Links().FreeNotifies;
    if (std::find(Theirs.begin(), Theirs.end(), this) == Theirs.end()) Theirs.push_back(this);
    FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    // Tests FLinks instead of calling Links(), because Notification comes here for each removal
    // and would otherwise allocate links for components that never needed them.
    if (FLinks) {
        auto& Mine = FLinks->FreeNotifies;
        Mine.erase(std::remove(Mine.begin(), Mine.end(), AComponent), Mine.end());
    }
    if (AComponent->FLinks) {
        auto& Theirs = AComponent->FLinks->FreeNotifies;
        Theirs.erase(std::remove(Theirs.begin(), Theirs.end(), this), Theirs.end());
    }
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }


void TComponent::GetChildren(const std::function<void(TComponent*)>& Proc, TComponent* Root) {
    // Components with a parent are left to that parent's GetChildren, so they are written where
    // they are nested. The index loop rereads the size, as Proc may change the list.
    if (Root != this || !FLinks) return;
    for (size_t I = 0; I < FLinks->Components.size(); ++I)
        if (!FLinks->Components[I]->GetParentComponent()) Proc(FLinks->Components[I]);
}

} // namespace platform
