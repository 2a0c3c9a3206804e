/*
 * Builds a line key by key, recording where each character was echoed so that Backspace can erase
 * it on screen, and reads a finished line as text or as a number. The text and the echo records
 * grow and shrink together.
 */
#include "platform/LineInput.h"

#include "platform/Numbers.h"

namespace qw {

LineEditor::Outcome LineEditor::Feed(Key key) {
  if (key.extended()) return Outcome::kTaken;  // no editing here
  const std::uint8_t ch = key.code();
  if (ch == kEnterCode) return Outcome::kEntered;
  if (ch == kBackspaceCode) {
    if (text_.empty()) return Outcome::kTaken;
    const Echo echo = echoes_.back();
    text_.pop_back();
    echoes_.pop_back();
    // Each scroll since the echo moved the character up one row: echoed on row 24, two scrolls
    // ago, it is now on row 22. Below row 1 it has left the screen, and only the text shrinks.
    const auto row = echo.row - static_cast<long long>(screen_.scroll_count() - echo.scrolls);
    if (row >= 1) {
      screen_.PlaceCursor(static_cast<int>(row), echo.col);
      screen_.PrintText(" ", Ending::kNone);
      screen_.PlaceCursor(static_cast<int>(row), echo.col);
    }
    return Outcome::kTaken;
  }
  if (ch < 32) return Outcome::kTaken;
  if (text_.size() >= kMaxLineLength) return Outcome::kRefused;
  // A full row wraps before the character is echoed: note where it lands.
  if (screen_.cursor_col() > Screen::kCols) screen_.LineEnd();
  echoes_.push_back({screen_.cursor_row(), screen_.cursor_col(), screen_.scroll_count()});
  text_ += static_cast<char>(ch);
  screen_.PrintText(key.text(), Ending::kNone);
  return Outcome::kTaken;
}

std::optional<std::string> ParseTextAnswer(std::string_view line) {
  const auto first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  line.remove_prefix(first);
  // The line holds a non-blank here, so the search succeeds and the subtraction cannot wrap.
  line.remove_suffix(line.size() - 1 - line.find_last_not_of(' '));
  if (line.front() == '"') {
    const auto close = line.find('"', 1);
    if (close == std::string_view::npos) return std::string(line.substr(1));
    // Without a comma, whatever follows the closing quote is dropped: "a,b" c gives a,b.
    if (line.find(',', close) != std::string_view::npos) return std::nullopt;
    return std::string(line.substr(1, close - 1));
  }
  if (line.find(',') != std::string_view::npos) return std::nullopt;
  return std::string(line);
}

NumberAnswer ParseNumberAnswer(std::string_view line) {
  const NumberScan scan = ScanNumber(line);
  // An exponent mark without digits stays outside the number, so 12E is bad.
  for (std::size_t i = scan.end; i < line.size(); ++i) {
    if (line[i] != ' ') return {NumberAnswer::Status::kBad, 0};
  }
  if (!FitsSingle(scan.value)) return {NumberAnswer::Status::kOverflow, 0};
  return {NumberAnswer::Status::kOk, ToSingle(scan.value)};
}

}  // namespace qw
