// Whether the terminal shows pixels, and in which form: the terminal
// presenter asks with the kitty graphics query and the device-attributes
// query (sixel is attribute 4) when the graphics page is set up, takes the
// answers as its key decoder picks them out of the input, and shows the page
// in the form they allow once the page is first shown. A pure state machine
// on a clock it is given: the presenter sends the queries and waits, the
// tests play replies to it.
//
// Every question the presenter asks the terminal goes here: one more query
// is one more line in Ask and one more reply kind in Take.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "presenters/PresenterSettings.h"
#include "presenters/terminal/KeyDecoder.h"
#include "presenters/terminal/TerminalRenderer.h"

namespace qw {

class PixelProbe {
 public:
  using Clock = std::chrono::steady_clock;
  // How long the terminal may take to answer before the page is shown as
  // characters.
  static constexpr std::chrono::milliseconds kAnswerWait{300};

  // `known_without_pixels`: the terminal is known to show none and to act on
  // a query it does not take (see KnownWithoutPixels); it is not asked.
  PixelProbe(GraphicsChoice choice, bool known_without_pixels)
      : choice_(choice), known_without_pixels_(known_without_pixels) {}

  // The queries to send: the first time only, and only when the page may be
  // shown in pixels and the terminal may say so; empty otherwise.
  std::string Ask();
  // The queries have gone out at `now`: the answers are awaited until
  // now + kAnswerWait.
  void Sent(Clock::time_point now);

  // A reply of the terminal's. One that comes when no answer is awaited
  // (late, or to no query of this run's) is dropped.
  void Take(const TerminalReply& reply);

  // The clock has reached `now`: past the time to answer, the answers still
  // out are no longer awaited.
  void Tick(Clock::time_point now);

  // Answers are awaited, until deadline().
  bool awaiting() const { return awaiting_; }
  std::optional<Clock::time_point> deadline() const { return awaiting_ ? std::optional(answer_by_) : std::nullopt; }

  // The page's form from what was answered so far, when the page is first
  // shown.
  PageOutput Choose();
  // Pixels were asked for on the command line, the page was shown, and no
  // answer had said by then that the terminal shows them: the end of the run
  // says so.
  bool unconfirmed() const { return unconfirmed_; }

 private:
  GraphicsChoice choice_;
  bool known_without_pixels_;
  bool asked_ = false;
  bool awaiting_ = false;
  Clock::time_point answer_by_{};
  bool kitty_ = false;
  bool sixel_ = false;
  bool unconfirmed_ = false;
};

// Terminals known to show no pixels and to act on a query they do not take:
// tmux sets the pane title from the kitty query, screen likewise, and the
// Linux console prints it.
bool KnownWithoutPixels(const std::string& term, bool multiplexer);

}  // namespace qw
