#pragma once

#include <QSettings>

#include "core/key_text.h"

namespace wbu::manager {

// The program's own settings file: tarnwell.ini in the user's configuration folder
// (~/.config/tarnwell/ on Linux), beside the component registry.
QSettings programSettings();

// The keys that fill an empty key slot, from the section [EncryptionKeys] (Default40Bit,
// Default128Bit); a missing or unusable value gives the built-in one.
DefaultKeys defaultKeysFrom(const QSettings& settings);

}  // namespace wbu::manager
