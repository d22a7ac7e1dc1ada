#pragma once

// The operating-system calls behind reading a configuration file and replacing one safely, all in
// one place: a Windows build supplies its own SystemFileCalls (CreateFileW with no sharing,
// FlushFileBuffers, MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, an ACL
// for the owner only), and tests wrap the real calls to make one step fail.
//
// Every call answers with the system's error code, 0 for success (errno here).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace wbu::manager {

// An open file being written: a descriptor here, a HANDLE on Windows.
using FileHandle = std::intptr_t;

class FileCalls {
 public:
  virtual ~FileCalls() = default;

  // Reads the file from its start into `bytes`, but never more than `limit` bytes: a longer file
  // fills `bytes` with `limit` bytes and sets `longer`. Never blocks on a pipe or a terminal.
  virtual int readAtMost(const std::filesystem::path& path, std::size_t limit, std::string& bytes,
                         bool& longer) = 0;

  // Creates a new, empty file in the folder of `target` under a name no file had (the creation
  // fails rather than open an existing one), readable and writable by its owner only; opens it
  // for writing.
  virtual int createBeside(const std::filesystem::path& target, std::filesystem::path& created,
                           FileHandle& handle) = 0;

  // All of `bytes`, or an error.
  virtual int writeAll(FileHandle handle, std::string_view bytes) = 0;

  // Until the data is on the disk.
  virtual int flush(FileHandle handle) = 0;

  // The handle is gone whatever the answer.
  virtual int close(FileHandle handle) = 0;

  // Puts `from` in the place of `to` in one step: whoever opens `to` finds either file whole.
  virtual int replace(const std::filesystem::path& from, const std::filesystem::path& to) = 0;

  // Removes a file; nothing to report when that fails.
  virtual void remove(const std::filesystem::path& path) = 0;

  // The system's own words for an error code.
  virtual std::string describe(int error) = 0;
};

// The calls of the system the program runs on.
class SystemFileCalls final : public FileCalls {
 public:
  int readAtMost(const std::filesystem::path& path, std::size_t limit, std::string& bytes,
                 bool& longer) override;
  int createBeside(const std::filesystem::path& target, std::filesystem::path& created,
                   FileHandle& handle) override;
  int writeAll(FileHandle handle, std::string_view bytes) override;
  int flush(FileHandle handle) override;
  int close(FileHandle handle) override;
  int replace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void remove(const std::filesystem::path& path) override;
  std::string describe(int error) override;
};

}  // namespace wbu::manager
