#pragma once

#include <QWidget>
#include <functional>

#include "core/apply_plan.h"
#include "core/text_lookup.h"
#include "config_dialog/dotted_quad_field.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace wbu::manager {

// Page 1, "Network / Security": the bridge's service area, security mode, station name and its
// IP address, subnet mask and gateway.
class NetworkPage : public QWidget {
  Q_OBJECT

 public:
  NetworkPage(QWidget* parent, const TextLookup& GetText, const bool& loading);

  // FillNetworkTab from the record.
  void fill(const DeviceSettings& record);
  // What the page holds, into the controls Apply reads.
  void collect(ConfigControls& controls) const;

  QLineEdit* txtWirelessLANServiceArea() const { return txtWirelessLANServiceArea_; }
  QComboBox* cmbSecuritySettings() const { return cmbSecuritySettings_; }
  QPushButton* cmdEditKeys() const { return cmdEditKeys_; }
  QLineEdit* txtStationName() const { return txtStationName_; }
  DottedQuadField* ipAddress() const { return ipAddress_; }
  DottedQuadField* subnetMask() const { return subnetMask_; }
  DottedQuadField* gateway() const { return gateway_; }
  // The box a refusal puts the focus in (`box` 0-3 of an address); nothing for a control not here.
  QWidget* control(InputControl control, std::size_t box) const;

 signals:
  // An edit that enables Apply.
  void changed();
  // cmdEditKeys was clicked: the key dialog opens for this entry's key size.
  void editKeysRequested(SecurityEntry entry);

 private:
  void securityClicked();

  const bool& loading_;
  QGroupBox* fmeNetwork_;
  QLineEdit* txtWirelessLANServiceArea_;
  QComboBox* cmbSecuritySettings_;
  QPushButton* cmdEditKeys_;
  QLineEdit* txtStationName_;
  DottedQuadField* ipAddress_;
  DottedQuadField* subnetMask_;
  DottedQuadField* gateway_;
};

}  // namespace wbu::manager
