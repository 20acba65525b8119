#include "statmach/Connector.h"

#include "platform/Exception.h"
#include "statmach/StateControl.h"

namespace statmach {

PLATFORM_IMPLEMENT_CLASS(TStateConnector)

TStateConnector::TStateConnector(TStateControl* AOwner, TStatePathOwner APathOwner) : FPathOwner(APathOwner) {
    if (FPathOwner == poOwnedBySource)
        FSource = AOwner;
    else
        FTarget = AOwner;
    FPath = spAuto;
    FActualPath = FPath;
}

void TStateConnector::SetPeer(int32_t Index, TStateControl* Value) {
    switch (Index) {
    case 0:
        (FPathOwner == poOwnedBySource ? FTarget : FSource) = Value;
        break;
    case 1:
        if (FPathOwner == poOwnedBySource) throw platform::Exception("Cannot modify owner of connector");
        FSource = Value;
        break;
    case 2:
        if (FPathOwner == poOwnedByDestination) throw platform::Exception("Cannot modify owner of connector");
        FTarget = Value;
        break;
    default:
        break;
    }
}

TStateControl* TStateConnector::GetPeer(int32_t) const {
    return FPathOwner == poOwnedBySource ? FTarget : FSource;
}

void TStateConnector::Paint() {
    // Drawing arrives with the canvas.
}

} // namespace statmach
