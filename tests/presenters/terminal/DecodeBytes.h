// Test support: what the terminal's key decoder makes of byte strings, fed
// through its one Feed as the presenter feeds it, on a clock the test moves.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "presenters/terminal/KeyDecoder.h"

namespace qw::test {

// How the parts of a case arrive.
enum class Arrival {
  kAtOnce,  // one after the other, no time between them
  kLate,    // each after the escape time-out of the one before
};

// What `parts` give, fed at `arrival`; after the last part the escape
// time-out passes, so that nothing is left waiting.
// What a Feed makes, in order.
struct Collected final : KeyDecoder::Sink {
  void Take(const DecodedKey& made) override { keys.push_back(made); }
  std::vector<DecodedKey> keys;
};

inline std::vector<DecodedKey> FeedParts(const std::vector<std::string>& parts, Arrival arrival) {
  KeyDecoder decoder;
  Collected out;
  KeyDecoder::Clock::time_point now{};
  const auto late = KeyDecoder::kEscapeWait + std::chrono::milliseconds(1);
  for (const std::string& part : parts) {
    decoder.Feed(part, now, out);
    if (arrival == Arrival::kLate) {
      now += late;
      decoder.Feed({}, now, out);
    }
  }
  now += late;
  decoder.Feed({}, now, out);
  return out.keys;
}

// A key or reply as the tables write it: a key as its text (Keys.h); the
// break key as "<break>", the suspend key as "<suspend>"; replies as "<DA>"
// or "<DA sixel>", "<kitty>" or "<kitty OK>", "<reply>".
inline std::string Shown(const DecodedKey& k) {
  switch (k.kind) {
    case DecodedKey::Kind::kBreak: return "<break>";
    case DecodedKey::Kind::kSuspend: return "<suspend>";
    case DecodedKey::Kind::kKey: return k.key.text();
    case DecodedKey::Kind::kReply: break;
  }
  switch (k.reply.kind) {
    case TerminalReply::Kind::kDeviceAttributes: return k.reply.pixels ? "<DA sixel>" : "<DA>";
    case TerminalReply::Kind::kKittyGraphics: return k.reply.pixels ? "<kitty OK>" : "<kitty>";
    case TerminalReply::Kind::kOther: break;
  }
  return "<reply>";
}

inline std::vector<std::string> Shown(const std::vector<DecodedKey>& made) {
  std::vector<std::string> shown;
  for (const DecodedKey& k : made) shown.push_back(Shown(k));
  return shown;
}

// The keys only, as their texts.
inline std::vector<std::string> KeysOf(const std::vector<DecodedKey>& made) {
  std::vector<std::string> keys;
  for (const DecodedKey& k : made) {
    if (k.kind == DecodedKey::Kind::kKey) keys.push_back(k.key.text());
  }
  return keys;
}

// An extended key's text.
inline std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

}  // namespace qw::test
