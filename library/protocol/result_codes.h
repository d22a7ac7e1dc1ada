/*
 * Pairs each outcome of an upgrade step with a fixed text: a method reports the number, and
 * describe turns it into words. The sign alone separates progress from failure, so a caller can
 * test for success without knowing the individual codes.
 */
#pragma once

// The outcome codes that interface methods report in their retval parameter, with the words
// that the command line and the manager show for them.
#include <cstdint>
#include <string_view>

namespace wbu {

// Positive values are steps that succeeded, negative ones failures; 0 and -2 have no name. The
// numbers are written out because they leave the program as plain integers, so a new code must not
// shift the existing ones.
enum class UpgradeResult : std::int32_t {
  Ready = 1,
  BlockSent = 2,
  ComponentComplete = 3,
  ChecksumAccepted = 4,
  AnnouncementAccepted = 5,
  ImageUnusable = -1,
  HardwareQueryFailed = -3,
  ProductQueryFailed = -4,
  BootCodeQueryFailed = -5,
  FirmwareQueryFailed = -6,
  SelectionFailed = -7,
  NothingToUpdate = -8,
  NotInImage = -9,
  AnnouncementRefused = -10,
  BlockUnanswered = -11,
  BlockRefused = -12,
  BlockUnreadable = -13,
  ChecksumRefused = -14,
};

// The views point to string literals and stay valid for the whole run.
constexpr std::string_view describe(UpgradeResult result) {
  // Without a default label, compilers can warn when a new enumerator has no text here.
  switch (result) {
    case UpgradeResult::Ready:
      return "ready to upgrade";
    case UpgradeResult::BlockSent:
      return "block sent";
    case UpgradeResult::ComponentComplete:
      return "component complete";
    case UpgradeResult::ChecksumAccepted:
      return "the bridge accepted the component's checksum";
    case UpgradeResult::AnnouncementAccepted:
      return "the bridge accepted the component";
    case UpgradeResult::ImageUnusable:
      return "the image file cannot be used (missing, not an image, an older form, damaged or of another kind)";
    case UpgradeResult::HardwareQueryFailed:
      return "the bridge did not report its hardware";
    case UpgradeResult::ProductQueryFailed:
      return "the bridge did not report its product";
    case UpgradeResult::BootCodeQueryFailed:
      return "the bridge did not report its boot code";
    case UpgradeResult::FirmwareQueryFailed:
      return "the bridge did not report its firmware";
    case UpgradeResult::SelectionFailed:
      return "the image's component tree is damaged";
    case UpgradeResult::NothingToUpdate:
      return "nothing in the image applies to this bridge";
    case UpgradeResult::NotInImage:
      return "the component is missing from the image";
    // One code covers both refusal and silence here, as for ChecksumRefused; blocks have a
    // separate code for each.
    case UpgradeResult::AnnouncementRefused:
      return "the bridge refused the component or did not answer";
    case UpgradeResult::BlockUnanswered:
      return "the bridge did not answer a block";
    case UpgradeResult::BlockRefused:
      return "the bridge refused a block";
    case UpgradeResult::BlockUnreadable:
      return "a block of the image cannot be read or is damaged";
    case UpgradeResult::ChecksumRefused:
      return "the bridge refused the component's checksum or did not answer";
  }
  // Reached by integers cast to the enum that match no enumerator, such as 0 or -2.
  return "unknown result";
}

}  // namespace wbu
