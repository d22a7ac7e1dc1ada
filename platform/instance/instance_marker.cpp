#include "instance/instance_marker.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <utility>

namespace wbu::platform {

namespace {

constexpr const char* kFallbackPrefix = "tarnwell-";
constexpr int kListenBacklog = 8;

// One descriptor, closed when it goes out of scope unless handed on.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.handOver()) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int handOver() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

InstanceError failure(InstanceStep step, int code, const std::filesystem::path& path) {
  return InstanceError{step, code, path};
}

// "/run/user/1000/" names the same folder as "/run/user/1000", but opening it with a trailing
// slash would follow a symbolic link; the slash goes.
std::filesystem::path withoutTrailingSlash(const std::filesystem::path& folder) {
  std::filesystem::path clean = folder.lexically_normal();
  if (!clean.has_filename() && clean.has_relative_path()) clean = clean.parent_path();
  return clean;
}

bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool isPrivateFolder(const struct stat& status) {
  return status.st_uid == ::geteuid() && (status.st_mode & 0777) == 0700;
}

// Creates the folder when missing and opens it, refusing anything another user could reach or
// swap: a symbolic link, another user's folder, a folder open to group or others.
std::variant<Descriptor, InstanceError> openPrivateFolder(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return failure(InstanceStep::CreateFolder, errno, folder);
  }
  struct stat status {};
  if (::lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    return failure(InstanceStep::CheckFolderLink, ELOOP, folder);
  }
  // O_NOFOLLOW holds even if the folder was swapped for a link after the look above.
  Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!directory.valid()) return failure(InstanceStep::OpenFolder, errno, folder);
  if (::fstat(directory.get(), &status) != 0) return failure(InstanceStep::OpenFolder, errno, folder);
  if (status.st_uid != ::geteuid()) return failure(InstanceStep::CheckFolderOwner, EPERM, folder);
  if ((status.st_mode & 0777) != 0700) return failure(InstanceStep::CheckFolderMode, EPERM, folder);
  return directory;
}

// The socket address of `path`; nullopt when the path does not fit.
std::optional<sockaddr_un> socketAddress(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

// Asks the copy listening at `path` to come to the front. Only the connect can wait, and only
// for room in a full queue, at most kConnectWaitMilliseconds; a socket file nobody listens on
// (a copy still starting, or one that crashed) refuses at once.
bool sendRaise(const std::filesystem::path& path) {
  const std::optional<sockaddr_un> address = socketAddress(path);
  if (!address) return false;
  Descriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection.valid()) return false;
  timeval wait{};
  wait.tv_sec = InstanceMarker::kConnectWaitMilliseconds / 1000;
  wait.tv_usec = (InstanceMarker::kConnectWaitMilliseconds % 1000) * 1000;
  if (::setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait)) != 0) return false;
  if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    return false;
  }
  // A few bytes into a fresh connection's empty buffer (and SO_SNDTIMEO bounds it anyway).
  // MSG_NOSIGNAL keeps a running copy that closes in between from ending this one with SIGPIPE.
  const ssize_t sent = ::send(connection.get(), kRaiseRequest.data(), kRaiseRequest.size(), MSG_NOSIGNAL);
  return sent == static_cast<ssize_t>(kRaiseRequest.size());
}

// Reads one connection's message up to its end. Raise only for exactly kRaiseRequest; more
// bytes, fewer bytes or no end within the wait are ignored.
InstanceRequest readRequest(int connection) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(InstanceMarker::kRequestWaitMilliseconds);
  std::string received;
  char buffer[64];
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return InstanceRequest::Ignored;
    pollfd ready{connection, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return InstanceRequest::Ignored;
    const ssize_t count = ::recv(connection, buffer, sizeof(buffer), 0);
    if (count < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return InstanceRequest::Ignored;
    }
    if (count == 0) return received == kRaiseRequest ? InstanceRequest::Raise : InstanceRequest::Ignored;
    received.append(buffer, static_cast<std::size_t>(count));
    if (received.size() > kRaiseRequest.size()) return InstanceRequest::Ignored;
  }
}

}  // namespace

std::string_view instanceStepName(InstanceStep step) {
  switch (step) {
    case InstanceStep::CheckName:
      return "check marker name";
    case InstanceStep::CreateFolder:
      return "create folder";
    case InstanceStep::CheckFolderLink:
      return "check folder is no symbolic link";
    case InstanceStep::OpenFolder:
      return "open folder";
    case InstanceStep::CheckFolderOwner:
      return "check folder owner";
    case InstanceStep::CheckFolderMode:
      return "check folder mode";
    case InstanceStep::OpenLock:
      return "open lock file";
    case InstanceStep::Lock:
      return "lock";
    case InstanceStep::CreateSocket:
      return "create socket";
    case InstanceStep::BindSocket:
      return "bind socket";
    case InstanceStep::ProtectSocket:
      return "protect socket";
    case InstanceStep::ListenSocket:
      return "listen on socket";
  }
  return "unknown step";
}

std::string InstanceError::describe() const {
  std::string text(instanceStepName(step));
  if (!path.empty()) text += " " + path.string();
  text += ": ";
  text += std::strerror(code);
  return text;
}

InstanceMarker::InstanceMarker(int lock, int listener, std::filesystem::path lockPath,
                               std::filesystem::path socketPath)
    : lock_(lock), listener_(listener), lockPath_(std::move(lockPath)), socketPath_(std::move(socketPath)) {}

InstanceMarker::InstanceMarker(InstanceMarker&& other) noexcept
    : lock_(std::exchange(other.lock_, -1)),
      listener_(std::exchange(other.listener_, -1)),
      lockPath_(std::move(other.lockPath_)),
      socketPath_(std::move(other.socketPath_)) {}

InstanceMarker& InstanceMarker::operator=(InstanceMarker&& other) noexcept {
  if (this != &other) {
    release();
    lock_ = std::exchange(other.lock_, -1);
    listener_ = std::exchange(other.listener_, -1);
    lockPath_ = std::move(other.lockPath_);
    socketPath_ = std::move(other.socketPath_);
  }
  return *this;
}

InstanceMarker::~InstanceMarker() { release(); }

InstanceClaim InstanceMarker::claim(std::string_view name) { return claim(name, runtimeFolder()); }

InstanceClaim InstanceMarker::claim(std::string_view name, const std::filesystem::path& folder) {
  if (!isPlainFileName(name)) return failure(InstanceStep::CheckName, EINVAL, std::filesystem::path());
  const std::filesystem::path cleanFolder = withoutTrailingSlash(folder);
  std::variant<Descriptor, InstanceError> opened = openPrivateFolder(cleanFolder);
  if (auto* error = std::get_if<InstanceError>(&opened)) return *error;
  const Descriptor& directory = std::get<Descriptor>(opened);

  const std::string lockName = std::string(name) + ".lock";
  const std::string socketName = std::string(name) + ".socket";
  std::filesystem::path lockPath = cleanFolder / lockName;
  std::filesystem::path socketPath = cleanFolder / socketName;

  // O_CLOEXEC throughout: a program this copy starts (a PDF reader, say) must not inherit the
  // lock and keep it after this copy has ended.
  Descriptor lock(
      ::openat(directory.get(), lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!lock.valid()) return failure(InstanceStep::OpenLock, errno, lockPath);
  // flock belongs to the open file description, so the kernel drops it with the last
  // descriptor, whichever way the process ends.
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return SecondInstance{sendRaise(socketPath)};
    return failure(InstanceStep::Lock, errno, lockPath);
  }

  // Holding the lock, whatever sits at the socket path was left by a copy that no longer
  // holds it: a running copy removes its socket before it lets the lock go.
  ::unlinkat(directory.get(), socketName.c_str(), 0);

  const std::optional<sockaddr_un> address = socketAddress(socketPath);
  if (!address) return failure(InstanceStep::BindSocket, ENAMETOOLONG, socketPath);
  Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!listener.valid()) return failure(InstanceStep::CreateSocket, errno, socketPath);
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    return failure(InstanceStep::BindSocket, errno, socketPath);
  }
  // The folder keeps other users out already; the socket's own mode says the same.
  if (::fchmodat(directory.get(), socketName.c_str(), 0600, 0) != 0) {
    const int code = errno;
    ::unlinkat(directory.get(), socketName.c_str(), 0);
    return failure(InstanceStep::ProtectSocket, code, socketPath);
  }
  if (::listen(listener.get(), kListenBacklog) != 0) {
    const int code = errno;
    ::unlinkat(directory.get(), socketName.c_str(), 0);
    return failure(InstanceStep::ListenSocket, code, socketPath);
  }
  return InstanceMarker(lock.handOver(), listener.handOver(), std::move(lockPath), std::move(socketPath));
}

std::filesystem::path InstanceMarker::runtimeFolder() {
  return runtimeFolder(::getenv("XDG_RUNTIME_DIR"), "/tmp");
}

std::filesystem::path InstanceMarker::runtimeFolder(const char* runtimeDirectory,
                                                    const std::filesystem::path& temporaryFolder) {
  if (runtimeDirectory != nullptr) {
    const std::filesystem::path candidate = withoutTrailingSlash(runtimeDirectory);
    struct stat status {};
    if (candidate.is_absolute() && ::lstat(candidate.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
        isPrivateFolder(status)) {
      return candidate;
    }
  }
  return temporaryFolder / (kFallbackPrefix + std::to_string(::geteuid()));
}

InstanceRequest InstanceMarker::takeRequest() {
  if (listener_ < 0) return InstanceRequest::None;
  // The listening socket does not block: with nothing waiting, accept says so at once.
  Descriptor connection(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (!connection.valid()) return InstanceRequest::None;
  ucred peer{};
  socklen_t size = sizeof(peer);
  if (::getsockopt(connection.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::geteuid()) {
    return InstanceRequest::Ignored;
  }
  return readRequest(connection.get());
}

void InstanceMarker::release() {
  if (listener_ >= 0) {
    ::close(listener_);
    listener_ = -1;
  }
  // The socket goes before the lock: once the lock is free, a new copy may already have put
  // its own socket at this path.
  if (!socketPath_.empty()) {
    ::unlink(socketPath_.c_str());
    socketPath_.clear();
  }
  if (lock_ >= 0) {
    ::close(lock_);
    lock_ = -1;
  }
  lockPath_.clear();
}

}  // namespace wbu::platform
