// The window's beep (SdlWindowPresenter::Beep): the tone of BeepTone.h on the
// sound card, where a terminal rings its bell. SDL's audio is started at the
// first beep, so a run that never beeps never starts it and opens its window
// no later for it. The device is opened for a tone and closed once the tone
// has played: nothing holds the sound card while the drill is silent.
// Without sound (no driver, no device) every beep is silent, and after the
// first failure no more time is spent trying.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace qw {

class WindowBeep {
 public:
  using Clock = std::chrono::steady_clock;

  WindowBeep() = default;
  ~WindowBeep() { Close(); }
  WindowBeep(const WindowBeep&) = delete;
  WindowBeep& operator=(const WindowBeep&) = delete;

  // Sounds the tone from `now`; a beep while one sounds starts it again.
  void Sound(Clock::time_point now);
  // When the device should be looked at again (CloseIfDone), while one is open.
  std::optional<Clock::time_point> next_check() const;
  // Closes the device once its tone has played.
  void CloseIfDone(Clock::time_point now);
  // Closes the device at once, and SDL's audio; the next beep starts it again.
  void Close();

  bool device_open() const { return device_ != 0; }

 private:
  enum class Audio { kNotStarted, kStarted, kUnavailable };

  Audio audio_ = Audio::kNotStarted;
  SDL_AudioDeviceID device_ = 0;
  std::vector<std::int16_t> tone_;  // the samples of one tone, made once
  Clock::time_point check_at_{};
  Clock::time_point give_up_at_{};
};

}  // namespace qw
