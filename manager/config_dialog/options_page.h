/*
 * Lets the owner load a device record into the rate, reservation and channel controls with fill,
 * read them back with collect, and hear of edits through changed(), which stays silent while the
 * shared loading flag is true.
 */
#pragma once

#include <QWidget>
#include <array>

#include "core/apply_plan.h"
#include "core/text_lookup.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace wbu::manager {

// Page 2, "Options": the transmit rates, medium reservation and the channel.
class OptionsPage : public QWidget {
  Q_OBJECT

 public:
  OptionsPage(QWidget* parent, const TextLookup& GetText, const bool& loading);

  // FillOptionsTab from the record.
  void fill(const DeviceSettings& record);
  void collect(ConfigControls& controls) const;

  // chkTxRate(0) to (3): 11, 5.5, 2 and 1 Mbps.
  QCheckBox* chkTxRate(std::size_t index) const { return chkTxRate_.at(index); }
  QCheckBox* chkRTS() const { return chkRTS_; }
  QLineEdit* txtRTS() const { return txtRTS_; }
  QLabel* lblRTS() const { return lblRTS_; }
  QLabel* lblRTSBytes() const { return lblRTSBytes_; }
  QComboBox* cmbChannel() const { return cmbChannel_; }

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rtsClicked();
  // Repeatable: positions are computed from the labels, not added to the old ones.
  void placeAfterLabels();

  // Refers to the caller's flag, which must outlive the page.
  const bool& loading_;
  std::array<QCheckBox*, 4> chkTxRate_{};
  QCheckBox* chkRTS_;
  QLabel* lblRTS_;
  QLineEdit* txtRTS_;
  QLabel* lblRTSBytes_;
  QLabel* lblChannel_;
  QComboBox* cmbChannel_;
};

}  // namespace wbu::manager
