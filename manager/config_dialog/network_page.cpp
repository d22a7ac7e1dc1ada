#include "config_dialog/network_page.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "windows/pictures.h"
#include "windows/twips_geometry.h"
#include "windows/window_texts.h"

namespace wbu::manager {
namespace {

constexpr int32_t kFrameCaption = 12420;     // "Wireless Bridge Settings"
constexpr int32_t kServiceAreaLabel = 12482;  // "WLAN Service Area:"
constexpr int32_t kSecurityLabel = 12481;     // "Security Setting:"
constexpr int32_t kEditKeys = 12418;          // "&Encryption Key Settings ..."
constexpr int32_t kStationNameLabel = 12480;  // "Station Name:"
constexpr int32_t kIpAddressLabel = 12477;
constexpr int32_t kSubnetMaskLabel = 12478;
constexpr int32_t kGatewayLabel = 12479;

constexpr TwipRect kFrame{120, 120, 5055, 4575};
// Labels run from 0 to this edge, and the controls start at 1980, which leaves a gap of 90 between
// them.
constexpr int32_t kLabelRight = 1890;
constexpr int32_t kNameLength = 32;

}  // namespace

NetworkPage::NetworkPage(QWidget* parent, const TextLookup& GetText, const bool& loading)
    : QWidget(parent),
      loading_(loading),
      fmeNetwork_(new QGroupBox(this)),
      txtWirelessLANServiceArea_(new QLineEdit(fmeNetwork_)),
      cmbSecuritySettings_(new QComboBox(fmeNetwork_)),
      cmdEditKeys_(new QPushButton(fmeNetwork_)),
      txtStationName_(new QLineEdit(fmeNetwork_)),
      ipAddress_(new DottedQuadField(fmeNetwork_, AddressField::IpAddress, QStringLiteral("txtIPAddress"), loading)),
      subnetMask_(
          new DottedQuadField(fmeNetwork_, AddressField::SubnetMask, QStringLiteral("txtSubnetmask"), loading)),
      gateway_(new DottedQuadField(fmeNetwork_, AddressField::Gateway, QStringLiteral("txtGateway"), loading)) {
  setObjectName(QStringLiteral("picTabBack1"));
  fmeNetwork_->setObjectName(QStringLiteral("fmeNetwork"));
  fmeNetwork_->setTitle(uiText(GetText, kFrameCaption));
  fmeNetwork_->setGeometry(pixelRect(*this, kFrame));

  auto* picInfrastructure = new QLabel(fmeNetwork_);
  picInfrastructure->setObjectName(QStringLiteral("picInfrastructure"));
  picInfrastructure->setPixmap(picture(QStringLiteral("infrastructure.xpm")));
  picInfrastructure->setGeometry(pixelRect(*this, {120, 240, 495, 494}));

  // Labels end at the same x, right-aligned, level with their controls.
  const auto label = [this, &GetText](const char* name, int32_t text, int32_t controlTop, int32_t controlHeight) {
    auto* shown = new QLabel(uiText(GetText, text), fmeNetwork_);
    shown->setObjectName(QString::fromLatin1(name));
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shown->setGeometry(pixelRect(*this, {0, controlTop, kLabelRight, controlHeight}));
    return shown;
  };
  label("lblWLANServiceArea", kServiceAreaLabel, 840, 315)->setBuddy(txtWirelessLANServiceArea_);
  label("lblSecuritySetting", kSecurityLabel, 1320, 315)->setBuddy(cmbSecuritySettings_);
  label("lblStationName", kStationNameLabel, 2520, 315)->setBuddy(txtStationName_);
  label("lblIPAddress", kIpAddressLabel, 3060, 315)->setBuddy(ipAddress_->box(0));
  label("lblSubnetmask", kSubnetMaskLabel, 3480, 315)->setBuddy(subnetMask_->box(0));
  label("lblGateway", kGatewayLabel, 3900, 315)->setBuddy(gateway_->box(0));

  txtWirelessLANServiceArea_->setObjectName(QStringLiteral("txtWirelessLANServiceArea"));
  txtWirelessLANServiceArea_->setMaxLength(kNameLength);
  txtWirelessLANServiceArea_->setGeometry(pixelRect(*this, {1980, 840, 2880, 315}));
  cmbSecuritySettings_->setObjectName(QStringLiteral("cmbSecuritySettings"));
  cmbSecuritySettings_->setGeometry(pixelRect(*this, {1980, 1320, 2895, 315}));
  cmdEditKeys_->setObjectName(QStringLiteral("cmdEditKeys"));
  cmdEditKeys_->setText(uiText(GetText, kEditKeys));
  cmdEditKeys_->setEnabled(false);
  cmdEditKeys_->setGeometry(pixelRect(*this, {2640, 1740, 2175, 375}));
  auto* keyPicture = new QLabel(fmeNetwork_);
  keyPicture->setObjectName(QStringLiteral("Picture2"));
  keyPicture->setPixmap(picture(QStringLiteral("key_hex.xpm")));
  keyPicture->adjustSize();
  keyPicture->move(cmdEditKeys_->x() - keyPicture->width() - pixelSize(*this, {90, 0}).width(),
                   cmdEditKeys_->y() + (cmdEditKeys_->height() - keyPicture->height()) / 2);
  txtStationName_->setObjectName(QStringLiteral("txtStationName"));
  txtStationName_->setMaxLength(kNameLength);
  txtStationName_->setGeometry(pixelRect(*this, {1980, 2520, 2880, 315}));
  ipAddress_->move(pixelRect(*this, {1980, 3060, 0, 0}).topLeft());
  ipAddress_->setObjectName(QStringLiteral("picIPAddress"));
  subnetMask_->move(pixelRect(*this, {1980, 3480, 0, 0}).topLeft());
  subnetMask_->setObjectName(QStringLiteral("picSubnetmask"));
  gateway_->move(pixelRect(*this, {1980, 3900, 0, 0}).topLeft());
  gateway_->setObjectName(QStringLiteral("picGateway"));

  for (const SecurityEntry entry : {SecurityEntry::Open, SecurityEntry::Wep40, SecurityEntry::Wep128}) {
    cmbSecuritySettings_->addItem(uiText(GetText, securityTextId(entry)));
  }

  // The order the Tab key follows: the four boxes of one address after each other.
  QWidget* previous = txtWirelessLANServiceArea_;
  for (QWidget* next : std::initializer_list<QWidget*>{cmbSecuritySettings_, cmdEditKeys_, txtStationName_}) {
    setTabOrder(previous, next);
    previous = next;
  }
  for (DottedQuadField* field : {ipAddress_, subnetMask_, gateway_}) {
    for (std::size_t i = 0; i < 4; ++i) {
      setTabOrder(previous, field->box(i));
      previous = field->box(i);
    }
  }

  const auto changedUnlessLoading = [this] {
    if (!loading_) emit changed();
  };
  connect(txtWirelessLANServiceArea_, &QLineEdit::textChanged, this, changedUnlessLoading);
  connect(txtStationName_, &QLineEdit::textChanged, this, changedUnlessLoading);
  for (DottedQuadField* field : {ipAddress_, subnetMask_, gateway_}) {
    connect(field, &DottedQuadField::changed, this, &NetworkPage::changed);
  }
  connect(cmbSecuritySettings_, &QComboBox::currentIndexChanged, this, &NetworkPage::securityClicked);
  connect(cmdEditKeys_, &QPushButton::clicked, this,
          [this] { emit editKeysRequested(static_cast<SecurityEntry>(cmbSecuritySettings_->currentIndex())); });
}

// Leaves the loading flag alone: a caller that does not want these writes to raise changed must
// set it beforehand. Override cursors stack, so each way out of this method has to pass
// restoreOverrideCursor, or the hourglass stays.
void NetworkPage::fill(const DeviceSettings& record) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  txtWirelessLANServiceArea_->setText(QString::fromStdString(record.Essid));
  cmbSecuritySettings_->setCurrentIndex(static_cast<int>(securityEntryOf(record)));
  // Set here as well as in securityClicked, which returns early while loading and is not called at
  // all when the index stays the same.
  cmdEditKeys_->setEnabled(securityEntryOf(record) != SecurityEntry::Open);
  ipAddress_->fill(record.IpAddress);
  subnetMask_->fill(record.Netmask);
  // A record without a gateway holds the word "none". It needs clear, because fill leaves a box as
  // it was when it has no number for it, and an earlier gateway could remain on show.
  if (record.Gateway == "none") {
    gateway_->clear();
  } else {
    gateway_->fill(record.Gateway);
  }
  txtStationName_->setText(QString::fromStdString(record.StationName));
  QApplication::restoreOverrideCursor();
}

// Empty boxes are handed over as empty strings, so a gateway that fill has cleared arrives as four
// of them.
void NetworkPage::collect(ConfigControls& controls) const {
  controls.essid = txtWirelessLANServiceArea_->text().toStdString();
  controls.security = static_cast<SecurityEntry>(cmbSecuritySettings_->currentIndex());
  controls.stationName = txtStationName_->text().toStdString();
  controls.ipAddress = ipAddress_->boxes();
  controls.subnetMask = subnetMask_->boxes();
  controls.gateway = gateway_->boxes();
}

QWidget* NetworkPage::control(InputControl control, std::size_t box) const {
  switch (control) {
    case InputControl::IpAddressBox:
      return ipAddress_->box(box);
    case InputControl::SubnetMaskBox:
      return subnetMask_->box(box);
    case InputControl::GatewayBox:
      return gateway_->box(box);
    case InputControl::StationNameBox:
      return txtStationName_;
    case InputControl::ServiceAreaBox:
      return txtWirelessLANServiceArea_;
    case InputControl::None:
    case InputControl::PasswordBox:
      break;
  }
  return nullptr;
}

void NetworkPage::securityClicked() {
  if (loading_) return;
  // Directly connected receivers run before the next line, so they still find the key button in
  // its earlier state.
  emit changed();
  cmdEditKeys_->setEnabled(cmbSecuritySettings_->currentIndex() != static_cast<int>(SecurityEntry::Open));
}

}  // namespace wbu::manager
