// Turns the bytes a terminal sends for the keyboard into the program's keys
// (Keys.h), with the break key and the suspend key told apart, and picks out
// the terminal's replies to the presenter's queries (device attributes, the
// kitty graphics answer, any other report or control string), which are
// never keys, whenever they arrive. A pure byte parser over libtermkey with
// the escape time-out on a clock it is given: the terminal presenter feeds it
// what it reads, and the tests, the benchmarks and the fuzzer feed it byte
// strings, through the same Feed.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Keys.h"

struct TermKey;

namespace qw {

// A reply of the terminal's, not typed by anyone.
struct TerminalReply {
  enum class Kind {
    kDeviceAttributes,  // CSI ? n ; n ... c
    kKittyGraphics,     // ESC _ G ... ST, the answer to the kitty graphics query
    kOther,             // any other report or control string: dropped
  };
  Kind kind = Kind::kOther;
  // Device attributes: sixel graphics (attribute 4) among them; kitty: the
  // query was answered OK.
  bool pixels = false;
};

struct DecodedKey {
  enum class Kind { kKey, kBreak, kSuspend, kReply };
  Kind kind = Kind::kKey;
  Key key = CharKey('\0');  // kKey only
  TerminalReply reply;      // kReply only
};

class KeyDecoder {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a lone Esc waits for the rest of a sequence before it counts as
  // the Esc key.
  static constexpr std::chrono::milliseconds kEscapeWait{30};

  // Where Feed puts the keys and replies, each as soon as it is made: they
  // wait in no buffer of the decoder's.
  class Sink {
   public:
    virtual void Take(const DecodedKey& made) = 0;

   protected:
    ~Sink() = default;
  };

  KeyDecoder();
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  // Takes `bytes`, read from the terminal at `now`, and hands `out` the
  // keys and replies they complete, in order. Bytes that make no key the
  // program knows are dropped. When what came so far ends in what may be the
  // start of a sequence, it waits for the rest until deadline(); a Feed at
  // or after the deadline with no bytes takes it as it stands (a lone Esc is
  // the Esc key; a control-string opener with nothing after it is Alt with
  // its character, as typed). A reply already under way does not wait: it
  // stays open for the rest, however late, and ends at its terminator or at
  // the first byte no reply holds (a control character such as Enter, which
  // is then a key as typed).
  void Feed(std::string_view bytes, Clock::time_point now, Sink& out);

  // When what waits is taken as it stands; none when nothing waits.
  std::optional<Clock::time_point> deadline() const { return deadline_; }

 private:
  // The bytes go through three stages. The first takes the replies out,
  // before the library sees them, because it would make keys of their bytes
  // (ESC _ is Alt+_); it holds the start of an escape sequence until it
  // knows which it is, and hands on what is not a reply as it came. The
  // second, the guard, keeps from the library what it cannot read. The
  // third, libtermkey, makes the keys.

  // --- the first stage: replies ---
  enum class ReplyState {
    kGround,
    kEscape,        // ESC held
    kCsiStart,      // ESC [ held
    kReplyCsi,      // CSI with a private marker (< = > ?): a report
    kString,        // APC, DCS, OSC, PM or SOS: up to the string terminator
    kStringEscape,  // ESC inside a string: the terminator, or the end of it
  };
  struct ReplyScan {
    ReplyState state = ReplyState::kGround;
    unsigned char opener = 0;  // the string's or the report's first byte after ESC (or [)
    // A report's parameters, checked: a value above kParameterCap stays there.
    unsigned parameter = 0;
    bool digits = false;      // the current parameter has any
    bool attribute4 = false;  // one of the parameters was 4
    bool intermediate = false;
    std::string content;     // the start of a string, enough to know it
    std::size_t length = 0;  // the string's length so far
  };
  static constexpr unsigned kParameterCap = 65535;
  static constexpr std::size_t kContentKept = 32;
  static constexpr std::size_t kStringLimit = 512;
  void Scan(unsigned char b);
  void ScanString(unsigned char b);
  void EndParameter();
  // Whether the first stage holds bytes that may yet be a key: what a
  // time-out hands on (Release) to the guard as keys' bytes.
  bool Holding() const;
  void Release();
  void Reply(TerminalReply reply);

  // --- the second stage: the guard ---
  // libtermkey reads out of bounds on a control sequence with an
  // intermediate byte and a cursor-key final ("ESC [ ! B"): such a sequence
  // is made one that gives no key before it reaches the library. For the
  // guard to see the bytes as the library does, the library only ever gets
  // whole characters: a UTF-8 character once it is complete, and no stray
  // byte of 128 or more (so no eight-bit control sequence either, which a
  // UTF-8 terminal never sends); and a time-out empties the library's
  // buffer, so that both start anew.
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
  void GuardByte(unsigned char b);
  // The sequence state after `b`, and what of it goes on to the library.
  void GuardAscii(unsigned char b);
  // Hands unit_ to the library if there is room for all of it.
  bool Flush();

  // --- the third stage: the library ---
  // Takes the bytes of `bytes` that the library has room for; says how many.
  std::size_t Push(std::string_view bytes);
  // Takes out every key the library has made.
  void Drain();
  // Hands on a key or reply made.
  void Put(const DecodedKey& made);
  // What waits is taken as it stands.
  void TimeOut();
  // Whether what was fed ends in what may be the start of a sequence.
  bool Waiting() const { return waiting_ || Holding(); }

  TermKey* tk_;
  ReplyScan scan_;
  Guard guard_;
  std::string unit_;  // a whole character for the library, waiting for room
  bool waiting_ = false;
  std::optional<Clock::time_point> deadline_;
  Sink* out_ = nullptr;   // where the Feed under way puts what it makes
  std::size_t made_ = 0;  // how many it has made
};

}  // namespace qw
