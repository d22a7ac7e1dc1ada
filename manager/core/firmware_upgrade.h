#pragma once

// The firmware upgrade of frmFirmwareUpgrade: the checks before anything is sent, then the
// exchange with the bridge, component after component, its progress, the restart and the
// installing count, and a message for every way it ends.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "core/device_access.h"
#include "core/text_lookup.h"

namespace wbu::manager {

// Where lblProgress stands: alone, and above the progress bar while a component is uploaded.
inline constexpr int32_t kUpgradeLabelTop = 600;
inline constexpr int32_t kUpgradeLabelTopOverBar = 360;

// The installing count after the restart: this many steps of this long (twenty seconds in all),
// the time the bridge takes to write the new firmware and start it.
inline constexpr int32_t kInstallSteps = 100;
inline constexpr std::chrono::milliseconds kInstallStep{200};

// What the window shows of a running upgrade (lblProgress and ProgressBar1), and its waits.
class UpgradeProgress {
 public:
  virtual ~UpgradeProgress() = default;
  // lblProgress placed at `top` (twips) with `text`, and shown.
  virtual void placeLabel(const std::string& text, int32_t top) = 0;
  // lblProgress's text; its place and visibility stay.
  virtual void setLabel(const std::string& text) = 0;
  virtual void showBar(bool shown) = 0;
  // ProgressBar1's value, 0 to 100.
  virtual void setBar(int32_t percent) = 0;
  // lblProgress and ProgressBar1 hidden.
  virtual void hideProgress() = 0;
  // Lets the window's pending events run, so that it repaints while the calls block.
  virtual void runPendingEvents() = 0;
  // One step of the installing count. The windows wait painting; tests return at once.
  virtual void sleep(std::chrono::milliseconds duration) = 0;

  // Shows the percent of the component being uploaded.
  using ShowPercent = std::function<void(int32_t percent)>;
  // A component's block loop: its calls on `talk`, each block's percent passed to `report`.
  using BlockLoop = std::function<void(IWbuTalk& talk, const ShowPercent& report)>;
  // Runs `blocks` to its end; what it reports reaches `show` on the window's side, the last
  // percent at least, before this returns. The window runs the loop in one piece where the Talk
  // object lives, so the blocks follow one another at the library's pace; tests run it here.
  virtual void runBlocks(const BlockLoop& blocks, const ShowPercent& show) = 0;
};

enum class UpgradeStart : uint8_t {
  Begin,         // the user confirmed: the exchange may run
  FileNotFound,  // "Firmware upgrade file not found." was shown
  ImageRefused,  // the image cannot be used whole: "The firmware file is invalid." was shown
  Cancelled,     // the warning was answered Cancel: "User canceled." was shown
};

// Before anything goes to the bridge: the file must exist and the image must be sound (it opens,
// its tree and directory read, every block holds and every component its tree can select has
// data in it, as `wbu upgrade` demands), then the user confirms the warning. `file` is UTF-8, as
// typed or chosen.
UpgradeStart ConfirmFirmwareUpgrade(UserInteraction& user, const TextLookup& GetText,
                                    const std::string& file);

enum class UpgradeOutcome : uint8_t {
  Upgraded,  // every component taken, the unit restarted, the installing count run, success shown
  Failed,    // the exchange stopped on a result code; its message shown, no restart
};

// The exchange with bridge `device` (SelectedDevice; its record's password goes with every call)
// from the image `file`: OpenSession, FWUpgPrep, for each component FWUPGSeekComp and, when the
// bridge takes it, FWUPGUpload until complete and FWUPGFinalChecksum; then FWUPGCleanUp,
// ResetWbu, CloseSession and the installing count, or, on a failing result code, its message,
// FWUPGCleanUp and CloseSession without a restart. A component the image turns out not to hold
// (-9) stops the upgrade like a block that cannot be read. A call that fails as a call ends the
// program through FatalNetworkError.
UpgradeOutcome RunFirmwareUpgrade(const DeviceAccess& access, const TextLookup& GetText, int16_t device,
                                  const std::string& file, UpgradeProgress& progress);

}  // namespace wbu::manager
