#include "platform/PcKeys.h"

#include <cstddef>
#include <cstdint>

namespace qw {
namespace {

// F1 to F12: plain, with Shift, with Ctrl, with Alt.
constexpr std::uint8_t kFunctionScan[4][12] = {
    {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134},
    {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 135, 136},
    {94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 137, 138},
    {104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 139, 140},
};

struct CursorScan {
  std::uint8_t plain, ctrl, alt;  // 0: no key
};

// Home to Del in the order of PcKey.
constexpr CursorScan kCursorScan[] = {
    {71, 119, 151},  // Home
    {72, 141, 152},  // Up
    {73, 132, 153},  // PgUp
    {75, 115, 155},  // Left
    {76, 143, 0},    // the keypad's centre
    {77, 116, 157},  // Right
    {79, 117, 159},  // End
    {80, 145, 160},  // Down
    {81, 118, 161},  // PgDn
    {82, 146, 162},  // Ins
    {83, 147, 163},  // Del
};

}  // namespace

std::optional<Key> ExtendedKeyOf(PcKey key, KeyModifiers held) {
  const auto index = static_cast<std::size_t>(key);
  std::uint8_t scan = 0;
  if (key <= PcKey::kF12) {
    const std::size_t row = held.alt ? 3 : held.ctrl ? 2 : held.shift ? 1 : 0;
    scan = kFunctionScan[row][index];
  } else {
    const CursorScan& c = kCursorScan[index - static_cast<std::size_t>(PcKey::kHome)];
    scan = held.ctrl ? c.ctrl : held.alt ? c.alt : c.plain;
  }
  if (scan == 0) return std::nullopt;
  return Key::Extended(static_cast<Scan>(scan));
}

}  // namespace qw
