#pragma once

#include <QString>

#include "core/config_transfer.h"

class QWidget;

namespace wbu::manager {

// CommonDialog1: the Save As and Open dialogs of the two configuration file tools. The Save As
// dialog asks nothing about an existing file, since the tool asks its own question, and adds no
// suffix to a typed name. Each dialog opens in the folder the last one was left in.
class FileDialogChooser final : public ConfigFileChooser {
 public:
  FileDialogChooser(QWidget* owner, const TextLookup& GetText);

  std::optional<std::filesystem::path> chooseSavePath() override;
  std::optional<std::filesystem::path> chooseOpenPath() override;

 private:
  std::optional<std::filesystem::path> choose(bool saving);

  QWidget* owner_;
  ConfigFileFilters filters_;
  QString folder_;
};

}  // namespace wbu::manager
