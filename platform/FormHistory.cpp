/*
 * Keeps a form as a tree of byte records and turns each edit into a step that can be taken back or
 * forward. Record and RecordAdded bring the tree to the new state and push a step; Back and
 * Forward only describe what the form must do, and MovedBack and MovedForward then change the tree
 * and the step position. The tree is built from the base stream on first need. Added-component
 * steps move nodes between the tree and the step, while the others patch a byte span and parse the
 * whole stream again.
 */
#include "platform/FormHistory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

// One component's record as the stream holds it: its own bytes (prefix,
// class, name, properties and the end of them), then the records inside it,
// then the end of those.
struct TFormHistory::TNode {
    std::string Head;
    std::string Name;
    TNode* Parent = nullptr;
    std::vector<std::unique_ptr<TNode>> Children;
};

// What one step changed. Whole: the span of the stream at Offset that was
// Before and is After. Added: Count records at the end of Parent's; while the
// step is undone they wait in Nodes.
struct TFormHistory::TStep {
    bool Added = false;
    size_t Offset = 0;
    std::string Before, After;
    bool IsRoot = false;
    // Held by name, not by pointer, since Rebuild and Record replace every node of the tree.
    std::string Parent;
    std::vector<std::string> Names;
    std::vector<std::unique_ptr<TNode>> Nodes;
};

namespace {

// A record's own bytes, as the binary form writes them before the records inside it.
std::string HeadOf(const TFormObject& O) {
    std::string Out;
    WriteBinaryRecordHead(Out, O);
    return Out;
}

// Depth first: a node's head, its children, then a zero byte that closes its list of children. A
// leaf is therefore its head and one zero. The node type is left open because TFormHistory::TNode
// is private and cannot be named here.
void Assemble(const auto& Node, std::string& Out) {
    Out += Node.Head;
    for (const auto& C : Node.Children) Assemble(*C, Out);
    Out += '\0';
}

TFormObject Parse(std::string_view Stream) {
    return IsBinaryForm(Stream) ? ReadBinaryForm(StripResourceHeader(Stream)) : ReadTextForm(Stream);
}

} // namespace

// Defined here because the unique_ptr members need TNode and TStep complete to destroy them.
TFormHistory::TFormHistory() = default;
TFormHistory::~TFormHistory() = default;

namespace {
template <class TNode>
std::unique_ptr<TNode> NodeOf(const TFormObject& O, TNode* Parent) {
    auto N = std::make_unique<TNode>();
    N->Head = HeadOf(O);
    N->Name = O.Name;
    N->Parent = Parent;
    N->Children.reserve(O.Children.size());
    for (const TFormObject& C : O.Children) N->Children.push_back(NodeOf(C, N.get()));
    return N;
}
} // namespace

void TFormHistory::Index(TNode* Node) const {
    // With a repeated name emplace keeps the first node indexed; nameless nodes are left out.
    if (!Node->Name.empty()) FByName.emplace(Node->Name, Node);
    for (auto& C : Node->Children) Index(C.get());
}

void TFormHistory::Unindex(const TNode* Node) const {
    // Erases the entry only if it points to this very node, so that removing a second holder of a
    // name leaves the first one findable.
    if (auto It = FByName.find(Node->Name); It != FByName.end() && It->second == Node) FByName.erase(It);
    for (const auto& C : Node->Children) Unindex(C.get());
}

void TFormHistory::Rebuild(std::string_view Stream) {
    FByName.clear();
    FRoot = NodeOf<TNode>(Parse(Stream), nullptr);
    // The root itself is not indexed; Find reaches it through IsRoot, so a component may share its
    // name.
    for (auto& C : FRoot->Children) Index(C.get());
}

void TFormHistory::Build() const {
    if (FRoot) return;
    // Allowed from a const method because Rebuild changes only the mutable members, FRoot and
    // FByName.
    const_cast<TFormHistory*>(this)->Rebuild(FBase);
}

TFormHistory::TNode* TFormHistory::Find(bool IsRoot, const std::string& Name) const {
    Build();
    if (IsRoot) return FRoot.get();
    auto It = FByName.find(Name);
    return It == FByName.end() ? nullptr : It->second;
}

std::string TFormHistory::Stream() const {
    Build();
    std::string Out = "TPF0";
    Assemble(*FRoot, Out);
    return Out;
}

void TFormHistory::Reset(std::string Stream) {
    FSteps.clear();
    FStep = 0;
    FRoot.reset();
    FByName.clear();
    FBase = std::move(Stream);
    FBaseShown = true;
}

void TFormHistory::Push(std::unique_ptr<TStep> Step, size_t Depth) {
    // Drops the undone steps beyond the one shown, along with any nodes they hold.
    FSteps.resize(FStep);
    FSteps.push_back(std::move(Step));
    FStep = FSteps.size();
    // FStep falls together with the size, so it still points past the newest step. With Depth 0
    // the new step goes too and nothing can be undone.
    while (FSteps.size() > Depth) {
        FSteps.pop_front();
        --FStep;
        FBaseShown = false;
    }
}

void TFormHistory::Record(const TFormObject& Form, size_t Depth) {
    // Taken before the tree is replaced below; it also builds the tree if Reset left it unbuilt.
    const std::string Before = Stream();
    std::unique_ptr<TNode> Root = NodeOf<TNode>(Form, nullptr);
    std::string After = "TPF0";
    Assemble(*Root, After);
    auto Step = std::make_unique<TStep>();
    size_t Head = 0;
    while (Head < Before.size() && Head < After.size() && Before[Head] == After[Head]) ++Head;
    size_t Tail = 0;
    // Leaving out the Head bytes keeps the two matches from overlapping. Going from "aa" to "aaa",
    // Head is 2 and Tail must stay 0, which gives an empty Before and "a" as After.
    while (Tail < Before.size() - Head && Tail < After.size() - Head &&
           Before[Before.size() - 1 - Tail] == After[After.size() - 1 - Tail])
        ++Tail;
    Step->Offset = Head;
    Step->Before = Before.substr(Head, Before.size() - Head - Tail);
    Step->After = After.substr(Head, After.size() - Head - Tail);
    FByName.clear();
    FRoot = std::move(Root);
    for (auto& C : FRoot->Children) Index(C.get());
    Push(std::move(Step), Depth);
}

bool TFormHistory::RecordAdded(bool IsRoot, const std::string& Parent, const TFormObject& ParentHead,
                               const std::vector<TFormObject>& Records, size_t Depth) {
    TNode* Into = Find(IsRoot, Parent);
    // A differing head means the parent's own properties changed too, which a step of added
    // records could not undo.
    if (!Into || Into->Head != HeadOf(ParentHead)) return false;
    auto Step = std::make_unique<TStep>();
    Step->Added = true;
    Step->IsRoot = IsRoot;
    Step->Parent = Parent;
    // All names are checked before the tree is touched, so a false return leaves the history as it
    // was.
    for (const TFormObject& R : Records) {
        if (R.Name.empty() || FByName.count(R.Name)) return false;  // found again by name when undone
        Step->Names.push_back(R.Name);
    }
    for (const TFormObject& R : Records) {
        Into->Children.push_back(NodeOf<TNode>(R, Into));
        Index(Into->Children.back().get());
    }
    Push(std::move(Step), Depth);
    return true;
}

std::string TFormHistory::Whole(bool Forward) const {
    const TStep& S = Forward ? *FSteps[FStep] : *FSteps[FStep - 1];
    if (!Forward && FStep == 1 && FBaseShown) return FBase;  // the file as it was read, not as written since
    std::string Out = Stream();
    // Offset fits both ways because the bytes ahead of the span are the same before and after the
    // step. The tree must stand right next to the step, which moving one step at a time ensures.
    Out.replace(S.Offset, Forward ? S.Before.size() : S.After.size(), Forward ? S.After : S.Before);
    return Out;
}

TFormChange TFormHistory::Back() const {
    TFormChange C;
    if (!CanUndo()) return C;
    const TStep& S = *FSteps[FStep - 1];
    if (!S.Added) {
        C.Stream = Whole(false);
        return C;
    }
    C.IsRoot = S.IsRoot;
    C.Parent = S.Parent;
    C.Remove.assign(S.Names.rbegin(), S.Names.rend());
    return C;
}

TFormChange TFormHistory::Forward() const {
    TFormChange C;
    if (!CanRedo()) return C;
    const TStep& S = *FSteps[FStep];
    if (!S.Added) {
        C.Stream = Whole(true);
        return C;
    }
    C.IsRoot = S.IsRoot;
    C.Parent = S.Parent;
    // A made-up root to carry the records: its head, the waiting nodes, then the zero byte that
    // closes its children. Nodes is filled because a step that can be redone has been through
    // MovedBack.
    TFormObject Holder;
    Holder.ClassName = "TComponents";
    C.Add = "TPF0" + HeadOf(Holder);
    for (const auto& N : S.Nodes) Assemble(*N, C.Add);
    C.Add += '\0';
    return C;
}

void TFormHistory::MovedBack(const TFormChange& Change) {
    if (!CanUndo()) return;
    TStep& S = *FSteps[FStep - 1];
    if (!S.Added) {
        Rebuild(Change.Stream);
    } else {
        TNode* Into = Find(S.IsRoot, S.Parent);
        const size_t N = S.Names.size();
        S.Nodes.clear();
        // The step's records are the last N children: with 5 children and N = 2, those at 3 and 4
        // move into the step and 3 remain. Later steps are already undone, so nothing sits after
        // them.
        for (size_t I = Into->Children.size() - N; I < Into->Children.size(); ++I) {
            Unindex(Into->Children[I].get());
            S.Nodes.push_back(std::move(Into->Children[I]));
        }
        Into->Children.resize(Into->Children.size() - N);
    }
    --FStep;
}

void TFormHistory::MovedForward(const TFormChange& Change) {
    if (!CanRedo()) return;
    TStep& S = *FSteps[FStep];
    if (!S.Added) {
        Rebuild(Change.Stream);
    } else {
        TNode* Into = Find(S.IsRoot, S.Parent);
        for (auto& N : S.Nodes) {
            // The old parent node may be gone, if undoing further back rebuilt the tree in the
            // meantime.
            N->Parent = Into;
            Index(N.get());
            Into->Children.push_back(std::move(N));
        }
        S.Nodes.clear();
    }
    ++FStep;
}

} // namespace platform
