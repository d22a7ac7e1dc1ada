#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace wbu::manager {

// A picture of resources/images by its file name, such as "signal_3.xpm".
QPixmap picture(const QString& file);
QIcon pictureIcon(const QString& file);

}  // namespace wbu::manager
