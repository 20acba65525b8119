/*
 * Indexes child extents by grid cell so that a query reads only the cells its area overlaps.
 * Assign stores the extents and Place derives the covered area, the cell size and the cell lists
 * from them. Meeting gathers candidates from those lists, while Move patches them or has Place
 * rebuild everything.
 */
#include "platform/Controls/ExtentGrid.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {
constexpr int32_t SmallestCell = 128;  // pixels a side of a cell, at the least
// Cells at most: the grid of a window whose children lie far apart has
// coarser cells rather than millions of empty ones.
constexpr int64_t MaxCells = 1 << 16;
// Right and bottom edges are exclusive, so callers pass the edge minus one: with 128-pixel cells,
// an extent from 0 to 128 stays in cell 0.
int32_t CellOf(int32_t V, int32_t Origin, int32_t Cell) { return (V - Origin) / Cell; }
bool Contains(const TRect& Outer, const TRect& Inner) {
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right && Inner.Bottom <= Outer.Bottom;
}
} // namespace

template <class F>
void TExtentGrid::ForCells(const TRect& E, F&& Visit) {
    if (IsRectEmpty(E)) return;
    for (int32_t Y = CellOf(E.Top, FArea.Top, FCell); Y <= CellOf(E.Bottom - 1, FArea.Top, FCell); ++Y)
        for (int32_t X = CellOf(E.Left, FArea.Left, FCell); X <= CellOf(E.Right - 1, FArea.Left, FCell); ++X)
            Visit(FCells[static_cast<size_t>(Y) * FColumns + X]);
}

void TExtentGrid::Assign(std::vector<TRect> Extents) {
    FExtents = std::move(Extents);
    // One form for all empty extents lets Move's equality test treat them as unchanged.
    for (TRect& E : FExtents)
        if (IsRectEmpty(E)) E = {};
    Place();
}

void TExtentGrid::Place() {
    FArea = {};
    bool Any = false;
    for (const TRect& E : FExtents) {
        if (IsRectEmpty(E)) continue;
        if (Any)
            UnionRect(FArea, FArea, E);
        else
            FArea = E;
        Any = true;
    }
    FCell = SmallestCell;
    // An area 100000 pixels square needs 782 x 782 cells at 128, 391 x 391 at 256 and 196 x 196 at
    // 512, where doubling stops. Without extents both spans are 0.
    auto Span = [&](int32_t Low, int32_t High) { return Any ? int64_t{CellOf(High - 1, Low, FCell)} + 1 : 0; };
    while (Span(FArea.Left, FArea.Right) * Span(FArea.Top, FArea.Bottom) > MaxCells) FCell *= 2;
    FColumns = static_cast<int32_t>(Span(FArea.Left, FArea.Right));
    FRows = static_cast<int32_t>(Span(FArea.Top, FArea.Bottom));
    FCells.assign(static_cast<size_t>(FColumns) * FRows, {});
    for (size_t I = 0; I < FExtents.size(); ++I)
        ForCells(FExtents[I], [I](std::vector<uint32_t>& Cell) { Cell.push_back(static_cast<uint32_t>(I)); });
}

void TExtentGrid::Meeting(const TRect& Area, std::vector<uint32_t>& Out) const {
    TRect Seen;
    // Clipping to FArea keeps the cell indices below within FCells.
    if (FColumns == 0 || !IntersectRect(Seen, Area, FArea)) return;
    const size_t Start = Out.size();
    for (int32_t Y = CellOf(Seen.Top, FArea.Top, FCell); Y <= CellOf(Seen.Bottom - 1, FArea.Top, FCell); ++Y)
        for (int32_t X = CellOf(Seen.Left, FArea.Left, FCell); X <= CellOf(Seen.Right - 1, FArea.Left, FCell); ++X) {
            const auto& Cell = FCells[static_cast<size_t>(Y) * FColumns + X];
            Out.insert(Out.end(), Cell.begin(), Cell.end());
        }
    // An extent spanning several cells is gathered repeatedly; sorting makes the repeats adjacent
    // for unique. Entries before Start stay untouched.
    std::sort(Out.begin() + static_cast<ptrdiff_t>(Start), Out.end());
    Out.erase(std::unique(Out.begin() + static_cast<ptrdiff_t>(Start), Out.end()), Out.end());
}

void TExtentGrid::Move(uint32_t I, const TRect& Extent) {
    TRect& Old = FExtents[I];
    const TRect New = IsRectEmpty(Extent) ? TRect{} : Extent;
    if (Old == New) return;
    if (!IsRectEmpty(New) && (FColumns == 0 || !Contains(FArea, New))) {
        // Beyond the cells: laid out again from the record.
        Old = New;
        Place();
        return;
    }
    // Must precede the assignment to Old, which still tells which cells list I.
    ForCells(Old, [I](std::vector<uint32_t>& Cell) {
        auto It = std::lower_bound(Cell.begin(), Cell.end(), I);
        if (It != Cell.end() && *It == I) Cell.erase(It);
    });
    Old = New;
    ForCells(New, [I](std::vector<uint32_t>& Cell) {
        auto It = std::lower_bound(Cell.begin(), Cell.end(), I);
        if (It == Cell.end() || *It != I) Cell.insert(It, I);
    });
}

} // namespace platform
