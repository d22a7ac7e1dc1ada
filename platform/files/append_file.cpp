#include "files/append_file.h"

// Only the opening and the writing differ between the systems.
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace wbu::platform {

std::optional<std::string> AppendFile::open(const std::filesystem::path& path) {
  close();
  // The call would take the name only up to a NUL in it, and so open another file.
  if (path.native().find(std::filesystem::path::value_type{}) != std::filesystem::path::string_type::npos) {
    return std::strerror(EINVAL);
  }
#ifdef _WIN32
  descriptor_ = ::_wopen(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                         _S_IREAD | _S_IWRITE);
  struct _stat64 status {};
  const auto statusOf = [&] { return ::_fstat64(descriptor_, &status); };
  const auto isRegular = [&] { return (status.st_mode & _S_IFMT) == _S_IFREG; };
#else
  // Not through a symbolic link, and without waiting for a reader of a named pipe.
  descriptor_ =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  struct stat status {};
  const auto statusOf = [&] { return ::fstat(descriptor_, &status); };
  const auto isRegular = [&] { return S_ISREG(status.st_mode); };
#endif
  if (descriptor_ < 0) return errno == ELOOP ? "is a symbolic link" : std::strerror(errno);
  if (statusOf() != 0) {
    const int error = errno;
    close();
    return std::strerror(error);
  }
  if (!isRegular()) {
    close();
    return "is not a regular file";
  }
  sizeWhenOpened_ = static_cast<std::uint64_t>(status.st_size);
  return std::nullopt;
}

int AppendFile::append(std::string_view text) {
  while (!text.empty()) {
#ifdef _WIN32
    const int written = ::_write(descriptor_, text.data(), static_cast<unsigned>(text.size()));
#else
    const ssize_t written = ::write(descriptor_, text.data(), text.size());
#endif
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

void AppendFile::close() {
  if (descriptor_ < 0) return;
#ifdef _WIN32
  ::_close(descriptor_);
#else
  ::close(descriptor_);
#endif
  descriptor_ = -1;
}

}  // namespace wbu::platform
