/*
 * Keeps scanned bridges sorted by address and then serial number, by inserting each record at its
 * rank.
 */
#include "protocol/device_table.h"

#include <algorithm>

namespace wbu::protocol {

bool ranksAtOrAbove(const DeviceRecord& a, const DeviceRecord& b) {
  if (a.ip != b.ip) return a.ip > b.ip;  // std::array compares element by element as unsigned bytes
  return a.serialNumber.compare(b.serialNumber) >= 0;
}

bool DeviceTable::containsId(std::uint32_t id) const {
  return std::any_of(records_.begin(), records_.end(), [id](const DeviceRecord& r) { return r.id == id; });
}

void DeviceTable::insert(DeviceRecord record) {
  const auto position =
      std::find_if(records_.begin(), records_.end(),
                   [&record](const DeviceRecord& existing) { return ranksAtOrAbove(existing, record); });
  // If no record ranks at or above the new one, position is the end. Records behind the insertion
  // point move up one index.
  records_.insert(position, std::move(record));
}

}  // namespace wbu::protocol
