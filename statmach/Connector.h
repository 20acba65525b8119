#pragma once
// The connector: the arrowed line that joins a state control to the control it
// leads to or comes from. A plain object owned by one state control.
// Threads: everything here belongs to the thread that runs the loop; only
// posting is safe from other threads (platform/Application.h).

#include <array>
#include <cstdint>

#include "platform/Component.h"
#include "platform/Types.h"
#include "statmach/Forward.h"

namespace statmach {

using platform::TPoint;
using platform::TRect;

// Which end of a connector is the control that owns it.
enum TStatePathOwner : uint8_t { poOwnedBySource, poOwnedByDestination };

// The kind of route requested for a connector; stored in form files as its ordinal.
enum TStatePath : uint8_t { spAuto, spDirect, spLeftRight, spTopBottom, spTopLeft, spRightBottom };

// The five points of a connector's route.
using TConnectorLines = std::array<TPoint, 5>;

// A connector: the line a reference between two states is drawn as, from the source's border to the
// target's, with an arrow head. Its route (Path, Offset) is stored in form files and can be dragged
// in the designer.
class TStateConnector : public platform::TObject {
    PLATFORM_CLASS(TStateConnector, platform::TObject)

public:
    // A connector of AOwner; APathOwner says which end's control keeps its route in the form file.
    TStateConnector(TStateControl* AOwner, TStatePathOwner APathOwner);

    // Sets one end: 0 the peer, 1 the source, 2 the target. Refuses (raises
    // "Cannot modify owner of connector") to change the owner end; any other
    // index is ignored.
    void SetPeer(int32_t Index, TStateControl* Value);
    // The peer end, whatever the index.
    TStateControl* GetPeer(int32_t Index) const;

    // The kind of route asked for (spAuto: chosen by where the ends lie).
    TStatePath Path() const { return FPath; }
    // The route changes with them: the owner's machine hears of it.
    void SetPath(TStatePath Value);
    // How far the middle segment is moved from its place, in pixels; the route changes with it.
    //@{
    int32_t Offset() const { return FOffset; }
    void SetOffset(int32_t Value);
    //@}

    // The kind of route the last GetLines took; which end keeps the route in the form file.
    //@{
    TStatePath ActualPath() const { return FActualPath; }
    TStatePathOwner PathOwner() const { return FPathOwner; }
    //@}
    // The ends: where the run comes from and goes to (nil while not set).
    //@{
    TStateControl* Source() const { return FSource; }
    TStateControl* Target() const { return FTarget; }
    //@}
    // Selected in the designer (drawn with its handles).
    //@{
    bool Selected() const { return FSelected; }
    void SetSelected(bool Value) { FSelected = Value; }
    //@}
    // Where a press hits the connector, in the machine's client coordinates.
    const TRect& HitRect() const { return FHitRect; }

    // The route from the source's border to the target's: five points in the
    // machine's client coordinates, and the kind used in FActualPath. False
    // (nothing changed) while an end is missing. Allocates nothing.
    bool GetLines(TConnectorLines& Lines);
    // The rectangle with corners A and B (either order), and a rectangle's centre.
    //@{
    static TRect MakeRect(const TPoint& A, const TPoint& B);
    static TPoint RectCenter(const TRect& R);
    //@}

    // Draws the route and its arrow head on the source's machine with the
    // pen that canvas has; at design time also the handles of the selected
    // connector, and refreshes the hit rectangle.
    void Paint();
    // Whether P (machine client coordinates) lies in the hit rectangle.
    bool HitTest(const TPoint& P) const;
    // The dotted line between the centres of the two controls, drawn with an
    // XOR pen on the source's machine, so drawing it twice takes it away.
    void PaintFlipLine();

private:
    bool FSelected = false;
    int32_t FOffset = 0;
    TStatePath FPath = spAuto;
    TStatePath FActualPath = spAuto;
    TStatePathOwner FPathOwner;
    TStateControl* FSource = nullptr;
    TStateControl* FTarget = nullptr;
    TRect FHitRect{};
};

} // namespace statmach
