/*
 * Builds a modest dialog that lists what was read from one bridge, one labelled row per value,
 * with a Close button. Everything happens in the constructor, which copies the texts into labels,
 * so the dialog does not keep the settings.
 */
#include "windows/config_placeholder.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "windows/window_texts.h"

namespace wbu::manager {

ConfigPlaceholder::ConfigPlaceholder(QWidget* owner, const DeviceSettings& device, int tab) : QDialog(owner) {
  setObjectName(QStringLiteral("frmConfig"));
  setWindowTitle(shownText(device.StationName));
  auto* layout = new QVBoxLayout(this);
  // Tab 4 gets the information heading; every other value, 1 included, gets the settings one.
  auto* heading = new QLabel(tab == 4 ? tr("Bridge information") : tr("Bridge settings read"), this);
  heading->setObjectName(QStringLiteral("lblHeading"));
  layout->addWidget(heading);
  auto* form = new QFormLayout;
  // All entries must have the same pair type, a QString and the field's string type, or the braced
  // list does not compile.
  for (const auto& [label, value] :
       {std::pair{tr("Station name"), device.StationName}, std::pair{tr("IP address"), device.IpAddress},
        std::pair{tr("MAC address"), device.MacAddress}, std::pair{tr("Serial number"), device.SerialNumber},
        std::pair{tr("Firmware"), device.FirmwareVersion}, std::pair{tr("Service area"), device.Essid},
        std::pair{tr("Channel"), device.Channel}}) {
    form->addRow(label + QLatin1Char(':'), new QLabel(shownText(value), this));
  }
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("cmdClose"));
  // Close has the reject role, so the box reports it through rejected, not accepted.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

}  // namespace wbu::manager
