#pragma once

#include <QRect>
#include <QSize>
#include <QWidget>

#include "core/main_window_layout.h"

namespace wbu::manager {

// Window geometry given in twips, on the screen the widget is on.
QSize pixelSize(const QWidget& widget, TwipSize size);
QRect pixelRect(const QWidget& widget, TwipRect rect);
TwipSize twipSize(const QWidget& widget, QSize size);

}  // namespace wbu::manager
