/*
 * Remembers how a file stated each component's properties and uses that to decide what is written
 * back. After a read, TakeBaseline notes what the writer would write at that moment. Merge later
 * compares the writer's current values with those baselines: an unchanged property goes out as the
 * file gave it, a changed one with its current value. PropertySet and SetEventName replace what
 * the file said, so they must run before the Merge that should show the edit.
 */
#include "platform/Stream/StoredForm.h"

#include <algorithm>

#include "platform/Encoding.h"

namespace platform {

namespace {

// Two values are the same when they are stored the same.
bool SameValue(const TFormValue& A, const TFormValue& B) {
    if (A.Type != B.Type) return false;
    std::string X, Y;
    // Comparing the written bytes ignores fields that do not reach the file, so values that differ
    // only in such a field count as equal.
    WriteBinaryValue(X, A);
    WriteBinaryValue(Y, B);
    return X == Y;
}

// Two values with the same fields: stored the same (the converse need not
// hold), without writing either.
bool SameFields(const TFormValue& A, const TFormValue& B);

bool SameProperties(const std::vector<TFormProperty>& A, const std::vector<TFormProperty>& B) {
    if (A.size() != B.size()) return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (A[I].Name != B[I].Name || !SameFields(A[I].Value, B[I].Value)) return false;
    return true;
}

bool SameFields(const TFormValue& A, const TFormValue& B) {
    // The sizes are compared first, which lets the loops below index both sides with one counter.
    if (A.Type != B.Type || A.Int != B.Int || A.Bytes != B.Bytes || A.Items.size() != B.Items.size() ||
        A.Collection.size() != B.Collection.size())
        return false;
    for (size_t I = 0; I < A.Items.size(); ++I)
        if (!SameFields(A.Items[I], B.Items[I])) return false;
    for (size_t I = 0; I < A.Collection.size(); ++I) {
        const TFormValue::TItem &X = A.Collection[I], &Y = B.Collection[I];
        if (X.HasOrder != Y.HasOrder || X.Order != Y.Order || X.OrderType != Y.OrderType ||
            !SameProperties(X.Properties, Y.Properties))
            return false;
    }
    return true;
}

} // namespace

const TFormValue& TStoredComponent::TEntry::Read() const {
    static const TFormValue Nothing;
    // For an implicit entry Source holds the writer's value, not something the file said, so
    // callers get an empty value instead.
    return Implicit ? Nothing : Source->Value;
}

void TStoredComponent::TEntry::SetRead(const TFormProperty& Property) {
    // The new property is complete before Owned is replaced, because Source may point into the old
    // Owned, whose name and position are still being read.
    auto Set = std::make_unique<TFormProperty>();
    Set->Name = Source ? Source->Name : Property.Name;  // the file's spelling stays
    Set->Value = Property.Value;
    Set->Where = Source ? Source->Where : Property.Where;
    Owned = std::move(Set);
    Source = Owned.get();
}

const TFormValue& TStoredComponent::BaselineOf(const TEntry& E) const {
    // This takes Source's value directly instead of Read, since for an implicit entry Source is
    // the baseline while Read is empty. The result means something only while E.Baseline is set.
    return E.BaselineIndex == TEntry::NoBaseline ? E.Source->Value : Baselines[E.BaselineIndex];
}

TStoredComponent* TStoredForm::Find(const TComponent* C) const {
    auto It = FRecords.find(C);
    return It == FRecords.end() ? nullptr : const_cast<TStoredComponent*>(&It->second);
}

TStoredComponent& TStoredForm::Start(const TComponent* C) {
    TStoredComponent& Record = FRecords[C];
    Record = TStoredComponent();
    return Record;
}

TStoredComponent& TStoredForm::Ensure(const TComponent* C) {
    auto [It, Made] = FRecords.try_emplace(C);
    // Made for a component the file did not hold (dropped since, say): it
    // names the component's class, as a record read from the file does.
    if (Made) It->second.ClassName = std::string(C->ClassName());
    return It->second;
}

void TStoredForm::Forget(const TComponent* C) { FRecords.erase(C); }

void TStoredForm::TakeBaseline(const TComponent* C, std::vector<TFormProperty>& Current) {
    TStoredComponent* Stored = Find(C);
    if (!Stored) return;
    // Marks the current values whose name the file has. Those left unmarked become implicit
    // entries further down.
    std::vector<bool> InFile(Current.size(), false);
    for (TStoredComponent::TEntry& E : Stored->Entries) {
        for (size_t I = 0; I < Current.size(); ++I)
            if (SameText(Current[I].Name, E.Name())) {
                InFile[I] = true;
                // A property the component did not take gets no baseline, but it stays marked as
                // in the file, so it is not added a second time as implicit.
                if (!E.Known) break;
                E.Baseline = true;
                E.BaselineIndex = TStoredComponent::TEntry::NoBaseline;
                if (!SameFields(Current[I].Value, E.Read())) {
                    // A name the file gave twice matches twice: copied, not moved.
                    E.BaselineIndex = static_cast<uint32_t>(Stored->Baselines.size());
                    Stored->Baselines.push_back(Current[I].Value);
                }
                break;
            }
    }
    // What the writer writes that the file did not say (the class's own
    // defaults differ from the writer of the file) is written once it changes.
    const size_t Extra = static_cast<size_t>(std::count(InFile.begin(), InFile.end(), false));
    Stored->Entries.reserve(Stored->Entries.size() + Extra);
    for (size_t I = 0; I < Current.size(); ++I)
        if (!InFile[I]) {
            TStoredComponent::TEntry& E = Stored->Entries.emplace_back();
            // The values are moved out of Current here, so the caller must not use its contents
            // afterwards.
            E.Owned = std::make_unique<TFormProperty>(std::move(Current[I]));
            E.Source = E.Owned.get();
            E.Known = E.Baseline = E.Implicit = true;
        }
}

std::vector<TFormProperty> TStoredForm::Merge(const TComponent* C, std::vector<TFormProperty> Current) const {
    const TStoredComponent* Stored = Find(C);
    // A component without a record passes through unchanged, even in a look-only context, because
    // this test comes before the one for writing.
    if (!Stored) return Current;
    if (!FWritable) throw Exception("the form was read to be looked at, not to be written back");
    std::vector<TFormProperty> Out;
    Out.reserve(Stored->Entries.size() + Current.size());
    // Each current value serves one entry at most. Whatever is still unused at the end is new and
    // goes after the stored properties.
    std::vector<bool> Used(Current.size(), false);
    for (const TStoredComponent::TEntry& E : Stored->Entries) {
        TFormProperty P;
        P.Name = E.Name();
        size_t I = 0;
        while (I < Current.size() && !(!Used[I] && SameText(Current[I].Name, E.Name()))) ++I;
        if (!E.Known) {
            // As the file gave it; what the component now holds under that name does not count.
            if (I < Current.size()) Used[I] = true;
            P.Value = E.Read();
            Out.push_back(std::move(P));
            continue;
        }
        if (I < Current.size()) {
            Used[I] = true;
            // Unchanged means the writer still writes what it wrote right after reading. The
            // file's own form is then kept, even where the two differ, and an implicit entry stays
            // out of the file.
            const bool Unchanged = E.Baseline && SameValue(Current[I].Value, Stored->BaselineOf(E));
            if (Unchanged && E.Implicit) continue;
            P.Value = Unchanged ? E.Read() : std::move(Current[I].Value);
            Out.push_back(std::move(P));
        } else if (!E.Baseline) {
            P.Value = E.Read();  // the file stated what is still the default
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
    // A name with no entry needs nothing here: Merge appends the writer's value for it as new.
    for (TStoredComponent::TEntry& E : Stored->Entries)
        if (SameText(E.Name(), Property.Name)) {
            E.SetRead(Property);
            E.Known = true;
            // Without a baseline the entry cannot count as unchanged, so Merge takes the writer's
            // value, or the one set here when the writer leaves the property out.
            E.Baseline = false;
            E.BaselineIndex = TStoredComponent::TEntry::NoBaseline;
            E.Implicit = false;
        }
}

void TStoredForm::SetEventName(const TComponent* C, const std::string& Name, const TFormValue& Value) {
    auto& Entries = Ensure(C).Entries;
    auto It = std::find_if(Entries.begin(), Entries.end(), [&](const auto& E) { return SameText(E.Name(), Name); });
    if (Value.Type == vaNil) {
        if (It != Entries.end()) Entries.erase(It);
        return;
    }
    // A new entry has no Source yet, and Name reads through Source, so SetRead has to follow
    // before anything looks the entry up.
    if (It == Entries.end()) It = Entries.emplace(Entries.end());
    It->SetRead({Name, Value});
    // An entry marked as not taken is written by Merge exactly as stored, whatever the component
    // itself reports under that name.
    It->Known = false;
    It->Implicit = false;
}

} // namespace platform
