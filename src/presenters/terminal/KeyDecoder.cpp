#include "presenters/terminal/KeyDecoder.h"

#include <termkey.h>

#include <algorithm>
#include <cstdint>
#include <utility>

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

DecodedKey Made(DecodedKey::Kind kind, Key key = CharKey('\0')) {
  DecodedKey made;
  made.kind = kind;
  made.key = key;
  return made;
}

std::optional<DecodedKey> PlainOf(std::optional<Key> key) {
  if (!key) return std::nullopt;
  return Made(DecodedKey::Kind::kKey, *key);
}

std::optional<DecodedKey> Plain(Key key) { return Made(DecodedKey::Kind::kKey, key); }

std::optional<DecodedKey> FromUnicode(long codepoint, int modifiers) {
  if (modifiers & TERMKEY_KEYMOD_CTRL) {
    if (codepoint == 'c' || codepoint == 'C') return Made(DecodedKey::Kind::kBreak);
    if (codepoint == 'z' || codepoint == 'Z') return Made(DecodedKey::Kind::kSuspend);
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

// The keys of one key of the library's, each handed to `put`: Alt with a
// character comes as Esc and the character, as typed.
template <typename Put>
void Emit(const TermKeyKey& k, Put put) {
  auto key = Translate(k);
  if (!key) return;
  if (k.type == TERMKEY_TYPE_UNICODE && (k.modifiers & TERMKEY_KEYMOD_ALT) && !(k.modifiers & TERMKEY_KEYMOD_CTRL) &&
      key->kind == DecodedKey::Kind::kKey) {
    put(Made(DecodedKey::Kind::kKey, CharKey(kEscapeCode)));
  }
  put(*key);
}

bool IsStringOpener(unsigned char b) {
  return b == '_' || b == 'P' || b == ']' || b == '^' || b == 'X';  // APC, DCS, OSC, PM, SOS
}

// What a finished control string is: only the kitty graphics answer is
// looked at ("Gi=31;OK"); every other string is a reply to drop.
TerminalReply StringReply(unsigned char opener, const std::string& content) {
  if (opener != '_' || content.empty() || content[0] != 'G') return {};
  const std::size_t semicolon = content.find(';');
  const bool ok = semicolon != std::string::npos && content.compare(semicolon + 1, std::string::npos, "OK") == 0;
  return {TerminalReply::Kind::kKittyGraphics, ok};
}

}  // namespace

// The library's CSI driver knows every key sequence a VT/xterm-compatible
// terminal sends; with an empty terminal name its terminfo driver finds
// nothing at once, instead of searching five folders for a description.
KeyDecoder::KeyDecoder()
    : tk_(termkey_new_abstract("", TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_CONVERTKP | TERMKEY_FLAG_NOSTART)) {
  if (tk_) {
    termkey_set_canonflags(tk_, termkey_get_canonflags(tk_) | TERMKEY_CANON_DELBS);
    termkey_set_waittime(tk_, static_cast<int>(kEscapeWait.count()));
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

void KeyDecoder::GuardAscii(unsigned char b) {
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

void KeyDecoder::GuardByte(unsigned char b) {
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
    GuardAscii(b);
  } else if (b >= 0xc2 && b < 0xf5) {
    g.partial = static_cast<char>(b);
    g.expected = b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
  }
  // Any other byte of 128 or more starts no character: dropped.
}

void KeyDecoder::Reply(TerminalReply reply) {
  // The keys already complete come first, as they were typed before it.
  TermKeyKey k;
  while (termkey_getkey(tk_, &k) == TERMKEY_RES_KEY) Emit(k, [this](const DecodedKey& made) { Put(made); });
  DecodedKey made;
  made.kind = DecodedKey::Kind::kReply;
  made.reply = reply;
  Put(made);
  scan_ = ReplyScan{};
}

bool KeyDecoder::Holding() const {
  switch (scan_.state) {
    case ReplyState::kEscape:
    case ReplyState::kCsiStart: return true;
    case ReplyState::kString:
    case ReplyState::kStringEscape: return scan_.length == 0;
    case ReplyState::kGround:
    case ReplyState::kReplyCsi: return false;
  }
  return false;
}

void KeyDecoder::Release() {
  if (!Holding()) return;
  const ReplyScan held = scan_;
  scan_ = ReplyScan{};
  GuardByte(0x1b);
  if (held.state == ReplyState::kCsiStart) {
    GuardByte('[');
  } else if (held.state != ReplyState::kEscape) {  // a string's opener alone: Alt with it
    GuardByte(held.opener);
    if (held.state == ReplyState::kStringEscape) Scan(0x1b);
  }
}

void KeyDecoder::EndParameter() {
  if (scan_.digits && scan_.parameter == 4) scan_.attribute4 = true;
  scan_.parameter = 0;
  scan_.digits = false;
}

void KeyDecoder::ScanString(unsigned char b) {
  ReplyScan& s = scan_;
  if (s.state == ReplyState::kStringEscape) {
    if (b == '\\') {
      Reply(StringReply(s.opener, s.content));
      return;
    }
    // ESC ends the string unfinished (as in a terminal) and starts anew.
    scan_ = ReplyScan{};
    scan_.state = ReplyState::kEscape;
    Scan(b);
    return;
  }
  if (b == 0x1b) {
    s.state = ReplyState::kStringEscape;
  } else if (b == 0x07 && s.opener == ']') {  // BEL ends an OSC string
    Reply(StringReply(s.opener, s.content));
  } else if (b < 0x20 || b == 0x7f) {
    // No reply holds a control character: this one was typed (Enter, the
    // break key), and what came before it is dropped.
    scan_ = ReplyScan{};
    Scan(b);
  } else if (s.length == kStringLimit) {
    // No reply of the terminal's is this long: the string was no reply
    // (an Alt key with typing straight after it), and from here on it is keys.
    scan_ = ReplyScan{};
    Scan(b);
  } else {
    if (s.content.size() < kContentKept) s.content += static_cast<char>(b);
    ++s.length;
  }
}

void KeyDecoder::Scan(unsigned char b) {
  ReplyScan& s = scan_;
  switch (s.state) {
    case ReplyState::kGround:
      if (b == 0x1b)
        s.state = ReplyState::kEscape;
      else
        GuardByte(b);
      return;
    case ReplyState::kEscape:
      if (b == '[') {
        s.state = ReplyState::kCsiStart;
      } else if (IsStringOpener(b)) {
        s.state = ReplyState::kString;
        s.opener = b;
      } else {
        GuardByte(0x1b);  // a key's sequence, or Alt with a key: the guard's to see
        s.state = ReplyState::kGround;
        Scan(b);
      }
      return;
    case ReplyState::kCsiStart:
      if (b >= 0x3c && b <= 0x3f) {  // a private marker: no key has one
        s.state = ReplyState::kReplyCsi;
        s.opener = b;
      } else {
        GuardByte(0x1b);
        GuardByte('[');
        s.state = ReplyState::kGround;
        Scan(b);
      }
      return;
    case ReplyState::kReplyCsi:
      if (b >= '0' && b <= '9') {
        s.digits = true;
        // Checked: a parameter too large for any attribute stops growing.
        s.parameter = std::min(kParameterCap, s.parameter * 10 + static_cast<unsigned>(b - '0'));
      } else if (b == ';' || b == ':') {
        EndParameter();
      } else if (b >= 0x3c && b <= 0x3f) {
        // further private bytes: still a report
      } else if (b >= 0x20 && b <= 0x2f) {
        s.intermediate = true;
      } else if (b >= 0x40 && b <= 0x7e) {
        EndParameter();
        const bool attributes = s.opener == '?' && b == 'c' && !s.intermediate;
        Reply(attributes ? TerminalReply{TerminalReply::Kind::kDeviceAttributes, s.attribute4} : TerminalReply{});
      } else {
        // Not a report after all (a control, a byte of 128 or more): what
        // came is dropped, this byte starts anew.
        scan_ = ReplyScan{};
        Scan(b);
      }
      return;
    case ReplyState::kString:
    case ReplyState::kStringEscape: ScanString(b); return;
  }
}

bool KeyDecoder::Flush() {
  if (unit_.empty()) return true;
  if (termkey_get_buffer_remaining(tk_) < unit_.size()) return false;
  termkey_push_bytes(tk_, unit_.data(), unit_.size());
  unit_.clear();
  return true;
}

std::size_t KeyDecoder::Push(std::string_view bytes) {
  if (bytes.empty() || !Flush()) return 0;
  std::size_t taken = 0;
  for (const char c : bytes) {
    ++taken;
    Scan(static_cast<unsigned char>(c));
    if (!Flush()) break;  // the library's buffer is full: this one waits in unit_
  }
  return taken;
}

void KeyDecoder::Drain() {
  waiting_ = false;
  for (;;) {
    TermKeyKey k;
    const TermKeyResult r = termkey_getkey(tk_, &k);
    if (r == TERMKEY_RES_AGAIN) waiting_ = true;
    if (r != TERMKEY_RES_KEY) return;
    Emit(k, [this](const DecodedKey& made) { Put(made); });
  }
}

void KeyDecoder::TimeOut() {
  // What the first stage holds goes on (or is dropped) before the rest.
  Release();
  Flush();
  // What was waiting is taken as it stands, all of it: the library's
  // buffer is then empty, and the guard starts anew with it.
  TermKeyKey k;
  while (termkey_getkey_force(tk_, &k) == TERMKEY_RES_KEY) Emit(k, [this](const DecodedKey& made) { Put(made); });
  const std::string unpushed = std::move(unit_);
  unit_.clear();
  guard_ = Guard{};
  for (const char c : unpushed) GuardByte(static_cast<unsigned char>(c));
  Flush();
  Drain();
}

void KeyDecoder::Put(const DecodedKey& made) {
  ++made_;
  out_->Take(made);
}

void KeyDecoder::Feed(std::string_view bytes, Clock::time_point now, Sink& out) {
  if (!tk_) return;
  out_ = &out;
  if (!bytes.empty()) {
    while (!bytes.empty()) {
      const std::size_t made = made_;
      const std::size_t taken = Push(bytes);
      bytes.remove_prefix(taken);
      Drain();
      if (made_ == made && taken == 0) break;  // neither room nor keys: the rest is dropped
    }
  } else if (deadline_ && now >= *deadline_) {
    TimeOut();
  } else {
    out_ = nullptr;
    return;  // nothing new: the deadline stands
  }
  deadline_ = Waiting() ? std::optional(now + kEscapeWait) : std::nullopt;
  out_ = nullptr;
}

}  // namespace qw
