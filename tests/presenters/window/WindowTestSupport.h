// Support for the window tests: SDL's dummy video driver for the duration of
// a test, and the headless pictures a scripted run shows before each key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Picture.h"

namespace qw::test {

// Sets an environment variable for the life of the object (unset: nullopt).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// The picture as 0xRRGGBB per pixel, as a window frame is read back.
std::vector<std::uint32_t> PictureRgb(const Picture& picture);

// Runs the chain on the headless presenter with `script` and gives the
// picture the learner sees as each key is taken.
std::vector<Picture> HeadlessPicturesBeforeKeys(std::string_view script);

// What SDL's disk audio driver wrote (SDL_AUDIODRIVER=disk, to the file
// SDL_DISKAUDIOFILE names): the tones in it, runs of sound apart by more than
// 10 ms of silence, and of the first its length, pitch and loudest sample.
// The driver writes the device's samples as they are: 16-bit, one channel,
// 48 kHz, as the beep opens it.
struct HeardTones {
  int tones = 0;
  double first_ms = 0;
  double first_hz = 0;
  int first_peak = 0;
};
HeardTones ListenToDiskAudio(const std::string& raw);

// Where two frames of the same size first differ, as "x,y: got ... want ...",
// or "" when they are the same.
std::string FirstDifference(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want, int width);

}  // namespace qw::test
