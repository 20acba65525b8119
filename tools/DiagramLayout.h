#pragma once
// Automatic layout of a state diagram: Graphviz's layered ("dot") layout,
// read back as positions, snapped to the designer's grid, start states in
// the first layer and stop states in the last. Connectors route themselves
// afterwards, so only the states move.

#include <cstddef>
#include <vector>

#include "platform/Types.h"
#include "statmach/Statmach.h"

namespace diagram_layout {

enum TLayer { lyAny, lyFirst, lyLast };

struct TBox {
    int32_t Width = 80;
    int32_t Height = 32;
    TLayer Layer = lyAny;
};

struct TLink {
    size_t From = 0, To = 0;  // indexes into the boxes
};

constexpr int32_t Grid = 8;

// The top-left corner of each box: layers from the top down, every corner on
// the grid, the whole starting at Origin, no two boxes overlapping. Raises
// platform::Exception when Graphviz cannot lay the graph out.
std::vector<platform::TPoint> LayeredLayout(const std::vector<TBox>& Boxes, const std::vector<TLink>& Links,
                                            platform::TPoint Origin);

// The centres of the boxes as dot itself places them (not snapped, not
// moved), for comparing a layout with dot's own.
std::vector<platform::TPoint> DotCentres(const std::vector<TBox>& Boxes, const std::vector<TLink>& Links);

// How many pairs of links cross, each drawn straight from centre to centre.
size_t Crossings(const std::vector<platform::TPoint>& Centres, const std::vector<TLink>& Links);

// The box and layer of a state control as the layout sees it.
TBox BoxOf(const statmach::TStateControl* State);

// How many straight links, centre to centre, pass through a box other than
// their own two ends (Corners: the boxes' top-left corners).
size_t LinksThroughBoxes(const std::vector<platform::TPoint>& Corners, const std::vector<TBox>& Boxes,
                         const std::vector<TLink>& Links);

// How many connectors owned by States pass through a state control of their
// machine other than their two ends, as they are routed now.
size_t ConnectorsThroughStates(const std::vector<statmach::TStateControl*>& States);

// Each connector owned by States that passes through another state gets the
// first route setting (offset 0) that passes through none; where every
// setting passes through some, the one through the fewest (its own first).
// True when any changed.
bool RouteAroundStates(const std::vector<statmach::TStateControl*>& States);

// The control grows (never shrinks) to at least Width x Height, and so does
// every parent that must hold it, up to the form: an aligned control grows
// with its parent.
bool GrowToHold(platform::TControl* Control, int32_t Width, int32_t Height);

// Lays out States (all of one machine) where they are: the links are the
// connectors between them. The whole keeps its top-left corner (inside the
// machine); the machine, and the form around it, grow to show them all;
// connectors that would pass through a state are routed around it where a
// route setting allows. True when anything changed.
bool ArrangeStates(const std::vector<statmach::TStateControl*>& States);

} // namespace diagram_layout
