// Turns the screen model into the escape sequences of a VT/xterm-compatible
// terminal. Each frame holds only what changed since the last one (all of it
// after Invalidate), is built in one string, and leaves the terminal's
// cursor where the model's is. It writes nothing itself: the terminal
// presenter sends the frames, and the tests read them back through a
// terminal emulator.
//
// The grid stands at the top-left of the terminal. Cells in 7 on 0, the
// colours the program starts in, show in the terminal's own default
// colours; all others in the 16 PC colours, exact where the terminal takes
// 24-bit colour, else as the matching ANSI colours.
//
// Frames are as short as the terminal allows: the cursor moves by the
// shortest of absolute and relative steps (a backspace among them), a frame
// that only touches the cells at a shown cursor (a typed character, a
// rub-out) leaves it shown, and a page shown in pixels is sent only where
// its cells changed, with the line-input cursor drawn on it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Screen.h"
#include "presenters/terminal/BlockFitter.h"
#include "presenters/terminal/ShownPage.h"

namespace qw {

enum class ColorDepth { kAnsi16, kTrueColor };
// How the graphics page is shown: characters, or pixels in one of two forms.
enum class PageOutput { kBlocks, kSixel, kKitty };

class TerminalRenderer {
 public:
  explicit TerminalRenderer(ColorDepth colors = ColorDepth::kAnsi16, PageOutput page = PageOutput::kBlocks,
                            BlockSet blocks = BlockSet::kCommon);

  void SetPageOutput(PageOutput page);

  // The terminal's size, in cells. Below 80x25 a frame is only a notice
  // asking for a larger terminal; once it is large enough again the next
  // frame repaints everything.
  void SetTerminalSize(int rows, int cols);
  bool too_small() const { return too_small_; }

  // The terminal no longer shows what was sent (resized, resumed after a
  // stop): the next frame repaints everything.
  void Invalidate() {
    valid_ = false;
    cursor_shown_ = true;  // not known: hidden again by the repaint
  }

  // Appends the frame that brings the terminal up to `screen`, and takes the
  // screen's changes. Appends nothing when nothing changed.
  void Render(Screen& screen, std::string& out);

  // Appends what gives the terminal back after the last frame: default
  // colours, no picture, a visible cursor where the model's cursor is.
  void AppendRestore(const Screen& screen, std::string& out) const;

  // The same for a crash, without the model: default colours, no scroll
  // region, no picture, a visible cursor.
  static std::string EmergencyRestore(bool kitty);

 private:
  struct Shown {
    char32_t ch = U' ';
    std::uint8_t fg = 7;
    std::uint8_t bg = 0;
    bool operator==(const Shown&) const = default;
  };
  static constexpr int kCells = Screen::kRows * Screen::kCols;

  void Repaint(Screen& screen, std::string& out);
  void Scroll(int count, std::string& out);
  void UpdateWanted(const Screen& screen, const ScreenChanges& changes);
  void SendCells(const Screen& screen, std::string& out);
  void SendPicture(const Screen& screen, const ScreenChanges::Cells& cells, std::string& out);
  void MoveTo(int row, int col, std::string& out);
  bool WriteUpTo(int cell, std::string& out);
  bool OnlyAtTheCursor(const Screen& screen) const;
  void SetColors(std::uint8_t fg, std::uint8_t bg, std::string& out);
  void HideCursor(std::string& out);
  void PlaceCursor(const Screen& screen, std::string& out);
  Shown WantedCell(const Screen& screen, int row, int col) const;
  bool PixelsShown(const Screen& screen) const {
    return screen.mode() == DisplayMode::kGraphics && page_ != PageOutput::kBlocks;
  }

  ColorDepth colors_;
  PageOutput page_;
  BlockSet blocks_;  // the characters of the page shown as blocks
  bool valid_ = false;
  bool too_small_ = false;
  bool notice_shown_ = false;
  int term_rows_ = Screen::kRows;
  int term_cols_ = Screen::kCols;

  std::array<Shown, kCells> shown_{};    // what the terminal shows
  std::array<Shown, kCells> wanted_{};   // what the model asks for
  std::vector<std::int16_t> differing_;  // the cells where the two differ, in order
  // The terminal's state as the frames left it; 0 or -1 where not known.
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  int sgr_fg_ = -1;
  int sgr_bg_ = -1;
  bool cursor_shown_ = true;  // as the terminal starts: assume shown
  bool picture_on_ = false;   // a sixel or kitty picture is on the terminal
  PageCursor page_cursor_;    // the cursor as drawn in that picture
};

}  // namespace qw
