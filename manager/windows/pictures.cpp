#include "windows/pictures.h"

// The pictures are compiled into this static library; the resource system learns of them here,
// where they are looked up, so no linker drops them.
static void registerPictures() { Q_INIT_RESOURCE(images); }

namespace wbu::manager {
namespace {

QString resourcePath(const QString& file) {
  static const bool registered = (registerPictures(), true);
  (void)registered;
  return QStringLiteral(":/images/") + file;
}

}  // namespace

QPixmap picture(const QString& file) { return QPixmap(resourcePath(file)); }
QIcon pictureIcon(const QString& file) { return QIcon(resourcePath(file)); }

}  // namespace wbu::manager
