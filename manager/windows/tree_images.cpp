/*
 * Turns image numbers 1 to 3 into picture icons; any other number gives a null icon, not an error.
 */
#include "windows/tree_images.h"

#include "windows/pictures.h"

namespace wbu::manager {

QIcon treeImage(int image) {
  switch (image) {
    case 1:
      return pictureIcon(QStringLiteral("network.xpm"));
    case 2:
      return pictureIcon(QStringLiteral("area.xpm"));
    case 3:
      return pictureIcon(QStringLiteral("bridge.xpm"));
    default:
      return {};
  }
}

}  // namespace wbu::manager
