// Turns SDL keyboard events into the program's key form (Keys.h). Used by the
// window presenter; pure, so the tests feed it events without a window.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Keys.h"

namespace qw {

// What one key-down event means: a key, the break key, or nothing (the key
// comes as text input instead, or has no PC form).
struct KeyDownMeaning {
  std::optional<Key> key;
  bool is_break = false;
};

KeyDownMeaning InterpretKeyDown(const SDL_Keysym& keysym);

// The keys of a text input event: each character that code page 437 has, in
// order; characters it lacks are dropped.
std::vector<Key> InterpretTextInput(const char* utf8);

}  // namespace qw
