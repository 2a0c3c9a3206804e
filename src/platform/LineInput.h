// Line input: the typed line with its echo and editing, and the reading of
// the answer as text or as a number.
//
// LineEditor is fed one key at a time by the program's InputText and
// InputNumber, which also print the prompt, show the cursor and handle the
// bad-entry dialogue; the parsers are pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Keys.h"
#include "platform/Screen.h"

namespace qw {

inline constexpr std::size_t kMaxLineLength = 255;

class LineEditor {
 public:
  enum class Outcome {
    kTaken,    // echoed, erased or ignored; the line goes on
    kRefused,  // the line is full: beep
    kEntered,  // Enter: the line is complete (nothing printed yet)
  };

  explicit LineEditor(Screen& screen) : screen_(screen) {}

  // Typed characters (code 32 and above) echo at the cursor, Backspace erases
  // the one before the cursor, Enter ends; every other key is ignored.
  Outcome Feed(Key key);

  const std::string& text() const { return text_; }

 private:
  struct Echo {
    int row;
    int col;
    std::uint64_t scrolls;  // the screen's scroll count when it was echoed
  };
  Screen& screen_;
  std::string text_;
  std::vector<Echo> echoes_;
};

// The answer of InputText: blanks before and after dropped; a text that starts
// with a double quote is taken up to the next one. Nothing when a comma
// stands outside quotes (a bad entry).
std::optional<std::string> ParseTextAnswer(std::string_view line);

struct NumberAnswer {
  enum class Status { kOk, kBad, kOverflow };
  Status status = Status::kOk;
  float value = 0;
};

// The answer of InputNumber: read as by TextValue, with only blanks after the
// number; an empty line is 0. Beyond the single range: overflow.
NumberAnswer ParseNumberAnswer(std::string_view line);

}  // namespace qw
