#pragma once

#include <QDialog>

#include "core/device_settings.h"

namespace wbu::manager {

// Stands where the configuration dialog will open: it names the bridge that was read and what
// was read of it, and closes.
class ConfigPlaceholder : public QDialog {
  Q_OBJECT

 public:
  // tab: 1 when opened by Configure, 4 by Info.
  ConfigPlaceholder(QWidget* owner, const DeviceSettings& device, int tab);
};

}  // namespace wbu::manager
