// Encodes cells of the 640x350 page as a sixel image with colour registers
// in the exact palette, pixel for pixel (no scaling). The terminal renderer
// sends it where the terminal shows sixel graphics, in sixel display mode
// (the image starts at the top-left of the terminal).
//
// Only what changed is sent: bands of six pixel rows that no given cell
// touches are stepped over, and in the others only the given cells' pixels
// are painted. The image is sent with P2 = 1, so the terminal keeps what it
// shows wherever the image sets no pixel.
#pragma once

#include <string>

#include "platform/Screen.h"
#include "presenters/terminal/ShownPage.h"

namespace qw {

// Appends the image of the cells marked in `cells`, from the DCS that opens
// it to the ST that ends it; with every cell marked it is the whole page.
// Appends nothing when no cell is marked.
void AppendSixelCells(const Screen& screen, const PageCursor& cursor, const ScreenChanges::Cells& cells,
                      std::string& out);

}  // namespace qw
