#pragma once

// Starts instance_copy as a separate process and reads what it reports, line by line. Every wait
// is bounded; a copy still running at the end of a test is killed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace wbu::platform::test {

class CopyProcess {
 public:
  static constexpr std::chrono::milliseconds kWait{10000};

  explicit CopyProcess(const std::filesystem::path& folder) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    std::string program = WBU_INSTANCE_COPY_PATH;
    std::string argument = folder.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    output_ = ends[0];
  }
  CopyProcess(const CopyProcess&) = delete;
  CopyProcess& operator=(const CopyProcess&) = delete;
  ~CopyProcess() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }

  bool started() const { return pid_ > 0; }

  // Reads until the copy has printed `line`, its output has ended, or the wait has run out.
  bool waitForLine(const std::string& line, std::chrono::milliseconds limit = kWait) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!hasLine(line)) {
      if (!readSome(deadline)) return hasLine(line);
    }
    return true;
  }

  // Reads until the copy has printed `count` lines, its output has ended, or the wait has run out.
  bool waitForLines(std::size_t count, std::chrono::milliseconds limit = kWait) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (lines_.size() < count) {
      if (!readSome(deadline)) return lines_.size() >= count;
    }
    return true;
  }

  // Reads the copy's whole output and reaps it. Its exit status, or nullopt when it did not end
  // within the wait (it is killed at the end of the test).
  std::optional<int> waitForExit(std::chrono::milliseconds limit = kWait) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (readSome(deadline)) {
    }
    while (!status_ && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return status_;
  }

  void signal(int number) const { ::kill(pid_, number); }

  // The complete lines printed so far.
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  bool hasLine(const std::string& line) const {
    return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
  }

  // Reads what is there, waiting until the deadline for something to come. False once the
  // output has ended or the deadline has passed.
  bool readSome(std::chrono::steady_clock::time_point deadline) {
    if (output_ < 0) return false;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd ready{output_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[256];
    const ssize_t count = ::read(output_, buffer, sizeof(buffer));
    if (count <= 0) {
      ::close(output_);
      output_ = -1;
      return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(count));
    for (std::size_t end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
      lines_.push_back(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
    return true;
  }

  pid_t pid_ = -1;
  int output_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
  std::optional<int> status_;
};

}  // namespace wbu::platform::test
