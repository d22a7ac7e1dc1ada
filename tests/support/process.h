#pragma once

// Runs the project's programs from tests, as a user would from a shell.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

extern char** environ;

namespace wbu::testing {

// The environment of this process with some variables set (a value) or removed (nullopt).
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

class Process {
 public:
  // Starts the program with its output going to files in directory.
  Process(const std::vector<std::string>& arguments, const EnvironmentChanges& changes,
          const std::filesystem::path& directory, const std::string& name)
      : output_(directory / (name + ".out")), errors_(directory / (name + ".err")) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string variable(*entry);
      // A variable named in changes is dropped here whether it is to be set or removed, so the
      // loop below cannot add a second copy: with A set to 1, an inherited A=0 is left out and A=1
      // is appended.
      if (changes.count(variable.substr(0, variable.find('='))) == 0) environment.push_back(variable);
    }
    for (const auto& [key, value] : changes) {
      if (value) environment.push_back(key + "=" + *value);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    // These pointers borrow from environment, as argv borrows from arguments, so neither may
    // change before the spawn.
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    // posix_spawn does not search PATH, so the first argument must be a path to the program.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() {
    if (pid_ > 0 && !exitCode_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Waits until the output holds the text, the process ends, or the wait runs out.
  bool waitForOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (output().find(text) != std::string::npos) return true;
      // The child may write the text and end between the read above and this poll, so the file is
      // read once more.
      if (finished()) return output().find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  int wait() {
    if (!exitCode_) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
      // As in a shell, an exit with 3 gives 3 and a death by SIGKILL (9) gives 137.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return *exitCode_;
  }

  // Waits until the process ends or the wait runs out; true when it ended.
  bool waitForExit(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!exitCode_ && !finished()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  void kill(int signal) {
    if (!exitCode_) ::kill(pid_, signal);
  }

  int stop() {
    if (!exitCode_) ::kill(pid_, SIGTERM);
    return wait();
  }

  std::string output() const { return com::test::readFile(output_); }
  std::string errors() const { return com::test::readFile(errors_); }

 private:
  bool finished() {
    int status = 0;
    // With WNOHANG the call returns 0 while the child still runs.
    if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
  }

  std::filesystem::path output_;
  std::filesystem::path errors_;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

}  // namespace wbu::testing
