// The one narrow interface between the program and the outside world: a
// presenter shows the screen model (in a terminal, a window, or snapshot
// files) and supplies the keys.
//
// The program calls it only at its wait points (a key poll that finds no key,
// line input, a pause, and the end), when it sets a display mode and when a
// column answer's entry starts and ends. Call order:
//   any number of TakeKey, WaitForKey, Sleep, PendingInterrupt, ClearBreak, Beep,
//   DisplayModeSet, ColumnEntry;
//   then Finish, once, last.
// A presenter never throws and never ends the process: what it cannot go on
// with (a key script that ran out, a window that was closed, SIGTERM) it
// reports as a pending interrupt, which the program acts on at its next step.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/ExitStatus.h"
#include "platform/Keys.h"
#include "platform/Screen.h"

namespace qw {

struct Interrupt {
  enum class Kind {
    kNone,
    kBreak,  // the break key (Ctrl+C, Ctrl+Break)
    kQuit,   // the run must end now, with `status` (and `message` on stderr)
  };
  Kind kind = Kind::kNone;
  ExitStatus status = ExitStatus::kOk;
  std::string message;
};

// The row of a column answer that the program reads next, for a presenter
// that tells the learner how such a row is typed (the web page does, beside
// the screen): every row is typed from the right, ones first.
enum class ColumnRow {
  kNone,         // no column answer is being typed
  kAnswer,       // the one row of addition, subtraction and a one-digit multiplier
  kOnesProduct,  // the worksheet's first partial product
  kTensProduct,  // the second, typed without its trailing zero
  kTotal,        // the worksheet's total
};

class Presenter {
 public:
  virtual ~Presenter() = default;

  // The next key typed, in order, or nothing when none is waiting. Never
  // waits for a key. `screen` is what the learner sees as the key is taken;
  // when none is waiting, a presenter may show the screen's changes first,
  // as the program then waits for a key (WaitForKey) with nothing drawn in
  // between.
  virtual std::optional<Key> TakeKey(Screen& screen) = 0;

  // Shows the screen's changes and blocks until a key is waiting or an
  // interrupt is pending. Uses no CPU while it waits.
  virtual void WaitForKey(Screen& screen) = 0;

  // Shows the screen's changes and waits `duration` (a Pause). Keys typed
  // meanwhile stay queued. May end early when a quit is pending.
  virtual void Sleep(Screen& screen, std::chrono::microseconds duration) = 0;

  virtual Interrupt PendingInterrupt() = 0;

  // The break key has been acted on: forget it, with the keys typed before it.
  virtual void ClearBreak() = 0;

  // Line input refuses a character (the line is full).
  virtual void Beep() = 0;

  // The screen has just been set to a display mode: a presenter may get
  // ready to show it (the terminal asks whether it shows pixels, so that the
  // answer is in by the time the page is first shown). Shows nothing and
  // never waits.
  virtual void DisplayModeSet(const Screen& /*screen*/) {}

  // The program reads `row` of a column answer next, with the problem on the
  // screen; kNone when the answer is in (or the entry was cut short). Shows
  // nothing and never waits.
  virtual void ColumnEntry(ColumnRow /*row*/) {}

  // The run is over: shows the final screen (and leaves it, in the text
  // flavours) and gives the terminal or window back as it was found.
  virtual void Finish(Screen& screen) = 0;
};

}  // namespace qw
