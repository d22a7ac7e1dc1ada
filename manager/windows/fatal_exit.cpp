/*
 * Shows the fatal network error, waits for the user's answer, then ends the process.
 */
#include "windows/fatal_exit.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdlib>

#include "windows/window_texts.h"

namespace wbu::manager {

void FatalExit::FatalNetworkError() {
  QMessageBox box(QMessageBox::Critical, shownText(kFatalNetworkErrorTitle),
                  shownText(kFatalNetworkErrorText), QMessageBox::Ok, QApplication::activeWindow());
  box.exec();
  if (releaseMarker_) releaseMarker_();
  // _Exit runs no destructors or atexit handlers, so the marker must be released before it.
  std::_Exit(kExitCode);
}

}  // namespace wbu::manager
