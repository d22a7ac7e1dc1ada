/*
 * Exercises the loader of Language.DLL against libraries built for the tests and against folders
 * where loading has to fail. Lookups mostly go through lookUp, which fills a new buffer with
 * spaces, makes one call and returns the load state together with the text found. The load state
 * tells whether the function was reached, and the result tells whether it had a text. A loaded
 * library stays with its LanguageDll object while a missing one is searched for again, so tests
 * about several calls keep using one object.
 */
#include "language/language_dll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "text/cp1252.h"

namespace wbu::platform {
namespace {

namespace fs = std::filesystem;
using com::test::TempDir;

// The text up to the NUL, or everything when the library wrote none.
std::string textIn(const std::vector<char>& buffer) {
  // Without a NUL, find returns end() and the length becomes the full buffer size, so the string
  // is never read past the buffer.
  return std::string(buffer.data(),
                     static_cast<std::size_t>(std::ranges::find(buffer, '\0') - buffer.begin()));
}

struct Lookup {
  LanguageCall call;
  std::string text;
};

// The buffer starts as spaces, not zeros: a library that writes nothing then gives a string of
// spaces, which cannot be mistaken for an empty text it wrote itself.
Lookup lookUp(LanguageLibrary& library, int32_t id, std::size_t size = 1000) {
  std::vector<char> buffer(size, ' ');
  const LanguageCall call = library.GetResourceString(id, buffer);
  return {call, textIn(buffer)};
}

const fs::path kAnsweringFolder = fs::path(WBU_ANSWERING_LIBRARY).parent_path();
const fs::path kGermanFolder = fs::path(WBU_GERMAN_LIBRARY).parent_path();

TEST(LanguageDll, CallsGetResourceStringOfTheLibraryInTheFolder) {
  LanguageDll library(kAnsweringFolder);

  const Lookup title = lookUp(library, 12100);
  EXPECT_EQ(title.call.load, LanguageLoad::Called);
  EXPECT_EQ(title.call.result, 1);
  EXPECT_EQ(title.text, "Fixture title");

  // Called with result 0 means that the function ran and has no text for this id, which is
  // different from a failed load.
  const Lookup unknown = lookUp(library, 12101);
  EXPECT_EQ(unknown.call.load, LanguageLoad::Called);
  EXPECT_EQ(unknown.call.result, 0);
}

// For id 1 the fixture library writes the size it was given as text, so "1000" and "7" show that
// the size follows the caller's buffer and is not fixed.
TEST(LanguageDll, PassesTheBufferAndItsSize) {
  LanguageDll library(kAnsweringFolder);
  EXPECT_EQ(lookUp(library, 1, 1000).text, "1000");
  EXPECT_EQ(lookUp(library, 1, 7).text, "7");
}

TEST(LanguageDll, LoadsOnceAndKeepsTheLibrary) {
  LanguageDll library(kAnsweringFolder);
  // The library counts its calls in a static that a reload would reset.
  EXPECT_EQ(lookUp(library, 2).text, "1");
  EXPECT_EQ(lookUp(library, 2).text, "2");
  EXPECT_EQ(lookUp(library, 2).text, "3");
}

// NoFolder is a path that does not exist, while NoFolderGiven is an empty path. Both have to end
// as NotFound.
enum class Setup {
  EmptyFolder,
  NoFolder,
  NoFolderGiven,
  TextFileNamedLanguageDll,
  FolderNamedLanguageDll,
  NoExport
};

struct FailureCase {
  const char* name;
  Setup setup;
  LanguageLoad expected;
};

class LanguageDllFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LanguageDllFailureTest, ReportsTheKindOfFailure) {
  TempDir temp;
  fs::path folder = temp.path();
  switch (GetParam().setup) {
    case Setup::EmptyFolder:
      break;
    case Setup::NoFolder:
      folder /= "missing";
      break;
    case Setup::NoFolderGiven:
      folder.clear();
      break;
    case Setup::TextFileNamedLanguageDll:
      com::test::writeFile(folder / "Language.DLL", "12100 \"Not a library\"\n");
      break;
    case Setup::FolderNamedLanguageDll:
      fs::create_directory(folder / "Language.DLL");
      break;
    case Setup::NoExport:
      // This case leaves the temporary folder unused and points at a real library that loads but
      // lacks the function.
      folder = fs::path(WBU_LIBRARY_WITHOUT_EXPORT).parent_path();
      break;
  }
  LanguageDll library(folder);
  std::vector<char> buffer(1000, ' ');
  // The second attempt uses the same object, so a first failure must not change what the next call
  // reports while the folder stays as it is.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(library.GetResourceString(12100, buffer).load, GetParam().expected) << "attempt " << attempt;
  }
  // Whatever the kind of failure, the caller's buffer must come back untouched, here as 1000
  // spaces.
  EXPECT_TRUE(std::ranges::all_of(buffer, [](char c) { return c == ' '; }));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LanguageDllFailureTest,
    ::testing::Values(
        FailureCase{"EmptyFolder", Setup::EmptyFolder, LanguageLoad::NotFound},
        FailureCase{"NoFolder", Setup::NoFolder, LanguageLoad::NotFound},
        FailureCase{"NoFolderGiven", Setup::NoFolderGiven, LanguageLoad::NotFound},
        FailureCase{"TextFileNamedLanguageDll", Setup::TextFileNamedLanguageDll, LanguageLoad::NotLoadable},
        FailureCase{"FolderNamedLanguageDll", Setup::FolderNamedLanguageDll, LanguageLoad::NotLoadable},
        FailureCase{"NoExport", Setup::NoExport, LanguageLoad::FunctionMissing}),
    com::test::CaseName());

TEST(LanguageDll, LooksForAMissingLibraryAgainAtEveryCall) {
  TempDir temp;
  LanguageDll library(temp.path());
  EXPECT_EQ(lookUp(library, 12100).call.load, LanguageLoad::NotFound);

  fs::copy_file(WBU_ANSWERING_LIBRARY, temp.path() / "Language.DLL");
  // The object that has just reported NotFound is asked again, so a missing file must not be
  // remembered as a final state.
  const Lookup found = lookUp(library, 12100);
  EXPECT_EQ(found.call.load, LanguageLoad::Called);
  EXPECT_EQ(found.text, "Fixture title");
}

TEST(LanguageDll, LooksBesideTheRunningProgram) {
  // equivalent compares the folders the two paths lead to, so a different spelling of the same
  // folder still passes.
  EXPECT_TRUE(fs::equivalent(LanguageDll::programFolder(), WBU_TEST_PROGRAM_FOLDER));
  LanguageDll library;
  EXPECT_EQ(library.path(), LanguageDll::programFolder() / "Language.DLL");
  // The build puts no language library beside a program.
  EXPECT_EQ(lookUp(library, 12100).call.load, LanguageLoad::NotFound);
}

// ---- The German library ----

TEST(GermanLanguageDll, AnswersInWindows1252) {
  LanguageDll german(kGermanFolder);

  const Lookup refresh = lookUp(german, 12102);
  EXPECT_EQ(refresh.call.load, LanguageLoad::Called);
  EXPECT_NE(refresh.call.result, 0);
  EXPECT_EQ(refresh.text, "&Aktualisieren");

  const Lookup close = lookUp(german, 12103);
  EXPECT_NE(close.call.result, 0);
  // The literal is split because a hex escape takes in every hex digit that follows: in one piece,
  // the "e" of "en" would become part of the escape.
  EXPECT_EQ(close.text,
            "&Schlie\xDF"
            "en");
  // The loader hands on the library's bytes unchanged, so turning 0xDF into the two UTF-8 bytes of
  // the sharp s is left to its caller.
  EXPECT_EQ(text::utf8FromCp1252(close.text), "&Schlie\u00DFen");

  EXPECT_EQ(lookUp(german, 12154).text, "Bitte warten ... ");
  EXPECT_EQ(text::utf8FromCp1252(lookUp(german, 12412).text), "&\u00DCbernehmen");
}

TEST(GermanLanguageDll, HasNoTextForAnUnknownIdOrATooSmallBuffer) {
  LanguageDll german(kGermanFolder);
  EXPECT_EQ(lookUp(german, 12109).call.result, 0);
  EXPECT_EQ(lookUp(german, 0).call.result, 0);
  // "&Aktualisieren" needs 15 characters with its NUL: 14 is too few, and nothing is cut short.
  const Lookup cramped = lookUp(german, 12102, 14);
  EXPECT_EQ(cramped.call.result, 0);
  // All 14 filling spaces are still there, so the library wrote neither a shortened text nor a
  // NUL.
  EXPECT_EQ(cramped.text, std::string(14, ' '));
  EXPECT_EQ(lookUp(german, 12102, 15).text, "&Aktualisieren");
}

}  // namespace
}  // namespace wbu::platform
