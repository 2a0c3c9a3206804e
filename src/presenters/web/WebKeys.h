// Turns the browser's keydown events into the program's key form (Keys.h),
// with the PC's table of extended keys (PcKeys.h) and code page 437. Used by
// the web presenter; pure, so the native tests feed it events too.
#pragma once

#include <optional>
#include <string_view>

#include "platform/Keys.h"

namespace qw {

// What a keydown event says: KeyboardEvent.key and .code, and the modifiers.
struct BrowserKeyDown {
  std::string_view key;   // "Enter", "ArrowUp", "F1", "7", "y", "é", ...
  std::string_view code;  // the key's place: "KeyC", "Numpad8", "Pause", ...
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool alt_graph = false;  // the key gives its third character (AltGr)
};

// A key, the break key, or nothing (a modifier alone, a dead key, a character
// code page 437 lacks, a shortcut with Ctrl or Alt that is the browser's).
struct BrowserKeyMeaning {
  std::optional<Key> key;
  bool is_break = false;
  bool taken() const { return is_break || key.has_value(); }
};

BrowserKeyMeaning InterpretBrowserKey(const BrowserKeyDown& event);

}  // namespace qw
