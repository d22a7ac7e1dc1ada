/*
 * Asks the user for a configuration file path: saving and opening run the same modal dialog in
 * different modes, and the result is the chosen path or an empty optional.
 */
#include "config_dialog/config_file_chooser.h"

#include <QFile>
#include <QFileDialog>

namespace wbu::manager {

FileDialogChooser::FileDialogChooser(QWidget* owner, const TextLookup& GetText)
    : owner_(owner), filters_(configFileFilters(GetText)) {}

std::optional<std::filesystem::path> FileDialogChooser::chooseSavePath() { return choose(true); }

std::optional<std::filesystem::path> FileDialogChooser::chooseOpenPath() { return choose(false); }

std::optional<std::filesystem::path> FileDialogChooser::choose(bool saving) {
  QFileDialog dialog(owner_);
  dialog.setObjectName(QStringLiteral("CommonDialog1"));
  dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilters({QString::fromStdString(filters_.configFiles), QString::fromStdString(filters_.allFiles)});
  if (!folder_.isEmpty()) dialog.setDirectory(folder_);
  // Cancelling returns before folder_ is written, so a dismissed dialog does not change where the
  // next one opens. Until a first choice is accepted folder_ is empty and Qt picks the starting
  // directory.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  folder_ = dialog.directory().absolutePath();
  return std::filesystem::path(QFile::encodeName(dialog.selectedFiles().front()).toStdString());
}

}  // namespace wbu::manager
