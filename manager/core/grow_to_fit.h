#pragma once

// A window's design is the least it shows: a control whose text needs more room than its designed
// size grows, and whatever lies after it moves on as far as it must to stay clear of it, so that
// the design's order and alignments stay. Its container grows along when its margin runs out.
//
// This works along one axis at a time and knows nothing of pixels or twips: every value is in
// the one unit the caller uses.

#include <cstdint>
#include <span>
#include <vector>

namespace wbu::manager {

// A control along the axis: where it starts in its container and how long it is in the design,
// and the length its contents need (the design's length is kept when that is more).
struct DesignedSpan {
  int32_t start = 0;
  int32_t length = 0;
  int32_t needed = 0;
};

struct PlacedSpan {
  int32_t start = 0;
  int32_t length = 0;

  friend bool operator==(const PlacedSpan&, const PlacedSpan&) = default;
};

struct GrownAxis {
  std::vector<PlacedSpan> spans;  // in the order of the designed spans
  int32_t extent = 0;             // the container's new length

  friend bool operator==(const GrownAxis&, const GrownAxis&) = default;
};

// The edges of the design (each span's start and end, and the container's end at `extent`) stay
// where they are unless pushed on: a span that needs more length pushes its end, and every edge
// keeps at least `closest` from the edge before it, or its designed distance where that was less.
// Edges that coincide in the design still do, and none passes another. A span of no length keeps
// none. The container ends no sooner than the spans it holds.
GrownAxis growToFit(std::span<const DesignedSpan> spans, int32_t extent, int32_t closest);

}  // namespace wbu::manager
