// Encodes the 640x350 page for terminals that take kitty graphics: the whole
// page as image 1 (a PNG of its 16 colours; where text rows show only the
// background, the ready page in that colour with the other rows replaced in
// place), or a rectangle of cells replaced in place in image 1, as 24-bit
// RGB in the exact palette, zlib-compressed. The data of a command goes in
// chunks of 4,096 base64 bytes, and an edit in place in one chunk. The
// terminal renderer sends it where the terminal answered the kitty graphics
// query.
#pragma once

#include <string>

#include "platform/Screen.h"
#include "presenters/terminal/ShownPage.h"

namespace qw {

// Appends the whole page as image 1, shown with its top-left at the cursor;
// the cursor does not move.
void AppendKittyPage(const Screen& screen, const PageCursor& cursor, std::string& out);

// Appends what replaces the cells (first_row, first_col) to (last_row,
// last_col) of image 1 with the page's pixels; rows and columns from 1. Each
// edit's data goes in one chunk (kitty 0.26 draws an edit in several chunks
// wrongly), so a large change is several edits of bands of its rows. Says
// how many.
int AppendKittyCells(const Screen& screen, const PageCursor& cursor, int first_row, int first_col, int last_row,
                     int last_col, std::string& out);

}  // namespace qw
