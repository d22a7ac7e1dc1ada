/*
 * Decodes by explicit length, so the view needs no terminating zero; lone CR or LF characters
 * stay.
 */
#include "windows/window_texts.h"

namespace wbu::manager {

QString shownText(std::string_view text) {
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return shown;
}

}  // namespace wbu::manager
