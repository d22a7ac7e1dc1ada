/*
 * Pins how network bytes become a component record and back, and which fields decide whether two
 * records are the same component. The kind governs both: it selects the byte order of the other
 * fields and the set of fields compared.
 */
#include "protocol/component_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace wbu::protocol {
namespace {

using Bytes = std::array<std::uint8_t, ComponentRecord::kSize>;

TEST(ComponentRecord, SoftwareRecordReadsBigEndian) {
  const Bytes bytes{0x01, 0x02, 0x00, 0x00, 0x88, 0x02, 0x98, 0x00, 0x00, 0x01, 0x00, 0x00, 0, 0, 0, 0};
  const ComponentRecord record = ComponentRecord::fromNetwork(bytes);
  EXPECT_EQ(record.kind, 258);
  EXPECT_EQ(record.component, 0x8802);
  EXPECT_EQ(record.variant, 0x9800);
  EXPECT_EQ(record.major, 1);
  EXPECT_EQ(record.minor, 0);
  EXPECT_EQ(record.toNetwork(), bytes);
}

// The kind itself is still big-endian, giving 7, but the other fields come out low byte first:
// 0x12 0x34 becomes 0x3412 and 0x02 0x00 becomes 2. Writing must undo this, so the same bytes
// return.
TEST(ComponentRecord, UnknownKindsStayAsTheBytesLie) {
  const Bytes bytes{0x00, 0x07, 0x00, 0x00, 0x12, 0x34, 0, 0, 0x02, 0x00, 0x05, 0x00, 0xAA, 0xBB, 0xCC, 0xDD};
  const ComponentRecord record = ComponentRecord::fromNetwork(bytes);
  EXPECT_EQ(record.kind, 7);
  EXPECT_EQ(record.component, 0x3412);
  EXPECT_EQ(record.major, 2);
  EXPECT_EQ(record.minor, 5);
  EXPECT_EQ(record.toNetwork(), bytes);
}

TEST(ComponentRecord, EqualityComparesWhatTheKindMakesSignificant) {
  // For a product, kind 257, a different minor, aux or extra changes nothing.
  ComponentRecord product{.kind = 257, .component = 0x8002, .variant = 0x9000, .major = 0xA000, .minor = 1};
  ComponentRecord productOtherMinor = product;
  productOtherMinor.minor = 2;
  productOtherMinor.aux = 9;
  productOtherMinor.extra = {1, 2};
  EXPECT_TRUE(sameComponent(product, productOtherMinor));

  // For software, kind 258, the minor counts: 1.5 and 1.6 differ.
  ComponentRecord software{.kind = 258, .component = 0x8805, .variant = 0x9800, .major = 1, .minor = 5};
  ComponentRecord softwareOtherMinor = software;
  softwareOtherMinor.minor = 6;
  EXPECT_FALSE(sameComponent(software, softwareOtherMinor));

  ComponentRecord otherKind = software;
  otherKind.kind = 257;
  EXPECT_FALSE(sameComponent(software, otherKind));

  // For kind 7 the kind alone decides, though component and major differ here.
  const ComponentRecord seven{.kind = 7, .component = 1};
  const ComponentRecord sevenElse{.kind = 7, .component = 2, .major = 3};
  EXPECT_TRUE(sameComponent(seven, sevenElse));
}

}  // namespace
}  // namespace wbu::protocol
