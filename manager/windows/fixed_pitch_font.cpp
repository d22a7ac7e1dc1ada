#include "windows/fixed_pitch_font.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace wbu::manager {

QFont fixedPitchFont(qreal pointSize) {
  return fixedPitchFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), pointSize);
}

QFont fixedPitchFont(const QFont& preferred, qreal pointSize) {
  QFont font = preferred;
  font.setPointSizeF(pointSize);
  if (QFontInfo(font).fixedPitch()) return font;
  for (const QString& family : QFontDatabase::families(QFontDatabase::Latin)) {
    if (QFontDatabase::isPrivateFamily(family) || !QFontDatabase::isFixedPitch(family) ||
        !QFontDatabase::isSmoothlyScalable(family))
      continue;
    QFont candidate(family);
    candidate.setPointSizeF(pointSize);
    // What the family resolves to is what is shown.
    if (QFontInfo(candidate).fixedPitch()) return candidate;
  }
  return font;
}

}  // namespace wbu::manager
