#pragma once

#include <QFont>

namespace wbu::manager {

// The font of what must line up in columns (keys, logs), at `pointSize`: the system's fixed-pitch
// font when the font database reports it as fixed-pitch, else the first scalable family it does
// report so (a monospaced family may not be marked as one), else the system's font as it is.
QFont fixedPitchFont(qreal pointSize);

// The same, with `preferred` in the place of the system's fixed-pitch font.
QFont fixedPitchFont(const QFont& preferred, qreal pointSize);

}  // namespace wbu::manager
