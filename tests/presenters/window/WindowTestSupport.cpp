/*
 * Gives the window tests the expected side of their comparisons and the means to compare. A
 * scripted run goes through a presenter wrapped around the harness's own, which collects a picture
 * for each key taken; the palette turns such a picture into colours, and a frame read from a
 * window is then matched against them pixel by pixel. Beeps are checked apart from this, by
 * finding runs of sound in raw samples. Environment changes last as long as the object that made
 * them.
 */
#include "presenters/window/WindowTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/Harness.h"

namespace qw::test {

ScopedEnv::ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
  // Copied before the change below, since setenv and unsetenv may invalidate the pointer getenv
  // gave. A variable that was not set leaves old_ empty, which makes the destructor unset it
  // again.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    setenv(name_.c_str(), old_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

std::vector<std::uint32_t> PictureRgb(const Picture& picture) {
  std::vector<std::uint32_t> rgb(picture.size());
  for (std::size_t i = 0; i < picture.size(); ++i) rgb[i] = PaletteRgb(picture[i]);
  return rgb;
}

namespace {

// Passes everything on, and keeps the picture as each key is handed over.
class PictureRecorder final : public Presenter {
 public:
  explicit PictureRecorder(Presenter& inner) : inner_(inner) {}
  std::optional<Key> TakeKey(Screen& screen) override {
    // Drawn before the key is asked for, and kept only if one comes: a call that returns no key
    // adds no picture.
    Picture picture;
    RenderPicture(screen, picture);
    auto key = inner_.TakeKey(screen);
    if (key) pictures.push_back(std::move(picture));
    return key;
  }
  void WaitForKey(Screen& screen) override { inner_.WaitForKey(screen); }
  void Sleep(Screen& screen, std::chrono::microseconds d) override { inner_.Sleep(screen, d); }
  Interrupt PendingInterrupt() override { return inner_.PendingInterrupt(); }
  void ClearBreak() override { inner_.ClearBreak(); }
  void Beep() override { inner_.Beep(); }
  void Finish(Screen& screen) override { inner_.Finish(screen); }

  std::vector<Picture> pictures;

 private:
  Presenter& inner_;
};

}  // namespace

std::vector<Picture> HeadlessPicturesBeforeKeys(std::string_view script) {
  Harness h(script);
  PictureRecorder recorder(*h.presenter);
  ProgramOptions options;
  options.directory = h.dir.path();
  options.pause_count = std::chrono::duration<double, std::micro>(0);
  Program program(recorder, h.clock, options);
  RunProgram(program);
  return recorder.pictures;
}

HeardTones ListenToDiskAudio(const std::string& raw) {
  constexpr double kRateHz = 48000;
  constexpr std::size_t kGap = 480;  // 10 ms
  std::vector<int> samples(raw.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::int16_t s = 0;
    // memcpy because the bytes of a string need not be aligned for 16-bit reads.
    std::memcpy(&s, raw.data() + 2 * i, 2);
    samples[i] = s;
  }
  HeardTones heard;
  std::size_t i = 0;
  while (i < samples.size()) {
    while (i < samples.size() && samples[i] == 0) ++i;
    if (i == samples.size()) break;
    // One tone: up to the first silence longer than the gap.
    const std::size_t start = i;
    // The last sample that was not zero; silence after the tone therefore does not count in its
    // length.
    std::size_t last = i;
    int crossings = 0;
    int peak = 0;
    for (; i < samples.size() && i - last <= kGap; ++i) {
      if (samples[i] == 0) continue;
      // Zeros are skipped, so 5, 0, -5 is one crossing.
      if (samples[last] != 0 && (samples[last] > 0) != (samples[i] > 0)) ++crossings;
      peak = std::max(peak, std::abs(samples[i]));
      last = i;
    }
    if (++heard.tones == 1) {
      const double seconds = static_cast<double>(last + 1 - start) / kRateHz;
      heard.first_ms = seconds * 1000;
      // A full wave crosses zero twice: 200 crossings in 4800 samples, 0.1 s, are 1000 Hz.
      heard.first_hz = crossings / 2.0 / seconds;
      heard.first_peak = peak;
    }
  }
  return heard;
}

std::string FirstDifference(const std::vector<std::uint32_t>& got, const std::vector<std::uint32_t>& want, int width) {
  if (got.size() != want.size())
    return "sizes differ: " + std::to_string(got.size()) + " and " + std::to_string(want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] == want[i]) continue;
    char text[96];
    // With width 640, index 1283 is reported as 3,2.
    std::snprintf(text, sizeof text, "%d,%d: got %06X want %06X", static_cast<int>(i % static_cast<std::size_t>(width)),
                  static_cast<int>(i / static_cast<std::size_t>(width)), got[i], want[i]);
    return text;
  }
  return "";
}

}  // namespace qw::test
