/*
 * Turns script text into keys one at a time, from a string in memory or from a file read in
 * blocks. Next takes bytes at pos_ in data_ and asks Fill for more; a reader over text starts with
 * at_end_ set, so Fill never reads for it. The first fault goes into error_ and ends every later
 * Next. CheckAll runs Next to the end and then rewinds, so it must come before the first key is
 * taken to cover the whole script.
 */
#include "presenters/headless/KeyScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/CodePage437.h"
#include "platform/Utf8.h"

namespace qw {
namespace {

// The longest UTF-8 sequence: the reader holds one block and the bytes of a
// character cut at the block's end.
constexpr std::size_t kMaxCharBytes = 4;
// How much of an unknown key's name the message repeats.
constexpr std::size_t kMaxNameShown = 32;

struct Named {
  std::string_view name;
  Scan scan;
};

// The size must match the list: spare entries would have empty names, and {} would then match one
// of them.
constexpr std::array<Named, 22> kExtendedKeys = {{
    {"Up", Scan::kUp},   {"Down", Scan::kDown}, {"Left", Scan::kLeft}, {"Right", Scan::kRight}, {"Home", Scan::kHome},
    {"End", Scan::kEnd}, {"PgUp", Scan::kPgUp}, {"PgDn", Scan::kPgDn}, {"Ins", Scan::kIns},     {"Del", Scan::kDel},
    {"F1", Scan::kF1},   {"F2", Scan::kF2},     {"F3", Scan::kF3},     {"F4", Scan::kF4},       {"F5", Scan::kF5},
    {"F6", Scan::kF6},   {"F7", Scan::kF7},     {"F8", Scan::kF8},     {"F9", Scan::kF9},       {"F10", Scan::kF10},
    {"F11", Scan::kF11}, {"F12", Scan::kF12},
}};

// Names match exactly, case included: {Enter} is a key, {enter} is not. {Break} gives a ScriptKey
// that holds no key, which differs from the empty result for an unknown name.
std::optional<ScriptKey> NamedKey(std::string_view name) {
  if (name == "Break") return ScriptKey{std::nullopt};
  if (name == "Enter") return ScriptKey{CharKey(kEnterCode)};
  if (name == "Esc") return ScriptKey{CharKey(kEscapeCode)};
  if (name == "Backspace") return ScriptKey{CharKey(kBackspaceCode)};
  if (name == "Tab") return ScriptKey{CharKey('\t')};
  for (const Named& n : kExtendedKeys) {
    if (n.name == name) return ScriptKey{ExtendedKey(n.scan)};
  }
  return std::nullopt;
}

}  // namespace

KeyScriptReader::KeyScriptReader(std::string_view text) : data_(text), at_end_(true) {}

std::unique_ptr<KeyScriptReader> KeyScriptReader::Open(const std::string& path, std::string& error,
                                                       std::size_t block_bytes) {
  // The message is set up front, each failure adds its reason, and success clears it.
  error = "cannot read key script " + path;
  // Without O_NONBLOCK, opening a FIFO that has no writer would wait here, before fstat could turn
  // it down.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error += std::string(": ") + std::strerror(errno);
    return nullptr;
  }
  // A regular file only: the script is read twice, and a FIFO or device
  // would hang or give something else the second time.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error += ": not a regular file";
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::unique_ptr<KeyScriptReader> reader(new KeyScriptReader());
  // From here on the reader owns fd, and its destructor closes it.
  reader->fd_ = fd;
  // The extra bytes keep the buffer larger than any `want` (at most 4), even for a block size of
  // 0. A full buffer would make read ask for 0 bytes, and its answer of 0 would look like the end
  // of the file.
  reader->buffer_.resize(std::max<std::size_t>(block_bytes, 1) + kMaxCharBytes);
  reader->data_ = std::string_view(reader->buffer_.data(), std::size_t{0});
  error.clear();
  return reader;
}

KeyScriptReader::~KeyScriptReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool KeyScriptReader::Fail(std::string message) {
  error_ = std::move(message);
  return false;
}

// True does not promise `want` bytes: near the end there may be fewer or none, so callers look at
// Available() before they use a byte.
bool KeyScriptReader::Fill(std::size_t want) {
  if (Available() >= want || at_end_) return true;
  // What is left of the block moves to its front; the rest is read anew.
  const std::size_t left = Available();
  // The two ranges may overlap, hence memmove.
  std::memmove(buffer_.data(), data_.data() + pos_, left);
  std::size_t filled = left;
  pos_ = 0;
  while (filled < want && !at_end_) {
    const ssize_t got = ::read(fd_, buffer_.data() + filled, buffer_.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      data_ = std::string_view(buffer_.data(), filled);
      return Fail(std::string("cannot read the key script: ") + std::strerror(errno));
    }
    // Only a read of 0 bytes marks the end; a short read just goes round again while `want` is not
    // met.
    if (got == 0) at_end_ = true;
    filled += static_cast<std::size_t>(got);
  }
  data_ = std::string_view(buffer_.data(), filled);
  return true;
}

bool KeyScriptReader::Next(ScriptKey& key) {
  if (!error_.empty()) return false;
  for (;;) {
    if (!Fill(1)) return false;
    if (Available() == 0) return false;
    const char c = data_[pos_];
    if (c == '\n' || c == '\r') {
      ++pos_;
      continue;
    }
    if (c == '{') {
      ++pos_;
      if (!Fill(1)) return false;
      // When the script ends right after the brace, this falls through to the name loop, which
      // reports it as unclosed.
      if (Available() > 0 && data_[pos_] == '{') {
        ++pos_;
        key = {CharKey('{')};
        return true;
      }
      // The name up to the closing brace, kept only as far as a name or the
      // message about a wrong one can use it.
      std::string name;
      bool cut = false;
      for (;;) {
        if (!Fill(1)) return false;
        if (Available() == 0) return Fail("unclosed '{' in the key script");
        const char n = data_[pos_++];
        if (n == '}') break;
        // A longer name is still read up to its brace, but only 32 bytes are stored. With 33 bytes
        // `cut` is set, the lookup is skipped and the message ends in "...".
        if (name.size() < kMaxNameShown)
          name += n;
        else
          cut = true;
      }
      if (auto named = cut ? std::nullopt : NamedKey(name)) {
        key = *named;
        return true;
      }
      return Fail("unknown key {" + name + (cut ? "..." : "") + "} in the key script");
    }
    // Four bytes are asked for so that a character split by the block's end is whole before it is
    // decoded. At the end of the script fewer will do.
    if (!Fill(kMaxCharBytes)) return false;
    const std::optional<char32_t> ch = DecodeUtf8(data_, pos_);
    if (!ch) return Fail("the key script is not UTF-8");
    const auto code = UnicodeToCp437(*ch);
    if (!code) return Fail("the key script holds a character that the PC keyboard cannot type");
    key = {Key::Character(*code)};
    return true;
  }
}

bool KeyScriptReader::CheckAll(std::string& error) {
  ScriptKey key;
  while (Next(key)) {}
  if (!error_.empty()) {
    error = error_;
    return false;
  }
  pos_ = 0;
  if (fd_ >= 0) {
    if (::lseek(fd_, 0, SEEK_SET) != 0) {
      error = std::string("cannot read the key script: ") + std::strerror(errno);
      return false;
    }
    // Both resets are needed: with at_end_ still set, or old bytes left in data_, Fill would not
    // read the file again from its start. A reader over text needs only pos_, as data_ still spans
    // it all.
    at_end_ = false;
    data_ = std::string_view(buffer_.data(), std::size_t{0});
  }
  return true;
}

bool ParseKeyScript(std::string_view text, std::vector<ScriptKey>& keys, std::string& error) {
  keys.clear();
  KeyScriptReader reader(text);
  ScriptKey key;
  while (reader.Next(key)) keys.push_back(key);
  // On a fault, `keys` still holds the keys that came before it.
  error = reader.error();
  return error.empty();
}

}  // namespace qw
