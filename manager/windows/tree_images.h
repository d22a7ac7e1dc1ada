#pragma once

#include <QIcon>

namespace wbu::manager {

// ImageList1: 1 the network, 2 a service area, 3 a bridge.
QIcon treeImage(int image);

}  // namespace wbu::manager
