/*
 * Builds the merged form by starting from a copy of our side and carrying over what their side
 * changed from the base. Both sides are matched to the base by part index, and values are compared
 * as keys in base names, so a rename alone does not look like an edit. Additions are planned
 * first, then removals, then names and properties; removals are withdrawn while something kept
 * still holds or names the part. Renames follow, and the child lists are rebuilt last, because
 * earlier steps use pointers into them. Disputed edits become conflicts along the way.
 */
#include "FormMerge.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/Component.h"
#include "platform/Encoding.h"
#include "platform/Reflection.h"

namespace formdiff {

using namespace platform;

namespace {

// The records of a form in the order TFormModel flattens them.
template <class TRecord>
void Records(TRecord& Root, std::vector<TRecord*>& Out) {
    // An explicit stack gives pre-order, a parent before its children. The pointers in Out point
    // into the Children vectors and hold only until one of those vectors is resized or replaced.
    std::vector<TRecord*> Stack{&Root};
    while (!Stack.empty()) {
        TRecord* R = Stack.back();
        Stack.pop_back();
        Out.push_back(R);
        // Pushed last child first, so that the first child is popped next and siblings keep their
        // order.
        for (auto It = R->Children.rbegin(); It != R->Children.rend(); ++It) Stack.push_back(&*It);
    }
}

// A version's value space against the base: parts the base has compare as
// the base's, new ones by their own name.
TValueSpace SpaceOf(const TFormModel& Form, const TFormModel& Base, const std::vector<int32_t>& ToBase) {
    // An empty ToBase means the form is the base itself and each index maps to itself. If the
    // base's Button1 became OkButton here, its entry is still "button1"; a part new to this
    // version, Panel2, becomes "+panel2", so the mark keeps it apart from a base part called
    // Panel2.
    TValueSpace S;
    S.Form = &Form;
    const auto& P = Form.Parts();
    S.Names.resize(P.size());
    S.Handlers.resize(P.size());
    for (size_t I = 0; I < P.size(); ++I) {
        const int32_t B = ToBase.empty() ? static_cast<int32_t>(I) : ToBase[I];
        S.Names[I] = B >= 0 ? LowerKey(Base.Parts()[static_cast<size_t>(B)].Name) : "+" + LowerKey(P[I].Name);
        S.Handlers[I] = B >= 0 ? Base.Parts()[static_cast<size_t>(B)].Name : P[I].Name;
    }
    // Runs after both name tables are filled.
    S.Prepare();
    return S;
}

// Property name (lower case) -> the last property of that name.
std::map<std::string, const TFormProperty*> PropertyMap(const TFormObject& R) {
    // Later duplicates overwrite earlier ones, so the last value wins; the merge writes back to
    // the last duplicate for the same reason. The pointers reach into R and need it unchanged.
    std::map<std::string, const TFormProperty*> Out;
    for (const TFormProperty& P : R.Properties) Out[LowerKey(P.Name)] = &P;
    return Out;
}

// Compares the union of both property lists. A property one side lacks counts as an empty key, so
// leaving it out equals storing a value whose key is empty. Order and letter case of the property
// names do not matter.
bool SameKeys(const TValueSpace& SA, const TPart& A, const TValueSpace& SB, const TPart& B) {
    auto MA = PropertyMap(*A.Record), MB = PropertyMap(*B.Record);
    std::set<std::string> Names;
    for (auto& [K, V] : MA) Names.insert(K);
    for (auto& [K, V] : MB) Names.insert(K);
    for (const std::string& N : Names) {
        const std::string KA = MA.count(N) ? ValueKey(SA, A, *MA[N]) : "";
        const std::string KB = MB.count(N) ? ValueKey(SB, B, *MB[N]) : "";
        if (KA != KB) return false;
    }
    return true;
}

} // namespace

// Binary was copied from our side by MergeForms, so the merged file keeps our format even when
// theirs differs.
std::string TMergeResult::Bytes() const { return Binary ? WriteBinaryForm(Form) : WriteTextForm(Form); }

// Gathers every record's name before looking at a property, so a reference to a component further
// down the form still resolves. Names are compared in lower case.
std::vector<std::string> UnresolvedReferences(const TFormObject& Root) {
    std::vector<const TFormObject*> All;
    Records(Root, All);
    std::unordered_set<std::string> Names;
    Names.reserve(All.size());
    for (const TFormObject* R : All) Names.insert(LowerKey(R->Name));
    std::vector<std::string> Out;
    for (const TFormObject* R : All) {
        const TClassInfo* C = FindClass(R->ClassName);
        // Without class information a plain identifier, such as an enumeration value, cannot be
        // told from a component reference, so records of unknown classes are passed over.
        if (!C) continue;
        for (const TFormProperty& Prop : R->Properties) {
            if (Prop.Value.Type != vaIdent) continue;
            const TPropInfo* Info = C->FindProperty(Prop.Name);
            if (Info && Info->Kind == pkComponent && !Names.count(LowerKey(Prop.Value.Bytes)))
                Out.push_back(R->Name + "." + Prop.Name + " = " + Prop.Value.Bytes);
        }
    }
    return Out;
}

TMergeResult MergeForms(const TFormModel& Base, const TFormModel& Ours, const TFormModel& Theirs) {
    TMergeResult Result;
    Result.Binary = Ours.Binary();
    const TMatch MO = MatchParts(Base, Ours), MT = MatchParts(Base, Theirs);
    const auto& BP = Base.Parts();
    const auto& OP = Ours.Parts();
    const auto& TP = Theirs.Parts();
    const TValueSpace BS = SpaceOf(Base, Base, {}), OS = SpaceOf(Ours, Base, MO.NewToOld), TS = SpaceOf(Theirs, Base, MT.NewToOld);
    std::vector<TConflict>& Conflicts = Result.Conflicts;
    // One conflict is kept per component and property, ignoring case. The first reason given wins,
    // and later steps may report the same pair again without doubling the list.
    std::set<std::pair<std::string, std::string>> Said;
    auto Conflict = [&](const std::string& Component, const std::string& Property, const std::string& Why) {
        if (Said.insert({LowerKey(Component), LowerKey(Property)}).second) Conflicts.push_back({Component, Property, Why});
    };

    // The result begins as our form, so whatever no later step touches stays ours, including every
    // property that ends in conflict.
    Result.Form = Ours.Root();
    std::vector<TFormObject*> Out;
    Out.reserve(OP.size());
    Records(Result.Form, Out);
    // Out[I] and OP[I] are the same part because both lists are in the same order. Where is
    // borrowed to carry that index through the tree pass and is cleared at the end. Until that
    // pass no Children vector of the result may change, or the pointers in Out would dangle.
    for (size_t I = 0; I < Out.size(); ++I) Out[I]->Where = static_cast<uint32_t>(I);

    // ---- did a side change a base part (beyond the base's own values)?
    auto Changed = [&](const TValueSpace& S, const TMatch& M, const TFormModel& F, int32_t B, int32_t X) {
        const TPart& BPart = BP[static_cast<size_t>(B)];
        const TPart& XPart = F.Parts()[static_cast<size_t>(X)];
        if (BPart.Name != XPart.Name) return true;
        const int32_t XParent = XPart.Parent >= 0 ? M.NewToOld[static_cast<size_t>(XPart.Parent)] : -1;
        if (XParent != BPart.Parent) return true;
        if (!SameKeys(BS, BPart, S, XPart)) return true;
        // An added child counts as a change to its holder, so that removing the holder on the
        // other side becomes a conflict and does not silently take the new child along.
        for (size_t K = 0; K < F.Parts().size(); ++K)  // something new put inside it
            if (F.Parts()[K].Parent == X && M.NewToOld[K] < 0) return true;
        return false;
    };

    // These marks are provisional: the loop over what goes may clear them again, and nothing is
    // dropped before the tree pass.
    std::vector<char> Remove(OP.size(), 0);
    std::unordered_map<int32_t, std::string> Rename;  // our part -> its new name

    // ---- what they added: where it goes, and whether it can
    struct TInsert {
        int32_t Parent;   // our part
        int32_t Anchor;   // our part it follows; -1 at the end, -2 at the front
        TFormObject Record;
    };
    std::vector<TInsert> Inserts;
    std::vector<char> Inserted(TP.size(), 0);  // their new parts that go in
    // Part 0 is the form itself and is never an addition. Parents come before their children in
    // this order, so the parent's Inserted flag is settled when a child reads it.
    for (size_t T = 1; T < TP.size(); ++T) {
        if (MT.NewToOld[T] >= 0) continue;
        const TPart& New = TP[T];
        if (New.Parent >= 0 && MT.NewToOld[static_cast<size_t>(New.Parent)] < 0) {
            Inserted[T] = Inserted[static_cast<size_t>(New.Parent)];  // goes (or not) with what holds it
            continue;
        }
        const int32_t BParent = MT.NewToOld[static_cast<size_t>(New.Parent)];
        // Two steps lead from their parent to ours: their index to the base index, then the base
        // index to our index. A negative result means our side removed the holder, and the
        // addition has nowhere to go.
        const int32_t OParent = MO.OldToNew[static_cast<size_t>(BParent)];
        if (OParent < 0) {
            Conflict(BP[static_cast<size_t>(BParent)].Name, "(removed)", "removed on our side; they added " + New.Name + " in it");
            continue;
        }
        // One name for two new components: the same one added on both sides is made once.
        bool Clash = false, Same = false;
        // Descendants follow T directly in pre-order, so the scan can stop at the first part
        // outside. With T = 4, part 5 in 4, part 6 in 5 and part 7 in 1, the subtree is 4, 5, 6.
        std::vector<size_t> Subtree{T};
        for (size_t K = T + 1; K < TP.size(); ++K) {
            bool Inside = false;
            for (int32_t Up = TP[K].Parent; Up >= 0 && !Inside; Up = TP[static_cast<size_t>(Up)].Parent) Inside = Up == static_cast<int32_t>(T);
            if (!Inside) break;
            Subtree.push_back(K);
        }
        for (size_t K : Subtree) {
            const int32_t O = Ours.Find(TP[K].Name);
            if (O < 0) continue;
            const bool OursNew = MO.NewToOld[static_cast<size_t>(O)] < 0;
            // The same addition on both sides needs the same name, class and property keys at its
            // top part, and ours must be new as well. T comes first in Subtree, so Same is decided
            // before the inner names are looked at; those then have to belong to parts that are
            // new on our side too.
            if (K == T && OursNew && SameText(OP[static_cast<size_t>(O)].ClassName, New.ClassName) &&
                SameKeys(OS, OP[static_cast<size_t>(O)], TS, New))
                Same = true;
            else if (!(Same && OursNew))
                Clash = true;
        }
        // Our copy is already in the result, so nothing is inserted and Inserted[T] stays 0.
        if (Same && !Clash) continue;
        if (Clash) {
            Conflict(New.Name, "(added)", "added on both sides, or under a name our side uses");
            continue;
        }
        // Where: after the last part before it that both sides have; at the
        // end when nothing they kept follows it.
        const TFormObject& TParentRecord = *TP[static_cast<size_t>(New.Parent)].Record;
        // Take their children A, New, B, with A and B being our parts 3 and 5: Anchor becomes 3.
        // With New ahead of A it stays -2, the front. With New after B nothing shared follows, and
        // it becomes -1, the end.
        int32_t Anchor = -2;
        bool Later = false;
        size_t TIndex = T;
        // Children of their parent, as parts: walk the records in order.
        std::vector<size_t> Siblings;
        for (size_t K = static_cast<size_t>(New.Parent) + 1; K < TP.size(); ++K)
            if (TP[K].Parent == New.Parent) Siblings.push_back(K);
        (void)TParentRecord;
        bool Past = false;
        for (size_t K : Siblings) {
            if (K == TIndex) {
                Past = true;
                continue;
            }
            const int32_t B = MT.NewToOld[K];
            const int32_t O = B >= 0 ? MO.OldToNew[static_cast<size_t>(B)] : -1;
            // Siblings that are new on their side, or gone on ours, have no index in our list and
            // cannot serve as an anchor.
            if (O < 0) continue;
            if (!Past) Anchor = O;
            else Later = true;
        }
        if (!Later) Anchor = -1;
        Inserted[T] = 1;
        // Copies the record with its children, which is why new parts inside it need no insert of
        // their own.
        Inserts.push_back({OParent, Anchor, *New.Record});
    }

    // A value of theirs in our names; false when what it names is gone on our side.
    auto ToOurs = [&](const TPart& TPartOf, const TFormProperty& P, TFormValue& V) {
        // V is filled before any check, so a true result always leaves a usable value. Inserted is
        // read below, so this may be called only after the loop over their additions has finished.
        V = P.Value;
        const TPropertyRole Role = RoleOf(Theirs, TPartOf, P);
        if (Role == prReference && V.Type == vaIdent) {
            const int32_t T = Theirs.Find(V.Bytes);
            // The name matches no part of theirs, so it is passed on as written.
            if (T < 0) return true;
            const int32_t B = MT.NewToOld[static_cast<size_t>(T)];
            // A part new on their side can be named only if it really goes into the result.
            if (B < 0) return Inserted[static_cast<size_t>(T)] != 0;
            const int32_t O = MO.OldToNew[static_cast<size_t>(B)];
            if (O < 0) return false;
            // This is our name before their renames are applied; the rename pass later changes it
            // along with our own references.
            V.Bytes = OP[static_cast<size_t>(O)].Name;
            return true;
        }
        if (Role == prEvent && V.Type == vaIdent) {
            // Their default-named handler of a part both have: under our name for it.
            const int32_t T = static_cast<int32_t>(&TPartOf - TP.data());
            const int32_t B = T >= 0 && static_cast<size_t>(T) < TP.size() ? MT.NewToOld[static_cast<size_t>(T)] : -1;
            const int32_t O = B >= 0 ? MO.OldToNew[static_cast<size_t>(B)] : -1;
            // If the part is Button1 on their side with handler Button1Click, and OkButton on
            // ours, the handler becomes OkButtonClick. A handler with a name of its own is left
            // alone.
            if (O >= 0 && SameText(V.Bytes, TPartOf.Name + WithoutOn(P.Name)))
                V.Bytes = OP[static_cast<size_t>(O)].Name + WithoutOn(P.Name);
        }
        return true;
    };
    // References inside what they added, in our names.
    for (TInsert& I : Inserts) {
        std::vector<TFormObject*> Recs;
        Records(I.Record, Recs);
        for (TFormObject* R : Recs) {
            const int32_t T = Theirs.Find(R->Name);
            if (T < 0) continue;
            for (TFormProperty& P : R->Properties) {
                TFormValue V;
                if (!ToOurs(TP[static_cast<size_t>(T)], P, V)) {
                    Conflict(R->Name, P.Name, "they refer to " + P.Value.Bytes + ", removed on our side");
                    // The property keeps their value in the inserted record, and the conflict
                    // tells the user about it.
                    continue;
                }
                P.Value = std::move(V);
            }
            R->Where = UINT32_MAX;  // not ours: the tree pass leaves what is inside as it is
        }
    }

    // ---- the parts the base had: what they removed first
    for (size_t B = 1; B < BP.size(); ++B) {
        const int32_t O = MO.OldToNew[B], T = MT.OldToNew[B];
        // Nothing to do when they still have the part, or when our side removed it as well.
        if (T >= 0 || O < 0) continue;
        if (Changed(OS, MO, Ours, static_cast<int32_t>(B), O))
            Conflict(OP[static_cast<size_t>(O)].Name, "(removed)", "removed on their side, changed on ours");
        else
            Remove[static_cast<size_t>(O)] = 1;
    }
    // A reference they cleared by removing what it named stays while that stays.
    auto KeptAfterTheirRemoval = [&](const TPart& BPart, const TFormProperty* BProp) {
        // True when the base value named a part that they removed and that we have and are
        // keeping. Clearing such a reference was a side effect of their removal, so our reference
        // stays.
        if (!BProp || BProp->Value.Type != vaIdent || RoleOf(Base, BPart, *BProp) != prReference) return false;
        const int32_t Target = Base.Find(BProp->Value.Bytes);
        if (Target < 0 || MT.OldToNew[static_cast<size_t>(Target)] >= 0) return false;
        const int32_t O = MO.OldToNew[static_cast<size_t>(Target)];
        return O >= 0 && !Remove[static_cast<size_t>(O)];
    };
    // After a rename, the same stored text can name a different part, so equal text no longer
    // proves an equal value. One rename anywhere on their side therefore turns off the shortcut
    // that skips unchanged parts.
    bool TheirRenames = false;
    for (size_t T = 1; T < TP.size() && !TheirRenames; ++T)
        TheirRenames = MT.NewToOld[T] >= 0 && BP[static_cast<size_t>(MT.NewToOld[T])].Name != TP[T].Name;
    for (size_t B = 1; B < BP.size(); ++B) {
        const int32_t O = MO.OldToNew[B], T = MT.OldToNew[B];
        const TPart& BPart = BP[B];
        if (T < 0) continue;
        if (O < 0) {
            // If they left the part alone, our removal simply stands, since the result never
            // contained it.
            if (Changed(TS, MT, Theirs, static_cast<int32_t>(B), T))
                Conflict(TP[static_cast<size_t>(T)].Name, "(removed)", "removed on our side, changed on theirs");
            continue;
        }
        const TPart& OPart = OP[static_cast<size_t>(O)];
        const TPart& TPart_ = TP[static_cast<size_t>(T)];
        // The name.
        if (TPart_.Name != BPart.Name) {
            // Their new name is taken when we kept the base's. When both sides chose the same new
            // name, neither branch applies and ours already has it.
            if (OPart.Name == BPart.Name) {
                const int32_t Taken = Ours.Find(TPart_.Name);
                // Finding the part itself is no clash, so a rename whose new name still resolves
                // to this part goes through.
                if (Taken >= 0 && Taken != O)
                    Conflict(OPart.Name, "Name", "they renamed it " + TPart_.Name + ", a name our side uses");
                else
                    Rename[O] = TPart_.Name;
            } else if (OPart.Name != TPart_.Name) {
                Conflict(OPart.Name, "Name", "renamed " + OPart.Name + " here, " + TPart_.Name + " there");
            }
        }
        // Where it sits.
        const int32_t OParent = OPart.Parent >= 0 ? MO.NewToOld[static_cast<size_t>(OPart.Parent)] : -1;
        const int32_t TParent = TPart_.Parent >= 0 ? MT.NewToOld[static_cast<size_t>(TPart_.Parent)] : -1;
        // Their move is reported but not carried out; the part stays where our side has it. No
        // conflict arises when we moved it to the same base parent.
        if (TParent != BPart.Parent && TParent != OParent) Conflict(OPart.Name, "Parent", "moved into another component on their side");
        // The properties, unless they left them as they were.
        if (!TheirRenames && SameStored(BPart.Record->Properties, TPart_.Record->Properties)) continue;
        // Names come from their properties and the base's. A property that only our side has needs
        // no visit, because it is in the result already.
        auto BM = PropertyMap(*BPart.Record), OM = PropertyMap(*OPart.Record), TM = PropertyMap(*TPart_.Record);
        std::vector<std::string> Names;
        for (auto& [K, V] : TM) Names.push_back(K);
        for (auto& [K, V] : BM)
            if (!TM.count(K)) Names.push_back(K);
        for (const std::string& N : Names) {
            const TFormProperty* BProp = BM.count(N) ? BM[N] : nullptr;
            const TFormProperty* OProp = OM.count(N) ? OM[N] : nullptr;
            const TFormProperty* TProp = TM.count(N) ? TM[N] : nullptr;
            // Three-way rule on keys, with an empty key for a missing property. If the base width
            // is 75 and theirs 90, then our 75 gives 90, our 90 needs nothing, and our 80 is a
            // conflict that leaves 80.
            const std::string KB = BProp ? ValueKey(BS, BPart, *BProp) : "";
            const std::string KT = TProp ? ValueKey(TS, TPart_, *TProp) : "";
            if (KT == KB) continue;
            const std::string KO = OProp ? ValueKey(OS, OPart, *OProp) : "";
            if (KO == KT) continue;
            const std::string& Shown = TProp ? TProp->Name : BProp->Name;
            if (KO != KB) {
                Conflict(OPart.Name, Shown, "changed on both sides");
                continue;
            }
            if (KT.empty() && KeptAfterTheirRemoval(BPart, BProp)) continue;
            TFormObject& R = *Out[static_cast<size_t>(O)];
            // Their value is absent or has an empty key, so ours is erased first. A nil is then
            // finished, as absence says the same, while another value with an empty key goes on to
            // be stored afresh.
            if (!TProp || KT.empty()) {
                R.Properties.erase(std::remove_if(R.Properties.begin(), R.Properties.end(),
                                                  [&](const TFormProperty& P) { return SameText(P.Name, N); }),
                                   R.Properties.end());
                if (!TProp) continue;
                if (KT.empty() && TProp->Value.Type == vaNil) continue;
            }
            TFormValue V;
            if (!ToOurs(TPart_, *TProp, V)) {
                Conflict(OPart.Name, Shown, "they refer to " + TProp->Value.Bytes + ", removed or not added on our side");
                continue;
            }
            // With duplicates the last one is updated, since that is the one PropertyMap compared.
            TFormProperty* Mine = nullptr;
            for (TFormProperty& P : R.Properties)
                if (SameText(P.Name, N)) Mine = &P;
            if (Mine) {
                Mine->Value = std::move(V);
            } else {
                R.Properties.push_back({TProp->Name, std::move(V), 0});
            }
        }
    }
    // The form itself: its properties as any part's.
    {
        // The form is part 0 in all three versions, so no matching is needed. Only properties are
        // merged here; its name and place are left as ours.
        auto BM = PropertyMap(*BP[0].Record), OM = PropertyMap(*OP[0].Record), TM = PropertyMap(*TP[0].Record);
        std::set<std::string> Names;
        for (auto& [K, V] : TM) Names.insert(K);
        for (auto& [K, V] : BM) Names.insert(K);
        for (const std::string& N : Names) {
            const std::string KB = BM.count(N) ? ValueKey(BS, BP[0], *BM[N]) : "";
            const std::string KT = TM.count(N) ? ValueKey(TS, TP[0], *TM[N]) : "";
            const std::string KO = OM.count(N) ? ValueKey(OS, OP[0], *OM[N]) : "";
            // Same order of tests as for the parts: an edit of theirs that is absent, or equal to
            // ours, is dismissed before a conflict is considered.
            if (KT == KB || KO == KT) continue;
            if (KO != KB) {
                Conflict(OP[0].Name, TM.count(N) ? TM[N]->Name : BM[N]->Name, "changed on both sides");
                continue;
            }
            TFormObject& R = *Out[0];
            if (!TM.count(N)) {
                R.Properties.erase(std::remove_if(R.Properties.begin(), R.Properties.end(),
                                                  [&](const TFormProperty& P) { return SameText(P.Name, N); }),
                                   R.Properties.end());
                continue;
            }
            TFormValue V;
            if (!ToOurs(TP[0], *TM[N], V)) {
                Conflict(OP[0].Name, TM[N]->Name, "they refer to what our side removed");
                continue;
            }
            TFormProperty* Mine = nullptr;
            for (TFormProperty& P : R.Properties)
                if (SameText(P.Name, N)) Mine = &P;
            if (Mine) Mine->Value = std::move(V);
            else R.Properties.push_back({TM[N]->Name, std::move(V), 0});
        }
    }

    // ---- what goes: not what something kept still holds or names
    for (bool Again = true; Again;) {
        Again = false;
        // Counts down to 1, so the form itself is never considered and children are settled before
        // their parents. A child kept in this round keeps its parent in the same round.
        for (size_t K = OP.size(); K-- > 1;) {
            if (!Remove[K]) continue;
            bool Held = false;
            for (size_t C = K + 1; C < OP.size() && !Held; ++C)
                if (OP[C].Parent == static_cast<int32_t>(K) && !Remove[C]) Held = true;
            for (const TInsert& I : Inserts) Held = Held || I.Parent == static_cast<int32_t>(K);
            if (Held) {
                Remove[K] = 0;
                Again = true;
                Conflict(OP[K].Name, "(removed)", "removed on their side; our side put or keeps something in it");
            }
        }
        // Names still given to it.
        std::unordered_set<std::string> Going;
        // Going is a quick filter by name. It is not updated while Check clears marks, so Check
        // asks Remove again before it acts.
        for (size_t K = 1; K < OP.size(); ++K)
            if (Remove[K]) Going.insert(LowerKey(OP[K].Name));
        if (Going.empty()) break;
        auto Check = [&](const TFormObject& R) {
            for (const TFormProperty& P : R.Properties) {
                if (P.Value.Type != vaIdent || !Going.count(LowerKey(P.Value.Bytes))) continue;
                // A stand-alone part with parent -1, made so that RoleOf can be asked about a
                // record of the result or of an insert.
                const TPart Probe{R.Name, R.ClassName, -1, &R};
                if (RoleOf(Ours, Probe, P) != prReference) continue;
                const int32_t K = Ours.Find(P.Value.Bytes);
                if (K < 0 || !Remove[static_cast<size_t>(K)]) continue;
                bool SelfGoing = false;
                const int32_t Self = static_cast<int32_t>(R.Where);
                // Climbs from the referring record to the form. If it or anything holding it is
                // going too, the reference goes along and keeps nothing alive. An inserted record
                // has Where UINT32_MAX, which becomes -1, so the climb is skipped and its
                // reference counts.
                for (int32_t Up = Self; Up >= 0 && static_cast<size_t>(Up) < OP.size() && &R == Out[static_cast<size_t>(Self)];
                     Up = OP[static_cast<size_t>(Up)].Parent)
                    SelfGoing = SelfGoing || Remove[static_cast<size_t>(Up)];
                if (SelfGoing) continue;
                Remove[static_cast<size_t>(K)] = 0;
                Again = true;
                Conflict(OP[static_cast<size_t>(K)].Name, "(removed)", "removed on their side; " + R.Name + "." + P.Name + " still names it");
            }
        };
        for (size_t K = 0; K < Out.size(); ++K) Check(*Out[K]);
        for (TInsert& I : Inserts) {
            std::vector<TFormObject*> Recs;
            Records(I.Record, Recs);
            for (TFormObject* R : Recs) {
                R->Where = UINT32_MAX;
                Check(*R);
            }
        }
    }

    // ---- their renames, with the references and default-named handlers that follow
    if (!Rename.empty()) {
        std::vector<TFormObject*> All = Out;
        for (TInsert& I : Inserts) Records(I.Record, All);
        // Maps our old default handler names to new ones. If they renamed Button1 to OkButton,
        // Button1Click leads to OkButtonClick, and every event that uses the method follows,
        // including events of other components.
        std::unordered_map<std::string, std::string> Methods;
        for (const auto& [O, Name] : Rename) {
            const TPart& Part = OP[static_cast<size_t>(O)];
            for (const TFormProperty& P : Part.Record->Properties)
                if (P.Value.Type == vaIdent && RoleOf(Ours, Part, P) == prEvent && SameText(P.Value.Bytes, Part.Name + WithoutOn(P.Name)))
                    Methods[LowerKey(P.Value.Bytes)] = Name + WithoutOn(P.Name);
        }
        for (TFormObject* R : All) {
            const TPart Probe{R->Name, R->ClassName, -1, R};
            for (TFormProperty& P : R->Properties) {
                if (P.Value.Type != vaIdent) continue;
                const TPropertyRole Role = RoleOf(Ours, Probe, P);
                if (Role == prReference) {
                    // References are looked up by their old names in our form, so they are
                    // rewritten before any record gets its new name.
                    const int32_t K = Ours.Find(P.Value.Bytes);
                    if (auto It = K >= 0 ? Rename.find(K) : Rename.end(); It != Rename.end()) P.Value.Bytes = It->second;
                } else if (Role == prEvent) {
                    if (auto It = Methods.find(LowerKey(P.Value.Bytes)); It != Methods.end()) P.Value.Bytes = It->second;
                }
            }
        }
        for (const auto& [O, Name] : Rename) Out[static_cast<size_t>(O)]->Name = Name;
    }

    // ---- the tree: what goes out, what comes in
    std::multimap<int32_t, size_t> InsertsOf;
    for (size_t I = 0; I < Inserts.size(); ++I) InsertsOf.emplace(Inserts[I].Parent, I);
    // Each entry pairs a record with its index in our parts, by which its inserts are found.
    std::vector<std::pair<TFormObject*, int32_t>> Stack{{&Result.Form, 0}};
    while (!Stack.empty()) {
        auto [R, Self] = Stack.back();
        Stack.pop_back();
        std::vector<TFormObject> Kept;
        Kept.reserve(R->Children.size());
        auto Range = InsertsOf.equal_range(Self);
        auto InsertAfter = [&](int32_t Anchor) {
            // The record is moved out, so each anchor may be asked for once per parent. An insert
            // has one anchor and is therefore placed once.
            for (auto It = Range.first; It != Range.second; ++It)
                if (Inserts[It->second].Anchor == Anchor) Kept.push_back(std::move(Inserts[It->second].Record));
        };
        InsertAfter(-2);
        // What they put after a part goes after what we put there too, as
        // when their edits are made after ours.
        std::vector<int32_t> Pending;
        auto Flush = [&] {
            for (int32_t Id : Pending) InsertAfter(Id);
            Pending.clear();
        };
        for (TFormObject& C : R->Children) {
            const int32_t Id = static_cast<int32_t>(C.Where);
            const bool OursNew = MO.NewToOld[static_cast<size_t>(Id)] < 0;
            if (!OursNew) Flush();
            // Leaving a part out drops everything below it; the loop over removals has already
            // made sure that no kept child or insert is in there.
            if (!Remove[static_cast<size_t>(Id)]) Kept.push_back(std::move(C));
            Pending.push_back(Id);
        }
        Flush();
        InsertAfter(-1);
        R->Children = std::move(Kept);
        // Pointers are taken after the new list is in place. That list is not altered again, so
        // they stay valid on the stack. Inserted records are skipped because their children
        // arrived with them.
        for (TFormObject& C : R->Children)
            if (C.Where != UINT32_MAX) Stack.emplace_back(&C, static_cast<int32_t>(C.Where));
    }
    // Places in the source mean nothing now.
    std::vector<TFormObject*> All;
    // The records are collected afresh, since the tree pass moved them and Out no longer points at
    // them.
    Records(Result.Form, All);
    for (TFormObject* R : All) {
        R->Where = 0;
        for (TFormProperty& P : R->Properties) P.Where = 0;
    }
    return Result;
}

} // namespace formdiff
