// The beep: the one short tone that the window and the web page sound where
// a terminal rings its bell, for a character that line input refuses and
// for the keys that a full key queue drops (Presenter::Beep). The window
// plays it on the sound card; the web page takes these numbers from the
// program when it starts. (A terminal rings its own bell.)
#pragma once

#include <chrono>

namespace qw {

// A square wave, clear and short, at a gentle share of full loudness.
inline constexpr int kBeepFrequencyHz = 800;
inline constexpr std::chrono::milliseconds kBeepDuration{120};
inline constexpr double kBeepVolume = 0.08;

}  // namespace qw
