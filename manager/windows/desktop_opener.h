#pragma once

#include "core/help.h"

namespace wbu::manager {

// Opens a document with the desktop's own viewer for its type, by its path alone: nothing of the
// path is ever read as a command.
class DesktopOpener final : public DocumentOpener {
 public:
  bool openDocument(const std::string& path) override;
};

}  // namespace wbu::manager
