#include "presenters/web/WebKeys.h"

#include <array>
#include <cstdint>

#include "platform/CodePage437.h"
#include "platform/PcKeys.h"
#include "platform/Utf8.h"

namespace qw {
namespace {

struct NamedKey {
  std::string_view name;
  PcKey key;
};

// The browser's names of the PC's extended keys. The keypad with Num Lock
// off already comes by these names; its centre key is "Clear".
constexpr std::array<NamedKey, 23> kExtendedKeys = {{
    {"F1", PcKey::kF1},          {"F2", PcKey::kF2},          {"F3", PcKey::kF3},
    {"F4", PcKey::kF4},          {"F5", PcKey::kF5},          {"F6", PcKey::kF6},
    {"F7", PcKey::kF7},          {"F8", PcKey::kF8},          {"F9", PcKey::kF9},
    {"F10", PcKey::kF10},        {"F11", PcKey::kF11},        {"F12", PcKey::kF12},
    {"Home", PcKey::kHome},      {"ArrowUp", PcKey::kUp},     {"PageUp", PcKey::kPgUp},
    {"ArrowLeft", PcKey::kLeft}, {"Clear", PcKey::kCenter},   {"ArrowRight", PcKey::kRight},
    {"End", PcKey::kEnd},        {"ArrowDown", PcKey::kDown}, {"PageDown", PcKey::kPgDn},
    {"Insert", PcKey::kIns},     {"Delete", PcKey::kDel},
}};

// The one character of `text`, when it is exactly one.
std::optional<char32_t> SingleCharacter(std::string_view text) {
  std::size_t at = 0;
  const std::optional<char32_t> first = DecodeUtf8(text, at);
  if (!first || at != text.size()) return std::nullopt;
  return first;
}

}  // namespace

void SetModifierBits(int bits, BrowserKeyDown& event) {
  auto held = [bits](ModifierBit bit) { return (bits & static_cast<int>(bit)) != 0; };
  event.shift = held(ModifierBit::kShift);
  event.ctrl = held(ModifierBit::kCtrl);
  event.alt = held(ModifierBit::kAlt);
  event.alt_graph = held(ModifierBit::kAltGraph);
}

BrowserKeyMeaning InterpretBrowserKey(const BrowserKeyDown& e) {
  // Ctrl+C by the letter the layout gives, or by the key's place when the
  // layout has no Latin C; Ctrl+Break is Ctrl with the Pause key ("Cancel").
  if (e.ctrl && !e.alt && !e.alt_graph && (e.key == "c" || e.key == "C" || e.code == "KeyC"))
    return {std::nullopt, true};
  if (e.ctrl && (e.key == "Cancel" || e.code == "Pause")) return {std::nullopt, true};

  if (e.key == "Enter") return {CharKey(kEnterCode), false};
  if (e.key == "Escape") return {CharKey(kEscapeCode), false};
  if (e.key == "Backspace") return {CharKey(kBackspaceCode), false};
  if (e.key == "Tab") return {CharKey('\t'), false};
  for (const NamedKey& named : kExtendedKeys) {
    if (named.name == e.key) return {ExtendedKeyOf(named.key, KeyModifiers{e.shift, e.ctrl, e.alt}), false};
  }

  // A character: as typed, unless Ctrl or Alt make it a shortcut (AltGr,
  // which some systems report as Ctrl and Alt together, types characters).
  if (!e.alt_graph && (e.ctrl || e.alt)) return {};
  const std::optional<char32_t> ch = SingleCharacter(e.key);
  if (!ch || *ch < 0x20 || *ch == 0x7F) return {};
  if (const std::optional<std::uint8_t> code = UnicodeToCp437(*ch)) return {CharKey(static_cast<char>(*code)), false};
  return {};
}

}  // namespace qw
