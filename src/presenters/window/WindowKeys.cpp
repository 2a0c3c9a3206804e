#include "presenters/window/WindowKeys.h"

#include <cstdint>

#include "platform/CodePage437.h"
#include "platform/PcKeys.h"
#include "platform/Utf8.h"

namespace qw {
namespace {

std::optional<PcKey> ExtendedPcKey(SDL_Scancode code, bool num_lock) {
  switch (code) {
    case SDL_SCANCODE_UP: return PcKey::kUp;
    case SDL_SCANCODE_DOWN: return PcKey::kDown;
    case SDL_SCANCODE_LEFT: return PcKey::kLeft;
    case SDL_SCANCODE_RIGHT: return PcKey::kRight;
    case SDL_SCANCODE_HOME: return PcKey::kHome;
    case SDL_SCANCODE_END: return PcKey::kEnd;
    case SDL_SCANCODE_PAGEUP: return PcKey::kPgUp;
    case SDL_SCANCODE_PAGEDOWN: return PcKey::kPgDn;
    case SDL_SCANCODE_INSERT: return PcKey::kIns;
    case SDL_SCANCODE_DELETE: return PcKey::kDel;
    default: break;
  }
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
    return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + (code - SDL_SCANCODE_F1));
  }
  // With Num Lock on the keypad types digits, which arrive as text input;
  // with it off the keypad is the cursor block, as on the PC.
  if (num_lock) return std::nullopt;
  switch (code) {
    case SDL_SCANCODE_KP_7: return PcKey::kHome;
    case SDL_SCANCODE_KP_8: return PcKey::kUp;
    case SDL_SCANCODE_KP_9: return PcKey::kPgUp;
    case SDL_SCANCODE_KP_4: return PcKey::kLeft;
    case SDL_SCANCODE_KP_5: return PcKey::kCenter;
    case SDL_SCANCODE_KP_6: return PcKey::kRight;
    case SDL_SCANCODE_KP_1: return PcKey::kEnd;
    case SDL_SCANCODE_KP_2: return PcKey::kDown;
    case SDL_SCANCODE_KP_3: return PcKey::kPgDn;
    case SDL_SCANCODE_KP_0: return PcKey::kIns;
    case SDL_SCANCODE_KP_PERIOD: return PcKey::kDel;
    default: return std::nullopt;
  }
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
  if (auto key = ExtendedPcKey(keysym.scancode, (keysym.mod & KMOD_NUM) != 0)) {
    const KeyModifiers held{(keysym.mod & KMOD_SHIFT) != 0, ctrl, alt};
    return {ExtendedKeyOf(*key, held), false};
  }
  return {};
}

std::vector<Key> InterpretTextInput(const char* utf8) {
  std::vector<Key> keys;
  const std::string_view text(utf8);
  for (std::size_t i = 0; i < text.size();) {
    const auto cp = DecodeUtf8(text, i);
    if (!cp || *cp < 0x20 || *cp == 0x7F) continue;  // control characters come as key-down events
    if (auto code = UnicodeToCp437(*cp)) keys.push_back(CharKey(static_cast<char>(*code)));
  }
  return keys;
}

}  // namespace qw
