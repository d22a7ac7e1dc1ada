/*
 * Pins down the memory layout and ownership rules of BSTR strings. The allocation tests read the
 * byte count stored in front of the characters and compare it with the reported length, the
 * terminator and the content. The later tests follow one string through the owning wrapper and
 * through a VARIANT, to show who has to free it.
 */
#include "com/bstr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_support.h"

namespace wbu::com {
namespace {

// The 4 bytes in front of the first character.
uint32_t lengthPrefix(BSTR text) {
  // The pointer addresses the first character, so the prefix lies 4 bytes before it. Text must not
  // be null.
  uint32_t prefix = 0;
  std::memcpy(&prefix, reinterpret_cast<const std::byte*>(text) - sizeof(prefix), sizeof(prefix));
  return prefix;
}

struct AllocCase {
  const char* name;
  std::u16string source;
  // Counted in UTF-16 units and separate from the source, so that a row can copy just a part: 4 of
  // "Tarnwell" gives "Tarn".
  uint32_t len;
};

class SysAllocStringLenTest : public ::testing::TestWithParam<AllocCase> {};

TEST_P(SysAllocStringLenTest, PrefixCountsBytesAndStringIsTerminated) {
  const AllocCase& c = GetParam();
  Bstr text = Bstr::adopt(SysAllocStringLen(c.source.data(), c.len));
  ASSERT_NE(text.get(), nullptr);
  // Two bytes per unit, terminator not counted: the euro sign plus a surrogate pair is 3 units, so
  // the prefix holds 6.
  EXPECT_EQ(lengthPrefix(text.get()), c.len * 2);
  EXPECT_EQ(SysStringLen(text.get()), c.len);
  EXPECT_EQ(text.get()[c.len], u'\0');
  EXPECT_EQ(text.view(), std::u16string_view(c.source).substr(0, c.len));
}

INSTANTIATE_TEST_SUITE_P(Cases, SysAllocStringLenTest,
                         ::testing::Values(AllocCase{"Empty", u"", 0}, AllocCase{"Whole", u"Tarnwell", 8},
                                           AllocCase{"Prefix", u"Tarnwell", 4},
                                           AllocCase{"EmbeddedZeros", std::u16string(u"a\0b\0", 4), 4},
                                           AllocCase{"NonAscii", u"\u20AC\U0001F600", 3}),
                         test::CaseName());

TEST(SysAllocString, StopsAtTheFirstZeroAndMeasuresInCharacters) {
  Bstr text = Bstr::adopt(SysAllocString(u"abc\0def"));
  ASSERT_NE(text.get(), nullptr);
  EXPECT_EQ(lengthPrefix(text.get()), 6u);
  EXPECT_EQ(SysStringLen(text.get()), 3u);
  EXPECT_EQ(text.view(), u"abc");
}

TEST(SysAllocString, NullHandling) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  // Freeing null must do nothing; the test passes by not crashing.
  SysFreeString(nullptr);

  // A null source asks for a zeroed buffer the caller fills in.
  Bstr buffer = Bstr::adopt(SysAllocStringLen(nullptr, 5));
  ASSERT_NE(buffer.get(), nullptr);
  EXPECT_EQ(lengthPrefix(buffer.get()), 10u);
  EXPECT_EQ(buffer.view(), std::u16string(5, u'\0'));
  EXPECT_EQ(buffer.get()[5], u'\0');
  buffer.get()[0] = u'x';
  EXPECT_EQ(buffer.view().front(), u'x');
}

// The prefix is a 32-bit byte count. 0x80000000 characters need 2^32 bytes, which would wrap to 0,
// so the call must fail instead of returning a tiny buffer.
TEST(SysAllocStringLen, RefusesLengthsThePrefixCannotHold) {
  EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
  EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(BstrOwner, MoveTransfersOwnership) {
  Bstr first(u"first");
  const BSTR raw = first.get();
  Bstr second(std::move(first));
  EXPECT_EQ(second.get(), raw);
  // Comparing raw pointers proves the string was handed over, not copied. The source must end up
  // null, or both owners would free it.
  EXPECT_EQ(first.get(), nullptr);  // NOLINT(bugprone-use-after-move): checking the moved-from state

  Bstr third(u"third");
  third = std::move(second);
  EXPECT_EQ(third.get(), raw);
  EXPECT_EQ(third.view(), u"first");
}

TEST(BstrOwner, ReleaseHandsOverTheString) {
  Bstr owner(u"kept");
  BSTR raw = owner.release();
  EXPECT_EQ(owner.get(), nullptr);
  EXPECT_EQ(owner.length(), 0u);
  EXPECT_EQ(SysStringLen(raw), 4u);
  // After release the owner no longer frees the string, so the test has to.
  SysFreeString(raw);
}

TEST(BstrOwner, OutFreesThePreviousStringAndTakesTheNewOne) {
  Bstr owner(u"old");
  // The slot must come back null, since whoever writes through it overwrites the pointer without
  // freeing what was there.
  BSTR* slot = owner.out();
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(*slot, nullptr);
  *slot = SysAllocString(u"new");
  EXPECT_EQ(owner.view(), u"new");
}

TEST(Variant, ClearFreesAnOwnedStringButNotAReferencedOne) {
  VARIANT owned;
  VariantInit(&owned);
  EXPECT_EQ(owned.vt, VT_EMPTY);
  owned.vt = VT_BSTR;
  owned.bstrVal = SysAllocString(u"owned");
  EXPECT_EQ(VariantClear(&owned), S_OK);
  EXPECT_EQ(owned.vt, VT_EMPTY);

  Bstr referenced(u"referenced");
  BSTR slot = referenced.get();
  VARIANT byRef;
  VariantInit(&byRef);
  byRef.vt = VT_BYREF | VT_BSTR;
  // With VT_BYREF the variant points at a BSTR variable that belongs to someone else. Clearing
  // resets the type and leaves the string alone; freeing it here would make the wrapper free it a
  // second time.
  byRef.pbstrVal = &slot;
  EXPECT_EQ(VariantClear(&byRef), S_OK);
  EXPECT_EQ(byRef.vt, VT_EMPTY);
  EXPECT_EQ(referenced.view(), u"referenced");

  EXPECT_EQ(VariantClear(nullptr), E_POINTER);
}

}  // namespace
}  // namespace wbu::com
