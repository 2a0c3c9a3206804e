#include "presenters/window/WindowKeys.h"

#include <cstdint>

#include "platform/CodePage437.h"

namespace qw {
namespace {

std::optional<Scan> ExtendedScan(SDL_Scancode code, bool num_lock) {
  switch (code) {
    case SDL_SCANCODE_UP: return Scan::kUp;
    case SDL_SCANCODE_DOWN: return Scan::kDown;
    case SDL_SCANCODE_LEFT: return Scan::kLeft;
    case SDL_SCANCODE_RIGHT: return Scan::kRight;
    case SDL_SCANCODE_HOME: return Scan::kHome;
    case SDL_SCANCODE_END: return Scan::kEnd;
    case SDL_SCANCODE_PAGEUP: return Scan::kPgUp;
    case SDL_SCANCODE_PAGEDOWN: return Scan::kPgDn;
    case SDL_SCANCODE_INSERT: return Scan::kIns;
    case SDL_SCANCODE_DELETE: return Scan::kDel;
    case SDL_SCANCODE_F1: return Scan::kF1;
    case SDL_SCANCODE_F2: return Scan::kF2;
    case SDL_SCANCODE_F3: return Scan::kF3;
    case SDL_SCANCODE_F4: return Scan::kF4;
    case SDL_SCANCODE_F5: return Scan::kF5;
    case SDL_SCANCODE_F6: return Scan::kF6;
    case SDL_SCANCODE_F7: return Scan::kF7;
    case SDL_SCANCODE_F8: return Scan::kF8;
    case SDL_SCANCODE_F9: return Scan::kF9;
    case SDL_SCANCODE_F10: return Scan::kF10;
    case SDL_SCANCODE_F11: return Scan::kF11;
    case SDL_SCANCODE_F12: return Scan::kF12;
    default: break;
  }
  // With Num Lock on the keypad types digits, which arrive as text input;
  // with it off the keypad is the cursor block, as on the PC.
  if (num_lock) return std::nullopt;
  switch (code) {
    case SDL_SCANCODE_KP_7: return Scan::kHome;
    case SDL_SCANCODE_KP_8: return Scan::kUp;
    case SDL_SCANCODE_KP_9: return Scan::kPgUp;
    case SDL_SCANCODE_KP_4: return Scan::kLeft;
    case SDL_SCANCODE_KP_5: return Scan::kCenter;
    case SDL_SCANCODE_KP_6: return Scan::kRight;
    case SDL_SCANCODE_KP_1: return Scan::kEnd;
    case SDL_SCANCODE_KP_2: return Scan::kDown;
    case SDL_SCANCODE_KP_3: return Scan::kPgDn;
    case SDL_SCANCODE_KP_0: return Scan::kIns;
    case SDL_SCANCODE_KP_PERIOD: return Scan::kDel;
    default: return std::nullopt;
  }
}

// Decodes one UTF-8 sequence at `s`, advancing it; malformed bytes give
// nothing and are skipped one at a time.
std::optional<char32_t> NextCodePoint(const unsigned char*& s) {
  const unsigned char b0 = *s++;
  if (b0 < 0x80) return b0;
  int extra = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    cp = b0 & 0x07;
  } else
    return std::nullopt;
  for (int i = 0; i < extra; ++i) {
    if ((*s & 0xC0) != 0x80) return std::nullopt;  // stops at the NUL too
    cp = (cp << 6) | (*s++ & 0x3F);
  }
  return cp;
}

}  // namespace

KeyDownMeaning InterpretKeyDown(const SDL_Keysym& keysym) {
  const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
  const bool alt = (keysym.mod & KMOD_ALT) != 0;
  // Ctrl+C by the letter the layout gives, or by the key's place when the
  // layout has no Latin C; Ctrl+Break is Ctrl with the Pause key.
  if (ctrl && !alt && (keysym.sym == SDLK_c || keysym.scancode == SDL_SCANCODE_C)) return {std::nullopt, true};
  if (ctrl && keysym.scancode == SDL_SCANCODE_PAUSE) return {std::nullopt, true};
  switch (keysym.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER: return {CharKey(kEnterCode), false};
    case SDL_SCANCODE_ESCAPE: return {CharKey(kEscapeCode), false};
    case SDL_SCANCODE_BACKSPACE: return {CharKey(kBackspaceCode), false};
    case SDL_SCANCODE_TAB: return {CharKey('\t'), false};
    default: break;
  }
  if (auto scan = ExtendedScan(keysym.scancode, (keysym.mod & KMOD_NUM) != 0)) return {ExtendedKey(*scan), false};
  return {};
}

std::vector<Key> InterpretTextInput(const char* utf8) {
  std::vector<Key> keys;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s != 0) {
    const auto cp = NextCodePoint(s);
    if (!cp || *cp < 0x20 || *cp == 0x7F) continue;  // control characters come as key-down events
    if (auto code = UnicodeToCp437(*cp)) keys.push_back(CharKey(static_cast<char>(*code)));
  }
  return keys;
}

}  // namespace qw
