// Key scripts for headless runs: plain characters (UTF-8, each taken as its
// code page 437 character), and named keys in braces: {Enter}, {Esc},
// {Backspace}, {Tab}, {Up}, {Down}, {Left}, {Right}, {Home}, {End}, {PgUp},
// {PgDn}, {Ins}, {Del}, {F1} to {F12}, {Break}. "{{" is a literal brace.
// Line ends in the script are layout only and send nothing.
//
// main opens a script file as a KeyScriptReader, checks it whole before the
// run (a fault gives status 2 before anything is shown or written), then
// hands it to the headless presenter, which reads it key by key: a script of
// any size runs in the memory of one read block. Tests parse scripts held in
// memory with ParseKeyScript.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Keys.h"

namespace qw {

// One key of a script: a key, or the break key ({Break}).
struct ScriptKey {
  std::optional<Key> key;  // none: the break key
  bool is_break() const { return !key; }
  bool operator==(const ScriptKey&) const = default;
};

class KeyScriptReader {
 public:
  // Reads `text`, which the caller keeps alive.
  explicit KeyScriptReader(std::string_view text);
  // The bytes read from a file at a time.
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  // Reads the regular file `path` block by block; nothing and `error` when it
  // cannot be opened.
  static std::unique_ptr<KeyScriptReader> Open(const std::string& path, std::string& error,
                                               std::size_t block_bytes = kBlockBytes);
  ~KeyScriptReader();
  KeyScriptReader(const KeyScriptReader&) = delete;
  KeyScriptReader& operator=(const KeyScriptReader&) = delete;

  // The next key: true with `key` set; false at the end of the script or at
  // a fault, which error() then names.
  bool Next(ScriptKey& key);
  const std::string& error() const { return error_; }

  // Reads the whole script without keeping its keys, then starts it again
  // from the beginning; false and `error` at the first fault.
  bool CheckAll(std::string& error);

 private:
  KeyScriptReader() = default;
  // Makes at least `want` bytes readable from pos_ unless the script ends
  // sooner; false only when reading fails.
  bool Fill(std::size_t want);
  std::size_t Available() const { return data_.size() - pos_; }
  bool Fail(std::string message);

  int fd_ = -1;
  std::vector<char> buffer_;  // the block read from the file
  std::string_view data_;     // the bytes at hand: the block, or the whole text
  std::size_t pos_ = 0;
  bool at_end_ = false;  // nothing more to read after data_
  std::string error_;
};

// Parses a whole script; on a fault gives false and says what in `error`.
bool ParseKeyScript(std::string_view text, std::vector<ScriptKey>& keys, std::string& error);

}  // namespace qw
