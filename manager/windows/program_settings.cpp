/*
 * Opens the user's INI settings and reads the default encryption keys from them.
 */
#include "windows/program_settings.h"

namespace wbu::manager {

QSettings programSettings() {
  // QSettings can be neither copied nor moved; returning the temporary directly builds it in the
  // caller's place.
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tarnwell"), QStringLiteral("tarnwell"));
}

DefaultKeys defaultKeysFrom(const QSettings& settings) {
  DefaultKeys keys = builtInDefaultKeys();
  const auto take = [&settings](const char* name, KeySize size, std::string& key) {
    const std::string value = settings.value(QLatin1String(name)).toString().toStdString();
    // A rejected value leaves the built-in key standing, independently of the other key.
    if (isStoredKey(value, size)) key = value;
  };
  take("EncryptionKeys/Default40Bit", KeySize::Bits40, keys.bits40);
  take("EncryptionKeys/Default128Bit", KeySize::Bits128, keys.bits128);
  return keys;
}

}  // namespace wbu::manager
