/*
 * Tests the single-instance marker from both sides: claims made in this process, and claims made
 * by instance_copy, started as a separate process through CopyProcess. A claim ends as a held
 * marker, a second instance that may have delivered its raise request, or an error with step and
 * errno; the tests mostly compare it as text. Every test works in a temporary folder of its own,
 * so the lock and socket files in it are the only state the competing copies share. Parameterised
 * suites cover lock holders that do not answer, malformed requests, unsuitable folders and the
 * choice of the runtime folder.
 */
#include "instance/instance_marker.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "copy_process.h"
#include "test_support.h"

namespace wbu::platform {
namespace {

using com::test::CaseName;
using com::test::TempDir;
using test::CopyProcess;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// How a claim ended, in the words instance_copy prints.
std::string outcome(const InstanceClaim& claim) {
  if (std::holds_alternative<InstanceMarker>(claim)) return "first";
  if (const auto* second = std::get_if<SecondInstance>(&claim)) {
    return second->raiseDelivered ? "second delivered" : "second not-found";
  }
  return "error: " + std::get<InstanceError>(claim).describe();
}

// Sole owner of a file descriptor, with -1 for none. It cannot be copied, since two owners would
// close the same number twice, and the second close could hit a descriptor opened in between.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Called without an argument it closes the descriptor early, which the tests use to end a peer's
  // message or to leave a stale socket behind.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// The structure starts zeroed and at most size - 1 bytes are copied, so the path stays terminated;
// a longer path would be cut short, so callers must keep to short ones.
sockaddr_un addressOf(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  return address;
}

// A plain client of the marker's socket, as any program of the user could open one.
int connectTo(const fs::path& path, int flags = 0) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
  const sockaddr_un address = addressOf(path);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    // close may overwrite errno, and callers read it after a failure: the QueueFull case tells a
    // full queue from other errors by EAGAIN.
    const int code = errno;
    ::close(fd);
    errno = code;
    return -1;
  }
  return fd;
}

// For a listening socket, readable means that a connection is waiting to be accepted. Gives up
// after 10 seconds, so a request that never arrives fails the test and does not hang it.
bool becomesReadable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 10000) == 1;
}

// A folder another user owns: as root, one handed to "nobody"; otherwise the root folder.
fs::path anotherUsersFolder(const fs::path& base) {
  // The root folder is owned by user 0, so it belongs to someone else for any other user. Root
  // itself needs a folder that has been given away.
  if (::geteuid() != 0) return "/";
  const fs::path folder = base / "theirs";
  fs::create_directory(folder);
  // The mode is made private so that the owner is the only thing wrong with the folder.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  if (::chown(folder.c_str(), 65534, 65534) != 0) ADD_FAILURE() << "chown: " << std::strerror(errno);
  return folder;
}

// The mode is set separately because create_directory leaves it to the umask, which often lets
// group and others in. A folder that already exists is accepted and made private as well.
fs::path privateFolder(const fs::path& folder) {
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  return folder;
}

class InstanceMarkerTest : public ::testing::Test {
 protected:
  // mkdtemp makes the folder 0700: a runtime folder as the marker wants it.
  const fs::path& folder() const { return dir_.path(); }
  // Both file names are spelled out and not built from kInstanceMarkerName, so a change to the
  // names on disk shows up as failing tests.
  fs::path lockFile() const { return folder() / "CorvaneQuillmere.lock"; }
  fs::path socketFile() const { return folder() / "CorvaneQuillmere.socket"; }

  // A marker won here lives as long as the returned value. In outcome(claim()) that is a
  // temporary, so the marker is given up again at the end of the statement.
  InstanceClaim claim() const { return InstanceMarker::claim(kInstanceMarkerName, folder()); }

  TempDir dir_;
};

// Here the test process is the first copy. The one request must come out of takeRequest once and
// be gone at the next call, and serving it must leave the socket in place.
TEST_F(InstanceMarkerTest, SecondCopyAsksTheFirstToRaiseExactlyOnce) {
  InstanceClaim first = claim();
  ASSERT_EQ(outcome(first), "first");
  InstanceMarker& marker = std::get<InstanceMarker>(first);
  // Nobody has connected yet, so the call has to report None and not wait for a peer.
  EXPECT_EQ(marker.takeRequest(), InstanceRequest::None);

  CopyProcess second(folder());
  ASSERT_TRUE(second.started());
  ASSERT_EQ(second.waitForExit(), 0);
  EXPECT_THAT(second.lines(), ElementsAre("second delivered"));

  // The second copy has ended, so everything it sent is waiting now.
  ASSERT_TRUE(becomesReadable(marker.listeningDescriptor()));
  EXPECT_EQ(marker.takeRequest(), InstanceRequest::Raise);
  EXPECT_EQ(marker.takeRequest(), InstanceRequest::None);
  EXPECT_TRUE(fs::is_socket(socketFile()));
}

// The roles are swapped: the first copy is the other process, and the claim in the test is the
// second one that raises it.
TEST_F(InstanceMarkerTest, FirstCopyInAnotherProcessIsRaisedAndLetsGoWhenItEnds) {
  CopyProcess first(folder());
  ASSERT_TRUE(first.waitForLine("first"));

  EXPECT_EQ(outcome(claim()), "second delivered");
  // The line has to be seen before SIGTERM goes out. The copy checks its stop flag before each
  // poll, so an earlier signal could end its loop with the request still untaken.
  ASSERT_TRUE(first.waitForLine("raise"));

  first.signal(SIGTERM);
  ASSERT_EQ(first.waitForExit(), 0);
  EXPECT_THAT(first.lines(), ElementsAre("first", "raise", "released"));
  // symlink_status looks at the entry itself, so even a dangling link left at the path would count
  // as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(socketFile())));
  EXPECT_EQ(outcome(claim()), "first");
}

TEST_F(InstanceMarkerTest, KilledFirstCopyIsReplacedByTheNextOne) {
  {
    CopyProcess first(folder());
    ASSERT_TRUE(first.waitForLine("first"));
    first.signal(SIGKILL);
    // CopyProcess reports death by signal as 128 plus the signal number, here 128 + 9 = 137.
    // Waiting for it also makes sure that the process is gone, and its lock with it, before the
    // next claim.
    ASSERT_EQ(first.waitForExit(), 128 + SIGKILL);
  }
  // The killed copy could not remove its socket; the kernel dropped its lock.
  ASSERT_TRUE(fs::is_socket(socketFile()));

  // bind fails on a path that already exists, so winning here requires the claim to deal with the
  // leftover socket as well as to take the free lock.
  InstanceClaim next = claim();
  ASSERT_EQ(outcome(next), "first");
  InstanceMarker& marker = std::get<InstanceMarker>(next);

  CopyProcess second(folder());
  ASSERT_EQ(second.waitForExit(), 0);
  EXPECT_THAT(second.lines(), ElementsAre("second delivered"));
  ASSERT_TRUE(becomesReadable(marker.listeningDescriptor()));
  EXPECT_EQ(marker.takeRequest(), InstanceRequest::Raise);
}

// All copies are started before any output is read, so that their claims overlap. The winner goes
// on serving until its CopyProcess is destroyed, so the lock stays taken while the others are
// checked.
TEST_F(InstanceMarkerTest, CopiesStartedTogetherMakeExactlyOneFirst) {
  constexpr int kCopies = 6;
  std::vector<std::unique_ptr<CopyProcess>> copies;
  for (int i = 0; i < kCopies; ++i) copies.push_back(std::make_unique<CopyProcess>(folder()));

  int firsts = 0;
  for (auto& copy : copies) {
    ASSERT_TRUE(copy->waitForLines(1));
    // The reference points into the copy's own vector, which waitForExit may grow, so it must not
    // be used after that call.
    const std::string& line = copy->lines().front();
    if (line == "first") {
      ++firsts;
    } else {
      // Delivered or not depends on whether the first copy was listening yet.
      EXPECT_THAT(line, ::testing::StartsWith("second ")) << line;
      // Only a second copy ends by itself; waiting for the first one here would use up the whole
      // limit.
      EXPECT_EQ(copy->waitForExit(), 0);
    }
  }
  EXPECT_EQ(firsts, 1);
}

TEST_F(InstanceMarkerTest, ReleaseRemovesTheSocketAndKeepsTheLockFile) {
  InstanceClaim first = claim();
  ASSERT_EQ(outcome(first), "first");
  InstanceMarker& marker = std::get<InstanceMarker>(first);
  EXPECT_TRUE(marker.holds());
  EXPECT_EQ(marker.socketPath(), socketFile());
  ASSERT_TRUE(fs::is_socket(socketFile()));
  // Expected is 0600. On Linux connecting to a socket file needs write permission on it, so the
  // mode keeps other users from sending requests.
  EXPECT_EQ(fs::status(socketFile()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // After release the marker object still exists and must answer harmlessly: no descriptor, and
  // None for requests.
  marker.release();
  EXPECT_FALSE(marker.holds());
  EXPECT_EQ(marker.listeningDescriptor(), -1);
  EXPECT_EQ(marker.takeRequest(), InstanceRequest::None);
  EXPECT_FALSE(fs::exists(fs::symlink_status(socketFile())));
  // The lock file has to stay. If it were removed while another copy had it open, that copy could
  // lock the removed file and a third one a new file of the same name, and both would be first.
  EXPECT_TRUE(fs::is_regular_file(lockFile()));

  {
    // This time release is not called. The block ends by destroying moved and then the emptied
    // marker inside again, and the checks after it show that destruction alone frees the socket
    // and the lock.
    InstanceClaim again = claim();
    ASSERT_EQ(outcome(again), "first");
    // A moved marker is held once: the moved-from one gives nothing back when it goes.
    InstanceMarker moved = std::move(std::get<InstanceMarker>(again));
    EXPECT_TRUE(moved.holds());
    EXPECT_EQ(outcome(claim()), "second delivered");
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(socketFile())));
  EXPECT_EQ(outcome(claim()), "first");
}

// A copy that holds the lock but does not take requests: the second copy ends on its own.
enum class Holder { StillLoading, StaleSocketLeft, QueueFull };

struct NotListeningCase {
  std::string name;
  Holder holder;
};

void PrintTo(const NotListeningCase& testCase, std::ostream* out) { *out << testCase.name; }

class NotListeningTest : public InstanceMarkerTest, public ::testing::WithParamInterface<NotListeningCase> {};

TEST_P(NotListeningTest, SecondCopyEndsWithoutDelivering) {
  // The test plays the first copy by taking the lock itself. flock belongs to the open file
  // description, so the copy's own open of the same file is refused the lock. LOCK_NB makes an
  // unexpected holder fail the test at once.
  Descriptor lock(::open(lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0) << std::strerror(errno);

  Descriptor listener;
  std::vector<std::unique_ptr<Descriptor>> waiting;
  // StillLoading stops at the lock: no socket file exists, so the second copy has nothing to
  // connect to. The other two cases bind one.
  if (GetParam().holder != Holder::StillLoading) {
    listener.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = addressOf(socketFile());
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  }
  // Closing a bound socket does not remove its file, so connecting finds a socket with no listener
  // behind it.
  if (GetParam().holder == Holder::StaleSocketLeft) listener.reset();
  if (GetParam().holder == Holder::QueueFull) {
    // A backlog of 0 can still let a connection in, so the queue is filled by trying. Nonblocking
    // clients connect until one gets EAGAIN, the sign of a full queue; any other error leaves full
    // false, and after 16 tries the test fails.
    ASSERT_EQ(::listen(listener.get(), 0), 0);
    bool full = false;
    for (int i = 0; i < 16 && !full; ++i) {
      const int client = connectTo(socketFile(), SOCK_NONBLOCK);
      if (client >= 0) {
        waiting.push_back(std::make_unique<Descriptor>(client));
      } else {
        full = errno == EAGAIN;
      }
    }
    ASSERT_TRUE(full);
  }

  // With the queue full, a blocking connect would wait for an accept that never comes, so the copy
  // must bound its own attempt.
  CopyProcess second(folder());
  // Bounded by the wait of CopyProcess; a copy that hangs fails here and is killed.
  ASSERT_EQ(second.waitForExit(), 0);
  EXPECT_THAT(second.lines(), ElementsAre("second not-found"));
}

INSTANTIATE_TEST_SUITE_P(Holders, NotListeningTest,
                         ::testing::Values(NotListeningCase{"StillLoading", Holder::StillLoading},
                                           NotListeningCase{"StaleSocketLeft", Holder::StaleSocketLeft},
                                           NotListeningCase{"QueueFull", Holder::QueueFull}),
                         CaseName());

// One message sent by a raw client and what takeRequest must make of it.
struct RequestCase {
  std::string name;
  std::string message;
  bool keepOpen;  // the peer does not end its message
  InstanceRequest expected;
};

void PrintTo(const RequestCase& testCase, std::ostream* out) { *out << testCase.name; }

class RequestTest : public InstanceMarkerTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestTest, OnlyTheExactRaiseRequestCounts) {
  InstanceClaim first = claim();
  ASSERT_EQ(outcome(first), "first");
  InstanceMarker& marker = std::get<InstanceMarker>(first);

  // The kernel completes the connection as soon as it is queued, before anyone accepts it, so one
  // thread can play both the peer and the marker.
  Descriptor peer(connectTo(socketFile()));
  ASSERT_GE(peer.get(), 0) << std::strerror(errno);
  const std::string& message = GetParam().message;
  // With MSG_NOSIGNAL a closed connection fails this assertion and does not kill the test program
  // with SIGPIPE. For the empty message both sides are 0.
  ASSERT_EQ(::send(peer.get(), message.data(), message.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(message.size()));
  // Closing the peer ends the message, so data and end of stream are both waiting when the request
  // is taken. With keepOpen the peer stays until the test ends, and takeRequest has to give up by
  // itself.
  if (!GetParam().keepOpen) peer.reset();

  EXPECT_EQ(marker.takeRequest(), GetParam().expected);
  // An ignored request must be used up too, or it would come back at each call.
  EXPECT_EQ(marker.takeRequest(), InstanceRequest::None);
}

// A request counts only if it is exactly "raise" and a newline, followed by the end of the stream.
// The case with a NUL passes its length of 7 (five letters, NUL, newline); without it the string
// would stop at the NUL and repeat RaiseWithoutNewline.
INSTANTIATE_TEST_SUITE_P(
    Messages, RequestTest,
    ::testing::Values(RequestCase{"Raise", "raise\n", false, InstanceRequest::Raise},
                      RequestCase{"Nothing", "", false, InstanceRequest::Ignored},
                      RequestCase{"RaiseWithoutNewline", "raise", false, InstanceRequest::Ignored},
                      RequestCase{"RaiseTwice", "raise\nraise\n", false, InstanceRequest::Ignored},
                      RequestCase{"UpperCase", "RAISE\n", false, InstanceRequest::Ignored},
                      RequestCase{"RaiseWithNul", std::string("raise\0\n", 7), false,
                                  InstanceRequest::Ignored},
                      RequestCase{"Command", "open /etc/passwd\n", false, InstanceRequest::Ignored},
                      RequestCase{"Long", std::string(4096, 'x'), false, InstanceRequest::Ignored},
                      RequestCase{"SilentPeer", "", true, InstanceRequest::Ignored},
                      RequestCase{"RaiseNeverEnded", "raise\n", true, InstanceRequest::Ignored}),
    CaseName());

// Describes a folder the claim must refuse. prepare builds it below the base and returns the path
// to claim; step and code are the place and errno expected in the error.
struct FolderCase {
  std::string name;
  std::function<fs::path(const fs::path& base)> prepare;
  InstanceStep step;
  int code;
  bool refusedBeforeLock;  // nothing may have been created in or below the base folder
};

void PrintTo(const FolderCase& testCase, std::ostream* out) { *out << testCase.name; }

class FolderTest : public ::testing::TestWithParam<FolderCase> {
 protected:
  TempDir dir_;
};

TEST_P(FolderTest, IsRefusedWithTheFailingStep) {
  const fs::path folder = GetParam().prepare(dir_.path());
  const InstanceClaim claim = InstanceMarker::claim(kInstanceMarkerName, folder);
  const auto* error = std::get_if<InstanceError>(&claim);
  ASSERT_NE(error, nullptr) << outcome(claim);
  EXPECT_EQ(error->step, GetParam().step) << error->describe();
  EXPECT_EQ(error->code, GetParam().code) << error->describe();
  EXPECT_THAT(error->describe(), HasSubstr(std::string(instanceStepName(GetParam().step))));
  EXPECT_THAT(error->describe(), HasSubstr(std::strerror(GetParam().code)));
  // A refused folder must not be written to, so the whole tree, including what prepare made, is
  // searched for a lock file.
  if (GetParam().refusedBeforeLock) {
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      EXPECT_NE(entry.path().filename(), "CorvaneQuillmere.lock") << entry.path();
    }
  }
}

// The target is a folder that would be accepted under its own name, so the link is the only reason
// to refuse it.
fs::path linkToPrivateFolder(const fs::path& base) {
  privateFolder(base / "real");
  fs::create_directory_symlink(base / "real", base / "link");
  return base / "link";
}

// The mode is set after creation so that the umask cannot take away the very bits a case is about.
fs::path folderWithMode(const fs::path& base, fs::perms mode) {
  const fs::path folder = base / "open";
  fs::create_directory(folder);
  fs::permissions(folder, mode, fs::perm_options::replace);
  return folder;
}

// A trailing slash makes the system follow a link, so that case needs the slash dealt with before
// the link check. ParentMissing shows that only the last folder is created. In SocketPathTooLong
// the folder name of 100 characters is valid, but with the 24 of "/CorvaneQuillmere.socket" the
// path passes the 108 bytes of a Linux socket address; that shows only at bind, after the lock
// file exists, hence false.
INSTANTIATE_TEST_SUITE_P(
    Folders, FolderTest,
    ::testing::Values(
        FolderCase{"SymbolicLink", linkToPrivateFolder, InstanceStep::CheckFolderLink, ELOOP, true},
        FolderCase{"SymbolicLinkWithTrailingSlash",
                   [](const fs::path& base) { return fs::path(linkToPrivateFolder(base).string() + "/"); },
                   InstanceStep::CheckFolderLink, ELOOP, true},
        FolderCase{"OpenToGroup", [](const fs::path& base) { return folderWithMode(base, fs::perms(0750)); },
                   InstanceStep::CheckFolderMode, EPERM, true},
        FolderCase{"OpenToOthers", [](const fs::path& base) { return folderWithMode(base, fs::perms(0701)); },
                   InstanceStep::CheckFolderMode, EPERM, true},
        FolderCase{"OwnedByAnotherUser", anotherUsersFolder, InstanceStep::CheckFolderOwner, EPERM, true},
        FolderCase{"RegularFile",
                   [](const fs::path& base) {
                     com::test::writeFile(base / "file", "");
                     return base / "file";
                   },
                   InstanceStep::OpenFolder, ENOTDIR, true},
        FolderCase{"ParentMissing", [](const fs::path& base) { return base / "missing" / "run"; },
                   InstanceStep::CreateFolder, ENOENT, true},
        FolderCase{"SocketPathTooLong", [](const fs::path& base) { return base / std::string(100, 'd'); },
                   InstanceStep::BindSocket, ENAMETOOLONG, false}),
    CaseName());

TEST(InstanceMarkerFolder, MissingFolderIsCreatedPrivate) {
  TempDir dir;
  const fs::path folder = dir.path() / "run";
  const InstanceClaim claim = InstanceMarker::claim(kInstanceMarkerName, folder);
  ASSERT_EQ(outcome(claim), "first");
  struct stat status {};
  // lstat does not follow links, so this proves that a real directory was made at the path.
  ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_socket(folder / "CorvaneQuillmere.socket"));
}

// The name becomes part of file paths, so a separator or a dot name could lead out of the folder.
// The check has to come before anything is created, which the empty folder at the end confirms.
TEST(InstanceMarkerName, OnlyAPlainFileNameIsAccepted) {
  TempDir dir;
  for (const char* name : {"", ".", "..", "../CorvaneQuillmere", "a/b"}) {
    const InstanceClaim claim = InstanceMarker::claim(name, dir.path());
    const auto* error = std::get_if<InstanceError>(&claim);
    ASSERT_NE(error, nullptr) << '"' << name << "\": " << outcome(claim);
    EXPECT_EQ(error->step, InstanceStep::CheckName) << name;
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

struct RuntimeCase {
  std::string name;
  // The value of XDG_RUNTIME_DIR, given the base folder; nullopt: not set.
  std::function<std::optional<std::string>(const fs::path& base)> value;
  bool usable;  // the folder is taken; otherwise the fallback under the temporary folder is
};

void PrintTo(const RuntimeCase& testCase, std::ostream* out) { *out << testCase.name; }

class RuntimeFolderTest : public ::testing::TestWithParam<RuntimeCase> {
 protected:
  TempDir dir_;
};

// Checks only which path is chosen. The temporary folder is never created here, so the fallback
// must be returned without needing to exist.
TEST_P(RuntimeFolderTest, TakesOnlyAPrivateRuntimeDirectory) {
  const std::optional<std::string> value = GetParam().value(dir_.path());
  const fs::path temporary = dir_.path() / "tmp";
  const fs::path chosen = InstanceMarker::runtimeFolder(value ? value->c_str() : nullptr, temporary);
  if (GetParam().usable) {
    // Paths compare element by element and "xdg/" has an extra empty one, so the TrailingSlash
    // case passes only if the slash is removed.
    EXPECT_EQ(chosen, dir_.path() / "xdg");
  } else {
    // The user id in the name keeps the fallback folders of different users apart in a shared
    // temporary folder.
    EXPECT_EQ(chosen, temporary / ("tarnwell-" + std::to_string(::geteuid())));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, RuntimeFolderTest,
    ::testing::Values(
        RuntimeCase{"Private", [](const fs::path& base) { return privateFolder(base / "xdg").string(); },
                    true},
        RuntimeCase{"TrailingSlash",
                    [](const fs::path& base) { return privateFolder(base / "xdg").string() + "/"; }, true},
        RuntimeCase{"NotSet", [](const fs::path&) { return std::nullopt; }, false},
        RuntimeCase{"Empty", [](const fs::path&) { return std::string(); }, false},
        RuntimeCase{"Relative",
                    [](const fs::path& base) {
                      // The folder does exist below the base, so the value is turned down for
                      // being relative and not because a private folder is lacking.
                      privateFolder(base / "xdg");
                      return std::string("xdg");
                    },
                    false},
        RuntimeCase{"Missing", [](const fs::path& base) { return (base / "xdg").string(); }, false},
        RuntimeCase{"OpenToOthers",
                    [](const fs::path& base) { return folderWithMode(base, fs::perms(0755)).string(); },
                    false},
        RuntimeCase{"SymbolicLink", [](const fs::path& base) { return linkToPrivateFolder(base).string(); },
                    false},
        RuntimeCase{"OwnedByAnotherUser",
                    [](const fs::path& base) { return anotherUsersFolder(base).string(); }, false},
        RuntimeCase{"RegularFile",
                    [](const fs::path& base) {
                      com::test::writeFile(base / "xdg", "");
                      return (base / "xdg").string();
                    },
                    false}),
    CaseName());

}  // namespace
}  // namespace wbu::platform
