#include "presenters/headless/KeyScript.h"

#include <array>
#include <utility>

#include "platform/CodePage437.h"
#include "platform/Utf8.h"

namespace qw {
namespace {

struct Named {
  std::string_view name;
  Key key;
};

const std::array<Named, 25>& NamedKeys() {
  static const std::array<Named, 25> keys = {{
      {"Enter", CharKey(kEnterCode)},         {"Esc", CharKey(kEscapeCode)},
      {"Backspace", CharKey(kBackspaceCode)}, {"Tab", CharKey('\t')},
      {"Up", ExtendedKey(Scan::kUp)},         {"Down", ExtendedKey(Scan::kDown)},
      {"Left", ExtendedKey(Scan::kLeft)},     {"Right", ExtendedKey(Scan::kRight)},
      {"Home", ExtendedKey(Scan::kHome)},     {"End", ExtendedKey(Scan::kEnd)},
      {"PgUp", ExtendedKey(Scan::kPgUp)},     {"PgDn", ExtendedKey(Scan::kPgDn)},
      {"Ins", ExtendedKey(Scan::kIns)},       {"Del", ExtendedKey(Scan::kDel)},
      {"F1", ExtendedKey(Scan::kF1)},         {"F2", ExtendedKey(Scan::kF2)},
      {"F3", ExtendedKey(Scan::kF3)},         {"F4", ExtendedKey(Scan::kF4)},
      {"F5", ExtendedKey(Scan::kF5)},         {"F6", ExtendedKey(Scan::kF6)},
      {"F7", ExtendedKey(Scan::kF7)},         {"F8", ExtendedKey(Scan::kF8)},
      {"F9", ExtendedKey(Scan::kF9)},         {"F10", ExtendedKey(Scan::kF10)},
      {"F11", ExtendedKey(Scan::kF11)},
  }};
  return keys;
}

}  // namespace

bool ParseKeyScript(std::string_view text, std::vector<ScriptKey>& keys, std::string& error) {
  keys.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '{') {
      if (i + 1 < text.size() && text[i + 1] == '{') {
        keys.push_back({false, CharKey('{')});
        i += 2;
        continue;
      }
      const std::size_t close = text.find('}', i);
      if (close == std::string_view::npos) {
        error = "unclosed '{' in the key script";
        return false;
      }
      const std::string_view name = text.substr(i + 1, close - i - 1);
      i = close + 1;
      if (name == "Break") {
        keys.push_back({true, {}});
        continue;
      }
      if (name == "F12") {
        keys.push_back({false, ExtendedKey(Scan::kF12)});
        continue;
      }
      bool found = false;
      for (const Named& n : NamedKeys()) {
        if (n.name == name) {
          keys.push_back({false, n.key});
          found = true;
          break;
        }
      }
      if (!found) {
        error = "unknown key {" + std::string(name) + "} in the key script";
        return false;
      }
      continue;
    }
    const std::optional<char32_t> ch = DecodeUtf8(text, i);
    if (!ch) {
      error = "the key script is not UTF-8";
      return false;
    }
    const auto code = UnicodeToCp437(*ch);
    if (!code) {
      error = "the key script holds a character that the PC keyboard cannot type";
      return false;
    }
    keys.push_back({false, CharKey(static_cast<char>(*code))});
  }
  return true;
}

}  // namespace qw
