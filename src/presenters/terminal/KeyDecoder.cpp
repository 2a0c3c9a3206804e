#include "presenters/terminal/KeyDecoder.h"

#include <termkey.h>

#include <cstdint>

#include "platform/CodePage437.h"
#include "platform/PcKeys.h"

namespace qw {
namespace {

// The library's keys of the cursor block, in the PC's terms.
struct CursorKey {
  TermKeySym sym;
  PcKey key;
};

constexpr CursorKey kCursorKeys[] = {
    {TERMKEY_SYM_HOME, PcKey::kHome},  {TERMKEY_SYM_UP, PcKey::kUp},        {TERMKEY_SYM_PAGEUP, PcKey::kPgUp},
    {TERMKEY_SYM_LEFT, PcKey::kLeft},  {TERMKEY_SYM_BEGIN, PcKey::kCenter}, {TERMKEY_SYM_RIGHT, PcKey::kRight},
    {TERMKEY_SYM_END, PcKey::kEnd},    {TERMKEY_SYM_DOWN, PcKey::kDown},    {TERMKEY_SYM_PAGEDOWN, PcKey::kPgDn},
    {TERMKEY_SYM_INSERT, PcKey::kIns}, {TERMKEY_SYM_DELETE, PcKey::kDel},
};

KeyModifiers HeldOf(int modifiers) {
  return {(modifiers & TERMKEY_KEYMOD_SHIFT) != 0, (modifiers & TERMKEY_KEYMOD_CTRL) != 0,
          (modifiers & TERMKEY_KEYMOD_ALT) != 0};
}

std::optional<DecodedKey> PlainOf(std::optional<Key> key) {
  if (!key) return std::nullopt;
  return DecodedKey{DecodedKey::Kind::kKey, std::move(*key)};
}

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
    case TERMKEY_SYM_DEL: return Plain(CharKey(kBackspaceCode));
    case TERMKEY_SYM_TAB: return Plain(CharKey('\t'));
    case TERMKEY_SYM_ENTER:
    case TERMKEY_SYM_KPENTER: return Plain(CharKey(kEnterCode));
    case TERMKEY_SYM_ESCAPE: return Plain(CharKey(kEscapeCode));
    case TERMKEY_SYM_SPACE: return Plain(CharKey(' '));
    case TERMKEY_SYM_FIND:  // CSI 1 ~ and CSI 4 ~: Home and End where the terminal is not xterm
      return FromSym(TERMKEY_SYM_HOME, modifiers);
    case TERMKEY_SYM_SELECT: return FromSym(TERMKEY_SYM_END, modifiers);
    default: break;
  }
  for (const CursorKey& c : kCursorKeys) {
    if (c.sym == sym) return PlainOf(ExtendedKeyOf(c.key, HeldOf(modifiers)));
  }
  return std::nullopt;
}

std::optional<DecodedKey> FromFunction(int number, int modifiers) {
  // The terminal description numbers F1 to F12 with Shift as F13 to F24,
  // with Ctrl as F25 to F36, with Ctrl+Shift F37 to F48, with Alt F49 on.
  if (number > 12 && number <= 72) {
    const int group = (number - 1) / 12;
    number = (number - 1) % 12 + 1;
    if (group == 1)
      modifiers |= TERMKEY_KEYMOD_SHIFT;
    else if (group == 2 || group == 3)
      modifiers |= TERMKEY_KEYMOD_CTRL;
    else
      modifiers |= TERMKEY_KEYMOD_ALT;
  }
  if (number < 1 || number > 12) return std::nullopt;
  return PlainOf(ExtendedKeyOf(static_cast<PcKey>(static_cast<int>(PcKey::kF1) + number - 1), HeldOf(modifiers)));
}

std::optional<DecodedKey> Translate(const TermKeyKey& k) {
  switch (k.type) {
    case TERMKEY_TYPE_UNICODE: return FromUnicode(k.code.codepoint, k.modifiers);
    case TERMKEY_TYPE_KEYSYM: return FromSym(k.code.sym, k.modifiers);
    case TERMKEY_TYPE_FUNCTION: return FromFunction(k.code.number, k.modifiers);
    default: return std::nullopt;  // mouse reports, answers to queries: no key
  }
}

// The keys of one key of the library's: Alt with a character comes as Esc
// and the character, as typed.
void Emit(std::deque<DecodedKey>& out, const TermKeyKey& k) {
  auto key = Translate(k);
  if (!key) return;
  if (k.type == TERMKEY_TYPE_UNICODE && (k.modifiers & TERMKEY_KEYMOD_ALT) && !(k.modifiers & TERMKEY_KEYMOD_CTRL) &&
      key->kind == DecodedKey::Kind::kKey) {
    out.push_back(DecodedKey{DecodedKey::Kind::kKey, CharKey(kEscapeCode)});
  }
  out.push_back(std::move(*key));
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

namespace {

// Whether the key library reads a control sequence with these parameter
// bytes (digits and semicolons) and this final byte within its tables. It
// does not on a number that overflows, on a key by its code (CSI code ;
// modifiers u) with the code left out, nor on the other form of that
// (CSI 27 ; modifiers ; code ~) without the code. No key has a longer
// number or a colon.
bool LibraryReads(const std::string& params, unsigned char final_byte) {
  std::size_t fields[3] = {0, 0, 0};  // digits of the first three parameters
  std::size_t field = 0;
  std::size_t digits = 0;
  for (const char c : params) {
    if (c == ';') {
      if (field < 3) fields[field] = digits;
      ++field;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 7) return false;
    } else {
      return false;
    }
  }
  if (field < 3) fields[field] = digits;
  if (final_byte == 'u' && fields[0] == 0) return false;
  const bool code_form = params == "27" || params.rfind("27;", 0) == 0;
  if (final_byte == '~' && code_form && (field < 2 || fields[2] == 0)) return false;
  return true;
}

}  // namespace

void KeyDecoder::FeedAscii(unsigned char b) {
  Guard& g = guard_;
  switch (g.scan) {
    case GuardState::kGround:
    case GuardState::kEscape:
      if (b == 0x1b) {
        g.scan = GuardState::kEscape;
      } else if (g.scan == GuardState::kEscape && b == '[') {  // after Esc Esc too: Alt with it
        g.scan = GuardState::kSequence;
        g.intermediate = false;
        g.params.clear();
      } else {
        g.scan = GuardState::kGround;
      }
      unit_ += static_cast<char>(b);
      return;
    case GuardState::kSequence:
      if (b >= 0x40 && b < 0x80) {  // the final byte
        g.scan = GuardState::kGround;
        // 'x' ends the sequence as one no key has.
        const bool keyless = g.intermediate || !LibraryReads(g.params, b);
        unit_ += keyless ? 'x' : static_cast<char>(b);
        return;
      }
      // An intermediate byte, or a private marker (< = > ?): no key has
      // one, and the key library indexes its table of cursor keys out of
      // bounds on a sequence with either (ESC [ ? A).
      if ((b >= 0x20 && b < 0x30) || (b >= 0x3c && b <= 0x3f)) {
        g.intermediate = true;
        return;
      }
      // Digits and separators, kept to check the sequence at its end; a
      // longer run of them than any key has makes it keyless.
      if ((b >= '0' && b <= '9') || b == ';' || b == ':') {
        if (g.params.size() < 32)
          g.params += static_cast<char>(b);
        else
          g.intermediate = true;
      }
      unit_ += static_cast<char>(b);
      return;
  }
}

void KeyDecoder::Feed(unsigned char b) {
  Guard& g = guard_;
  if (g.expected > 0) {
    if (b >= 0x80 && b < 0xc0) {
      g.partial += static_cast<char>(b);
      if (g.partial.size() < g.expected) return;
      // A whole character: after Esc it is Alt with it; inside a sequence
      // it is one of its bytes.
      unit_ += g.partial;
      g.partial.clear();
      g.expected = 0;
      if (g.scan == GuardState::kEscape) g.scan = GuardState::kGround;
      return;
    }
    g.partial.clear();  // a broken character is dropped; `b` starts anew
    g.expected = 0;
  }
  if (b < 0x80) {
    FeedAscii(b);
  } else if (b >= 0xc2 && b < 0xf5) {
    g.partial = static_cast<char>(b);
    g.expected = b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
  }
  // Any other byte of 128 or more starts no character: dropped.
}

bool KeyDecoder::Flush() {
  if (unit_.empty()) return true;
  if (termkey_get_buffer_remaining(tk_) < unit_.size()) return false;
  termkey_push_bytes(tk_, unit_.data(), unit_.size());
  unit_.clear();
  return true;
}

std::size_t KeyDecoder::Push(std::string_view bytes) {
  if (!tk_ || bytes.empty() || !Flush()) return 0;
  std::size_t taken = 0;
  for (const char c : bytes) {
    ++taken;
    Feed(static_cast<unsigned char>(c));
    if (!Flush()) break;  // the library's buffer is full: this one waits in unit_
  }
  return taken;
}

std::optional<DecodedKey> KeyDecoder::Next() {
  waiting_ = false;
  while (pending_.empty() && tk_) {
    TermKeyKey k;
    const TermKeyResult r = termkey_getkey(tk_, &k);
    if (r == TERMKEY_RES_AGAIN) waiting_ = true;
    if (r != TERMKEY_RES_KEY) break;
    Emit(pending_, k);
  }
  if (pending_.empty()) return std::nullopt;
  DecodedKey key = std::move(pending_.front());
  pending_.pop_front();
  return key;
}

std::optional<DecodedKey> KeyDecoder::Force() {
  waiting_ = false;
  if (tk_) {
    // What was waiting is taken as it stands, all of it: the library's
    // buffer is then empty, and the guard starts anew with it.
    TermKeyKey k;
    while (termkey_getkey_force(tk_, &k) == TERMKEY_RES_KEY) Emit(pending_, k);
    const std::string unpushed = std::move(unit_);
    unit_.clear();
    guard_ = Guard{};
    for (const char c : unpushed) Feed(static_cast<unsigned char>(c));
    Flush();
  }
  return Next();
}

}  // namespace qw
