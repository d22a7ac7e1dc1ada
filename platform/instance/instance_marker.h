#pragma once

// The single-instance marker: one running copy of the manager per user.
//
// The first copy takes a per-user lock and listens on a local socket beside it. A copy started
// while the lock is held asks the running copy, through that socket, to come to the front and
// ends. The kernel drops the lock however its holder ends (closing, crashing, SIGKILL), so a
// marker never outlives its process. On Windows a named mutex and FindWindow / ShowWindow /
// SetForegroundWindow play these parts.

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace wbu::platform {

// The manager's marker; the lock and the socket in the runtime folder are named after it.
inline constexpr std::string_view kInstanceMarkerName = "CorvaneQuillmere";

// The one request a copy sends to the running one, and the only one it acts on.
inline constexpr std::string_view kRaiseRequest = "raise\n";

// The step of a claim that failed.
enum class InstanceStep {
  CheckName,         // the name is empty or not a plain file name
  CreateFolder,      // mkdir of the runtime folder
  CheckFolderLink,   // the runtime folder is a symbolic link
  OpenFolder,        // the runtime folder cannot be opened as a directory
  CheckFolderOwner,  // the runtime folder belongs to another user
  CheckFolderMode,   // the runtime folder is not of mode 0700
  OpenLock,          // creating or opening the lock file
  Lock,              // flock failed, other than by the lock being held
  CreateSocket,
  BindSocket,     // also: the socket path is too long for a socket address
  ProtectSocket,  // chmod 0600 of the bound socket
  ListenSocket,
};

// The step as it appears in messages, e.g. "check folder mode".
std::string_view instanceStepName(InstanceStep step);

// Why the marker could not be claimed. The program runs on without it.
struct InstanceError {
  InstanceStep step;
  int code;                    // the errno value of the step
  std::filesystem::path path;  // the file or folder the step worked on

  // "<step> <path>: <errno text>"
  std::string describe() const;
};

// The claim found another copy holding the marker.
struct SecondInstance {
  // The raise request reached the running copy's socket. False when nothing listened there
  // (the copy is still starting) or its queue stayed full for the whole connect wait.
  bool raiseDelivered = false;
};

// What takeRequest() found.
enum class InstanceRequest {
  None,     // no connection was waiting
  Raise,    // another copy asks this one to come to the front
  Ignored,  // a connection that carried anything else, came from another user or sent nothing in time
};

class InstanceMarker;

// First copy: the marker, held. Second copy: what became of the raise request. Or the error.
using InstanceClaim = std::variant<InstanceMarker, SecondInstance, InstanceError>;

class InstanceMarker {
 public:
  // A connecting copy waits at most this long for room in the running copy's queue.
  static constexpr int kConnectWaitMilliseconds = 1000;
  // takeRequest() waits at most this long for a connection's request to arrive and end.
  static constexpr int kRequestWaitMilliseconds = 500;

  // Holds nothing: what a program running without the marker keeps.
  InstanceMarker() = default;
  InstanceMarker(InstanceMarker&& other) noexcept;
  InstanceMarker& operator=(InstanceMarker&& other) noexcept;
  InstanceMarker(const InstanceMarker&) = delete;
  InstanceMarker& operator=(const InstanceMarker&) = delete;
  // release()
  ~InstanceMarker();

  // Claims `name` in runtimeFolder().
  static InstanceClaim claim(std::string_view name);
  // Claims `name` in `folder`, which is created (the last level only, mode 0700) when missing.
  // The folder must be a directory, not a symbolic link, owned by the user and of mode 0700.
  // Holding the lock: listens on <folder>/<name>.socket, replacing whatever a crashed copy left
  // there. Lock held by another process: sends it kRaiseRequest and returns without waiting
  // longer than kConnectWaitMilliseconds. Never throws.
  static InstanceClaim claim(std::string_view name, const std::filesystem::path& folder);

  // $XDG_RUNTIME_DIR when it is set and usable (an absolute path to a directory, not a symbolic
  // link, owned by the user, mode 0700), else tarnwell-<uid> under /tmp.
  static std::filesystem::path runtimeFolder();
  // The same rule with its inputs given: the value of XDG_RUNTIME_DIR (nullptr when unset) and
  // the folder that holds the fallback.
  static std::filesystem::path runtimeFolder(const char* runtimeDirectory,
                                             const std::filesystem::path& temporaryFolder);

  bool holds() const { return lock_ >= 0; }

  // The listening socket, for an event loop to watch for reading; -1 when nothing is held.
  int listeningDescriptor() const { return listener_; }

  // Accepts one waiting connection and reads its request. Returns None at once when no
  // connection waits; waits at most kRequestWaitMilliseconds for the request itself. Raise only
  // for a peer of the same user whose whole message is kRaiseRequest.
  InstanceRequest takeRequest();

  // Closes and removes the socket, then drops the lock. The lock file itself stays: removing it
  // would let two copies lock different files. Does nothing when nothing is held.
  void release();

  const std::filesystem::path& lockPath() const { return lockPath_; }
  const std::filesystem::path& socketPath() const { return socketPath_; }

 private:
  InstanceMarker(int lock, int listener, std::filesystem::path lockPath, std::filesystem::path socketPath);

  int lock_ = -1;
  int listener_ = -1;
  std::filesystem::path lockPath_;
  std::filesystem::path socketPath_;
};

}  // namespace wbu::platform
