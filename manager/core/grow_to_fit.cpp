#include "core/grow_to_fit.h"

#include <algorithm>

namespace wbu::manager {

GrownAxis growToFit(std::span<const DesignedSpan> spans, int32_t extent, int32_t closest) {
  // The design's edges in order; each moves as a whole, whichever spans start or end there.
  std::vector<int32_t> edges{0};
  for (const DesignedSpan& span : spans) {
    edges.push_back(span.start);
    edges.push_back(span.start + std::max(span.length, 0));
  }
  const int32_t end = std::max(extent, *std::ranges::max_element(edges));
  edges.push_back(end);
  std::ranges::sort(edges);
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  const auto edgeIndex = [&edges](int32_t edge) {
    return static_cast<std::size_t>(std::ranges::lower_bound(edges, edge) - edges.begin());
  };

  // The spans by the edge they end at: an edge is placed once every span ending there is, and
  // those spans start at edges placed before.
  std::vector<std::vector<const DesignedSpan*>> endingAt(edges.size());
  for (const DesignedSpan& span : spans) {
    if (span.length > 0) endingAt[edgeIndex(span.start + span.length)].push_back(&span);
  }
  std::vector<int32_t> moved(edges.size());
  moved[0] = edges[0];
  for (std::size_t i = 1; i < edges.size(); ++i) {
    moved[i] = std::max(edges[i], moved[i - 1] + std::min(edges[i] - edges[i - 1], closest));
    for (const DesignedSpan* span : endingAt[i]) {
      moved[i] = std::max(moved[i], moved[edgeIndex(span->start)] + std::max(span->length, span->needed));
    }
  }

  GrownAxis grown;
  grown.spans.reserve(spans.size());
  for (const DesignedSpan& span : spans) {
    const int32_t start = moved[edgeIndex(span.start)];
    const int32_t length = span.length > 0 ? moved[edgeIndex(span.start + span.length)] - start : 0;
    grown.spans.push_back({start, length});
  }
  grown.extent = moved[edgeIndex(end)];
  return grown;
}

}  // namespace wbu::manager
