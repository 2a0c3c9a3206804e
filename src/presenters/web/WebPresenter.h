// The web presenter: the screen model drawn as its 640x350 picture into the
// page's <canvas id="screen"> (only the changed areas uploaded), the
// line-input cursor as an element over it, keys from the page's keydown
// events and its touch keypad; the screen's text at every wait, for the
// page's reading of it, the row of a column answer being typed, for the
// page's line on how to type it, and the beep. Every wait yields to the browser: a key wait
// awaits the next key, a pause is one timer, so the page is idle meanwhile.
// The browser's main (src/main/WebMain.cpp) makes one per page; the page's
// script (page.js) hands it the keys.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/KeyQueue.h"
#include "platform/Picture.h"
#include "platform/Presenter.h"
#include "presenters/PresenterSettings.h"
#include "presenters/web/WebKeys.h"

namespace qw {

class WebPresenter final : public Presenter {
 public:
  // Takes the page's canvas and keys; one at a time.
  explicit WebPresenter(const PresenterSettings& settings);
  ~WebPresenter() override;
  WebPresenter(const WebPresenter&) = delete;
  WebPresenter& operator=(const WebPresenter&) = delete;

  std::optional<Key> TakeKey(Screen& screen) override;
  void WaitForKey(Screen& screen) override;
  void Sleep(Screen& screen, std::chrono::microseconds duration) override;
  Interrupt PendingInterrupt() override;
  void ClearBreak() override;
  void Beep() override;
  void ColumnEntry(ColumnRow row) override;
  void Finish(Screen& screen) override;

  // A keydown of the page or a press on its keypad; whether it was taken
  // (the page then keeps the browser from acting on it).
  bool KeyDown(const BrowserKeyDown& event);

 private:
  // Takes the screen's changes into the picture and uploads what changed.
  void Draw(Screen& screen);
  // Tells the page's listeners that the program waits ("wait", "pause") or
  // has ended ("end"), with the text of the screen and whether it is a new
  // screen (cleared or set to a mode) since the last time.
  void Announce(const char* what, const Screen& screen);

  Picture picture_;
  std::vector<std::uint32_t> rgba_;  // the canvas' pixels, as the page's ImageData holds them

  // The cursor as last shown.
  bool cursor_shown_ = false;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  std::uint32_t cursor_rgb_ = 0;

  bool new_screen_ = true;  // since the last Announce

  KeyQueue keys_;
  bool finished_ = false;
};

}  // namespace qw
