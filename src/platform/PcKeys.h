// The PC keyboard's extended keys and the scan codes it gives for each of
// them plain and with Shift, Ctrl or Alt held: the one table every presenter
// turns its keys into, so that a key with a modifier is the same key in the
// terminal, the window and the browser.
#pragma once

#include <optional>

#include "platform/Keys.h"

namespace qw {

enum class PcKey {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kHome,
  kUp,
  kPgUp,
  kLeft,
  kCenter,  // the keypad's 5 with Num Lock off
  kRight,
  kEnd,
  kDown,
  kPgDn,
  kIns,
  kDel,
};

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The key form of `key` with `held` (code 0, then the scan code), or nothing
// where the PC gives no key (Alt with the keypad's centre). For the function
// keys Alt wins over Ctrl and Ctrl over Shift; for the cursor block Shift
// changes nothing and Ctrl wins over Alt.
std::optional<Key> ExtendedKeyOf(PcKey key, KeyModifiers held = {});

}  // namespace qw
