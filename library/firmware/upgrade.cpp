/*
 * Takes a bridge through a firmware upgrade in separate calls that share the open image, the list
 * of components to update and a running checksum total. After prepare has filled the list, each
 * component is announced, then upload is called repeatedly, one block per call, until it reports
 * ComponentComplete. The blocks the bridge accepts add to the total that confirm sends. Component
 * numbers are positions in the list, so they lose their meaning at the next prepare or cleanUp.
 */
#include "firmware/upgrade.h"

#include "device/component_query.h"
#include "protocol/byte_reader.h"

namespace wbu::firmware {
namespace {

using protocol::RequestCode;
using protocol::Status;

// The position of an entry is also the slot of its record in device_, which is handed to the
// image's select; reordering the entries therefore moves the records, not just the order of the
// queries.
constexpr std::array<std::pair<device::ComponentSelector, UpgradeResult>, 4> kDeviceQueries{{
    {device::ComponentSelector::Hardware, UpgradeResult::HardwareQueryFailed},
    {device::ComponentSelector::Product, UpgradeResult::ProductQueryFailed},
    {device::ComponentSelector::BootCode, UpgradeResult::BootCodeQueryFailed},
    {device::ComponentSelector::Firmware, UpgradeResult::FirmwareQueryFailed},
}};

}  // namespace

Upgrade::Prepared Upgrade::prepare(session::Session& session, std::uint32_t deviceId,
                                   std::string_view password,
                                   const std::function<std::unique_ptr<protocol::ImageSource>()>& openImage) {
  Prepared prepared;
  // The old image goes first, so that its file is never open beside the new one.
  image_.reset();
  // Emptied before anything can fail, so that after an unsuccessful preparation no number from an
  // earlier one still finds a component.
  updates_.clear();
  auto opened = protocol::FirmwareImage::open(openImage());
  image_ = std::move(opened.image);  // kept whatever the outcome, until clean-up
  // The result is still its initial ImageUnusable here.
  if (opened.code != protocol::ImageCode::Ok) return prepared;

  for (std::size_t i = 0; i < kDeviceQueries.size(); ++i) {
    const device::ComponentQuery query =
        device::queryComponent(session, deviceId, password, kDeviceQueries[i].first);
    // The first failed query ends the preparation, as the selection needs all four records; the
    // result tells which one failed.
    if (query.status != Status::Success) {
      prepared.result = kDeviceQueries[i].second;
      return prepared;
    }
    device_[i] = query.record;
  }
  protocol::Selection selection = image_->select(device_);
  if (selection.code != protocol::ImageCode::Ok) {
    prepared.result = UpgradeResult::SelectionFailed;
    return prepared;
  }
  updates_ = std::move(selection.components);
  if (updates_.empty()) {
    prepared.result = UpgradeResult::NothingToUpdate;
    return prepared;
  }
  prepared.result = UpgradeResult::Ready;
  prepared.components = updates_.size();
  return prepared;
}

const protocol::ComponentRecord* Upgrade::component(std::int32_t number) const {
  // With an empty list every number is out of range, so announce and upload refuse before prepare
  // and after cleanUp. The pointer returned is good only until the list changes.
  if (number < 0 || static_cast<std::size_t>(number) >= updates_.size()) return nullptr;
  return &updates_[static_cast<std::size_t>(number)];
}

UpgradeResult Upgrade::announce(session::Session& session, std::uint32_t deviceId, std::string_view password,
                                std::int32_t number) {
  const protocol::ComponentRecord* record = component(number);
  if (record == nullptr || !image_) return UpgradeResult::NotInImage;
  // Starting again at the first component discards sums left by an upload that never reached
  // confirm.
  if (number == 0) checksumTotal_ = 0;
  // The image is positioned before the bridge hears of the component, so a failed seek sends
  // nothing.
  if (image_->seek(*record) != protocol::ImageCode::Ok) return UpgradeResult::NotInImage;
  const auto bytes = record->toNetwork();
  lastAnnouncement_ = session::request(session, deviceId, RequestCode::REQ_SEEK_COMPONENT,
                                       session::passwordBody(password, bytes))
                          .status;
  return lastAnnouncement_ == Status::Success ? UpgradeResult::AnnouncementAccepted
                                              : UpgradeResult::AnnouncementRefused;
}

Upgrade::Uploaded Upgrade::upload(session::Session& session, std::uint32_t deviceId,
                                  std::string_view password, std::int32_t number) {
  Uploaded uploaded;
  const protocol::ComponentRecord* record = component(number);
  if (record == nullptr || !image_) return uploaded;
  const protocol::BlockRead read = image_->readBlock(*record, block_);
  // The end of a component is found by trying to read past its last block; this call sends
  // nothing, so it comes in addition to one call per block.
  if (read.code == protocol::ImageCode::ComponentFinished) {
    uploaded.result = UpgradeResult::ComponentComplete;
    return uploaded;
  }
  if (read.code != protocol::ImageCode::Ok) return uploaded;
  const Status status = session::request(session, deviceId, RequestCode::REQ_UPLOAD_BLOCK,
                                         session::passwordBody(password, block_))
                            .status;
  // Silence is kept apart from refusal so that the caller can tell them apart. Any other failure,
  // ReceiveFailed included, is reported as BlockRefused.
  if (status == Status::NoAnswer) {
    uploaded.result = UpgradeResult::BlockUnanswered;
  } else if (status != Status::Success) {
    uploaded.result = UpgradeResult::BlockRefused;
  } else {
    uploaded.result = UpgradeResult::BlockSent;
    uploaded.percent = read.percent;
    // Adds the big-endian number in the block's last four bytes, and only after the bridge took
    // the block. The sum wraps modulo 2^32: 0xFFFFFFFF plus 2 gives 1. The read cannot come back
    // empty, as block_ always has its full size.
    checksumTotal_ += *protocol::ByteReader(block_).be32(protocol::kBlockSize - 4);
  }
  return uploaded;
}

UpgradeResult Upgrade::confirm(session::Session& session, std::uint32_t deviceId, std::string_view password) {
  std::array<std::uint8_t, 4> total{};
  protocol::putBe32(total, 0, checksumTotal_);
  // Cleared once copied into the body and before the outcome is known, so calling confirm again
  // without new blocks sends a total of 0.
  checksumTotal_ = 0;
  const Status status = session::request(session, deviceId, RequestCode::REQ_FINAL_CHECKSUM,
                                         session::passwordBody(password, total))
                            .status;
  return status == Status::Success ? UpgradeResult::ChecksumAccepted : UpgradeResult::ChecksumRefused;
}

// Can be called at any point and more than once. The checksum total is left alone; announcing
// component 0 resets it.
void Upgrade::cleanUp() {
  image_.reset();
  updates_.clear();
}

}  // namespace wbu::firmware
