/*
 * Keeps a tree of named string values in one text file and works out which file that is for the
 * user or for the machine. A public call checks its key path first, then load and parse turn the
 * file into a sorted map, and a call that changes something passes the map through serialise to
 * writeAtomically. Lookups go through folded paths, while the spelling of a key lives beside it in
 * KeyData. Bad paths are refused before the file is touched, and a damaged file throws before
 * anything can be written back.
 */
#include "com/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace wbu::com {

namespace fs = std::filesystem;

namespace {

// Values stay in the order they were added, which is also the order they are written in. Their
// names are unique without regard to case: setValue and parse both look with findValue before they
// append.
struct KeyData {
  std::string path;  // as first created, for writing back and for subkey names
  std::vector<std::pair<std::string, std::string>> values;
};

// Keyed by the folded full path, so lookups ignore case and a key's subtree is one
// contiguous range.
using Tree = std::map<std::string, KeyData>;

// Folds ASCII only and ignores the locale, so the order and identity of keys are the same on every
// machine. One byte stays one byte, and subkeys relies on that when it applies a folded length to
// a stored path.
char foldChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string fold(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = foldChar(c);
  return result;
}

bool equalsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (foldChar(a[i]) != foldChar(b[i])) return false;
  }
  return true;
}

// The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would be negative there
// and count as control bytes.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// Splits a key path into its names; nullopt when a name is empty or holds a control byte.
std::optional<std::vector<std::string_view>> parsePath(std::string_view path) {
  // The names are views into path, so the caller's text must outlive them. An empty path gives an
  // empty list, which stands for the root and differs from nullopt.
  std::vector<std::string_view> parts;
  if (path.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('\\', start);
    const std::string_view part = path.substr(start, end == std::string_view::npos ? path.npos : end - start);
    // Catches leading, doubled and trailing backslashes alike. For "A\" the second round starts at
    // 2, the end of the text, and finds an empty part.
    if (part.empty()) return std::nullopt;
    for (char c : part) {
      if (isControl(c)) return std::nullopt;
    }
    parts.push_back(part);
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::vector<std::string_view> checkedPath(std::string_view path) {
  auto parts = parsePath(path);
  if (!parts) throw std::invalid_argument("invalid registry key path: \"" + std::string(path) + "\"");
  return std::move(*parts);
}

// For calls that change the tree. Refusing the root here also guarantees the non-empty list that
// ensureKey needs.
std::vector<std::string_view> checkedKeyPath(std::string_view path) {
  auto parts = checkedPath(path);
  if (parts.empty()) throw std::invalid_argument("the registry root cannot be changed");
  return parts;
}

// Finds or creates the key and its parents; existing names keep their case.
KeyData& ensureKey(Tree& tree, const std::vector<std::string_view>& parts) {
  // Needs at least one part, otherwise the pointer returned through would still be null. Walks
  // from the top down, so a key in the tree has its parents in the tree too; deleteTree and
  // subkeys depend on this. Map nodes don't move, so the reference survives later insertions.
  std::string folded;
  std::string stored;
  KeyData* key = nullptr;
  for (std::string_view part : parts) {
    if (!folded.empty()) {
      folded += '\\';
      stored += '\\';
    }
    folded += fold(part);
    stored += part;
    // try_emplace leaves an existing entry alone, so its values and spelling survive.
    key = &tree.try_emplace(folded, KeyData{stored, {}}).first->second;
    // Takes over the spelling already stored before going a level deeper. With "CLSID" present, a
    // request for "clsid\New" creates "CLSID\New" under the folded key "clsid\new".
    stored = key->path;
  }
  return *key;
}

std::string foldedPath(const std::vector<std::string_view>& parts) {
  std::string result;
  for (std::string_view part : parts) {
    if (!result.empty()) result += '\\';
    result += fold(part);
  }
  return result;
}

// Everything strictly below root. Sorting by the folded path keeps all of "root\..."
// together, but not next to root itself: "root-x" sorts between the two.
template <typename TreeType>
auto subtreeRange(TreeType& tree, const std::string& foldedRoot) {
  // The trailing backslash keeps siblings out: for root "app" the prefix "app\" matches "app\x"
  // but not "apple". A const tree yields const iterators, a mutable one iterators that erase
  // accepts.
  const std::string prefix = foldedRoot + '\\';
  auto first = tree.lower_bound(prefix);
  auto last = first;
  while (last != tree.end() && last->first.starts_with(prefix)) ++last;
  return std::pair(first, last);
}

auto findValue(KeyData& key, std::string_view name) {
  auto it = key.values.begin();
  while (it != key.values.end() && !equalsFolded(it->first, name)) ++it;
  return it;
}

// The inverse of unquote. Escaping control bytes keeps a value with a line break on one line: byte
// 0x0A becomes \x0A, from high half 0 and low half 10. Bytes from 0x80 up pass unchanged.
std::string quote(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string result = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') {
      result += '\\';
      result += c;
    } else if (isControl(c)) {
      const auto byte = static_cast<unsigned char>(c);
      result += "\\x";
      result += kHex[byte >> 4];
      result += kHex[byte & 0xF];
    } else {
      result += c;
    }
  }
  result += '"';
  return result;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a quoted string starting at line[pos]; pos ends past the closing quote.
std::optional<std::string> unquote(std::string_view line, std::size_t& pos) {
  // On failure pos may have moved, so a caller must give up on the line. A string without a
  // closing quote, an unknown escape and a \x without two hex digits all give nullopt.
  if (pos >= line.size() || line[pos] != '"') return std::nullopt;
  std::string result;
  for (++pos; pos < line.size(); ++pos) {
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      return result;
    }
    if (c != '\\') {
      result += c;
      continue;
    }
    if (++pos >= line.size()) return std::nullopt;
    const char escaped = line[pos];
    if (escaped == '\\' || escaped == '"') {
      result += escaped;
    } else if (escaped == 'x' && pos + 2 < line.size() && hexDigit(line[pos + 1]) >= 0 &&
               hexDigit(line[pos + 2]) >= 0) {
      // For \x41 this is 4 * 16 + 1 = 65, the letter A. Adding 2 leaves pos on the last digit, and
      // the loop's own step moves past it.
      result += static_cast<char>(hexDigit(line[pos + 1]) * 16 + hexDigit(line[pos + 2]));
      pos += 2;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

Tree parse(const std::string& content, const fs::path& file) {
  Tree tree;
  // Holds only keys that have a line of their own. The tree can't serve for this check, since
  // ensureKey also adds parents: "[A\B]" followed by "[A]" is valid, while a second "[a]" is not.
  std::set<std::string> listed;
  KeyData* current = nullptr;
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  // Builds the exception for the caller to throw. It captures lineNumber by reference, so the
  // message names the line being read at that moment.
  auto corrupt = [&](const std::string& why) {
    return RegistryError("registry file " + file.string() + " is damaged (line " +
                         std::to_string(lineNumber) + ": " + why +
                         "); it is left untouched, repair or remove it");
  };
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string_view line(content.data() + start, end - start);
    // Without a final newline this lands one past the end of the content, which still ends the
    // loop.
    start = end + 1;
    ++lineNumber;
    // Accepts files saved with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;

    if (line.front() == '[') {
      if (line.size() < 3 || line.back() != ']') throw corrupt("malformed key line");
      const auto parts = parsePath(line.substr(1, line.size() - 2));
      if (!parts || parts->empty()) throw corrupt("invalid key path");
      if (!listed.insert(foldedPath(*parts)).second) throw corrupt("key listed twice");
      current = &ensureKey(tree, *parts);
    } else if (line.front() == '"') {
      if (current == nullptr) throw corrupt("value outside any key");
      std::size_t pos = 0;
      auto name = unquote(line, pos);
      if (!name || pos >= line.size() || line[pos] != '=') throw corrupt("malformed value name");
      ++pos;
      auto value = unquote(line, pos);
      // The value must end exactly at the end of the line, so trailing text, even a space, counts
      // as damage.
      if (!value || pos != line.size()) throw corrupt("malformed value");
      if (findValue(*current, *name) != current->values.end()) throw corrupt("value listed twice");
      current->values.emplace_back(std::move(*name), std::move(*value));
    } else {
      throw corrupt("unrecognised line");
    }
  }
  return tree;
}

Tree load(const fs::path& file) {
  std::error_code error;
  // A missing file can set error as well as the not_found type, so the type is tested first; the
  // other way round, a first run would fail instead of starting empty.
  const auto status = fs::status(file, error);
  if (status.type() == fs::file_type::not_found) return {};
  if (error || status.type() != fs::file_type::regular) {
    throw RegistryError("registry file " + file.string() + " is not a readable file");
  }
  std::ifstream in(file, std::ios::binary);
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A failed open also leaves content empty. Without this check it would pass for an empty
  // registry, and the next change would replace the real file with almost nothing.
  if (!in.is_open() || in.bad()) throw RegistryError("cannot read registry file " + file.string());
  return parse(content, file);
}

std::string serialise(const Tree& tree) {
  // parse drops comment lines, so this heading is put back on each write and comments added by
  // hand are lost.
  std::string out = "# Tarnwell class registry. Rewritten by the program on every change.\n";
  // Map order puts a parent before its subkeys, and parents that were only implied get their own
  // line. The same tree always gives the same text.
  for (const auto& [folded, key] : tree) {
    out += '[' + key.path + "]\n";
    for (const auto& [name, value] : key.values) out += quote(name) + '=' + quote(value) + '\n';
  }
  return out;
}

[[noreturn]] void throwWriteError(const fs::path& file, const std::string& what) {
  throw RegistryError("cannot write registry file " + file.string() + ": " + what);
}

// Write a sibling temporary file and rename it over the target: readers see the old
// or the new file, never a torn one, and a failed write leaves the old file in place.
void writeAtomically(const fs::path& file, const std::string& content) {
  std::error_code error;
  const fs::path directory = file.parent_path();
  if (!directory.empty()) {
    fs::create_directories(directory, error);
    if (error) throwWriteError(file, error.message());
  }
  // The temporary file sits in the target's directory so that rename stays within one file system.
  // mkostemp replaces the X's in place, after which temp holds the real name.
  std::string temp = file.string() + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throwWriteError(file, std::system_category().message(errno));
  int failure = 0;
  std::size_t written = 0;
  while (failure == 0 && written < content.size()) {
    // write may take only part of the data, so the loop goes on from what was written; an
    // interrupted call is simply repeated.
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n >= 0) {
      written += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      failure = errno;
    }
  }
  // mkostemp creates the file private; the registry is an ordinary config file.
  if (failure == 0 && (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0)) failure = errno;
  // The descriptor is closed on failure too, but an earlier error is kept as the one to report.
  // rename runs only after fsync and close succeeded, so an incomplete file never takes the
  // target's name.
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(temp.c_str(), file.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(temp.c_str());
    throwWriteError(file, std::system_category().message(failure));
  }
}

}  // namespace

Registry::Registry(fs::path file) : file_(std::move(file)) {}

// Creates the key and its parents when missing. Replacing a value keeps its place and the spelling
// of its name. The file is rewritten even if the value is unchanged.
void Registry::setValue(std::string_view keyPath, std::string_view name, std::string_view value) {
  const auto parts = checkedKeyPath(keyPath);
  Tree tree = load(file_);
  KeyData& key = ensureKey(tree, parts);
  if (auto it = findValue(key, name); it != key.values.end()) {
    it->second = value;
  } else {
    key.values.emplace_back(name, value);
  }
  writeAtomically(file_, serialise(tree));
}

void Registry::createKey(std::string_view keyPath) {
  const auto parts = checkedKeyPath(keyPath);
  Tree tree = load(file_);
  // An existing key needs no write, so repeated calls leave the file alone.
  if (tree.contains(foldedPath(parts))) return;
  ensureKey(tree, parts);
  writeAtomically(file_, serialise(tree));
}

// The root can't hold values: its folded path is empty, no key is stored under that, and the
// result is nullopt.
std::optional<std::string> Registry::getValue(std::string_view keyPath, std::string_view name) const {
  const auto parts = checkedPath(keyPath);
  Tree tree = load(file_);
  auto key = tree.find(foldedPath(parts));
  if (key == tree.end()) return std::nullopt;
  auto value = findValue(key->second, name);
  if (value == key->second.values.end()) return std::nullopt;
  return value->second;
}

bool Registry::keyExists(std::string_view keyPath) const {
  const auto parts = checkedPath(keyPath);
  // The root exists by definition, even without a file, so the file isn't read or checked here.
  if (parts.empty()) return true;
  return load(file_).contains(foldedPath(parts));
}

bool Registry::deleteTree(std::string_view keyPath) {
  const std::string root = foldedPath(checkedKeyPath(keyPath));
  Tree tree = load(file_);
  // Since parents are always stored, a missing root key means nothing lies below it, and the file
  // is left unwritten. The descendants need their own erase because they are separate map entries.
  if (tree.erase(root) == 0) return false;
  const auto [first, last] = subtreeRange(tree, root);
  tree.erase(first, last);
  writeAtomically(file_, serialise(tree));
  return true;
}

bool Registry::deleteValue(std::string_view keyPath, std::string_view name) {
  const auto parts = checkedKeyPath(keyPath);
  Tree tree = load(file_);
  auto key = tree.find(foldedPath(parts));
  if (key == tree.end()) return false;
  auto value = findValue(key->second, name);
  if (value == key->second.values.end()) return false;
  key->second.values.erase(value);
  writeAtomically(file_, serialise(tree));
  return true;
}

std::vector<std::string> Registry::subkeys(std::string_view keyPath) const {
  const std::string root = foldedPath(checkedPath(keyPath));
  const Tree tree = load(file_);
  std::vector<std::string> names;
  if (!root.empty() && !tree.contains(root)) return names;
  // Skips the root and its backslash: for "clsid" names start at 6. A further backslash after that
  // point marks a deeper descendant, which is passed over. The same offset fits the stored path
  // because folding keeps lengths.
  const std::size_t nameStart = root.empty() ? 0 : root.size() + 1;
  const auto [first, last] = root.empty() ? std::pair(tree.begin(), tree.end()) : subtreeRange(tree, root);
  for (auto it = first; it != last; ++it) {
    if (it->first.find('\\', nameStart) == std::string::npos)
      names.push_back(it->second.path.substr(nameStart));
  }
  return names;
}

namespace {

// An unset variable and an empty one look the same to the callers, so setting a variable to
// nothing selects the default.
std::string fromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

fs::path defaultRegistryPath() {
  if (auto explicitPath = fromEnvironment("WBU_REGISTRY"); !explicitPath.empty()) return explicitPath;

  // A relative XDG_CONFIG_HOME is invalid and must be ignored.
  fs::path configHome = fromEnvironment("XDG_CONFIG_HOME");
  if (configHome.empty() || configHome.is_relative()) {
    fs::path home = fromEnvironment("HOME");
    if (home.empty()) {
      // The strings of entry point into this buffer, so it has to live until pw_dir is copied into
      // home. getpwuid_r can return 0 with found still null when the user has no entry, hence the
      // separate test.
      std::vector<char> buffer(16384);
      passwd entry{};
      passwd* found = nullptr;
      if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
          found->pw_dir != nullptr) {
        home = found->pw_dir;
      }
    }
    if (home.empty()) throw RegistryError("cannot locate the registry: no home directory; set WBU_REGISTRY");
    configHome = home / ".config";
  }
  return configHome / "tarnwell" / "registry.txt";
}

fs::path systemRegistryPath() {
  if (auto explicitPath = fromEnvironment("WBU_SYSTEM_REGISTRY"); !explicitPath.empty()) return explicitPath;
  return WBU_SYSTEM_REGISTRY_DEFAULT;
}

std::unique_ptr<ClassRegistry> openClassRegistry() {
  // Only the exact text "system" selects the machine's file; anything else, or nothing, means the
  // user's. The file itself isn't read until the first call on the result.
  const bool system = fromEnvironment(kRegistryScopeVariable) == "system";
  return std::make_unique<Registry>(system ? systemRegistryPath() : defaultRegistryPath());
}

}  // namespace wbu::com
