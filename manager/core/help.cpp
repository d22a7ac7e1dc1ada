/*
 * Builds the path of the user guide from the program folder, checks that the file is there and
 * hands it to the desktop's viewer. Each of the two failures ends in one exclamation box, and the
 * opener is tried only once the file is known to exist.
 */
#include "core/help.h"

namespace wbu::manager {
namespace {

// Fixed in the program, never taken from the text table.
constexpr std::string_view kGuideMissingText = "The following help file cannot be found:\r\n";
constexpr std::string_view kGuideMissingTitle = "Help file not found";
constexpr std::string_view kCannotViewText =
    "Help file cannot be displayed.\r\n\r\nPlease first install Adobe Acrobat Reader.";
constexpr std::string_view kCannotViewTitle = "Cannot View Help File";

}  // namespace

std::string userGuidePath(std::string_view programFolder, char separator) {
  const std::string joined = std::string(programFolder) + separator + std::string(kUserGuideFileName);
  std::string path;
  path.reserve(joined.size());
  for (std::size_t at = 0; at < joined.size(); ++at) {
    path += joined[at];
    // The copied separator swallows just one follower: "/opt/" joined as "/opt//" becomes "/opt/"
    // again, while three in a row leave two.
    if (joined[at] == separator && at + 1 < joined.size() && joined[at + 1] == separator) ++at;
  }
  return path;
}

void ShowHelp(std::string_view programFolder, const FileExists& fileExists, DocumentOpener& opener,
              UserInteraction& user) {
  const std::string path = userGuidePath(programFolder);
  if (!fileExists(path)) {
    user.showMessage(std::string(kGuideMissingText) + path, std::string(kGuideMissingTitle),
                     MessageIcon::Exclamation);
  } else if (!opener.openDocument(path)) {
    user.showMessage(std::string(kCannotViewText), std::string(kCannotViewTitle), MessageIcon::Exclamation);
  }
}

}  // namespace wbu::manager
