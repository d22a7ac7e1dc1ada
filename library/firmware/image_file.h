#pragma once

#include <filesystem>
#include <memory>

#include "protocol/firmware_image.h"

namespace wbu::firmware {

// An image file opened read-only in binary mode; nothing when it cannot be opened.
std::unique_ptr<protocol::ImageSource> openImageFile(const std::filesystem::path& path);

}  // namespace wbu::firmware
