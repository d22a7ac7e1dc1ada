// The Windows calls of the console seam. Consoles are read as UTF-16 (ReadConsoleW), so typed
// text arrives whole whatever the console's code page, and is handed on as UTF-8.
#include <windows.h>
// after windows.h, which they need
#include <io.h>
#include <shellapi.h>

#include <string_view>

#include "console/console.h"

namespace wbu::platform {
namespace {

HANDLE osHandle(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

// Only a console has a console mode: files, pipes and the NUL device have none.
bool consoleMode(HANDLE handle, DWORD& mode) {
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && ::GetConsoleMode(handle, &mode) != 0;
}

std::string utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
  return bytes;
}

bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Appends the UTF-8 of one character (one or two UTF-16 units) to `line` byte by byte, leaving no
// copy of it elsewhere.
void appendCharacter(const wchar_t* units, int count, std::string& line) {
  char bytes[4] = {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, units, count, bytes, sizeof bytes, nullptr, nullptr);
  for (int i = 0; i < size; ++i) line += bytes[i];
  ::SecureZeroMemory(bytes, sizeof bytes);
}

// What Ctrl-Z (then Enter) at the start of a console line means: the end of the input.
constexpr wchar_t kEndOfInput = 0x1A;

LineEnd readConsoleLine(HANDLE console, std::string& line) {
  wchar_t high = 0;  // the first half of a character outside the BMP
  bool first = true;
  bool ended = false;
  for (;;) {
    wchar_t c = 0;
    DWORD count = 0;
    if (::ReadConsoleW(console, &c, 1, &count, nullptr) == 0) {
      return ::GetLastError() == ERROR_OPERATION_ABORTED ? LineEnd::Interrupted : LineEnd::Ended;
    }
    // A console read in line mode comes back empty only when Ctrl-C cut it short.
    if (count == 0) return LineEnd::Interrupted;
    if (c == L'\n') break;
    if (first && c == kEndOfInput) ended = true;
    first = false;
    if (c == L'\r' || ended) continue;
    if (isHighSurrogate(c)) {
      if (high != 0) appendCharacter(&high, 1, line);  // a lone half: U+FFFD
      high = c;
      continue;
    }
    if (high != 0 && isLowSurrogate(c)) {
      const wchar_t pair[2] = {high, c};
      appendCharacter(pair, 2, line);
    } else {
      if (high != 0) appendCharacter(&high, 1, line);
      appendCharacter(&c, 1, line);
    }
    high = 0;
    c = 0;
  }
  if (high != 0) appendCharacter(&high, 1, line);
  return ended ? LineEnd::Ended : LineEnd::Complete;
}

// Not a console (callers ask only after isTerminal, but a handle may change hands): bytes up to
// the line end, CR LF or LF.
LineEnd readFileLine(HANDLE file, std::string& line) {
  for (;;) {
    char c = 0;
    DWORD count = 0;
    if (::ReadFile(file, &c, 1, &count, nullptr) == 0 || count == 0) return LineEnd::Ended;
    if (c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return LineEnd::Complete;
}

// Held while a quiet read waits: the read ends with Interrupted instead of the process ending.
BOOL WINAPI holdInterrupt(DWORD kind) {
  return kind == CTRL_C_EVENT || kind == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

// Set by Ctrl-C while an InterruptCatch lives. Made once and kept: the handler runs on a thread of
// its own and may still touch it as the catch goes.
HANDLE interruptEvent() {
  static const HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event;
}

BOOL WINAPI catchInterrupt(DWORD kind) {
  if (kind != CTRL_C_EVENT && kind != CTRL_BREAK_EVENT) return FALSE;
  ::SetEvent(interruptEvent());
  return TRUE;
}

}  // namespace

bool isTerminal(int fd) {
  DWORD mode = 0;
  return consoleMode(osHandle(fd), mode);
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
  // main's argv is in the ANSI code page, which cannot hold every character of a file name or a
  // station name; the command line itself is UTF-16.
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {argv + (argc > 0 ? 1 : 0), argv + argc};
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

Utf8Console::Utf8Console() {
  // The page belongs to the console, which outlives the program: put back in the destructor.
  const UINT page = ::GetConsoleOutputCP();
  if (page != 0 && page != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8) != 0) previousPage_ = page;
}

Utf8Console::~Utf8Console() {
  if (previousPage_ != 0) ::SetConsoleOutputCP(previousPage_);
}

LineEnd readTerminalLine(int fd, std::string& line) {
  const HANDLE handle = osHandle(fd);
  DWORD mode = 0;
  return consoleMode(handle, mode) ? readConsoleLine(handle, line) : readFileLine(handle, line);
}

QuietTerminal::QuietTerminal(int fd) : fd_(fd) {
  const HANDLE console = osHandle(fd_);
  DWORD mode = 0;
  if (!consoleMode(console, mode)) return;
  savedMode_ = mode;
  // Echo needs line input; processed input makes Ctrl-C a signal rather than a character.
  ::SetConsoleMode(
      console, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
  ::SetConsoleCtrlHandler(holdInterrupt, TRUE);
  active_ = true;
}

QuietTerminal::~QuietTerminal() { restore(); }

LineEnd QuietTerminal::readLine(std::string& line) {
  const LineEnd end = readConsoleLine(osHandle(fd_), line);
  if (end == LineEnd::Complete) {
    // Without echo Enter shows nothing either: move to the next line on the console itself, as
    // the terminal's own echo would, wherever the program's output goes.
    const HANDLE screen =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    if (screen != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      ::WriteConsoleW(screen, L"\r\n", 2, &written, nullptr);
      ::CloseHandle(screen);
    }
  }
  return end;
}

void QuietTerminal::restore() {
  if (!active_) return;
  active_ = false;
  ::SetConsoleMode(osHandle(fd_), savedMode_);
  ::SetConsoleCtrlHandler(holdInterrupt, FALSE);
}

void endAsInterrupted() {
  // The exit status the system's own Ctrl-C handling gives.
  ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

InterruptCatch::InterruptCatch() {
  // The handler runs on a thread of its own, so a Ctrl-C never cuts a call of this one short.
  ::ResetEvent(interruptEvent());
  ::SetConsoleCtrlHandler(catchInterrupt, TRUE);
}

InterruptCatch::~InterruptCatch() {
  ::SetConsoleCtrlHandler(catchInterrupt, FALSE);
  ::ResetEvent(interruptEvent());
}

bool InterruptCatch::take(std::chrono::nanoseconds wait) {
  // Rounded up, so that a wait never ends before its time and comes back for a zero one.
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  const DWORD limit = milliseconds <= 0          ? 0
                      : milliseconds >= INFINITE ? INFINITE - 1
                                                 : static_cast<DWORD>(milliseconds);
  return ::WaitForSingleObject(interruptEvent(), limit) == WAIT_OBJECT_0;
}

}  // namespace wbu::platform
