// Encodes the 640x350 picture as one sixel image with 16 colour registers in
// the exact palette, pixel for pixel (no scaling). The terminal renderer
// sends it where the terminal shows sixel graphics.
#pragma once

#include <string>

#include "platform/Picture.h"

namespace qw {

// Appends the whole image, from the DCS that opens it to the ST that ends it.
void AppendSixelImage(const Picture& picture, std::string& out);

}  // namespace qw
