#include "presenters/web/BrowserStorage.h"

#include <emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

// Every access can throw: a browser with storage turned off throws on
// reaching localStorage at all, a full one on setItem. (No destructuring in
// these bodies: the minifier of emscripten 3.1.6 mangles it. The bodies are
// JavaScript, which the C++ formatter would break.)
// clang-format off
EM_JS(void, qw_storage_load, (const char* folder, const char* name), {
  const dir = UTF8ToString(folder);
  const wanted = UTF8ToString(name).toLowerCase();
  let keys = [];
  try {
    const storage = window.localStorage;
    for (let i = 0; i < storage.length; ++i) {
      const key = storage.key(i);
      if (key !== null && key.toLowerCase() === wanted) keys.push({name: key, value: storage.getItem(key)});
    }
  } catch (e) {
    keys = [];
  }
  for (const file of keys) {
    const value = file.value;
    if (value === null) continue;
    // One character a byte; a character above 255 (the value was edited by
    // hand) keeps its UTF-8 bytes.
    const bytes = [];
    for (const ch of value) {
      const c = ch.codePointAt(0);
      if (c < 256) {
        bytes.push(c);
      } else {
        for (const b of new TextEncoder().encode(ch)) bytes.push(b);
      }
    }
    FS.writeFile(dir + "/" + file.name, new Uint8Array(bytes));
  }
});

// 0 stored; 1 the storage is full; 2 the browser refuses it.
EM_JS(int, qw_storage_store, (const char* name, const unsigned char* bytes, int size), {
  let text = "";
  for (let i = 0; i < size; ++i) text += String.fromCharCode(HEAPU8[bytes + i]);
  try {
    window.localStorage.setItem(UTF8ToString(name), text);
    return 0;
  } catch (e) {
    return e && e.name === "QuotaExceededError" ? 1 : 2;
  }
});
// clang-format on

namespace qw {

void LoadStoredFiles(const std::filesystem::path& folder, const std::string& name) {
  qw_storage_load(folder.c_str(), name.c_str());
}

int StoreFile(const std::filesystem::path& from, const std::string& name) {
  // The in-memory folder, read with the calls the file services use (no
  // streams library in the page).
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return EIO;
  std::vector<unsigned char> bytes;
  unsigned char chunk[512];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return EIO;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  switch (qw_storage_store(name.c_str(), bytes.data(), static_cast<int>(bytes.size()))) {
    case 0: return 0;
    case 1: return ENOSPC;
    default: return EACCES;
  }
}

}  // namespace qw
