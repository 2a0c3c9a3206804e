#include "presenters/window/WindowBeep.h"

#include <algorithm>
#include <cmath>

#include "platform/BeepTone.h"

namespace qw {
namespace {

constexpr int kRateHz = 48000;
constexpr Uint16 kDeviceSamples = 1024;  // about 21 ms a buffer at 48 kHz
// After the last sample is queued the device still plays what it holds:
// closed a little later, the tone keeps its end.
constexpr auto kTail = std::chrono::milliseconds(50);
// A device that never takes its samples is closed after this all the same.
constexpr auto kMostOpen = std::chrono::seconds(1);
constexpr auto kLookAgain = std::chrono::milliseconds(20);

// The square wave of one beep, with a ramp of a millisecond at both ends so
// that the tone starts and stops without a click.
std::vector<std::int16_t> MakeTone() {
  const auto samples = static_cast<std::size_t>(kRateHz * kBeepDuration.count() / 1000);
  const double half_period = static_cast<double>(kRateHz) / kBeepFrequencyHz / 2;
  const double peak = kBeepVolume * 32767;
  const double ramp = kRateHz / 1000.0;
  std::vector<std::int16_t> tone(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    const double at = static_cast<double>(i);
    const double edge = std::min({1.0, (at + 1) / ramp, static_cast<double>(samples - i) / ramp});
    const double sign = static_cast<long>(std::floor(at / half_period)) % 2 == 0 ? 1.0 : -1.0;
    tone[i] = static_cast<std::int16_t>(std::lround(sign * peak * edge));
  }
  return tone;
}

}  // namespace

void WindowBeep::Sound(Clock::time_point now) {
  if (audio_ == Audio::kUnavailable) return;
  if (audio_ == Audio::kNotStarted) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      audio_ = Audio::kUnavailable;
      return;
    }
    audio_ = Audio::kStarted;
    tone_ = MakeTone();
  }
  if (device_ == 0) {
    SDL_AudioSpec want{};
    want.freq = kRateHz;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kDeviceSamples;
    // SDL converts to what the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      audio_ = Audio::kUnavailable;
      return;
    }
    SDL_PauseAudioDevice(device_, 0);
  } else {
    SDL_ClearQueuedAudio(device_);
  }
  if (SDL_QueueAudio(device_, tone_.data(), static_cast<Uint32>(tone_.size() * sizeof tone_[0])) != 0) {
    Close();
    return;
  }
  check_at_ = now + kBeepDuration + kTail;
  give_up_at_ = now + kMostOpen;
}

std::optional<WindowBeep::Clock::time_point> WindowBeep::next_check() const {
  if (device_ == 0) return std::nullopt;
  return check_at_;
}

void WindowBeep::CloseIfDone(Clock::time_point now) {
  if (device_ == 0 || now < check_at_) return;
  if (SDL_GetQueuedAudioSize(device_) != 0 && now < give_up_at_) {
    check_at_ = now + kLookAgain;
    return;
  }
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void WindowBeep::Close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (audio_ == Audio::kStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (audio_ != Audio::kUnavailable) audio_ = Audio::kNotStarted;
}

}  // namespace qw
