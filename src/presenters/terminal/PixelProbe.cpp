/*
 * Turns two terminal queries into one choice of page form. Ask yields the queries, Sent opens the
 * wait, Take or Tick closes it, and Choose reads whatever flags were set by then.
 */
#include "presenters/terminal/PixelProbe.h"

#include <string_view>

#include "presenters/terminal/EscapeSequences.h"

namespace qw {
namespace {

bool StartsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

bool KnownWithoutPixels(const std::string& term, bool multiplexer) {
  // The prefixes also catch names such as screen-256color; linux must match whole.
  return multiplexer || StartsWith(term, "screen") || StartsWith(term, "tmux") || term == "linux";
}

std::string PixelProbe::Ask() {
  if (asked_ || choice_ == GraphicsChoice::kBlocks || known_without_pixels_) return {};
  asked_ = true;
  std::string queries = esc::kKittyQuery;
  // Goes last because its reply ends the wait, so a terminal silent on kitty need not cost the
  // full 300 ms.
  queries += esc::kDeviceAttributesQuery;
  return queries;
}

void PixelProbe::Sent(Clock::time_point now) {
  awaiting_ = true;
  answer_by_ = now + kAnswerWait;
}

void PixelProbe::Take(const TerminalReply& reply) {
  if (!awaiting_) return;
  if (reply.kind == TerminalReply::Kind::kKittyGraphics) {
    kitty_ = kitty_ || reply.pixels;
  } else if (reply.kind == TerminalReply::Kind::kDeviceAttributes) {
    sixel_ = reply.pixels;
    awaiting_ = false;  // the terminal answers in order: the kitty answer came before, if at all
  }
}

void PixelProbe::Tick(Clock::time_point now) {
  // A kitty answer already taken still counts after the timeout.
  if (awaiting_ && now >= answer_by_) awaiting_ = false;
}

PageOutput PixelProbe::Choose() {
  switch (choice_) {
    case GraphicsChoice::kBlocks: return PageOutput::kBlocks;
    case GraphicsChoice::kPixels:
      // With neither answer, sixel is sent unproven.
      unconfirmed_ = !kitty_ && !sixel_;
      return kitty_ ? PageOutput::kKitty : PageOutput::kSixel;
    case GraphicsChoice::kAuto: break;
  }
  return kitty_ ? PageOutput::kKitty : sixel_ ? PageOutput::kSixel : PageOutput::kBlocks;
}

}  // namespace qw
