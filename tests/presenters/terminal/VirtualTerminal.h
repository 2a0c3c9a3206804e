// Test support: libvterm as the terminal that the renderer's bytes go to,
// read back cell by cell.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace qw::test {

// Runs bytes through libvterm and lets a test read the resulting screen one cell at a time. Feed
// parses its input into the libvterm screen; At and the cursor getters then query that state on
// demand, so they reflect what has been fed so far. Cursor visibility and the scroll count can't
// be queried in the same way: they are kept in members that libvterm's callbacks update during
// Feed. Rows and columns count from 1 on the outside and from 0 inside libvterm.
class VirtualTerminal {
 public:
  struct Color {
    bool is_default = false;
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Color&) const = default;
  };
  struct CellView {
    char32_t ch = U' ';
    Color fg, bg;
    bool operator==(const CellView&) const = default;
  };

  // Callbacks go in before the reset, so property changes that the reset reports reach OnProp. The
  // table is static because libvterm keeps the pointer to it, and `this` comes back as `user`.
  VirtualTerminal(int rows, int cols) : rows_(rows), cols_(cols) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = {
        nullptr, &VirtualTerminal::OnMoveRect, nullptr, &VirtualTerminal::OnProp, nullptr, nullptr, nullptr, nullptr};
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~VirtualTerminal() { vterm_free(vt_); }
  // The object owns the VTerm and is registered by address as callback data, so a copy would free
  // it twice and get no callbacks.
  VirtualTerminal(const VirtualTerminal&) = delete;
  VirtualTerminal& operator=(const VirtualTerminal&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // Row and column from 1.
  CellView At(int row, int col) const {
    // libvterm gives 0 for a cell never written, which reads here as a blank. Reverse video is an
    // attribute and leaves the cell's colours as they were, so the swap yields what is seen,
    // default flags included.
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
    CellView out;
    out.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    out.fg = Convert(cell.fg, true);
    out.bg = Convert(cell.bg, false);
    if (cell.attrs.reverse) std::swap(out.fg, out.bg);
    return out;
  }

  int cursor_row() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
  }
  int cursor_col() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
  }
  bool cursor_visible() const { return cursor_visible_; }
  // How often rows below the grid's 24 scrolling rows (row 25 and down)
  // were moved: the whole terminal scrolled.
  int lines_scrolled_off() const { return pushed_; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }

 private:
  // Default colours are tested before the conversion and keep r, g and b at 0, so two defaults
  // compare equal whatever RGB libvterm would give them. The colour is taken by value because the
  // conversion rewrites it in place.
  Color Convert(VTermColor c, bool foreground) const {
    Color out;
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) {
      out.is_default = true;
      return out;
    }
    vterm_screen_convert_color_to_rgb(screen_, &c);
    out.r = c.rgb.red;
    out.g = c.rgb.green;
    out.b = c.rgb.blue;
    return out;
  }
  static int OnProp(VTermProp prop, VTermValue* val, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<VirtualTerminal*>(user)->cursor_visible_ = val->boolean;
    return 1;
  }
  // Scrolling rows 1 to 24 moves source rows 1 up to 24, exclusive, and is not counted; scrolling
  // all of 25 rows has a source end of 25 and is. A call adds one however many rows it moves.
  // Returning 0 tells libvterm that the move was not handled here.
  static int OnMoveRect(VTermRect dest, VTermRect src, void* user) {
    // Row 25 is index 24; end rows are exclusive.
    if (dest.end_row > 24 || src.end_row > 24) ++static_cast<VirtualTerminal*>(user)->pushed_;
    return 0;
  }

  int rows_, cols_;
  VTerm* vt_;
  VTermScreen* screen_;
  bool cursor_visible_ = true;
  int pushed_ = 0;
};

}  // namespace qw::test
