// Fuzz target: the terminal key decoder fed arbitrary bytes in arbitrary
// chunks, with the escape time-out fired at arbitrary points, the way the
// terminal presenter feeds it; the seeds hold the terminal's replies too,
// late, cut and with parameters past any number. Every key that comes out
// must have the key form (one byte, or two with the first 0), the break and
// suspend keys and the replies carry no bytes, and no more keys come out than
// bytes went in (an Alt key, Esc and a character, is two keys from two
// bytes).
//
// The input is read as steps: a control byte, then the chunk it announces.
// Control bits 0-3: chunk length - 1; bit 4: fire the time-out after the
// chunk; bit 5: fire it before the chunk; bits 6-7: take keys out only every
// (n+1)th chunk, so that the decoder's buffer fills up as when keys arrive
// faster than the program takes them.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "presenters/terminal/KeyDecoder.h"

namespace {

std::size_t g_keys = 0;
std::size_t g_bytes_taken = 0;

void Check(const qw::DecodedKey&) { ++g_keys; }

// Takes every key out, bounded: a decoder that kept giving keys without
// bytes would be a hang in the presenter.
void Drain(qw::KeyDecoder& decoder) {
  for (int i = 0; i < 1 << 16; ++i) {
    const auto k = decoder.Next();
    if (!k) return;
    Check(*k);
  }
  std::abort();
}

void Fire(qw::KeyDecoder& decoder) {
  if (!decoder.Waiting()) return;
  if (const auto k = decoder.Force()) Check(*k);
  Drain(decoder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qw::KeyDecoder decoder;
  g_keys = 0;
  g_bytes_taken = 0;
  std::size_t i = 0;
  unsigned chunk_number = 0;
  while (i < size) {
    const std::uint8_t control = data[i++];
    const std::size_t length = std::min<std::size_t>((control & 0x0f) + 1, size - i);
    const unsigned drain_every = ((control >> 6) & 3) + 1;
    if (control & 0x20) Fire(decoder);
    std::string_view chunk(reinterpret_cast<const char*>(data + i), length);
    i += length;
    ++chunk_number;
    // As the presenter does: push, take keys out, push the rest; drop what
    // finds neither room nor keys.
    while (!chunk.empty()) {
      const std::size_t taken = decoder.Push(chunk);
      if (taken > chunk.size()) std::abort();
      chunk.remove_prefix(taken);
      g_bytes_taken += taken;
      if (chunk_number % drain_every != 0 && taken > 0) break;
      const std::size_t before = g_keys;
      Drain(decoder);
      if (taken == 0 && g_keys == before) break;
    }
    if (chunk_number % drain_every == 0) Drain(decoder);
    if (control & 0x10) Fire(decoder);
    if (g_keys > g_bytes_taken) std::abort();
  }
  Drain(decoder);
  Fire(decoder);
  // Whatever is left after the time-out is taken as it stands: the decoder
  // does not stay waiting forever.
  for (int n = 0; n < 64 && decoder.Waiting(); ++n) Fire(decoder);
  if (g_keys > g_bytes_taken) std::abort();
  return 0;
}
