// The window presenter on SDL2: the screen model drawn as its 640x350 picture
// into a streaming texture (only the changed areas are uploaded), scaled by a
// whole number into the window, square pixels or those of a 4:3 display; keys
// from SDL's keyboard and text-input events; the beep on the sound card
// (WindowBeep). main makes it through
// MakeWindowPresenter; the tests and benchmarks of the window use it directly.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/CursorBlink.h"
#include "platform/KeyQueue.h"
#include "platform/Picture.h"
#include "platform/Presenter.h"
#include "presenters/PresenterSettings.h"
#include "presenters/window/WindowBeep.h"

namespace qw {

class SdlWindowPresenter final : public Presenter {
 public:
  // How long the text cursor stays on, and off, while line input waits.
  static constexpr std::chrono::milliseconds kBlinkHalfPeriod = kCursorBlinkHalfPeriod;

  struct Options {
    PresenterSettings settings;
    // The software renderer only (tests read the frames back from it).
    bool software = false;
    // Called after each frame is presented.
    std::function<void()> on_present;
    // Called when WaitForKey, its frame shown, is about to wait for a key.
    std::function<void()> on_wait;
  };

  // Opens the window; nothing and `error` when none can be had.
  static std::unique_ptr<SdlWindowPresenter> Open(Options options, std::string& error);
  ~SdlWindowPresenter() override;
  SdlWindowPresenter(const SdlWindowPresenter&) = delete;
  SdlWindowPresenter& operator=(const SdlWindowPresenter&) = delete;

  std::optional<Key> TakeKey(Screen& screen) override;
  void WaitForKey(Screen& screen) override;
  void Sleep(Screen& screen, std::chrono::microseconds duration) override;
  Interrupt PendingInterrupt() override;
  void ClearBreak() override;
  void Beep() override;
  void Finish(Screen& screen) override;

  // --- for the tests and benchmarks ---
  // Ends a wait from another thread that has pushed an SDL event: on X the
  // wait is on the connection, which such an event does not reach.
  static void WakeUp();
  // The last frame as presented, 0xRRGGBB per pixel, and its size.
  bool ReadFrame(std::vector<std::uint32_t>& rgb, int& width, int& height);
  // Where the picture lies in the window's drawable area.
  SDL_Rect picture_rect() const { return dest_; }
  SDL_Window* window() const { return window_; }
  std::uint64_t frames_presented() const { return frames_; }
  bool cursor_shown() const { return cursor_on_; }
  // The pixel rows and columns uploaded to the texture so far.
  std::uint64_t pixels_uploaded() const { return pixels_uploaded_; }
  bool is_open() const { return window_ != nullptr; }
  // Whether a beep's tone holds the sound card now.
  bool beep_sounding() const { return beep_.device_open(); }
  // The name of the SDL renderer in use ("software", "opengl", ...).
  std::string renderer_name() const;

 private:
  using SteadyClock = std::chrono::steady_clock;

  explicit SdlWindowPresenter(Options options);
  bool Create(std::string& error);
  void Close();

  // Takes the screen's changes into the picture and texture, then presents
  // when anything shows differently.
  void Draw(Screen& screen);
  void Upload(int x, int y, int w, int h);
  void Layout();
  void Present();
  // Handles every event waiting, without waiting.
  void PumpEvents();
  void HandleEvent(const SDL_Event& event);
  // The time left until the cursor blinks, or nothing when it does not.
  std::optional<SteadyClock::duration> UntilBlink() const;
  // The time left until the next blink or the beep's end, whichever is first.
  std::optional<SteadyClock::duration> UntilWake() const;
  void BlinkIfDue();
  // Waits at most `limit` (none: until an event) for one event and handles it.
  void WaitEvent(std::optional<SteadyClock::duration> limit);
  bool Interrupted() const { return keys_.break_pending() || quit_.kind != Interrupt::Kind::kNone || Lost(); }
  // Keeps a typed key, unless too many are waiting.
  void Queue(Key key);
  // Whether the X display or the window has gone; the run then ends with
  // SIGHUP's status.
  bool Lost() const;
  void NoticeLoss();

  Options options_;
  SDL_Window* window_ = nullptr;
  void* x_display_ = nullptr;  // the window's X display (an Xlib Display), when on X
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool sdl_started_ = false;

  Picture picture_;
  bool have_picture_ = false;
  std::vector<std::uint32_t> upload_buffer_;
  std::uint64_t pixels_uploaded_ = 0;
  SDL_Rect dest_{0, 0, 0, 0};
  bool needs_present_ = true;
  std::uint64_t frames_ = 0;

  // The cursor as last drawn from the model.
  bool cursor_visible_ = false;
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  std::uint8_t cursor_color_ = 7;
  bool cursor_on_ = false;
  SteadyClock::time_point next_blink_{};

  KeyQueue keys_;
  WindowBeep beep_;
  Interrupt quit_;
  SteadyClock::time_point last_pump_{};
  bool finished_ = false;
};

}  // namespace qw
