/*
 * Keeps one process-wide list of pointers to kind descriptions, filled by registration and
 * searched in order by name or by class. The descriptions are not copied, so each must outlive its
 * use through the list.
 */
#include "statmach/StateKind.h"

#include "platform/Component.h"
#include "platform/Encoding.h"
#include "platform/Exception.h"

namespace statmach {

namespace {
std::vector<const TStateKind*>& Table() {
    // Built on the first call, so registration works however early it runs.
    static std::vector<const TStateKind*> Kinds;
    return Kinds;
}
} // namespace

const TStateReferenceInfo* TStateKind::FindReference(std::string_view Property) const {
    for (const TStateReferenceInfo& R : References)
        if (platform::SameText(R.Property, Property)) return &R;
    return nullptr;
}

void RegisterStateKind(const TStateKind& Kind) {
    for (const TStateKind* K : Table()) {
        if (K == &Kind) return;
        // Names clash regardless of case, though FindStateKind matches case exactly.
        if (platform::SameText(K->Name, Kind.Name) || K->Class == Kind.Class)
            throw platform::Exception("A kind of state named " + std::string(Kind.Name) + " or of class " +
                                      Kind.Class->Name() + " is registered already");
    }
    Table().push_back(&Kind);
}

const std::vector<const TStateKind*>& StateKinds() { return Table(); }

const TStateKind* FindStateKind(std::string_view Name) {
    for (const TStateKind* K : Table())
        if (K->Name == Name) return K;
    return nullptr;
}

const TStateKind* StateKindOfClass(const platform::TClassInfo& Class) {
    // The whole table is tried for a class before its parent, so the nearest registered ancestor
    // wins whatever the registration order.
    for (const platform::TClassInfo* C = &Class; C; C = C->Parent())
        for (const TStateKind* K : Table())
            if (K->Class == C) return K;
    return nullptr;
}

} // namespace statmach
