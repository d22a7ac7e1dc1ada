/*
 * Calls the pass-phrase library's KeyGen through an OptionalModule and turns its C buffers into
 * sized key vectors, or reports why the function could not be reached.
 */
#include "keygen/qelvox_dll.h"

#include <cstddef>
#include <string>

namespace wbu::platform {

QelvoxDll::QelvoxDll() : QelvoxDll(programFolder()) {}

QelvoxDll::QelvoxDll(const std::filesystem::path& folder) : module_(folder, kKeyLibraryFileName) {}

QelvoxDll::~QelvoxDll() = default;

KeyGenCall QelvoxDll::KeyGen(std::string_view ansiPhrase, int32_t keyLength) {
  const ModuleFunction found = module_.find(kKeyGenName);
  if (found.load != ModuleLoad::Found) return {reportedAs<KeyGenLoad>(found.load)};

  const std::string phrase(ansiPhrase.substr(0, ansiPhrase.find('\0')));
  // A negative length becomes 0 here, so each buffer is one byte long and the keys come back
  // empty, while KeyGen still receives the original value.
  const std::size_t length = keyLength > 0 ? static_cast<std::size_t>(keyLength) : 0;
  KeyGenCall call{KeyGenLoad::Called};
  // Each buffer has room for the NUL the library's callers traditionally keep after a key.
  for (auto& key : call.keys) key.assign(length + 1, 0);
  found.as<KeyGenFn>()(phrase.c_str(), call.keys[0].data(), call.keys[1].data(), call.keys[2].data(),
                       call.keys[3].data(), keyLength);
  for (auto& key : call.keys) key.pop_back();
  return call;
}

}  // namespace wbu::platform
