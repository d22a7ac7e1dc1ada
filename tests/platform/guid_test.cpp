/*
 * Checks the text form of GUIDs and the messages made from HRESULT codes. Parsing and formatting
 * are tested against each other, first on one sample, then on well-known interface ids, and a list
 * of near misses shows how strict the parser is. The tests share no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "com/activation.h"
#include "com/types.h"
#include "test_support.h"

namespace wbu::com {
namespace {

TEST(Guid, ParsesFieldsAndFormatsBack) {
  const auto guid = parseGuid("{FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB}");
  ASSERT_TRUE(guid.has_value());
  EXPECT_EQ(guid->Data1, 0xFCE85040u);
  EXPECT_EQ(guid->Data2, 0xFF2Fu);
  EXPECT_EQ(guid->Data3, 0x4E27u);
  // The first three fields are numbers, while the last two groups are plain bytes in reading
  // order, with the hyphen between 9CAC and DD9C dropped.
  const uint8_t data4[8] = {0x9C, 0xAC, 0xDD, 0x9C, 0x5C, 0x30, 0xCB, 0xEB};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(guid->Data4[i], data4[i]) << "byte " << i;
  EXPECT_EQ(formatGuid(*guid), "{FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB}");
}

TEST(Guid, AcceptsLowerCaseAndFormatsUpperCase) {
  const auto guid = parseGuid("{fce85040-ff2f-4e27-9cac-dd9c5c30cbeb}");
  ASSERT_TRUE(guid.has_value());
  EXPECT_EQ(formatGuid(*guid), "{FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB}");
}

TEST(Guid, EqualityComparesEveryByte) {
  // Dereferenced without a check, so this relies on the sample text being parseable.
  GUID a = *parseGuid("{FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB}");
  GUID b = a;
  EXPECT_EQ(a, b);
  // Flips one bit of the last byte, 0xEB to 0xEA, so a comparison that stopped early would still
  // call them equal.
  b.Data4[7] ^= 1;
  EXPECT_NE(a, b);
}

struct KnownIid {
  const char* name;
  IID iid;
  const char* text;
};

class KnownIidTest : public ::testing::TestWithParam<KnownIid> {};

TEST_P(KnownIidTest, MatchesItsRegistryForm) {
  EXPECT_EQ(formatGuid(GetParam().iid), GetParam().text);
  // The parser returns an optional; an empty one compares unequal to the id, so a failed parse
  // fails here too.
  EXPECT_EQ(parseGuid(GetParam().text), GetParam().iid);
}

INSTANTIATE_TEST_SUITE_P(
    Interfaces, KnownIidTest,
    ::testing::Values(KnownIid{"IUnknown", IID_IUnknown, "{00000000-0000-0000-C000-000000000046}"},
                      KnownIid{"IDispatch", IID_IDispatch, "{00020400-0000-0000-C000-000000000046}"},
                      KnownIid{"IClassFactory", IID_IClassFactory, "{00000001-0000-0000-C000-000000000046}"}),
    test::CaseName());

class MalformedGuidTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MalformedGuidTest, IsRejected) { EXPECT_FALSE(parseGuid(GetParam()).has_value()) << GetParam(); }

// Several rows keep the correct total length, so a length check alone can't reject them: the moved
// hyphen, the missing one, the sign and the inner space. The last two matter because common number
// parsers such as strtoul skip leading spaces and accept a sign.
INSTANTIATE_TEST_SUITE_P(Texts, MalformedGuidTest,
                         ::testing::Values("",                                           //
                                           "FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB",       // no braces
                                           "(FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB)",     // wrong brackets
                                           "{FCE85040-FF2F-4E27-9CAC-DD9C5C30CBE}",      // short
                                           "{FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEBB}",    // long
                                           "{FCE8504-0FF2F-4E27-9CAC-DD9C5C30CBEB}",     // hyphen moved
                                           "{FCE85040-FF2F-4E27-9CACDDD9C5C30CBEB}",     // hyphen missing
                                           "{FCE8504G-FF2F-4E27-9CAC-DD9C5C30CBEB}",     // not hex
                                           "{+CE85040-FF2F-4E27-9CAC-DD9C5C30CBEB}",     // sign
                                           "{FCE85040-FF2F-4E27-9CAC- D9C5C30CBEB}",     // space
                                           " {FCE85040-FF2F-4E27-9CAC-DD9C5C30CBEB}"));  // leading space

struct DescribedCode {
  HRESULT code;
  const char* expected;
};

class DescribeHResultTest : public ::testing::TestWithParam<DescribedCode> {};

TEST_P(DescribeHResultTest, NamesTheCodeAndShowsItsValue) {
  EXPECT_EQ(describeHResult(GetParam().code), GetParam().expected);
}

// Known codes get a name. For others the top bit decides the word: 0x8BADF00D has it set and reads
// "error", 2 doesn't and reads "status". ERROR_MOD_NOT_FOUND is 126, or 0x7E, which the macro puts
// into the low half of 0x80070000.
INSTANTIATE_TEST_SUITE_P(
    Codes, DescribeHResultTest,
    ::testing::Values(DescribedCode{S_OK, "success (0x00000000)"},
                      DescribedCode{REGDB_E_CLASSNOTREG, "class not registered (0x80040154)"},
                      DescribedCode{HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND),
                                    "module cannot be loaded (0x8007007E)"},
                      DescribedCode{static_cast<HRESULT>(0x8BADF00Du), "error 0x8BADF00D"},
                      DescribedCode{2, "status 0x00000002"}));

}  // namespace
}  // namespace wbu::com
