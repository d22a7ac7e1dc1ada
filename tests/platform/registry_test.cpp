/*
 * Tests a registry of keys and named values that is kept in a text file. Most tests write through
 * a Registry object and read back through the same one, or through a second one on the same path
 * to prove that the data reached the file. Others prepare the file by hand, to fix which syntax is
 * accepted and which is refused without changing it. The last group checks how environment
 * variables choose the default file path.
 */
#include "com/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_support.h"

namespace wbu::com {
namespace {

using test::readFile;
using test::ScopedEnv;
using test::TempDir;
using test::writeFile;
using ::testing::ElementsAre;

// GoogleTest builds a new fixture object for each test, so the tests don't see one another's
// registry files.
class RegistryTest : public ::testing::Test {
 protected:
  // Gives just the path. The file doesn't exist until a test writes it or a Registry stores
  // something.
  std::filesystem::path file() const { return dir_.path() / "registry.txt"; }

  TempDir dir_;
};

TEST_F(RegistryTest, MissingFileIsAnEmptyRegistryAndReadsDoNotCreateIt) {
  Registry registry(file());
  EXPECT_FALSE(registry.getValue("CLSID", "").has_value());
  EXPECT_FALSE(registry.keyExists("CLSID"));
  EXPECT_TRUE(registry.subkeys("").empty());
  // Deleting from a missing file reports that nothing was found and, like the reads above, must
  // not leave a new file behind.
  EXPECT_FALSE(registry.deleteTree("CLSID"));
  EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(RegistryTest, EmptyFileIsAnEmptyRegistry) {
  writeFile(file(), "");
  Registry registry(file());
  EXPECT_TRUE(registry.subkeys("").empty());
  // An empty file must also be usable for writing, not just for reading. The empty value name
  // stands for the key's default value.
  registry.setValue("Key", "", "value");
  EXPECT_EQ(registry.getValue("Key", ""), "value");
}

TEST_F(RegistryTest, SetValueCreatesKeysOnTheWay) {
  Registry registry(file());
  registry.setValue("CLSID\\{X}\\InprocServer32", "", "/opt/lib/libx.so");
  registry.setValue("CLSID\\{X}\\InprocServer32", "ThreadingModel", "Apartment");

  EXPECT_EQ(registry.getValue("CLSID\\{X}\\InprocServer32", ""), "/opt/lib/libx.so");
  EXPECT_EQ(registry.getValue("CLSID\\{X}\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_FALSE(registry.getValue("CLSID\\{X}\\InprocServer32", "Other").has_value());
  EXPECT_TRUE(registry.keyExists("CLSID"));
  EXPECT_TRUE(registry.keyExists("CLSID\\{X}"));
  // The key in the middle exists because a deeper one was created, but it has no default value. A
  // missing value and a missing key both read as nullopt, so keyExists is needed to tell them
  // apart.
  EXPECT_FALSE(registry.getValue("CLSID\\{X}", "").has_value());
}

TEST_F(RegistryTest, SetValueReplacesAnExistingValue) {
  Registry registry(file());
  registry.setValue("Key", "Name", "first");
  // Value names ignore case, so this replaces "Name" and doesn't add a second value. The delete
  // below would otherwise leave one of the two behind.
  registry.setValue("Key", "name", "second");
  EXPECT_EQ(registry.getValue("Key", "NAME"), "second");
  EXPECT_TRUE(registry.deleteValue("Key", "Name"));
  EXPECT_FALSE(registry.getValue("Key", "Name").has_value());
}

TEST_F(RegistryTest, MatchingIgnoresCaseButKeepsTheFirstSpelling) {
  Registry registry(file());
  registry.setValue("CLSID\\{abc}\\InprocServer32", "ThreadingModel", "Both");
  // Reaches the existing key through another spelling. It must add Version beneath "{abc}" and not
  // start a second CLSID tree, and the listings below still show the spelling used first.
  registry.setValue("clsid\\{ABC}\\Version", "", "1.0");

  EXPECT_EQ(registry.getValue("clsid\\{ABC}\\inprocserver32", "threadingmodel"), "Both");
  EXPECT_TRUE(registry.keyExists("cLsId\\{aBc}"));
  EXPECT_THAT(registry.subkeys(""), ElementsAre("CLSID"));
  EXPECT_THAT(registry.subkeys("CLSID"), ElementsAre("{abc}"));
  EXPECT_THAT(registry.subkeys("Clsid\\{ABC}"), ElementsAre("InprocServer32", "Version"));
}

TEST_F(RegistryTest, CreateKeyMakesAnEmptyKeyThatPersists) {
  // The temporary object is gone at the end of this statement, so the reopened registry can learn
  // of the key from the file alone. A key without values or subkeys therefore needs its own entry
  // there.
  Registry(file()).createKey("WbuCore.WbuTalk\\Programmable");
  Registry reopened(file());
  EXPECT_TRUE(reopened.keyExists("WbuCore.WbuTalk\\Programmable"));
  EXPECT_FALSE(reopened.getValue("WbuCore.WbuTalk\\Programmable", "").has_value());
  EXPECT_TRUE(reopened.subkeys("WbuCore.WbuTalk\\Programmable").empty());
}

TEST_F(RegistryTest, DeleteTreeRemovesSubkeysButNotSiblings) {
  Registry registry(file());
  registry.setValue("A\\B", "", "b");
  registry.setValue("A\\B\\C\\D", "", "d");
  registry.createKey("A\\B\\E");
  // Siblings whose names extend "B": "-" sorts before the separator, "B" after it.
  registry.setValue("A\\B-old", "", "dash");
  registry.setValue("A\\BB", "", "bb");
  registry.setValue("A\\C", "", "c");

  // Uses lower case on purpose: the match on the whole subtree has to ignore case as well. A\B,
  // its values and all keys below it go, while A stays.
  EXPECT_TRUE(registry.deleteTree("a\\b"));

  EXPECT_FALSE(registry.keyExists("A\\B"));
  EXPECT_FALSE(registry.keyExists("A\\B\\C"));
  EXPECT_FALSE(registry.keyExists("A\\B\\C\\D"));
  EXPECT_FALSE(registry.keyExists("A\\B\\E"));
  EXPECT_THAT(registry.subkeys("A"), ElementsAre("B-old", "BB", "C"));
  EXPECT_EQ(registry.getValue("A\\B-old", ""), "dash");
  EXPECT_EQ(registry.getValue("A\\BB", ""), "bb");
  // A second delete finds nothing and returns false.
  EXPECT_FALSE(registry.deleteTree("A\\B"));
}

// Deep and Other are children of A\B. A\B-x merely starts with the same letters, so a plain prefix
// comparison would list it wrongly. A missing key gives an empty list, not an error.
TEST_F(RegistryTest, SubkeysListsOnlyDirectChildren) {
  Registry registry(file());
  registry.createKey("A\\B\\Deep");
  registry.createKey("A\\B-x");
  registry.createKey("A\\B\\Other");
  EXPECT_THAT(registry.subkeys("A\\B"), ElementsAre("Deep", "Other"));
  EXPECT_TRUE(registry.subkeys("A\\Missing").empty());
}

TEST_F(RegistryTest, DeleteValueLeavesOtherValues) {
  Registry registry(file());
  registry.setValue("Key", "", "default");
  registry.setValue("Key", "Other", "other");
  EXPECT_TRUE(registry.deleteValue("Key", ""));
  // The first call already removed the default value, so this one reports false. A missing key
  // gives the same answer as a missing value.
  EXPECT_FALSE(registry.deleteValue("Key", ""));
  EXPECT_FALSE(registry.deleteValue("Missing", ""));
  EXPECT_EQ(registry.getValue("Key", "Other"), "other");
  EXPECT_TRUE(registry.keyExists("Key"));
}

TEST_F(RegistryTest, AwkwardTextSurvivesTheFile) {
  // These texts contain characters that the file syntax uses itself, such as quotes, backslashes
  // and line breaks, next to control bytes and UTF-8. The string with a zero byte needs its
  // explicit length of 9, since a plain literal would end after "zero".
  const std::vector<std::string> values = {"",
                                           "C:\\Program Files\\x.dll",
                                           "say \"hi\"",
                                           "two\nlines\r\n",
                                           "tab\there",
                                           "\x7F\x01",
                                           std::string("zero\0byte", 9),
                                           "caf\xC3\xA9 \xE2\x82\xAC",
                                           "ends with \\"};
  {
    // The inner scope ends the writer's life before the file is read again.
    Registry registry(file());
    // The text goes into the value name too, so names must survive the same escaping. The index
    // keeps the names distinct and gives the empty text the name "#0".
    for (std::size_t i = 0; i < values.size(); ++i)
      registry.setValue("Key", values[i] + "#" + std::to_string(i), values[i]);
  }
  Registry reopened(file());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(reopened.getValue("Key", values[i] + "#" + std::to_string(i)), values[i]) << "value " << i;
  }
}

TEST_F(RegistryTest, ReadsHandWrittenFiles) {
  // Mixes what an editor may leave behind: a comment, a blank line, both kinds of line ending and
  // no newline after the last line. The inner key also comes before its parent, so the reader
  // can't depend on parents being listed first.
  writeFile(file(),
            "# written by hand\r\n"
            "\r\n"
            "[Outer\\Inner]\r\n"
            "\"\"=\"inner\"\r\n"
            "[Outer]\n"
            "\"Name\"=\"outer\"");
  Registry registry(file());
  EXPECT_EQ(registry.getValue("Outer\\Inner", ""), "inner");
  EXPECT_EQ(registry.getValue("outer", "name"), "outer");
  EXPECT_THAT(registry.subkeys("Outer"), ElementsAre("Inner"));
}

TEST_F(RegistryTest, WritesReplaceTheFileAtomically) {
  Registry registry(file());
  registry.setValue("Key", "", "before");
  const std::string before = readFile(file());

  // A reader holding the old file keeps seeing all of it: the new content arrives
  // as a different file renamed into place, not by rewriting this one.
  std::ifstream reader(file(), std::ios::binary);
  // The reader must be open before the second write, because it is the old file it has to go on
  // reading.
  ASSERT_TRUE(reader.is_open());
  registry.setValue("Key", "", "after");
  const std::string seenByReader{std::istreambuf_iterator<char>(reader), std::istreambuf_iterator<char>()};

  EXPECT_EQ(seenByReader, before);
  EXPECT_EQ(registry.getValue("Key", ""), "after");
  // The empty braces are the end iterator, so the vector collects all entries of the directory.
  std::vector<std::filesystem::path> entries{std::filesystem::directory_iterator(dir_.path()), {}};
  EXPECT_THAT(entries, ElementsAre(file())) << "no temporary file may be left behind";
}

TEST_F(RegistryTest, CreatesTheParentDirectory) {
  // Neither "config" nor "tarnwell" exists yet, so the write has to create two levels. Separate
  // objects write and read, which shows that the value landed at that path.
  const auto nested = dir_.path() / "config" / "tarnwell" / "registry.txt";
  Registry(nested).setValue("Key", "", "value");
  EXPECT_EQ(Registry(nested).getValue("Key", ""), "value");
}

TEST_F(RegistryTest, RejectsInvalidKeyPaths) {
  Registry registry(file());
  // A separator at the start, at the end or doubled would mean a key with an empty name. Line
  // breaks and control characters are refused in key names, although values may hold them.
  for (const char* path : {"\\A", "A\\", "A\\\\B", "A\nB", "\x7F"}) {
    EXPECT_THROW(registry.setValue(path, "", "v"), std::invalid_argument) << path;
    EXPECT_THROW(registry.getValue(path, ""), std::invalid_argument) << path;
  }
  // The empty path names the root, which can be listed by subkeys but can't hold values or be
  // deleted.
  EXPECT_THROW(registry.setValue("", "", "v"), std::invalid_argument);
  EXPECT_THROW(registry.deleteTree(""), std::invalid_argument);
  // The path must be checked before anything is stored, so not even an empty file appears.
  EXPECT_FALSE(std::filesystem::exists(file()));
}

// Takes the directory from RegistryTest and adds the parameter through WithParamInterface.
// TestWithParam would bring in a second Test base class.
class CorruptRegistryTest : public RegistryTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(CorruptRegistryTest, IsRefusedAndLeftUntouched) {
  const std::string content = GetParam();
  writeFile(file(), content);
  // Construction succeeds even on a corrupt file; the error comes with the first access.
  Registry registry(file());
  EXPECT_THROW(registry.getValue("A", ""), RegistryError);
  EXPECT_THROW(registry.keyExists("A"), RegistryError);
  // Writes must fail as well. Treating the unreadable content as an empty registry would replace
  // the user's file with a single key.
  EXPECT_THROW(registry.setValue("A", "", "new"), RegistryError);
  EXPECT_THROW(registry.deleteTree("A"), RegistryError);
  EXPECT_EQ(readFile(file()), content);
}

// The rows are C++ literals, so "[A\\\\B]" is [A\\B] in the file. The last two rows count as
// duplicates because names ignore case.
INSTANTIATE_TEST_SUITE_P(Contents, CorruptRegistryTest,
                         ::testing::Values("{\"json\": true}\n",                 // not our format
                                           "\"a\"=\"b\"\n",                      // value before any key
                                           "[A]\n\"a\"=\"unterminated\n",        // no closing quote
                                           "[A]\n\"a\"=\"bad \\q escape\"\n",    // unknown escape
                                           "[A]\n\"a\"=\"short \\x4\"\n",        // one hex digit
                                           "[A]\n\"a\" = \"spaces\"\n",          // space around '='
                                           "[A]\n\"a\"=\"v\" trailing\n",        // text after the value
                                           "[A\\\\B]\n",                         // empty key name
                                           "[A\n",                               // no closing bracket
                                           "[]\n",                               // no key name
                                           "[A]\n[a]\n",                         // key twice
                                           "[A]\n\"x\"=\"1\"\n\"X\"=\"2\"\n"));  // value twice

// A path that exists but can't be read as a file is an error, unlike a missing file, which counts
// as empty.
TEST(RegistryFile, UnreadablePathIsAnError) {
  TempDir dir;
  Registry registry(dir.path());  // a directory, not a file
  EXPECT_THROW(registry.getValue("A", ""), RegistryError);
  EXPECT_THROW(registry.setValue("A", "", "v"), RegistryError);
}

struct DefaultPathCase {
  const char* name;
  // An optional keeps an unset variable apart from one set to an empty string; the table has a row
  // for both.
  std::optional<std::string> wbuRegistry;
  std::optional<std::string> xdgConfigHome;
  std::optional<std::string> home;
  std::string expected;
};

class DefaultRegistryPathTest : public ::testing::TestWithParam<DefaultPathCase> {};

TEST_P(DefaultRegistryPathTest, FollowsTheEnvironment) {
  const DefaultPathCase& c = GetParam();
  // The three objects have names so that they last until the end of the test. An unnamed temporary
  // would be gone before defaultRegistryPath runs.
  ScopedEnv wbuRegistry("WBU_REGISTRY", c.wbuRegistry);
  ScopedEnv xdgConfigHome("XDG_CONFIG_HOME", c.xdgConfigHome);
  ScopedEnv home("HOME", c.home);
  EXPECT_EQ(defaultRegistryPath(), std::filesystem::path(c.expected));
}

// WBU_REGISTRY wins and is used as it stands. Otherwise tarnwell/registry.txt is appended to
// XDG_CONFIG_HOME or, failing that, to .config under HOME. An empty WBU_REGISTRY counts as unset,
// and a relative XDG_CONFIG_HOME such as "rel" is passed over in favour of HOME.
INSTANTIATE_TEST_SUITE_P(
    Environments, DefaultRegistryPathTest,
    ::testing::Values(
        DefaultPathCase{"Explicit", "/tmp/reg.txt", "/xdg", "/home/u", "/tmp/reg.txt"},
        DefaultPathCase{"XdgConfigHome", std::nullopt, "/xdg", "/home/u", "/xdg/tarnwell/registry.txt"},
        DefaultPathCase{"EmptyExplicitIgnored", "", "/xdg", "/home/u", "/xdg/tarnwell/registry.txt"},
        DefaultPathCase{"HomeConfig", std::nullopt, std::nullopt, "/home/u",
                        "/home/u/.config/tarnwell/registry.txt"},
        DefaultPathCase{"RelativeXdgIgnored", std::nullopt, "rel", "/home/u",
                        "/home/u/.config/tarnwell/registry.txt"}),
    test::CaseName());

}  // namespace
}  // namespace wbu::com
