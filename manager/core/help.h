#pragma once

// ShowHelp: the user guide beside the program, opened by whatever shows documents on this desktop.
// The path travels as one argument to the opener; no shell or command line is ever built from it.

#include <functional>
#include <string>
#include <string_view>

#include "core/user_interaction.h"

namespace wbu::manager {

inline constexpr std::string_view kUserGuideFileName = "Wireless_Bridge_User_Guide.pdf";

#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Opens a document with the desktop's viewer for it.
class DocumentOpener {
 public:
  virtual ~DocumentOpener() = default;
  // False when no viewer could be started.
  virtual bool openDocument(const std::string& path) = 0;
};

using FileExists = std::function<bool(const std::string& path)>;

// The program's folder, a separator and the guide's name, then every doubled separator made a
// single one (left to right, in pairs), so a folder that ends in a separator, such as a drive
// root, gives one separator. programFolder is UTF-8.
std::string userGuidePath(std::string_view programFolder, char separator = kPathSeparator);

// Opens the guide, or tells the user (exclamation box) that it is missing or cannot be shown.
void ShowHelp(std::string_view programFolder, const FileExists& fileExists, DocumentOpener& opener,
              UserInteraction& user);

}  // namespace wbu::manager
