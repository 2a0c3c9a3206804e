// Turns the bytes a terminal sends for the keyboard into the program's key
// form (Keys.h), with the break key and the suspend key told apart. A pure
// byte parser over libtermkey: the terminal presenter feeds it what it reads,
// and the tests feed it byte strings.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/Keys.h"

struct TermKey;

namespace qw {

struct DecodedKey {
  enum class Kind { kKey, kBreak, kSuspend };
  Kind kind = Kind::kKey;
  Key key;
};

class KeyDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence before it counts as
  // the Esc key.
  static constexpr int kEscapeWaitMs = 30;

  KeyDecoder();
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  // Takes as many of `bytes` as its buffer holds and says how many; the
  // caller takes the keys out with Next before it pushes the rest.
  std::size_t Push(std::string_view bytes);

  // The next key of what was pushed, or nothing when the bytes so far end
  // in the middle of a sequence (see Waiting) or are used up. Bytes that make
  // no key the program knows are dropped.
  std::optional<DecodedKey> Next();

  // Whether what was pushed ends in what may be the start of a sequence: the
  // caller waits kEscapeWaitMs for more bytes, then calls Force.
  bool Waiting() const { return waiting_; }

  // The bytes waiting are taken as they stand (a lone Esc is the Esc key).
  std::optional<DecodedKey> Force();

 private:
  // Where the bytes pushed so far stand, as far as the guard in Push needs:
  // libtermkey reads out of bounds on a control sequence with an
  // intermediate byte and a cursor-key final ("ESC [ ! B"), so such a
  // sequence is made one that gives no key before it reaches the library.
  enum class GuardState { kGround, kEscape, kSequence };
  struct Guard {
    GuardState scan = GuardState::kGround;
    bool intermediate = false;   // the sequence so far held one (dropped)
    int continuations = 0;       // bytes still due in a UTF-8 character
  };
  // The byte to push for `b` (none: drop it), and the guard after it.
  static std::optional<char> Guarded(Guard& guard, unsigned char b);

  TermKey* tk_;
  Guard guard_;
  bool waiting_ = false;
  std::optional<DecodedKey> held_;  // the character after an Alt's Esc
};

}  // namespace qw
