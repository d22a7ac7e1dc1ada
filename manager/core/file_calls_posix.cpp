// The POSIX calls of FileCalls. A Windows build compiles its own file in place of this one.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/file_calls.h"

namespace wbu::manager {
namespace {

int descriptor(FileHandle handle) { return static_cast<int>(handle); }

// The calls would take the path only up to a NUL in it, and so name another file.
bool holdsNul(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

// Room for the dot, the dot and the six characters mkostemp fills in, within a 255-byte name.
constexpr std::size_t kNameKept = 200;

}  // namespace

int SystemFileCalls::readAtMost(const std::filesystem::path& path, std::size_t limit, std::string& bytes,
                                bool& longer) {
  bytes.clear();
  longer = false;
  if (holdsNul(path)) return EINVAL;
  // Not waiting for a writer: a pipe without one reads as empty, a terminal fails.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno;
  int failure = 0;
  char chunk[4096];
  // One byte past the limit tells a longer file from one of exactly `limit` bytes.
  while (bytes.size() <= limit) {
    const std::size_t wanted = std::min(sizeof chunk, limit + 1 - bytes.size());
    const ssize_t n = ::read(fd, chunk, wanted);
    if (n < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (failure != 0) {
    bytes.clear();
    return failure;
  }
  if (bytes.size() > limit) {
    bytes.resize(limit);
    longer = true;
  }
  return 0;
}

int SystemFileCalls::createBeside(const std::filesystem::path& target, std::filesystem::path& created,
                                  FileHandle& handle) {
  if (holdsNul(target)) return EINVAL;
  // Hidden, and named after the file it stands in for, so that one left by a power cut is recognised.
  const std::string name = target.filename().string();
  std::string pattern =
      (target.parent_path() / ("." + name.substr(0, std::min(name.size(), kNameKept)) + ".XXXXXX")).string();
  // mkostemp opens with O_CREAT | O_EXCL and mode 0600, under a name it picked at random.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  // 0600 whatever the umask: the file may hold WEP keys.
  if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
    const int failure = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    return failure;
  }
  created = pattern;
  handle = fd;
  return 0;
}

int SystemFileCalls::writeAll(FileHandle handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(descriptor(handle), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Nothing written and no error: no room left.
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int SystemFileCalls::flush(FileHandle handle) {
  while (::fsync(descriptor(handle)) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int SystemFileCalls::close(FileHandle handle) {
  // After EINTR Linux has closed the descriptor, and the data was flushed before: not a failure.
  if (::close(descriptor(handle)) != 0 && errno != EINTR) return errno;
  return 0;
}

int SystemFileCalls::replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  // The new name on the disk too. The file is in place by now, so a folder that cannot be
  // flushed (some file systems refuse) is no failure of the save.
  std::filesystem::path folder = to.parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return 0;
}

void SystemFileCalls::remove(const std::filesystem::path& path) { ::unlink(path.c_str()); }

std::string SystemFileCalls::describe(int error) { return std::system_category().message(error); }

}  // namespace wbu::manager
