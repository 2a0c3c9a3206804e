// Fuzz target: line input fed arbitrary keys. The bytes are cut into keys
// (a 0 byte starts an extended key with the byte after it); the editor must
// keep the cursor on the screen, never hold more than 255 characters, and
// the parsers must take whatever line comes out.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/LineInput.h"
#include "platform/Screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qw::Screen screen;
  if (size > 0 && (data[0] & 1)) screen.SetDisplayMode(qw::DisplayMode::kGraphics);
  screen.Locate(1 + (size > 1 ? data[1] % 25 : 0), 1 + (size > 2 ? data[2] % 80 : 0));
  auto editor = std::make_unique<qw::LineEditor>(screen);
  for (std::size_t i = 3; i < size; ++i) {
    const qw::Key key = data[i] == 0 && i + 1 < size ? qw::Key::Extended(static_cast<qw::Scan>(data[++i]))
                                                     : qw::Key::Character(data[i]);
    const auto outcome = editor->Feed(key);
    if (editor->text().size() > qw::kMaxLineLength) std::abort();
    if (screen.cursor_row() < 1 || screen.cursor_row() > 25 || screen.cursor_col() < 1 || screen.cursor_col() > 81)
      std::abort();
    if (outcome == qw::LineEditor::Outcome::kEntered) {
      (void)qw::ParseTextAnswer(editor->text());
      (void)qw::ParseNumberAnswer(editor->text());
      editor = std::make_unique<qw::LineEditor>(screen);
    }
  }
  (void)qw::ParseTextAnswer(editor->text());
  (void)qw::ParseNumberAnswer(editor->text());
  return 0;
}
