#pragma once

#include <QWidget>
#include <vector>

#include "core/info_page.h"
#include "core/text_lookup.h"

class QLabel;
class QTreeWidget;

namespace wbu::manager {

// Page 4, "Info": the bridge's identity and settings, and its signal strength.
class InfoPageView : public QWidget {
  Q_OBJECT

 public:
  InfoPageView(QWidget* parent, const TextLookup& GetText);

  void showRows(const std::vector<InfoRow>& rows);
  void showSignal(const SignalIndicator& indicator);

  QTreeWidget* lvwGeneral() const { return lvwGeneral_; }
  QLabel* picSignalStrengthStatus() const { return picSignalStrengthStatus_; }
  QLabel* lblSignalStrengthVal() const { return lblSignalStrengthVal_; }
  // The number of the signal picture shown: 1 strongest to 5 weakest, 6 no signal.
  int32_t signalPicture() const { return signalPicture_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QTreeWidget* lvwGeneral_;
  QLabel* picSignalStrengthStatus_;
  QLabel* lblSignalStrengthVal_;
  int32_t signalPicture_ = kNoSignalPicture;
};

}  // namespace wbu::manager
