/*
 * Tests the key derivation of the real Qelvox library and the wrapper that loads it. Keys are
 * compared as hex text with fixed vectors for 5 and 13 byte lengths, and other lengths must give
 * zeros. The loading tests put a missing, broken or incomplete library in a temporary folder and
 * check the reported result, then that a good file is picked up by the same wrapper object. A
 * call's load result has to be checked before its keys mean anything, which is why the key tests
 * assert Called first.
 */
#include "keygen/qelvox_dll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "test_support.h"

namespace wbu::platform {
namespace {

namespace fs = std::filesystem;
using com::test::TempDir;

// The real library, where the build puts it: beside tarnwell.
const fs::path kQelvoxFolder = fs::path(WBU_QELVOX_LIBRARY).parent_path();

// Two uppercase digits for each byte, so {0x02, 0xCB} gives "02CB" and an empty key gives an empty
// string. The buffer holds the two digits and the terminator.
std::string hex(const std::vector<uint8_t>& key) {
  std::string text;
  for (const uint8_t byte : key) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(byte));
    text += digits;
  }
  return text;
}

std::array<std::string, 4> hexKeys(const KeyGenCall& call) {
  return {hex(call.keys[0]), hex(call.keys[1]), hex(call.keys[2]), hex(call.keys[3])};
}

// Builds a new QelvoxDll for each call, so no test depends on what an earlier call left in the
// wrapper. Tests about the wrapper's own state keep one object instead.
KeyGenCall keyGen(std::string_view phrase, int32_t keyLength) {
  QelvoxDll library(kQelvoxFolder);
  return library.KeyGen(phrase, keyLength);
}

// ---- The keys ----

struct KeyVector {
  const char* name;
  // A view without a copy; the vectors point it at string literals, which outlive the tests.
  std::string_view phrase;
  int32_t keyLength;
  std::array<std::string, 4> keys;
};

void PrintTo(const KeyVector& vector, std::ostream* out) { *out << vector.name; }

class QelvoxKeyTest : public ::testing::TestWithParam<KeyVector> {};

TEST_P(QelvoxKeyTest, DerivesTheKeysOfThePhrase) {
  const KeyGenCall call = keyGen(GetParam().phrase, GetParam().keyLength);
  ASSERT_EQ(call.load, KeyGenLoad::Called);
  EXPECT_EQ(hexKeys(call), GetParam().keys);
}

// All of "badpw" 40-bit and key 1 of "foobar" (both lengths) and "abc" are the keys bridges
// derive; the rest was worked out apart from this code (Python's hashlib) from the rules in
// key_library.h. 0xE9 is the cp1252 'é': sign-extended into the seed it would change the 40-bit keys.
INSTANTIATE_TEST_SUITE_P(
    Vectors, QelvoxKeyTest,
    ::testing::Values(
        KeyVector{"Badpw40", "badpw", 5, {"02CB778981", "C27236DFB1", "C90C104FA2", "A804571CC0"}},
        KeyVector{"Foobar40", "foobar", 5, {"A4BEB3B8EC", "B697E900C8", "B5D2BB755B", "197EA2ABE7"}},
        KeyVector{"Foobar128",
                  "foobar",
                  13,
                  {"49D68437B1FFB0DB3FDF2D4A93", "42625BA7CE749D02069D9A2213", "30314D69AE6C080368F1FC7B43",
                   "920FC14E88A0DE48AB6CA08CA1"}},
        KeyVector{"Abc128",
                  "abc",
                  13,
                  {"EFEFEEDAE197ED614B582E1490", "D326765660150F2D622B0B4DF0", "8F39363C9F16D770DE8D16D97E",
                   "D935411FB6651BE5E38D46A6DE"}},
        KeyVector{"Empty40", "", 5, {"2627F68597", "15AD1DD294", "DDC4761939", "31F1ADB558"}},
        KeyVector{"Empty128",
                  "",
                  13,
                  {"3B5D3C7D207E37DCEEEDD301E3", "FA1179BFEA9656EE5F8FBF7B05", "FD254F9AE769AAF9AC0BCD0942",
                   "673477B1C3694CEC3A0997E533"}},
        KeyVector{"Cp1252_40", "r\xE9seau", 5, {"795370CC93", "DC984C67A1", "C593675E92", "5FABE06A00"}},
        KeyVector{"Cp1252_128",
                  "r\xE9seau",
                  13,
                  {"693918D0738216E612E55B6A0F", "31C48C443E9F8F229EA47A34E3", "74F405A112E8F3835A4AC6E07B",
                   "F6EDC343CAC241907680720518"}},
        // Longer than the 64 bytes MD5 is taken over: the rest counts for 40-bit only.
        KeyVector{"Long40",
                  "The quick brown fox jumps over the lazy dog near the bridge at dawn!!",
                  5,
                  {"F5458953A9", "3ABFB8A114", "23F00CDEE9", "6F5CCCC724"}},
        KeyVector{"Long128",
                  "The quick brown fox jumps over the lazy dog near the bridge at dawn!!",
                  13,
                  {"8B70CE0B66D6EEE27DD42A11B4", "EC93D4B53BDFAF8C0E792056BF", "4EEA9432CA32AA12D46B4B2822",
                   "D4ADA6C3F0B077E96707B9A408"}}),
    com::test::CaseName());

// Guards against bytes above 0x7F being dropped, masked or replaced. It compares the first key
// with that of the plain spelling, which differs in this one byte only.
TEST(QelvoxKeys, TakeBytesAboveAsciiAsTheyAre) {
  for (const int32_t keyLength : {kKeyLength40, kKeyLength128}) {
    const KeyGenCall accented = keyGen("r\xE9seau", keyLength);
    const KeyGenCall plain = keyGen("reseau", keyLength);
    ASSERT_EQ(accented.load, KeyGenLoad::Called);
    EXPECT_NE(accented.keys[0], plain.keys[0]) << "keyLength " << keyLength;
  }
}

// Compares each of the 6 pairs among the four keys, then derives them again through a new wrapper
// to show that nothing random or left over enters the result.
TEST(QelvoxKeys, GiveFourDifferent128BitKeysTheSameAtEveryCall) {
  // Among them a phrase past 64 bytes, and one that is key 2's digit over and over.
  for (const std::string& phrase : {std::string("foobar"), std::string(), std::string("abc"),
                                    std::string(70, 'x'), std::string(70, '2')}) {
    const KeyGenCall first = keyGen(phrase, kKeyLength128);
    ASSERT_EQ(first.load, KeyGenLoad::Called);
    for (std::size_t i = 0; i < first.keys.size(); ++i) {
      for (std::size_t j = i + 1; j < first.keys.size(); ++j) {
        EXPECT_NE(first.keys[i], first.keys[j]) << "\"" << phrase << "\" keys " << i + 1 << " and " << j + 1;
      }
    }
    EXPECT_EQ(keyGen(phrase, kKeyLength128).keys, first.keys) << phrase;
  }
}

TEST(QelvoxKeys, UseThePhraseUpToItsFirstNul) {
  using namespace std::string_view_literals;
  // The sv suffix keeps all 10 characters, NUL and tail included. Built from a plain char pointer
  // the view would end at the NUL, and the test would prove nothing.
  const KeyGenCall call = keyGen("badpw\0tail"sv, kKeyLength40);
  ASSERT_EQ(call.load, KeyGenLoad::Called);
  EXPECT_EQ(hex(call.keys[0]), "02CB778981");
  EXPECT_EQ(keyGen("badpw\0tail"sv, kKeyLength128).keys, keyGen("badpw", kKeyLength128).keys);
}

class QelvoxOtherLengthTest : public ::testing::TestWithParam<int32_t> {};

// A length that is neither 5 nor 13 is still a successful call: the keys have the requested size
// and stay zero. Length 6 gives six zero bytes; 0 and -1 both give empty keys, hence the max.
TEST_P(QelvoxOtherLengthTest, LeavesTheKeysZero) {
  const int32_t keyLength = GetParam();
  const KeyGenCall call = keyGen("badpw", keyLength);
  ASSERT_EQ(call.load, KeyGenLoad::Called);
  for (const auto& key : call.keys) {
    EXPECT_EQ(key, std::vector<uint8_t>(static_cast<std::size_t>(std::max(keyLength, 0)), 0));
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, QelvoxOtherLengthTest, ::testing::Values(0, 1, 4, 6, 12, 14, 16, 29, -1),
                         [](const ::testing::TestParamInfo<int32_t>& length) {
                           // Test names may not contain a minus sign, so -1 becomes "Minus1".
                           return length.param < 0 ? "Minus" + std::to_string(-length.param)
                                                   : std::to_string(length.param);
                         });

// ---- Loading ----

enum class Setup { EmptyFolder, TextFileNamedQelvox, NoExport };

struct FailureCase {
  const char* name;
  Setup setup;
  KeyGenLoad expected;
};

class QelvoxLoadFailureTest : public ::testing::TestWithParam<FailureCase> {};

// One wrapper object is used throughout, so the test also shows that a failure is not remembered:
// two failed calls are followed by one that works once a good library is in place.
TEST_P(QelvoxLoadFailureTest, ReportsTheFailureAndTriesAgainNextCall) {
  TempDir temp;
  const fs::path file = temp.path() / "Qelvox.dll";
  switch (GetParam().setup) {
    case Setup::EmptyFolder:
      break;
    case Setup::TextFileNamedQelvox:
      com::test::writeFile(file, "not a library\n");
      break;
    case Setup::NoExport:
      fs::copy_file(WBU_LIBRARY_WITHOUT_EXPORT, file);
      break;
  }
  QelvoxDll library(temp.path());
  for (int attempt = 0; attempt < 2; ++attempt) {
    const KeyGenCall call = library.KeyGen("badpw", kKeyLength40);
    EXPECT_EQ(call.load, GetParam().expected) << "attempt " << attempt;
    // A failed load gives empty keys, unlike a call with an unsupported length, which gives zeros
    // of the requested size.
    EXPECT_TRUE(std::ranges::all_of(call.keys, [](const auto& key) { return key.empty(); }));
  }

  // A new file, not the old one rewritten: the loader must not get a copy it had loaded before.
  fs::remove(file);
  // copy_file throws if the target exists, so the old file has to be removed first. In the
  // EmptyFolder case there is none, and remove just returns false.
  fs::copy_file(WBU_QELVOX_LIBRARY, file);
  const KeyGenCall call = library.KeyGen("badpw", kKeyLength40);
  EXPECT_EQ(call.load, KeyGenLoad::Called);
  EXPECT_EQ(hex(call.keys[0]), "02CB778981");
}

// The three results separate no file, a file the loader rejects, and a library that loads but
// lacks the function.
INSTANTIATE_TEST_SUITE_P(
    Kinds, QelvoxLoadFailureTest,
    ::testing::Values(FailureCase{"EmptyFolder", Setup::EmptyFolder, KeyGenLoad::NotFound},
                      FailureCase{"TextFileNamedQelvox", Setup::TextFileNamedQelvox, KeyGenLoad::NotLoadable},
                      FailureCase{"NoExport", Setup::NoExport, KeyGenLoad::FunctionMissing}),
    com::test::CaseName());

TEST(QelvoxDll, KeepsTheLibraryLoaded) {
  TempDir temp;
  fs::copy_file(WBU_QELVOX_LIBRARY, temp.path() / "Qelvox.dll");
  QelvoxDll library(temp.path());
  const KeyGenCall first = library.KeyGen("foobar", kKeyLength128);
  ASSERT_EQ(first.load, KeyGenLoad::Called);

  // A loaded library stays mapped after its file is deleted, so the second call succeeds only if
  // the wrapper kept the library open and did not look for the file again.
  fs::remove(temp.path() / "Qelvox.dll");
  const KeyGenCall second = library.KeyGen("foobar", kKeyLength128);
  EXPECT_EQ(second.load, KeyGenLoad::Called);
  EXPECT_EQ(second.keys, first.keys);
}

TEST(QelvoxDll, LooksBesideTheRunningProgram) {
  // Confirms that programFolder gives the folder the build put this test program in; the path
  // check below relies on it.
  ASSERT_TRUE(fs::equivalent(programFolder(), WBU_TEST_PROGRAM_FOLDER));
  QelvoxDll library;
  EXPECT_EQ(library.path(), programFolder() / "Qelvox.dll");
  // The build puts the library beside tarnwell only.
  EXPECT_EQ(library.KeyGen("badpw", kKeyLength40).load, KeyGenLoad::NotFound);

  // The braces matter: with parentheses this would declare a function. An empty folder must give
  // an empty path and not a bare "Qelvox.dll", which the loader would look up in its own search
  // path.
  QelvoxDll noFolder{fs::path()};
  EXPECT_TRUE(noFolder.path().empty());
  EXPECT_EQ(noFolder.KeyGen("badpw", kKeyLength40).load, KeyGenLoad::NotFound);
}

}  // namespace
}  // namespace wbu::platform
