#pragma once
// TStateControl, the base of every element of a state diagram, and
// TStateNodeBase, the base of the plain state and the decision.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Controls/Control.h"
#include "statmach/Connector.h"
#include "statmach/Forward.h"
#include "statmach/StateKind.h"

namespace platform {
class TCanvas;
class TFiler;
class TReader;
class TWriter;
} // namespace platform

namespace statmach {

// Which end of a transition the verifying control is: tdFrom when it is the
// state being left (the argument is the target), tdTo when it is the target
// (the argument is the state being left).
enum TTransitionDirection { tdFrom, tdTo };

// The element for which PrepareCanvas sets up pen, brush and font.
enum TVisualElement { veShadow, veFrame, vePanel, veText, veConnector };

// A reference from a state control to another (DefaultTransition, TrueState,
// FromState...) and the connector that draws it. The base control holds one
// for each such property of its kind and keeps target and connector in step:
// it clears both when the target goes, resets the connector's offset when
// the control moves and hit-tests the connectors in the order they were made.
// Tools read it; they set it through its property's writer (Property()), so
// the kind's own rules apply.
class TStateReference {
public:
    // The state referred to (nil when none), and the connector that draws the reference.
    //@{
    TStateControl* Target() const { return FTarget; }
    TStateConnector* Connector() const { return FConnector; }
    //@}
    // How the kind describes this reference.
    const TStateReferenceInfo& Info() const { return *FInfo; }
    // The property that holds the reference (DefaultTransition, TrueState...), and which way the
    // run goes along it.
    //@{
    const char* Property() const { return FInfo->Property; }
    TReferenceDirection Direction() const { return FInfo->Direction; }
    //@}
    // The run goes from the owner to the target.
    bool LeadsOut() const { return FInfo->Direction == rdOut; }

private:
    friend class TStateControl;
    TStateControl* FTarget = nullptr;
    TStateConnector* FConnector = nullptr;  // nil for a place not in use
    const TStateReferenceInfo* FInfo = nullptr;
};

// The base of every state: a windowless control on a TStateMachine that the machine enters and
// leaves, with a caption (its hint), references to other states drawn as connectors, and the kind
// that says what it is.
class TStateControl : public platform::TGraphicControl {
    PLATFORM_CLASS(TStateControl, platform::TGraphicControl)

public:
    // Owned by AOwner; its parent must be a TStateMachine.
    explicit TStateControl(platform::TComponent* AOwner);

    // Raises "<class> must have a TStateMachine as parent" for any other
    // parent, after the control has moved there.
    void SetParent(platform::TWinControl* AParent) override;
    // Moving or resizing puts every connector's middle segment back (offset 0).
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;
    // A click at run time requests a transition to this control.
    void Click() override;

    // The machine, or raises "Orphan <class>".
    TStateMachine* GetCheckStateMachine() const;
    // The machine the control is on, or nil.
    TStateMachine* StateMachine() const { return FStateMachine; }

    // The caption: the control's hint text.
    std::string GetHint() const { return Hint(); }
    void SetHint(const std::string& Value) override;
    // What the diagram, the trace and the live view show for the control:
    // its caption, or its name when the caption is empty.
    std::string Label() const { return Hint().empty() ? Name() : Hint(); }

    // What the control is, as checks, exports, layout and the designer ask
    // it: its kind. A descendant class of a kind is of that kind.
    virtual const TStateKind& Kind() const;
    // The references the kind has, in connector order, set or not.
    std::span<const TStateReference> References() const {
        return {FReferences, static_cast<size_t>(ConnectorCount())};
    }
    // The reference held in Property (case-insensitive); nil when the kind has none.
    const TStateReference* FindReference(std::string_view Property) const;
    // Tells the checks what the kind lacks to go on (a decision without a
    // branch, a link without a destination), each problem naming the
    // reference it is about. A kind that can go on without its references
    // (the run may end there, or code chooses) adds nothing.
    virtual void CheckReferences(std::vector<TProblem>& Out);
    // A kind that asks a yes/no question when entered (its references lead
    // out with the events "yes" and "no") has Ask answer it from now on, in
    // place of its handler: Ask gets the default answer and may change it.
    // False, and nothing done, for a kind that asks nothing.
    virtual bool AskWith(std::function<void(bool& Answer)> /*Ask*/) { return false; }
    // The machine this state runs as its sub-diagram (kinds with
    // stRunsMachine); nil for every other kind, and when none is set.
    virtual TStateMachine* SubMachine() const { return nullptr; }

    // How many connectors the control has (one per reference place of its kind).
    int32_t ConnectorCount() const;
    // The connectors in the order they were made; raises std::out_of_range past the last.
    TStateConnector* Connectors(int32_t Index) const;

    // The virtual interface through which the machine runs the diagram and
    // the kinds draw themselves, in this order.
    virtual void SetActive(bool Value);
    // Whether the control is the machine's current state.
    virtual bool GetActive() const;
    // Entering and leaving: the kinds fire their handlers (OnEnterState, OnExitState) here.
    //@{
    virtual void DoOnEnter() {}
    virtual void DoOnExit() {}
    //@}
    // Requests the default transition and returns true, or returns false when
    // there is nowhere to go.
    virtual bool DoDefault() { return false; }
    // Sets Canvas's pen, brush and font for drawing Element of this control.
    virtual void PrepareCanvas(TVisualElement Element, platform::TCanvas* Canvas);
    // Draws the caption inside R.
    virtual void DrawText(const TRect& R);
    // Draws the body: the kind's figure and its caption.
    virtual void DoPaint();
    // Draws the control's connectors on the machine's surface.
    virtual void PaintConnector();
    // The first connector, in the order they were made, whose hit rectangle holds P.
    virtual TStateConnector* HitTest(const TPoint& P);
    // The bounds and every connector's route with its pen, arrow head and handles.
    TRect PaintExtent() override;
    // Verifies one end of a transition: raises to refuse, returns to accept.
    virtual void CheckTransition(TStateControl* Other, TTransitionDirection Direction);

    // Stores the route settings of the connectors as "Connectors": a path
    // ordinal and an offset per connector, in connector order.
    void DefineProperties(platform::TFiler& Filer) override;
    // The reader and writer of "Connectors".
    //@{
    void ReadConnectors(platform::TReader& Reader);
    void WriteConnectors(platform::TWriter& Writer);
    //@}

protected:
    // The connectors go with the control that owns them.
    ~TStateControl() override;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

    // Shadow, body, caption (DoPaint), then the connectors on the machine's
    // surface (PaintConnector). Raises "Recursion detected in
    // TStateControl.Paint" when any state control is already painting.
    void Paint() override;
    // The caption is the hint; the stored text only records the last caption drawn.
    void TextChanged() override {}
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;
    // A new reference with a connector of its own, owned by this control,
    // as Info (one of the kind's) describes it; for the kinds' constructors,
    // in the order of the kind's references. A control has at most two. A
    // reference leading in is drawn from its target: its path belongs to the
    // connector's destination.
    TStateReference* AddReference(const TStateReferenceInfo& Info);
    // Points Reference at Value and its connector at Shown (Value unless the
    // kind draws it elsewhere), watches Value and redraws the machine.
    void SetReference(TStateReference* Reference, TStateControl* Value, TStateControl* Shown);
    // Points Reference at Value and its connector at Value too.
    void SetReference(TStateReference* Reference, TStateControl* Value) {
        SetReference(Reference, Value, Value);
    }
    // Nil for both the target and the connector's end.
    void ClearReference(TStateReference* Reference);
    // Invalidates the whole machine, so connectors crossing it are drawn anew.
    void InvalidateMachine();

private:
    friend class TStateMachine;
    // Asks to hear of Target's removal when it lives under another owner; the
    // owner's own components are heard of anyway.
    void WatchReference(TStateControl* Target);

    TStateMachine* FStateMachine = nullptr;
    // The control's connectors, owned, in the order they were made, each with
    // the reference it draws; this is also their order in the form file. The
    // places in use come first.
    TStateReference FReferences[2];
};

// The base of the nodes and decisions (TStateNode, TStateStart, TStateBoolean): the first one
// placed on a machine without a current state becomes it.
class TStateNodeBase : public TStateControl {
    PLATFORM_CLASS(TStateNodeBase, TStateControl)

protected:
    ~TStateNodeBase() override = default;  // freed by TObject::Free or its owner; platform::TOwned<T> in a scope

public:
    // Owned by AOwner.
    using TStateControl::TStateControl;
    // The first node placed on a machine without a current state becomes it.
    void SetParent(platform::TWinControl* AParent) override;
};

} // namespace statmach
