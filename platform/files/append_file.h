#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wbu::platform {

// A file opened for appending and written a block at a time, for records that grow by whole lines.
// A new file is readable and writable by its owner alone. A symbolic link, which someone else may
// have put where the file should go, and anything but a regular file are refused; a named pipe
// does not hold the program up waiting for a reader.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile() { close(); }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  bool isOpen() const { return descriptor_ >= 0; }

  // Nothing, or why the file cannot be opened: "is a symbolic link", "is not a regular file" or the
  // system's description of the error.
  std::optional<std::string> open(const std::filesystem::path& path);

  // Its length when it was opened, before anything was appended.
  std::uint64_t sizeWhenOpened() const { return sizeWhenOpened_; }

  // 0, or the error number of a failed write.
  int append(std::string_view text);

  void close();

 private:
  int descriptor_ = -1;
  std::uint64_t sizeWhenOpened_ = 0;
};

}  // namespace wbu::platform
