// The default WEP keys are settings: taken from the program's settings file when usable there.
#include "windows/program_settings.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace wbu::manager {
namespace {

// The two keys are judged separately: the 40-bit one is taken from the file while the 128-bit one
// falls back to the built-in.
TEST(ProgramSettings, DefaultKeysComeFromTheSettingsFileWhenUsable) {
  com::test::TempDir folder;
  const QString file = QString::fromStdString((folder.path() / "tarnwell.ini").string());
  {
    // The writer lives in its own block because QSettings saves its changes at the latest on
    // destruction; the reader opened below then finds them in the file.
    QSettings settings(file, QSettings::IniFormat);
    EXPECT_EQ(defaultKeysFrom(settings).bits40, builtInDefaultKeys().bits40) << "an empty file";
    settings.setValue("EncryptionKeys/Default40Bit", "0xA1B2C3D4E5");
    settings.setValue("EncryptionKeys/Default128Bit", "0x0000000000000000000000000000");
  }
  const QSettings settings(file, QSettings::IniFormat);
  const DefaultKeys keys = defaultKeysFrom(settings);
  EXPECT_EQ(keys.bits40, "0xA1B2C3D4E5");
  EXPECT_EQ(keys.bits128, builtInDefaultKeys().bits128) << "an all-zero key is no key: the built-in one stays";
}

}  // namespace
}  // namespace wbu::manager
