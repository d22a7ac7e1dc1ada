/*
 * Builds an upgrade image in memory by filling a layout and passing it to buildImage. The root's
 * requirement selects the bridges, its one child names the firmware, and the component list
 * carries the same firmware record with the payload, so the two places agree.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/component_names.h"
#include "protocol/image_builder.h"

namespace wbu::testing {

// An image that carries firmware 2.18 for every bridge running firmware 1.x, with a payload of
// the given size split into blocks.
inline std::vector<std::uint8_t> firmwareUpgradeImage(std::size_t payloadBytes) {
  protocol::ImageLayout layout;
  layout.identity = {.kind = 258,
                     .component = protocol::SW_COMP_RMU_FILE,
                     .variant = protocol::SW_COPT_MAIN_NONE,
                     .major = 1};
  layout.root.requirement.kind = static_cast<std::uint16_t>(protocol::Requirement::Kind::Range);
  layout.root.requirement.component = 0x8805;  // SW_COMP_5206_MAIN
  layout.root.requirement.variant = 0x9800;    // SW_COPT_MAIN_NONE
  layout.root.requirement.minimumMajor = 1;
  layout.root.requirement.maximumMajor = 1;
  layout.root.requirement.maximumMinor = 99;
  const protocol::ComponentRecord firmware{
      .kind = 258, .component = 0x8805, .variant = 0x9800, .major = 2, .minor = 18};
  layout.root.children.resize(1);
  layout.root.children[0].records = {firmware};
  std::vector<std::uint8_t> payload(payloadBytes);
  // The bytes run 0, 7, 14 and wrap at 256, so i = 37 gives 259, stored as 3. The same size gives
  // the same payload each time.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
  layout.components = {{1, firmware, protocol::makeBlocks(payload)}};
  return protocol::buildImage(layout);
}

}  // namespace wbu::testing
