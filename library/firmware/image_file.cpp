#include "firmware/image_file.h"

#include <fstream>

namespace wbu::firmware {
namespace {

class ImageFile final : public protocol::ImageSource {
 public:
  ImageFile(std::ifstream file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

  std::uint64_t size() const override { return size_; }

  bool read(std::uint64_t offset, std::span<std::uint8_t> bytes) override {
    if (offset > size_ || bytes.size() > size_ - offset) return false;
    // An upload reads block after block: no seek is needed between them.
    if (offset != position_) {
      file_.clear();
      file_.seekg(static_cast<std::streamoff>(offset));
    }
    file_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const bool whole = file_.gcount() == static_cast<std::streamsize>(bytes.size());
    position_ = whole ? offset + bytes.size() : kUnknownPosition;
    return whole;
  }

 private:
  static constexpr std::uint64_t kUnknownPosition = ~std::uint64_t{0};
  std::ifstream file_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

}  // namespace

std::unique_ptr<protocol::ImageSource> openImageFile(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return nullptr;
  // Unbuffered: every read goes to the file, so a file cut short or changed during an upload is
  // seen at its next block rather than served from an old buffer; large reads cost no copy more.
  std::ifstream file;
  file.rdbuf()->pubsetbuf(nullptr, 0);
  file.open(path, std::ios::binary);
  if (!file) return nullptr;
  file.seekg(0, std::ios::end);
  const auto size = static_cast<std::uint64_t>(file.tellg());
  file.seekg(0);
  return std::make_unique<ImageFile>(std::move(file), size);
}

}  // namespace wbu::firmware
