/*
 * Turns the component's upgrade calls into typed results for one bridge. Two kinds of failure stay
 * apart: a call that does not return S_OK throws, while the outcome of the upgrade step itself
 * comes back as an UpgradeResult for the caller to judge. exitCodeOf then maps a result that ends
 * the run to its exit status.
 */
#include "cli/component_upgrade.h"

#include "cli/text.h"
#include "com/bstr.h"

namespace wbu::cli {
namespace {

// The methods fail as calls only for an index the component does not know.
void call(HRESULT result, const BridgeIdentity& bridge) {
  // Compared with S_OK rather than tested with FAILED, so a success code such as S_FALSE throws
  // too.
  if (result != S_OK) {
    throw CliError(ExitCode::Internal, "the component refused an upgrade call for " + describe(bridge));
  }
}

}  // namespace

ComponentUpgrade::Prepared ComponentUpgrade::prepare(const std::filesystem::path& image) {
  // Made absolute first, so that the name passed on does not depend on the current directory.
  const std::optional<com::OleString> name = utf16FromUtf8(std::filesystem::absolute(image).string());
  if (!name) throw CliError(ExitCode::Usage, "the image file name is not UTF-8, which the interface needs");
  const com::Bstr path(*name);
  INT components = 0;
  INT retval = 0;
  call(talk_.FWUpgPrep(bridge_.password(), bridge_.index(), path.get(), &components, &retval),
       bridge_.identity());
  return {static_cast<UpgradeResult>(retval), components};
}

UpgradeResult ComponentUpgrade::announce(int component) {
  INT retval = 0;
  call(talk_.FWUPGSeekComp(component, bridge_.index(), bridge_.password(), &retval), bridge_.identity());
  return static_cast<UpgradeResult>(retval);
}

std::pair<UpgradeResult, int> ComponentUpgrade::upload(int component) {
  INT percent = 0;
  INT retval = 0;
  call(talk_.FWUPGUpload(component, bridge_.index(), bridge_.password(), &percent, &retval),
       bridge_.identity());
  return {static_cast<UpgradeResult>(retval), percent};
}

UpgradeResult ComponentUpgrade::confirm() {
  INT retval = 0;
  call(talk_.FWUPGFinalChecksum(bridge_.index(), bridge_.password(), &retval), bridge_.identity());
  return static_cast<UpgradeResult>(retval);
}

ExitCode exitCodeOf(UpgradeResult result) {
  switch (result) {
    case UpgradeResult::ImageUnusable:
    case UpgradeResult::SelectionFailed:
    case UpgradeResult::NotInImage:
    case UpgradeResult::BlockUnreadable:
      return ExitCode::Image;
    case UpgradeResult::HardwareQueryFailed:
    case UpgradeResult::ProductQueryFailed:
    case UpgradeResult::BootCodeQueryFailed:
    case UpgradeResult::FirmwareQueryFailed:
    case UpgradeResult::BlockUnanswered:
      return ExitCode::Device;
    case UpgradeResult::AnnouncementRefused:
    case UpgradeResult::BlockRefused:
    case UpgradeResult::ChecksumRefused:
      return ExitCode::Refused;
    case UpgradeResult::NothingToUpdate:
      return ExitCode::NotApplicable;
    // A result not listed above, including a number from the component that matches no enumerator,
    // counts as an internal error.
    default:
      return ExitCode::Internal;
  }
}

}  // namespace wbu::cli
