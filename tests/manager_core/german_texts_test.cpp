// GetText through the real loader: the German library, a broken one, none.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

#include "core/texts.h"
#include "language/language_dll.h"
#include "test_support.h"

namespace wbu::manager {
namespace {

namespace fs = std::filesystem;
using com::test::TempDir;

// LanguageDll takes a folder and adds the file name Language.DLL itself, so the path of the built
// library is cut down to its parent.
const fs::path kGermanFolder = fs::path(WBU_GERMAN_LIBRARY).parent_path();

TEST(GermanTexts, ComeThroughGetTextAsUtf8) {
  platform::LanguageDll german(kGermanFolder);
  TextSource texts(german);
  EXPECT_EQ(texts.GetText(12103), "&Schlie\u00DFen");
  EXPECT_EQ(texts.GetText(12412), "&\u00DCbernehmen");
  EXPECT_EQ(texts.GetText(12448), "Aktuelle Signalst\u00E4rke:");
  EXPECT_EQ(texts.GetText(12721), "Die Aktualisierungsdatei wird gepr\u00FCft, bitte warten ... ");
  EXPECT_EQ(texts.GetText(12100), "Tarnwell");
  EXPECT_EQ(texts.GetText(12109), "");  // known to neither
  EXPECT_FALSE(texts.LanguageDllFailed());
}

// Asks the German library directly instead of through TextSource, because GetText would cover a
// missing translation with the English text.
TEST(GermanTexts, CoverEveryBuiltInId) {
  platform::LanguageDll german(kGermanFolder);
  std::array<char, TextSource::kBufferSize> buffer{};
  std::vector<int32_t> untranslated;
  for (const TextEntry& entry : BuiltInTexts()) {
    const platform::LanguageCall call = german.GetResourceString(entry.id, buffer);
    // A failed load ends the test here: result says something about a translation only when the
    // function was really called.
    ASSERT_EQ(call.load, platform::LanguageLoad::Called);
    // Ids are collected instead of failing one at a time, so a single run prints the whole list of
    // gaps.
    if (call.result == 0) untranslated.push_back(entry.id);
  }
  EXPECT_TRUE(untranslated.empty()) << ::testing::PrintToString(untranslated);
}

TEST(GermanTexts, WithoutALibraryTheTextsAreEnglish) {
  TempDir empty;
  platform::LanguageDll none(empty.path());
  TextSource texts(none);
  EXPECT_EQ(texts.GetText(12100), "Tarnwell");
  EXPECT_EQ(texts.GetText(12103), "&Close");
  EXPECT_FALSE(texts.LanguageDllFailed());

  // Copied in while the program runs: taken from the next lookup on.
  fs::copy_file(WBU_GERMAN_LIBRARY, empty.path() / "Language.DLL");
  // The same TextSource now answers in German, so neither the earlier NotFound nor the English
  // "&Close" was remembered.
  EXPECT_EQ(texts.GetText(12103), "&Schlie\u00DFen");
}

TEST(GermanTexts, ABrokenLibraryIsDroppedForTheRun) {
  TempDir folder;
  com::test::writeFile(folder.path() / "Language.DLL", "not a library");
  platform::LanguageDll broken(folder.path());
  TextSource texts(broken);
  EXPECT_EQ(texts.GetText(12102), "&Refresh");
  EXPECT_TRUE(texts.LanguageDllFailed());

  // Even a good library in its place is no longer asked.
  fs::remove(folder.path() / "Language.DLL");
  // copy_file without options refuses to overwrite an existing file, which is why the text file is
  // removed first.
  fs::copy_file(WBU_GERMAN_LIBRARY, folder.path() / "Language.DLL");
  EXPECT_EQ(texts.GetText(12103), "&Close");
  EXPECT_TRUE(texts.LanguageDllFailed());
}

}  // namespace
}  // namespace wbu::manager
