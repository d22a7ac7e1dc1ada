/*
 * Turns a path into a local file URL and asks the desktop to open it.
 */
#include "windows/desktop_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace wbu::manager {

bool DesktopOpener::openDocument(const std::string& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace wbu::manager
