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

class TStateConnector : public platform::TObject {
    PLATFORM_CLASS(TStateConnector, platform::TObject)

public:
    TStateConnector(TStateControl* AOwner, TStatePathOwner APathOwner);

    // Sets one end: 0 the peer, 1 the source, 2 the target. Refuses (raises
    // "Cannot modify owner of connector") to change the owner end; any other
    // index is ignored.
    void SetPeer(int32_t Index, TStateControl* Value);
    // The peer end, whatever the index.
    TStateControl* GetPeer(int32_t Index) const;

    TStatePath Path() const { return FPath; }
    // The route changes with them: the owner's machine hears of it.
    void SetPath(TStatePath Value);
    int32_t Offset() const { return FOffset; }
    void SetOffset(int32_t Value);

    TStatePath ActualPath() const { return FActualPath; }
    TStatePathOwner PathOwner() const { return FPathOwner; }
    TStateControl* Source() const { return FSource; }
    TStateControl* Target() const { return FTarget; }
    bool Selected() const { return FSelected; }
    void SetSelected(bool Value) { FSelected = Value; }
    const TRect& HitRect() const { return FHitRect; }

    // The route from the source's border to the target's: five points in the
    // machine's client coordinates, and the kind used in FActualPath. False
    // (nothing changed) while an end is missing. Allocates nothing.
    bool GetLines(TConnectorLines& Lines);
    static TRect MakeRect(const TPoint& A, const TPoint& B);
    static TPoint RectCenter(const TRect& R);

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
