// Connector routing: an orthogonal grid search around the container's other
// boxes, reduced to corner points, with automatic ends snapped to the border.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "pairboard/Bracket.h"

namespace {

// One cell per unit of the container's area. Cells refer to each other by index, with -1 for none,
// and the start cell keeps parent -1 because it is closed before a neighbour can reach it.
struct Cell {
  unsigned char state = 0;  // 0 free, 1 obstacle, 2 start, 3 end
  int f = 0, g = 0, h = 0;
  bool open = false, closed = false;
  int next = -1;    // link in the open list
  int parent = -1;  // index of the cell it was reached from
};

// The right and bottom edges lie outside, so a box from 10 to 50 covers 10 to 49.
bool Inside(const BRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }
BRect Grow(const BRect& r, int d) { return BRect{r.left - d, r.top - d, r.right + d, r.bottom + d}; }
bool Zero(const BRect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// Side 0 gives the centre; 1 to 4 give the middle of the left, right, top and bottom border. The
// -1 keeps the point on the box's last column or row.
std::pair<int, int> EndPoint(const BRect& r, unsigned char side) {
  int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  if (side == 1) x = r.left;
  if (side == 2) x = r.right - 1;
  if (side == 3) y = r.top;
  if (side == 4) y = r.bottom - 1;
  return {x, y};
}

}  // namespace

bool cConnLine::Route() {
  if (!pContainer || !pFrom || !pTo || pFrom == pTo || Zero(pFrom->Rect) || Zero(pTo->Rect)) return false;
  points.clear();
  const auto start = EndPoint(pFrom->Rect, nFromSide);
  const auto end = EndPoint(pTo->Rect, nToSide);
  // The grid starts at 0,0, so box rectangles are read relative to the container's top left
  // corner.
  const int w = pContainer->Rect.right - pContainer->Rect.left;
  const int h = pContainer->Rect.bottom - pContainer->Rect.top;
  auto inGrid = [w, h](std::pair<int, int> p) { return p.first >= 0 && p.second >= 0 && p.first < w && p.second < h; };
  // Must pass before the grid is allocated and indexed, since `at` does no range check.
  if (w <= 0 || h <= 0 || !inGrid(start) || !inGrid(end)) return false;
  std::vector<Cell> grid(static_cast<size_t>(w) * static_cast<size_t>(h));
  auto at = [w](int x, int y) { return static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x); };
  // Obstacles: every other box with a margin of 4; the two end boxes with
  // their margin too, except along their centre lines (and, for a fixed
  // side, the box itself).
  auto fill = [&](const BRect& r, bool keepCentre) {
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // Clipping to the grid is needed because the margin can push a box near the edge below zero or
    // past the far side.
    for (int y = std::max(0, r.top); y < std::min(h, r.bottom); ++y)
      for (int x = std::max(0, r.left); x < std::min(w, r.right); ++x)
        if (!keepCentre || (x != cx && y != cy)) grid[at(x, y)].state = 1;
  };
  for (CBox* b : pContainer->BoxChildren()) {
    if (b != pFrom && b != pTo) {
      fill(Grow(b->Rect, 4), false);
      continue;
    }
    // The open centre lines form a cross, so an automatic end, which starts at the centre, can
    // leave in four directions but only straight out.
    fill(Grow(b->Rect, 4), true);
    // With the box filled, a fixed end can leave only outward: from the left border, the cells
    // above, below and to the right are blocked, while the centre row in the margin stays open.
    if ((b == pFrom ? nFromSide : nToSide) != 0) fill(b->Rect, false);
  }
  // Set after the obstacles, because those fills can cover both end cells and relax refuses state
  // 1.
  grid[at(start.first, start.second)].state = 2;
  grid[at(end.first, end.second)].state = 3;
  auto heuristic = [&end](int x, int y) { return 10 * (std::abs(x - end.first) + std::abs(y - end.second)); };
  int openHead = -1;
  auto insertOpen = [&](int idx) {
    Cell& c = grid[static_cast<size_t>(idx)];
    c.open = true;
    // Pointing at the link itself lets the head and the middle of the list be handled alike. These
    // pointers stay valid because the grid is never resized.
    int* link = &openHead;
    while (*link >= 0 && grid[static_cast<size_t>(*link)].f < c.f) link = &grid[static_cast<size_t>(*link)].next;
    c.next = *link;
    *link = idx;
  };
  const int startIdx = static_cast<int>(at(start.first, start.second));
  const int endIdx = static_cast<int>(at(end.first, end.second));
  grid[static_cast<size_t>(startIdx)].h = heuristic(start.first, start.second);
  grid[static_cast<size_t>(startIdx)].f = grid[static_cast<size_t>(startIdx)].h;
  insertOpen(startIdx);
  auto relax = [&](int nx, int ny, int cur) {
    if (nx < 0 || ny < 0 || nx >= w || ny >= h) return;
    const int idx = static_cast<int>(at(nx, ny));
    Cell& n = grid[static_cast<size_t>(idx)];
    if (n.closed || n.state == 1) return;
    const Cell& c = grid[static_cast<size_t>(cur)];
    const int step = 10;  // only orthogonal neighbours are expanded
    if (n.open) {
      if (n.f > c.f + step) {
        n.g = step;
        n.f = n.g + n.h;
        n.parent = cur;
      }
      return;
    }
    // g holds the last step alone, so the list is ordered by the distance left to the end, not by
    // the length travelled.
    n.g = step;
    n.h = heuristic(nx, ny);
    n.f = n.g + n.h;
    n.parent = cur;
    // Before the first cell whose f is not smaller: among equals, last in first out.
    n.open = true;
    int* link = &openHead;
    while (*link >= 0 && grid[static_cast<size_t>(*link)].f < n.f) link = &grid[static_cast<size_t>(*link)].next;
    n.next = *link;
    *link = idx;
  };
  bool reached = false;
  while (openHead >= 0) {
    const int cur = openHead;
    Cell& c = grid[static_cast<size_t>(cur)];
    openHead = c.next;
    c.open = false;
    c.closed = true;
    const int x = cur % w, y = cur / w;
    // Vertical neighbours go in first, so on equal f a horizontal one lands ahead of them. With
    // the end to the lower right, the line runs right until its column matches, then down.
    if (end.second < y) {
      relax(x, y - 1, cur);
      relax(x, y + 1, cur);
    } else {
      relax(x, y + 1, cur);
      relax(x, y - 1, cur);
    }
    if (end.first < x) {
      relax(x - 1, y, cur);
      relax(x + 1, y, cur);
    } else {
      relax(x + 1, y, cur);
      relax(x - 1, y, cur);
    }
    if (cur == endIdx) {
      reached = true;
      break;
    }
  }
  // A walled-in end leaves the line without points: nothing is drawn.
  if (!reached || grid[static_cast<size_t>(endIdx)].parent < 0) return false;
  // The walk goes backwards and skips the end cell, so points run from the end box to the start
  // box.
  for (int idx = grid[static_cast<size_t>(endIdx)].parent; idx >= 0; idx = grid[static_cast<size_t>(idx)].parent) {
    points.emplace_back(idx % w, idx / w);
    if (points.size() > 2) {
      const auto a = points[points.size() - 3], m = points[points.size() - 2], b = points.back();
      // The middle of three points goes when it lies on the line between its neighbours: (5,2),
      // (6,2), (7,2) keeps only the outer two.
      const bool collinear = (m.first - a.first) * (b.second - a.second) == (m.second - a.second) * (b.first - a.first);
      const bool between = m.first >= std::min(a.first, b.first) && m.first <= std::max(a.first, b.first) &&
                           m.second >= std::min(a.second, b.second) && m.second <= std::max(a.second, b.second);
      if (collinear && between) points.erase(points.end() - 2);
    }
    if (idx == startIdx) break;
  }
  auto snap = [](std::pair<int, int> p, std::pair<int, int> c, const BRect& r) {
    // The larger offset from the centre picks the border, and a tie goes to top or bottom.
    if (std::abs(p.first - c.first) > std::abs(p.second - c.second))
      return std::make_pair(p.first - c.first > 0 ? r.right - 1 : r.left, p.second);
    return std::make_pair(p.first, p.second - c.second > 0 ? r.bottom - 1 : r.top);
  };
  if (nToSide == 0 && !points.empty()) {
    std::pair<int, int> p = points.front();
    // Take a start box of 0 to 20 both ways and an end box of 60 to 80 across at the same height.
    // The points (69,10), (10,10) lose the first, and (10,10) snaps to (60,10).
    while (!points.empty() && Inside(pTo->Rect, points.front().first, points.front().second)) {
      p = points.front();
      points.erase(points.begin());
    }
    if (!points.empty()) p = points.front();
    points.insert(points.begin(), snap(p, end, pTo->Rect));
  }
  if (nFromSide == 0 && !points.empty()) {
    std::pair<int, int> p = points.back();
    // Continuing that example, (10,10) is dropped as inside the start box, and (60,10) snaps to
    // its right border at (19,10), leaving a line of two points.
    while (!points.empty() && Inside(pFrom->Rect, points.back().first, points.back().second)) {
      p = points.back();
      points.pop_back();
    }
    if (!points.empty()) p = points.back();
    points.push_back(snap(p, start, pFrom->Rect));
  }
  return points.size() > 1;
}
