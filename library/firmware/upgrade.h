#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "protocol/firmware_image.h"
#include "protocol/result_codes.h"
#include "session/session.h"

namespace wbu::firmware {

// One upgrade of one bridge from one image: prepare, then for each component announce it,
// upload its blocks and confirm its checksum total; clean up at the end, whatever happened.
class Upgrade {
 public:
  struct Prepared {
    UpgradeResult result = UpgradeResult::ImageUnusable;
    std::size_t components = 0;  // to update, when ready
  };
  struct Uploaded {
    UpgradeResult result = UpgradeResult::BlockUnreadable;
    std::uint32_t percent = 0;  // when a block was sent
  };

  // Closes the image of an earlier preparation before `openImage` opens the new one.
  Prepared prepare(session::Session& session, std::uint32_t deviceId, std::string_view password,
                   const std::function<std::unique_ptr<protocol::ImageSource>()>& openImage);
  UpgradeResult announce(session::Session& session, std::uint32_t deviceId, std::string_view password,
                         std::int32_t component);
  Uploaded upload(session::Session& session, std::uint32_t deviceId, std::string_view password,
                  std::int32_t component);
  UpgradeResult confirm(session::Session& session, std::uint32_t deviceId, std::string_view password);
  void cleanUp();

  bool holdsImage() const { return image_ != nullptr; }

 private:
  const protocol::ComponentRecord* component(std::int32_t number) const;

  std::unique_ptr<protocol::FirmwareImage> image_;
  std::array<std::uint8_t, protocol::kBlockSize> block_{};
  protocol::DeviceRecords device_{};
  std::vector<protocol::ComponentRecord> updates_;
  protocol::Status lastAnnouncement_ = protocol::Status::Success;
  std::uint32_t checksumTotal_ = 0;
};

}  // namespace wbu::firmware
