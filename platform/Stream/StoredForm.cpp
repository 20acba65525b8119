#include "platform/Stream/StoredForm.h"

#include <algorithm>

#include "platform/Encoding.h"

namespace platform {

namespace {

// Two values are the same when they are stored the same.
bool SameValue(const TFormValue& A, const TFormValue& B) {
    if (A.Type != B.Type) return false;
    std::string X, Y;
    WriteBinaryValue(X, A);
    WriteBinaryValue(Y, B);
    return X == Y;
}

} // namespace

TStoredComponent* TStoredForm::Find(const TComponent* C) const {
    auto It = FRecords.find(C);
    return It == FRecords.end() ? nullptr : It->second.get();
}

TStoredComponent& TStoredForm::Start(const TComponent* C) {
    auto& Slot = FRecords[C];
    Slot = std::make_unique<TStoredComponent>();
    return *Slot;
}

TStoredComponent& TStoredForm::Ensure(const TComponent* C) {
    auto& Slot = FRecords[C];
    if (!Slot) Slot = std::make_unique<TStoredComponent>();
    return *Slot;
}

void TStoredForm::Forget(const TComponent* C) { FRecords.erase(C); }

void TStoredForm::TakeBaseline(const TComponent* C, const std::vector<TFormProperty>& Current) {
    TStoredComponent* Stored = Find(C);
    if (!Stored) return;
    std::vector<bool> InFile(Current.size(), false);
    for (TStoredComponent::TEntry& E : Stored->Entries) {
        for (size_t I = 0; I < Current.size(); ++I)
            if (SameText(Current[I].Name, E.Name)) {
                InFile[I] = true;
                if (!E.Known) break;
                E.Baseline = true;
                E.BaselineValue = Current[I].Value;
                break;
            }
    }
    // What the writer writes that the file did not say (the class's own
    // defaults differ from the writer of the file) is written once it changes.
    for (size_t I = 0; I < Current.size(); ++I)
        if (!InFile[I]) Stored->Entries.push_back({Current[I].Name, {}, true, true, Current[I].Value, true});
}

std::vector<TFormProperty> TStoredForm::Merge(const TComponent* C, std::vector<TFormProperty> Current) const {
    const TStoredComponent* Stored = Find(C);
    if (!Stored) return Current;
    std::vector<TFormProperty> Out;
    std::vector<bool> Used(Current.size(), false);
    for (const TStoredComponent::TEntry& E : Stored->Entries) {
        TFormProperty P;
        P.Name = E.Name;
        size_t I = 0;
        while (I < Current.size() && !(!Used[I] && SameText(Current[I].Name, E.Name))) ++I;
        if (!E.Known) {
            // As the file gave it; what the component now holds under that name does not count.
            if (I < Current.size()) Used[I] = true;
            P.Value = E.Read;
            Out.push_back(std::move(P));
            continue;
        }
        if (I < Current.size()) {
            Used[I] = true;
            const bool Unchanged = E.Baseline && SameValue(Current[I].Value, E.BaselineValue);
            if (Unchanged && E.Implicit) continue;
            P.Value = Unchanged ? E.Read : std::move(Current[I].Value);
            Out.push_back(std::move(P));
        } else if (!E.Baseline) {
            P.Value = E.Read;  // the file stated what is still the default
            Out.push_back(std::move(P));
        }
    }
    for (size_t I = 0; I < Current.size(); ++I)
        if (!Used[I]) Out.push_back(std::move(Current[I]));
    return Out;
}

void TStoredForm::PropertySet(const TComponent* C, const TFormProperty& Property) {
    TStoredComponent* Stored = Find(C);
    if (!Stored) return;
    for (TStoredComponent::TEntry& E : Stored->Entries)
        if (SameText(E.Name, Property.Name)) {
            E.Read = Property.Value;
            E.Known = true;
            E.Baseline = false;
            E.Implicit = false;
        }
}

void TStoredForm::SetEventName(const TComponent* C, const std::string& Name, const TFormValue& Value) {
    auto& Entries = Ensure(C).Entries;
    auto It = std::find_if(Entries.begin(), Entries.end(), [&](const auto& E) { return SameText(E.Name, Name); });
    if (Value.Type == vaNil) {
        if (It != Entries.end()) Entries.erase(It);
        return;
    }
    if (It == Entries.end()) It = Entries.insert(Entries.end(), {Name, {}, false, false, {}});
    It->Read = Value;
    It->Known = false;
}

} // namespace platform
