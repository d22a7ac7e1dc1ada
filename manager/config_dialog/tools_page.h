#pragma once

#include <QWidget>

#include "core/text_lookup.h"

class QLabel;
class QListWidget;

namespace wbu::manager {

// Page 3, "Tools": the tools that act on the bridge, each started by a double click on its icon.
class ToolsPage : public QWidget {
  Q_OBJECT

 public:
  ToolsPage(QWidget* parent, const TextLookup& GetText);

  QListWidget* lvwTools() const { return lvwTools_; }

 signals:
  // key: keyLoadConfig, keySaveConfig, keyResetUnit, keyResetToDefault, keyFwUpg, keyChgPW,
  // keyLogViewer or keyRSSIMonitor.
  void toolChosen(const QString& key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QListWidget* lvwTools_;
};

}  // namespace wbu::manager
