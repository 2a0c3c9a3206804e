// What the command line says about how a presenter shows the screen.
#pragma once

namespace qw {

enum class GraphicsChoice { kAuto, kPixels, kBlocks };
enum class Aspect { kSquare, kFourThree };

struct PresenterSettings {
  GraphicsChoice graphics = GraphicsChoice::kAuto;  // terminal: the EGA/VGA page as pixels or blocks
  Aspect aspect = Aspect::kSquare;                  // window: pixel aspect
  bool fullscreen = false;                          // window
};

}  // namespace qw
