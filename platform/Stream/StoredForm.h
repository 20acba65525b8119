#pragma once
// Design-time memory of form files. A form read as a designer reads it runs
// nothing and loses nothing: classes the program cannot build stay as their
// records, events stay the method names the file gives, properties nobody
// takes stay in place, and writing the form back gives the file's own bytes
// for everything that did not change. That memory is a TStoredForm, handed
// to the reader and the writer in the call; reading without one reads a
// form to run it.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Component.h"
#include "platform/Stream/FormData.h"

namespace platform {

// What one component was read from: every property in the order the file
// gave it, whether the component took it, and what the writer wrote for it
// right after reading. A form of many components is read as a designer
// reads it at little more than the cost of reading it to run: an entry is a
// pointer to the property as parsed (the parsed form is kept, not copied)
// and a few flags, and what the writer wrote is kept apart, only where it
// differs from what the file gave.
struct TStoredComponent {
    // One property of the record.
    struct TEntry {
        // What the file gave, or what was set since (PropertySet): the
        // parsed property, or Owned.
        const TFormProperty* Source = nullptr;
        // A property set since the reading, owned here.
        std::unique_ptr<TFormProperty> Owned;
        // The writer's value right after reading, when it differs from Read:
        // an index into the component's Baselines.
        static constexpr uint32_t NoBaseline = UINT32_MAX;
        // Which of the component's Baselines is the writer's value (NoBaseline: the same as read).
        uint32_t BaselineIndex = NoBaseline;
        bool Known = false;     // the component took it (and the writer may write it)
        bool Baseline = false;  // the writer wrote it right after reading
        bool Implicit = false;  // not in the file: written only once it changes (Source holds the writer's value)

        // The property's name.
        const std::string& Name() const { return Source->Name; }
        // As the file gave it (nothing for an implicit entry).
        const TFormValue& Read() const;
        // Replaces what the file gave with Property (an edit, an event name).
        void SetRead(const TFormProperty& Property);
    };
    // The properties in the order the file gave them, and those added since.
    std::vector<TEntry> Entries;
    std::vector<TFormValue> Baselines;  // the writer's values where they differ from the file's
    std::string ClassName;  // as the file spelled it
    // The record's prefix as the file gave it (flags, child position and its integer tag).
    //@{
    uint8_t Flags = 0;
    bool HasPrefix = false;
    int64_t Position = 0;
    TValueType PositionType = vaNull;
    //@}
    // The parsed form the entries point into, when the record keeps it.
    std::shared_ptr<const TFormObject> Data;

    // The writer's value for E right after reading.
    const TFormValue& BaselineOf(const TEntry& E) const;
};

// A component that stands for a record the program cannot build (a class that
// is not registered): it keeps the record, what it holds included, and is
// written back as that record.
class TRecordHolder {
public:
    virtual ~TRecordHolder() = default;
    // The record the stand-in keeps, with whatever was changed on it since.
    virtual TFormObject HeldRecord() const = 0;
};

// Makes the stand-in for a record whose class is not registered, owned by Owner.
using TPlaceholderFactory = std::function<TComponent*(TComponent* Owner, const TFormObject& Record)>;

// The read context of a designed form: the stored record of each component
// read with it, and how records that cannot be built are kept. One context
// serves one form; the reader fills it, the writer writes from it, and
// whoever frees a component of the form tells it (Forget).
class TStoredForm {
public:
    TStoredForm() = default;
    // A context that keeps records of unregistered classes with Placeholders.
    explicit TStoredForm(TPlaceholderFactory Placeholders) : Placeholders(std::move(Placeholders)) {}
    TStoredForm(const TStoredForm&) = delete;
    TStoredForm& operator=(const TStoredForm&) = delete;
    // A context moves; it is never copied.
    //@{
    TStoredForm(TStoredForm&&) = default;
    TStoredForm& operator=(TStoredForm&&) = default;
    //@}

    // Stand-ins for records whose class is not registered; nil makes such a
    // record an error, as at run time.
    TPlaceholderFactory Placeholders;

    // A context for looking at a form only (checking it, exporting it): the
    // reader leaves out what only writing the form back needs (what the
    // writer would write right after reading), and writing from it is refused.
    void LookOnly() { FWritable = false; }
    // Whether forms may be written from this context (LookOnly makes it not).
    bool Writable() const { return FWritable; }

    // The record C was read from; nil for a component made otherwise.
    TStoredComponent* Find(const TComponent* C) const;
    // A new, empty record for C, in place of any it had.
    TStoredComponent& Start(const TComponent* C);
    // C's record; one made when it has none, empty but for C's class name.
    TStoredComponent& Ensure(const TComponent* C);
    // C is going; its record goes with it.
    void Forget(const TComponent* C);
    // Forgets every record; how many records there are.
    //@{
    void Clear() { FRecords.clear(); }
    size_t Count() const { return FRecords.size(); }
    //@}
    // Room for Count more records, before a read.
    void Reserve(size_t Count) { FRecords.reserve(FRecords.size() + Count); }

    // Right after reading: Current is what the writer writes for C now. What
    // it writes for a property the file gave becomes that property's
    // baseline; what it writes beyond the file is written once it changes.
    void TakeBaseline(const TComponent* C, std::vector<TFormProperty>& Current);
    // The properties to write for C: its stored ones in their order (as the
    // file gave them while unchanged), then what is new. Current is what the
    // writer would write without a record. Raises for a look-only context.
    std::vector<TFormProperty> Merge(const TComponent* C, std::vector<TFormProperty> Current) const;
    // The property Name of C was set now (an inspector's edit): what the
    // file said under that name gives way to it.
    void PropertySet(const TComponent* C, const TFormProperty& Property);
    // An event of C set to a method name (vaIdent) or cleared (vaNil); a
    // designed form binds no code, so the name is what is stored.
    void SetEventName(const TComponent* C, const std::string& Name, const TFormValue& Value);

private:
    std::unordered_map<const TComponent*, TStoredComponent> FRecords;
    bool FWritable = true;  // nodes: records stay where they are
};

} // namespace platform
