// Turns the bytes a terminal sends for the keyboard into the program's key
// form (Keys.h), with the break key and the suspend key told apart. A pure
// byte parser over libtermkey: the terminal presenter feeds it what it reads,
// and the tests feed it byte strings.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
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
  // The guard between the terminal's bytes and libtermkey, which reads out
  // of bounds on a control sequence with an intermediate byte and a
  // cursor-key final ("ESC [ ! B"): such a sequence is made one that gives no
  // key before it reaches the library. For the guard to see the bytes as
  // the library does, the library only ever gets whole characters: a UTF-8
  // character once it is complete, and no stray byte of 128 or more (so no
  // eight-bit control sequence either, which a UTF-8 terminal never sends);
  // and a forced key empties the library's buffer, so that both start anew.
  enum class GuardState { kGround, kEscape, kSequence };
  struct Guard {
    GuardState scan = GuardState::kGround;
    bool intermediate = false;  // the sequence so far held one (dropped)
    std::string params;         // its digits and separators so far
    std::string partial;        // the bytes so far of a UTF-8 character
    std::size_t expected = 0;   // its length
  };
  // Takes one byte of the terminal's; what goes on to the library, if
  // anything, is left in unit_.
  void Feed(unsigned char b);
  // The sequence state after `b`, and what of it goes on to the library.
  void FeedAscii(unsigned char b);
  // Hands unit_ to the library if there is room for all of it.
  bool Flush();

  TermKey* tk_;
  Guard guard_;
  std::string unit_;  // a whole character for the library, waiting for room
  bool waiting_ = false;
  std::deque<DecodedKey> pending_;  // keys made but not yet taken
};

}  // namespace qw
