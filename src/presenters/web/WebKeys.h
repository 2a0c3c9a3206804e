// Turns the browser's keydown events into the program's keys (Keys.h), with
// the PC's table of extended keys (PcKeys.h) and code page 437. Used by the
// web presenter; pure, so the native tests feed it events too.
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

// How the page hands a keydown to the program: KeyboardEvent.key and .code
// written as UTF-8 into two buffers of kKeyTextBytes each (the last byte
// for the terminating zero), the modifiers held as bits of one number. The
// page's script (page.js) takes these numbers from the program when the
// presenter starts.
inline constexpr int kKeyTextBytes = 64;
enum class ModifierBit : int { kShift = 1, kCtrl = 2, kAlt = 4, kAltGraph = 8 };

// Sets the modifiers of `event` from the page's `bits`.
void SetModifierBits(int bits, BrowserKeyDown& event);

}  // namespace qw
