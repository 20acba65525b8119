#pragma once
// Off-page links: an outgoing link leads to its partner link, the partner (an
// incoming link) leads on to an ordinary state. No line joins the two.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include "statmach/StateControl.h"

namespace statmach {

enum TLinkDirection { ldIncoming, ldOutgoing };

// The base class of off-page links (TStateLink).
class TStateLinkBase : public TStateControl {
    PLATFORM_CLASS(TStateLinkBase, TStateControl)

protected:
    ~TStateLinkBase() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    using TStateControl::TStateControl;
};

// An off-page link: a small circle that stands for a line too long to draw. An outgoing link leads
// to another link; entering a link goes on at once to its destination.
class TStateLink : public TStateLinkBase {
    PLATFORM_CLASS(TStateLink, TStateLinkBase)

protected:
    ~TStateLink() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner; its parent must be a TStateMachine.
    explicit TStateLink(platform::TComponent* AOwner);

    // "link": Destination, leading out; entering a link goes on at once.
    static const TStateKind& StaticKind();
    const TStateKind& Kind() const override { return StaticKind(); }
    // Without a destination the run ends at the link.
    void CheckReferences(std::vector<TProblem>& Out) override;

    // Where the run goes on from the link (nil: the run ends there).
    TStateControl* Destination() const { return FDestination->Target(); }
    // A link as destination makes this link outgoing (and draws no line); any
    // other control makes it incoming, with its connector drawn to the control.
    void SetDestination(TStateControl* Value);
    // Incoming (it leads to a state, drawn with a line) or outgoing (it leads to another link,
    // drawn without one).
    TLinkDirection Direction() const { return FDirection; }
    // A change of direction drops the destination.
    void SetDirection(TLinkDirection Value);
    // The connector that draws the destination (drawn for an incoming link only).
    TStateConnector* LinkConnector() const { return FDestination->Connector(); }

    bool DoDefault() override;
    void PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas) override;
    void DoPaint() override;
    void PaintConnector() override;
    void CheckTransition(TStateControl* Other, TTransitionDirection Direction) override;
    // Keeps the link square: a new width wins, else a new height.
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

private:
    TStateReference* FDestination = nullptr;
    TLinkDirection FDirection = ldOutgoing;
};

} // namespace statmach
