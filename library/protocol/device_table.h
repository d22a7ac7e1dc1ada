#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/discovery.h"

namespace wbu::protocol {

// True when a ranks at or above b: a higher IP address (byte by byte, unsigned), or the same
// address and a serial number that does not compare below b's.
bool ranksAtOrAbove(const DeviceRecord& a, const DeviceRecord& b);

// The bridges of the last scan in ascending order; a device index is a position here.
class DeviceTable {
 public:
  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  const DeviceRecord& at(std::size_t index) const { return records_.at(index); }
  bool isValidIndex(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < size();
  }
  bool containsId(std::uint32_t id) const;

  // Places the record before the first one that ranks at or above it, so that of two records
  // with the same address and serial number the later comes first.
  void insert(DeviceRecord record);
  void clear() { records_.clear(); }

  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }

 private:
  std::vector<DeviceRecord> records_;
};

}  // namespace wbu::protocol
