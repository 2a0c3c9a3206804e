// What the command line says about how a presenter shows the screen.
#pragma once

namespace qw {

enum class GraphicsChoice { kAuto, kPixels, kBlocks };
// The characters of the page shown as blocks: those every common font has,
// or sextants too where the terminal is known to draw them (kAuto), or
// sextants whatever the terminal (kSextants).
enum class BlockChoice { kAuto, kSextants };
enum class Aspect { kSquare, kFourThree };

struct PresenterSettings {
  GraphicsChoice graphics = GraphicsChoice::kAuto;  // terminal: the EGA/VGA page as pixels or blocks
  BlockChoice blocks = BlockChoice::kAuto;          // terminal: the characters of the page as blocks
  Aspect aspect = Aspect::kSquare;                  // window: pixel aspect
  bool fullscreen = false;                          // window
};

}  // namespace qw
