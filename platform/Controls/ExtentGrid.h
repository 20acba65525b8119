#pragma once
// Where a window's windowless children paint: each child's extent (by its
// index) and a grid of cells listing who reaches each, so painting an area
// or moving one child visits only the children near it.
// Threads: everything here belongs to the thread that runs the loop.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Types.h"

namespace platform {

// The windowless children's paint extents of a window with many of them, laid into a grid of cells,
// so that painting an area asks only the children whose extents meet it.
class TExtentGrid {
public:
    // Records Extents (by index; an empty rectangle for a child that paints
    // nothing) and lays them into cells.
    void Assign(std::vector<TRect> Extents);
    // How many extents are recorded.
    size_t Count() const { return FExtents.size(); }
    // The extent recorded for I (empty when none).
    const TRect& Extent(uint32_t I) const { return FExtents[I]; }
    // Records I's new extent; an extent beyond the cells lays them all out again.
    void Move(uint32_t I, const TRect& Extent);
    // Appends the indices whose cells meet Area, rising and each once: every
    // index whose extent meets Area is among them (and some that only come near).
    void Meeting(const TRect& Area, std::vector<uint32_t>& Out) const;

private:
    void Place();
    // Calls Visit with every cell E reaches.
    template <class F>
    void ForCells(const TRect& E, F&& Visit);

    TRect FArea;
    int32_t FCell = 0;  // pixels a side of a cell
    int32_t FColumns = 0, FRows = 0;
    std::vector<TRect> FExtents;                // by index
    std::vector<std::vector<uint32_t>> FCells;  // indices, rising
};

} // namespace platform
