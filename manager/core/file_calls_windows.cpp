// The Windows calls of FileCalls, compiled in place of file_calls_posix.cpp. Error codes are the
// system's (GetLastError). Paths are UTF-16 already: std::filesystem::path holds them so here.
#include <windows.h>
// after windows.h, which it needs
#include <sddl.h>

#include <algorithm>
#include <random>

#include "core/file_calls.h"

namespace wbu::manager {
namespace {

HANDLE fileOf(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// The calls would take the path only up to a NUL in it, and so name another file.
bool holdsNul(const std::filesystem::path& path) { return path.native().find(L'\0') != std::wstring::npos; }

// Room for the dot, the dot and the six random characters within a 255-character name.
constexpr std::size_t kNameKept = 200;
// A name taken by another file is tried again with other characters, but not for ever.
constexpr int kNameAttempts = 100;

std::wstring randomSuffix() {
  static constexpr wchar_t kCharacters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device source;
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kCharacters) - 2);
  std::wstring suffix(6, L'x');
  for (wchar_t& c : suffix) c = kCharacters[pick(source)];
  return suffix;
}

// A security descriptor whose only entry gives the current user full access, protected from the
// folder's inherited entries: the twin of mode 0600, since the file may hold WEP keys. A file in
// the user's own profile would be private anyway, but the user may pick any folder. The rename
// keeps it, so the configuration file ends with it too.
class OwnerOnly {
 public:
  OwnerOnly() {
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
      error_ = ::GetLastError();
      return;
    }
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    LPWSTR sid = nullptr;
    if (size == 0 || ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) == 0 ||
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid) == 0) {
      error_ = ::GetLastError();
      ::CloseHandle(token);
      return;
    }
    ::CloseHandle(token);
    const std::wstring text = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
    ::LocalFree(sid);
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor_,
                                                               nullptr) == 0) {
      error_ = ::GetLastError();
      descriptor_ = nullptr;
    }
  }
  OwnerOnly(const OwnerOnly&) = delete;
  OwnerOnly& operator=(const OwnerOnly&) = delete;
  ~OwnerOnly() {
    if (descriptor_ != nullptr) ::LocalFree(descriptor_);
  }

  // 0 when the descriptor is ready.
  DWORD error() const { return error_; }
  SECURITY_ATTRIBUTES attributes() const { return {sizeof(SECURITY_ATTRIBUTES), descriptor_, FALSE}; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  DWORD error_ = 0;
};

int lastError() { return static_cast<int>(::GetLastError()); }

}  // namespace

int SystemFileCalls::readAtMost(const std::filesystem::path& path, std::size_t limit, std::string& bytes,
                                bool& longer) {
  bytes.clear();
  longer = false;
  if (holdsNul(path)) return ERROR_INVALID_NAME;
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return lastError();
  // A pipe or a console could keep the read waiting: only files on a disk are read.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    ::CloseHandle(file);
    return ERROR_NOT_SUPPORTED;
  }
  int failure = 0;
  char chunk[4096];
  // One byte past the limit tells a longer file from one of exactly `limit` bytes.
  while (bytes.size() <= limit) {
    const auto wanted = static_cast<DWORD>(std::min(sizeof chunk, limit + 1 - bytes.size()));
    DWORD n = 0;
    if (::ReadFile(file, chunk, wanted, &n, nullptr) == 0) {
      failure = lastError();
      break;
    }
    if (n == 0) break;
    bytes.append(chunk, n);
  }
  ::CloseHandle(file);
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
  if (holdsNul(target)) return ERROR_INVALID_NAME;
  const OwnerOnly owner;
  if (owner.error() != 0) return static_cast<int>(owner.error());
  SECURITY_ATTRIBUTES attributes = owner.attributes();
  // Named after the file it stands in for, so that one left by a power cut is recognised. Not
  // marked hidden: the rename would carry the mark over to the configuration file.
  const std::wstring name = target.filename().native();
  const std::wstring kept = L"." + name.substr(0, std::min(name.size(), kNameKept)) + L".";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::filesystem::path candidate = target.parent_path() / (kept + randomSuffix());
    // CREATE_NEW fails rather than open a file that is there; no sharing while it is written.
    const HANDLE file = ::CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      created = candidate;
      handle = reinterpret_cast<FileHandle>(file);
      return 0;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return static_cast<int>(error);
  }
  return ERROR_FILE_EXISTS;
}

int SystemFileCalls::writeAll(FileHandle handle, std::string_view bytes) {
  // WriteFile counts in DWORDs: larger texts go in pieces.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  while (!bytes.empty()) {
    DWORD n = 0;
    if (::WriteFile(fileOf(handle), bytes.data(), static_cast<DWORD>(std::min(bytes.size(), kPiece)), &n,
                    nullptr) == 0) {
      return lastError();
    }
    // Nothing written and no error: no room left.
    if (n == 0) return ERROR_DISK_FULL;
    bytes.remove_prefix(n);
  }
  return 0;
}

int SystemFileCalls::flush(FileHandle handle) {
  return ::FlushFileBuffers(fileOf(handle)) != 0 ? 0 : lastError();
}

int SystemFileCalls::close(FileHandle handle) { return ::CloseHandle(fileOf(handle)) != 0 ? 0 : lastError(); }

int SystemFileCalls::replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // In one step on the same volume; WRITE_THROUGH returns once the new name is on the disk.
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    return lastError();
  }
  return 0;
}

void SystemFileCalls::remove(const std::filesystem::path& path) { ::DeleteFileW(path.c_str()); }

std::string SystemFileCalls::describe(int error) {
  LPWSTR text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(error), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  if (length == 0) return "error " + std::to_string(error);
  std::wstring wide(text, length);
  ::LocalFree(text);
  // The system's messages end with a line break, which the sentence around them does not want.
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' '))
    wide.pop_back();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), size, nullptr,
                        nullptr);
  return bytes;
}

}  // namespace wbu::manager
