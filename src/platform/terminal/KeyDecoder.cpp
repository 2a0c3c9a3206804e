#include "platform/terminal/KeyDecoder.h"

#include <termkey.h>

#include <cstdint>

#include "platform/CodePage437.h"

namespace qw {
namespace {

// The PC's scan codes for the function keys F1 to F12, plain and with Shift,
// Ctrl or Alt held.
constexpr std::uint8_t kFunctionScan[4][12] = {
    {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134},
    {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 135, 136},
    {94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 137, 138},
    {104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 139, 140},
};

struct CursorScan {
  TermKeySym sym;
  std::uint8_t plain, ctrl, alt;
};

// Shift does not change the scan code of these keys.
constexpr CursorScan kCursorScan[] = {
    {TERMKEY_SYM_HOME, 71, 119, 151},   {TERMKEY_SYM_UP, 72, 141, 152},      {TERMKEY_SYM_PAGEUP, 73, 132, 153},
    {TERMKEY_SYM_LEFT, 75, 115, 155},   {TERMKEY_SYM_BEGIN, 76, 143, 0},     {TERMKEY_SYM_RIGHT, 77, 116, 157},
    {TERMKEY_SYM_END, 79, 117, 159},    {TERMKEY_SYM_DOWN, 80, 145, 160},    {TERMKEY_SYM_PAGEDOWN, 81, 118, 161},
    {TERMKEY_SYM_INSERT, 82, 146, 162}, {TERMKEY_SYM_DELETE, 83, 147, 163},
};

Key Extended(std::uint8_t scan) { return Key{'\0', static_cast<char>(scan)}; }

std::optional<DecodedKey> Plain(Key key) { return DecodedKey{DecodedKey::Kind::kKey, std::move(key)}; }

std::optional<DecodedKey> FromUnicode(long codepoint, int modifiers) {
  if (modifiers & TERMKEY_KEYMOD_CTRL) {
    if (codepoint == 'c' || codepoint == 'C') return DecodedKey{DecodedKey::Kind::kBreak, {}};
    if (codepoint == 'z' || codepoint == 'Z') return DecodedKey{DecodedKey::Kind::kSuspend, {}};
    if (codepoint >= '@' && codepoint <= '_') return Plain(CharKey(static_cast<char>(codepoint & 0x1f)));
    if (codepoint >= 'a' && codepoint <= 'z') return Plain(CharKey(static_cast<char>(codepoint & 0x1f)));
    return std::nullopt;
  }
  if (codepoint < 0x80) return codepoint > 0 ? Plain(CharKey(static_cast<char>(codepoint))) : std::nullopt;
  if (const auto cp437 = UnicodeToCp437(static_cast<char32_t>(codepoint))) {
    return Plain(CharKey(static_cast<char>(*cp437)));
  }
  return std::nullopt;
}

std::optional<DecodedKey> FromSym(TermKeySym sym, int modifiers) {
  switch (sym) {
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL:
      return Plain(CharKey(kBackspaceCode));
    case TERMKEY_SYM_TAB:
      return Plain(CharKey('\t'));
    case TERMKEY_SYM_ENTER:
    case TERMKEY_SYM_KPENTER:
      return Plain(CharKey(kEnterCode));
    case TERMKEY_SYM_ESCAPE:
      return Plain(CharKey(kEscapeCode));
    case TERMKEY_SYM_SPACE:
      return Plain(CharKey(' '));
    case TERMKEY_SYM_FIND:  // CSI 1 ~ and CSI 4 ~: Home and End where the terminal is not xterm
      return FromSym(TERMKEY_SYM_HOME, modifiers);
    case TERMKEY_SYM_SELECT:
      return FromSym(TERMKEY_SYM_END, modifiers);
    default:
      break;
  }
  for (const CursorScan& c : kCursorScan) {
    if (c.sym != sym) continue;
    std::uint8_t scan = c.plain;
    if (modifiers & TERMKEY_KEYMOD_CTRL) scan = c.ctrl;
    else if (modifiers & TERMKEY_KEYMOD_ALT) scan = c.alt;
    return scan ? Plain(Extended(scan)) : std::nullopt;
  }
  return std::nullopt;
}

std::optional<DecodedKey> FromFunction(int number, int modifiers) {
  // The terminal description numbers F1 to F12 with Shift as F13 to F24,
  // with Ctrl as F25 to F36, with Ctrl+Shift F37 to F48, with Alt F49 on.
  if (number > 12 && number <= 72) {
    const int group = (number - 1) / 12;
    number = (number - 1) % 12 + 1;
    if (group == 1) modifiers |= TERMKEY_KEYMOD_SHIFT;
    else if (group == 2 || group == 3) modifiers |= TERMKEY_KEYMOD_CTRL;
    else modifiers |= TERMKEY_KEYMOD_ALT;
  }
  if (number < 1 || number > 12) return std::nullopt;
  int row = 0;
  if (modifiers & TERMKEY_KEYMOD_ALT) row = 3;
  else if (modifiers & TERMKEY_KEYMOD_CTRL) row = 2;
  else if (modifiers & TERMKEY_KEYMOD_SHIFT) row = 1;
  return Plain(Extended(kFunctionScan[row][number - 1]));
}

std::optional<DecodedKey> Translate(const TermKeyKey& k) {
  switch (k.type) {
    case TERMKEY_TYPE_UNICODE:
      return FromUnicode(k.code.codepoint, k.modifiers);
    case TERMKEY_TYPE_KEYSYM:
      return FromSym(k.code.sym, k.modifiers);
    case TERMKEY_TYPE_FUNCTION:
      return FromFunction(k.code.number, k.modifiers);
    default:
      return std::nullopt;  // mouse reports, answers to queries: no key
  }
}

}  // namespace

KeyDecoder::KeyDecoder()
    : tk_(termkey_new_abstract("xterm", TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_CONVERTKP | TERMKEY_FLAG_NOSTART)) {
  if (tk_) {
    termkey_set_canonflags(tk_, termkey_get_canonflags(tk_) | TERMKEY_CANON_DELBS);
    termkey_set_waittime(tk_, kEscapeWaitMs);
    termkey_set_buffer_size(tk_, 4096);
    termkey_start(tk_);
  }
}

KeyDecoder::~KeyDecoder() {
  if (tk_) termkey_destroy(tk_);
}

std::optional<char> KeyDecoder::Guarded(Guard& g, unsigned char b) {
  if (g.continuations > 0) {
    if (b >= 0x80 && b < 0xc0) {
      --g.continuations;
      return static_cast<char>(b);
    }
    g.continuations = 0;  // a broken character ends here; `b` starts anew
  }
  switch (g.scan) {
    case GuardState::kGround:
    case GuardState::kEscape:
      if (b == 0x1b) {
        g.scan = GuardState::kEscape;
      } else if ((g.scan == GuardState::kEscape && b == '[') || b == 0x9b) {  // after Esc too: Alt with it
        g.scan = GuardState::kSequence;
        g.intermediate = false;
      } else {
        g.scan = GuardState::kGround;
        // The library's lengths of a UTF-8 character by its first byte.
        if (b >= 0xc0 && b < 0xe0) g.continuations = 1;
        else if (b >= 0xe0 && b < 0xf0) g.continuations = 2;
        else if (b >= 0xf0 && b < 0xf8) g.continuations = 3;
        else if (b >= 0xf8 && b < 0xfc) g.continuations = 4;
        else if (b >= 0xfc && b < 0xfe) g.continuations = 5;
      }
      return static_cast<char>(b);
    case GuardState::kSequence:
      if (b >= 0x40 && b < 0x80) {  // the final byte
        g.scan = GuardState::kGround;
        // 'x' ends the sequence as one no key has.
        return g.intermediate ? 'x' : static_cast<char>(b);
      }
      if (b >= 0x20 && b < 0x30) {
        g.intermediate = true;
        return std::nullopt;
      }
      return static_cast<char>(b);
  }
  return static_cast<char>(b);
}

std::size_t KeyDecoder::Push(std::string_view bytes) {
  if (!tk_ || bytes.empty()) return 0;
  std::size_t taken = 0;
  for (const char c : bytes) {
    Guard next = guard_;
    const std::optional<char> b = Guarded(next, static_cast<unsigned char>(c));
    if (b && termkey_push_bytes(tk_, &*b, 1) != 1) break;  // the buffer is full
    guard_ = next;
    ++taken;
  }
  return taken;
}

std::optional<DecodedKey> KeyDecoder::Next() {
  waiting_ = false;
  if (held_) {
    std::optional<DecodedKey> key = std::move(held_);
    held_.reset();
    return key;
  }
  if (!tk_) return std::nullopt;
  for (;;) {
    TermKeyKey k;
    const TermKeyResult r = termkey_getkey(tk_, &k);
    if (r == TERMKEY_RES_AGAIN) {
      waiting_ = true;
      return std::nullopt;
    }
    if (r != TERMKEY_RES_KEY) return std::nullopt;
    if (auto key = Translate(k)) {
      // Alt with a character comes as Esc and the character, as typed.
      if (k.type == TERMKEY_TYPE_UNICODE && (k.modifiers & TERMKEY_KEYMOD_ALT) &&
          !(k.modifiers & TERMKEY_KEYMOD_CTRL) && key->kind == DecodedKey::Kind::kKey) {
        held_ = key;
        return DecodedKey{DecodedKey::Kind::kKey, CharKey(kEscapeCode)};
      }
      return key;
    }
  }
}

std::optional<DecodedKey> KeyDecoder::Force() {
  waiting_ = false;
  // What was waiting is taken as it stands: the bytes after it start anew.
  guard_ = Guard{};
  if (!tk_) return std::nullopt;
  TermKeyKey k;
  if (termkey_getkey_force(tk_, &k) != TERMKEY_RES_KEY) return std::nullopt;
  return Translate(k);
}

}  // namespace qw
