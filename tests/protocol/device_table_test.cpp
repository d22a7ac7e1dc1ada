/*
 * Checks that the device table keeps itself sorted on insert, by address and then by serial
 * number, and which indexes and ids it accepts. The tests give each record its own id, so the
 * order can be read back as a plain list of ids.
 */
#include "protocol/device_table.h"

#include <gtest/gtest.h>

namespace wbu::protocol {
namespace {

DeviceRecord record(std::array<std::uint8_t, 4> ip, std::string serial, std::uint32_t id = 0) {
  DeviceRecord r;
  r.ip = ip;
  r.serialNumber = std::move(serial);
  r.id = id;
  return r;
}

std::vector<std::uint32_t> ids(const DeviceTable& table) {
  std::vector<std::uint32_t> result;
  for (const DeviceRecord& r : table) result.push_back(r.id);
  return result;
}

TEST(DeviceTable, OrdersByAddressBytesNumericallyNotAsText) {
  DeviceTable table;
  table.insert(record({10, 0, 0, 20}, "A", 1));
  table.insert(record({10, 0, 0, 3}, "A", 2));
  table.insert(record({192, 168, 0, 1}, "A", 3));
  table.insert(record({9, 255, 255, 255}, "A", 4));
  EXPECT_EQ(ids(table), (std::vector<std::uint32_t>{4, 2, 1, 3}));
}

TEST(DeviceTable, SameAddressOrdersBySerialAndTheLaterEqualComesFirst) {
  DeviceTable table;
  table.insert(record({10, 0, 0, 1}, "B", 1));
  table.insert(record({10, 0, 0, 1}, "A", 2));
  table.insert(record({10, 0, 0, 1}, "B", 3));
  table.insert(record({10, 0, 0, 1}, "\xE9", 4));  // bytes compare unsigned: above "B"
  // Ids 1 and 3 share address and serial; 3 went in later and so stands before 1.
  EXPECT_EQ(ids(table), (std::vector<std::uint32_t>{2, 3, 1, 4}));
}

TEST(DeviceTable, IndexRuleAndIds) {
  DeviceTable table;
  EXPECT_FALSE(table.isValidIndex(0));
  table.insert(record({10, 0, 0, 1}, "A", 7));
  EXPECT_TRUE(table.isValidIndex(0));
  EXPECT_FALSE(table.isValidIndex(1));
  EXPECT_FALSE(table.isValidIndex(-1));
  EXPECT_TRUE(table.containsId(7));
  EXPECT_FALSE(table.containsId(8));
}

}  // namespace
}  // namespace wbu::protocol
