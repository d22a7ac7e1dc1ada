#include "windows/tree_images.h"

#include <QString>

// The pictures are compiled into this static library; the resource system learns of them here,
// where they are used, so no linker drops them.
static void registerTreeImages() { Q_INIT_RESOURCE(images); }

namespace wbu::manager {

QIcon treeImage(int image) {
  static const bool registered = (registerTreeImages(), true);
  (void)registered;
  switch (image) {
    case 1:
      return QIcon(QStringLiteral(":/images/network.xpm"));
    case 2:
      return QIcon(QStringLiteral(":/images/area.xpm"));
    case 3:
      return QIcon(QStringLiteral(":/images/bridge.xpm"));
    default:
      return {};
  }
}

}  // namespace wbu::manager
