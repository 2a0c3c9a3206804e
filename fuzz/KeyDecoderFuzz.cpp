// Fuzz target: the terminal key decoder fed arbitrary bytes in arbitrary
// chunks at arbitrary times, with the escape time-out passing at arbitrary
// points, through the Feed the terminal presenter uses; the seeds hold the
// terminal's replies too, late, cut and with parameters past any number. No
// more keys may come out than bytes went in (an Alt key, Esc and a
// character, is two keys from two bytes), a deadline always lies ahead of
// the last Feed (a decoder that kept its time-out due would spin the
// presenter's wait), and once the time-out has passed a few times nothing
// is left waiting.
//
// The input is read as steps: a control byte, then the chunk it announces.
// Control bits 0-3: chunk length - 1; bit 4: let the time-out pass after the
// chunk; bit 5: let it pass before the chunk; bits 6-7: the time before the
// chunk (none, 10 ms, just short of the time-out, just past it).
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "presenters/terminal/KeyDecoder.h"

namespace {

using Clock = qw::KeyDecoder::Clock;
using std::chrono::milliseconds;

struct Run final : qw::KeyDecoder::Sink {
  qw::KeyDecoder decoder;
  std::size_t made = 0;
  Clock::time_point now{};
  std::size_t bytes_fed = 0;

  void Take(const qw::DecodedKey&) override { ++made; }
  void Feed(std::string_view bytes) {
    decoder.Feed(bytes, now, *this);
    bytes_fed += bytes.size();
    if (made > bytes_fed) std::abort();
    if (const auto deadline = decoder.deadline(); deadline && *deadline <= now) std::abort();
  }
  void TimeOut() {
    now += qw::KeyDecoder::kEscapeWait;
    Feed({});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Run run;
  constexpr milliseconds kBefore[] = {milliseconds(0), milliseconds(10), qw::KeyDecoder::kEscapeWait - milliseconds(1),
                                      qw::KeyDecoder::kEscapeWait + milliseconds(1)};
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t control = data[i++];
    const std::size_t length = std::min<std::size_t>((control & 0x0f) + 1, size - i);
    if (control & 0x20) run.TimeOut();
    run.now += kBefore[(control >> 6) & 3];
    run.Feed(std::string_view(reinterpret_cast<const char*>(data + i), length));
    i += length;
    if (control & 0x10) run.TimeOut();
  }
  // Whatever is left after the time-out is taken as it stands: the decoder
  // does not stay waiting forever.
  for (int n = 0; n < 64 && run.decoder.deadline(); ++n) run.TimeOut();
  if (run.decoder.deadline()) std::abort();
  return 0;
}
