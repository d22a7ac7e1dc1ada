#include "core/firmware_upgrade.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "cli/image_inspection.h"
#include "core/talk_text.h"
#include "protocol/result_codes.h"

namespace wbu::manager {
namespace {

constexpr int32_t kValidating = 12721;     // "Validating the upgrade file, please wait ... "
constexpr int32_t kChecking = 12722;       // "Checking for components to upgrade, please wait ... "
constexpr int32_t kUpgrading = 12723;      // "Upgrading firmware ... "
constexpr int32_t kDone = 12724;           // "% done."
constexpr int32_t kInstalling = 12725;     // "Installing new firmware ... "
constexpr int32_t kUpgradedTitle = 12740;  // "Firmware Upgrade"
constexpr int32_t kUpgradedText = 12741;   // "Firmware is upgraded successfully."
constexpr int32_t kInvalidTitle = 12742;   // "Firmware Upgrade Error"
constexpr int32_t kInvalidText = 12743;    // "The firmware file is invalid."
constexpr int32_t kWarningTitle = 12766;   // "Firmware Upgrade Warning"
constexpr int32_t kWarning = 12767;        // "Warning:"
constexpr int32_t kUnplug = 12768;         // "Do not unplug the AC power until ..."
constexpr int32_t kClickOk = 12769;        // "Click OK to begin the firmware upgrade."
constexpr int32_t kStatusTitle = 12770;    // "Firmware Upgrade Status"
constexpr int32_t kCancelledText = 12771;  // "User canceled."
constexpr int32_t kNotFoundTitle = 12772;  // "Firmware Upgrade Error"
constexpr int32_t kNotFoundText = 12773;   // "Firmware upgrade file not found."

constexpr const char* kLineBreak = "\r\n";

struct FailureMessage {
  int32_t text;
  int32_t title;
  MessageIcon icon;
};

// The message that ends an upgrade on `result`; nothing for a code without one, which only
// FWUpgPrep can give.
std::optional<FailureMessage> failureMessage(UpgradeResult result) {
  switch (result) {
    case UpgradeResult::ImageUnusable:
      return FailureMessage{12743, 12742, MessageIcon::Exclamation};
    case UpgradeResult::HardwareQueryFailed:
      return FailureMessage{12745, 12744, MessageIcon::Exclamation};
    case UpgradeResult::ProductQueryFailed:
      return FailureMessage{12747, 12746, MessageIcon::Exclamation};
    case UpgradeResult::BootCodeQueryFailed:
      return FailureMessage{12749, 12748, MessageIcon::Exclamation};
    case UpgradeResult::FirmwareQueryFailed:
      return FailureMessage{12751, 12750, MessageIcon::Exclamation};
    case UpgradeResult::SelectionFailed:
      return FailureMessage{12753, 12752, MessageIcon::Exclamation};
    case UpgradeResult::NothingToUpdate:
      return FailureMessage{12755, 12754, MessageIcon::Information};
    case UpgradeResult::AnnouncementRefused:
      return FailureMessage{12757, 12756, MessageIcon::Exclamation};
    case UpgradeResult::BlockUnanswered:
      return FailureMessage{12759, 12758, MessageIcon::Exclamation};
    case UpgradeResult::BlockRefused:
      return FailureMessage{12761, 12760, MessageIcon::Exclamation};
    // A component gone from the image is an image that cannot be read as it was checked.
    case UpgradeResult::NotInImage:
    case UpgradeResult::BlockUnreadable:
      return FailureMessage{12763, 12762, MessageIcon::Exclamation};
    case UpgradeResult::ChecksumRefused:
      return FailureMessage{12765, 12764, MessageIcon::Exclamation};
    default:
      return std::nullopt;
  }
}

// Whether a block's result ends the upload of its component, complete or stopped.
bool endsComponent(UpgradeResult result) {
  switch (result) {
    case UpgradeResult::ComponentComplete:
    case UpgradeResult::BlockUnanswered:
    case UpgradeResult::BlockRefused:
    case UpgradeResult::BlockUnreadable:
      return true;
    default:
      return false;
  }
}

// A name that names no file, and one that cannot be looked up at all, are both not found.
bool fileExists(const std::string& file) {
  if (file.empty() || file.find('\0') != std::string::npos) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(file), error);
}

// One run of the calling order; every library call goes through here.
class Exchange {
 public:
  Exchange(const DeviceAccess& access, const TextLookup& GetText, int16_t device, UpgradeProgress& progress)
      : access_(access),
        GetText_(GetText),
        device_(device),
        password_(bstrFromUtf8(deviceAt(access.state, device).Password)),
        progress_(progress),
        done_(GetText(kDone)) {}

  UpgradeOutcome run(const std::string& file) {
    call(access_.Talk.OpenSession());
    progress_.placeLabel(GetText_(kValidating), kUpgradeLabelTop);
    progress_.runPendingEvents();

    const com::Bstr image = bstrFromUtf8(file);
    INT components = 0;
    INT result = 0;
    call(access_.Talk.FWUpgPrep(password_.get(), device_, image.get(), &components, &result));
    if (result != static_cast<INT>(UpgradeResult::Ready)) return failed(result);

    for (INT c = 0; c < components; ++c) {
      progress_.showBar(false);
      progress_.placeLabel(GetText_(kChecking), kUpgradeLabelTop);
      progress_.runPendingEvents();
      call(access_.Talk.FWUPGSeekComp(c, device_, password_.get(), &result));
      if (result == static_cast<INT>(UpgradeResult::AnnouncementRefused) ||
          result == static_cast<INT>(UpgradeResult::NotInImage)) {
        return failed(result);
      }
      if (result != static_cast<INT>(UpgradeResult::AnnouncementAccepted)) continue;
      if (const auto stopped = upload(c)) return failed(*stopped);
      call(access_.Talk.FWUPGFinalChecksum(device_, password_.get(), &result));
      if (result == static_cast<INT>(UpgradeResult::ChecksumRefused)) return failed(result);
    }
    return upgraded();
  }

 private:
  // Blocks of component c until it is complete; the code that stopped it, if one did.
  std::optional<INT> upload(INT c) {
    progress_.placeLabel(GetText_(kChecking), kUpgradeLabelTopOverBar);
    progress_.showBar(true);
    progress_.runPendingEvents();
    HRESULT outcome = S_OK;
    INT result = 0;
    progress_.runBlocks(
        [&](IWbuTalk& talk, const UpgradeProgress::ShowPercent& report) {
          do {
            outcome = talk.FWUPGUpload(c, device_, password_.get(), &percent_, &result);
            if (outcome != S_OK) return;
            // The last block of a component may claim more than 100 percent.
            report(std::clamp<int32_t>(percent_, 0, 100));
          } while (!endsComponent(static_cast<UpgradeResult>(result)));
        },
        [&](int32_t percent) {
          progress_.setLabel(GetText_(kUpgrading) + std::to_string(percent) + done_);
          progress_.setBar(percent);
        });
    call(outcome);
    if (static_cast<UpgradeResult>(result) == UpgradeResult::ComponentComplete) return std::nullopt;
    return result;
  }

  UpgradeOutcome upgraded() {
    call(access_.Talk.FWUPGCleanUp());
    call(access_.Talk.ResetWbu(password_.get(), device_));
    call(access_.Talk.CloseSession());
    // The label and the bar stay where the last component left them.
    const std::string installing = GetText_(kInstalling);
    for (int32_t n = 1; n <= kInstallSteps; ++n) {
      progress_.setLabel(installing + std::to_string(n) + done_);
      progress_.setBar(n);
      progress_.runPendingEvents();
      progress_.sleep(kInstallStep);
    }
    access_.user.showMessage(GetText_(kUpgradedText), GetText_(kUpgradedTitle), MessageIcon::Information);
    progress_.hideProgress();
    return UpgradeOutcome::Upgraded;
  }

  UpgradeOutcome failed(INT result) {
    progress_.hideProgress();
    if (const auto message = failureMessage(static_cast<UpgradeResult>(result))) {
      access_.user.showMessage(GetText_(message->text), GetText_(message->title), message->icon);
    }
    call(access_.Talk.FWUPGCleanUp());
    call(access_.Talk.CloseSession());
    return UpgradeOutcome::Failed;
  }

  // A method that fails as a call (not through its retval) ends the program.
  void call(HRESULT result) {
    if (result != S_OK) access_.fatal.FatalNetworkError();
  }

  const DeviceAccess& access_;
  const TextLookup& GetText_;
  int16_t device_;
  com::Bstr password_;
  UpgradeProgress& progress_;
  std::string done_;  // fetched once for the whole exchange
  INT percent_ = 0;   // the library writes it only with a block sent
};

}  // namespace

UpgradeStart ConfirmFirmwareUpgrade(UserInteraction& user, const TextLookup& GetText,
                                    const std::string& file) {
  if (!fileExists(file)) {
    user.showMessage(GetText(kNotFoundText), GetText(kNotFoundTitle), MessageIcon::Exclamation);
    return UpgradeStart::FileNotFound;
  }
  // The library would find a damaged image only part-way through, or never, when a component
  // it selects has no data: refused here, nothing has been sent yet.
  if (!cli::inspectImage(std::filesystem::path(file)).faults().empty()) {
    user.showMessage(GetText(kInvalidText), GetText(kInvalidTitle), MessageIcon::Exclamation);
    return UpgradeStart::ImageRefused;
  }
  const std::string warning = GetText(kWarning) + kLineBreak + kLineBreak + GetText(kUnplug) + kLineBreak +
                              kLineBreak + GetText(kClickOk);
  if (user.askOkCancel(warning, GetText(kWarningTitle), MessageIcon::Exclamation) != OkCancelAnswer::Ok) {
    user.showMessage(GetText(kCancelledText), GetText(kStatusTitle), MessageIcon::Information);
    return UpgradeStart::Cancelled;
  }
  return UpgradeStart::Begin;
}

UpgradeOutcome RunFirmwareUpgrade(const DeviceAccess& access, const TextLookup& GetText, int16_t device,
                                  const std::string& file, UpgradeProgress& progress) {
  return Exchange(access, GetText, device, progress).run(file);
}

}  // namespace wbu::manager
