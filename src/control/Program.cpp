/*
 * Carries out what the steps ask of the screen, keyboard, clock and random sequence, with a look
 * for a break or quit first. Drawing calls go through Service, which turns a ServiceError into a
 * ProgramError at the current location. Keys reach the steps through TakeKey, and ReadLine builds
 * whole lines from them for InputText and InputNumber, which ask again until the line parses.
 */
#include "control/Program.h"

#include <cmath>
#include <utility>

#include "platform/Keys.h"
#include "platform/LineInput.h"
#include "platform/Numbers.h"

namespace qw {

Program::Program(Presenter& presenter, Clock& clock, ProgramOptions options)
    : files(options.directory), presenter_(presenter), clock_(clock), options_(std::move(options)) {}

void Program::CheckBreak() {
  Interrupt i = presenter_.PendingInterrupt();
  if (i.kind == Interrupt::Kind::kBreak) throw BreakSignal{};
  if (i.kind == Interrupt::Kind::kQuit) throw QuitSignal{i.status, std::move(i.message)};
}

void Program::SetDisplayMode(DisplayMode mode) {
  Service([&] { screen.SetDisplayMode(mode); });
  // Reached only when the switch succeeded, since a failure has already left as a ProgramError.
  presenter_.DisplayModeSet(screen);
}
void Program::SetWidth(int columns) {
  Service([&] { screen.SetWidth(columns); });
}
void Program::SetColor(int fg) {
  Service([&] { screen.SetColor(fg); });
}
void Program::SetColor(int fg, int bg) {
  Service([&] { screen.SetColor(fg, bg); });
}
void Program::ClearScreen() {
  Service([&] { screen.ClearScreen(); });
}
void Program::Locate(int row, int col) {
  Service([&] { screen.Locate(row, col); });
}
void Program::PrintText(std::string_view text, Ending ending) {
  Service([&] { screen.PrintText(text, ending); });
}
void Program::PrintNumber(double x, Ending ending) {
  Service([&] { screen.PrintNumber(x, ending); });
}
void Program::TabTo(int col) {
  Service([&] { screen.TabTo(col); });
}
void Program::DrawLine(double x1, double y1, double x2, double y2, LineKind kind) {
  Service([&] { screen.DrawLine(x1, y1, x2, y2, kind); });
}
void Program::PaintRegion(double x, double y, int fill, int border) {
  Service([&] { screen.PaintRegion(x, y, fill, border); });
}

std::optional<Key> Program::TakeKey() {
  std::optional<Key> key = presenter_.TakeKey(screen);
  if (key && drop_next_enter_) {
    // The first key of any kind uses up the flag, while an empty poll leaves it set. After a
    // dropped Enter the result may be nothing, and the callers then wait as usual.
    drop_next_enter_ = false;
    if (IsEnter(*key)) return presenter_.TakeKey(screen);
  }
  return key;
}

std::optional<Key> Program::PollKey() {
  CheckBreak();
  if (auto key = TakeKey()) return key;
  presenter_.WaitForKey(screen);
  return std::nullopt;
}

Key Program::WaitKey() {
  for (;;) {
    CheckBreak();
    if (auto key = TakeKey()) return *key;
    presenter_.WaitForKey(screen);
  }
}

void Program::WaitForAnyKey() {
  for (;;) {
    const Interrupt i = presenter_.PendingInterrupt();
    if (i.kind == Interrupt::Kind::kBreak) {
      presenter_.ClearBreak();
      return;
    }
    // The quit is left for HitAnyKey, which asks for it again to get its status.
    if (i.kind == Interrupt::Kind::kQuit) return;
    if (presenter_.TakeKey(screen)) return;
    presenter_.WaitForKey(screen);
  }
}

std::string Program::ReadLine(std::string_view prompt) {
  PrintText(prompt, Ending::kNone);
  PrintText("? ", Ending::kNone);
  LineEditor editor(screen);
  screen.SetCursorVisible(true);
  // WaitKey can throw on a break or quit; the destructor hides the cursor on that way out too.
  struct HideCursor {
    Screen& s;
    ~HideCursor() { s.SetCursorVisible(false); }
  } hide{screen};
  for (;;) {
    const Key key = WaitKey();
    switch (editor.Feed(key)) {
      case LineEditor::Outcome::kEntered:
        screen.SetCursorVisible(false);
        PrintText("", Ending::kLine);
        last_input_line_ = editor.text();
        return last_input_line_;
      case LineEditor::Outcome::kRefused: presenter_.Beep(); break;
      case LineEditor::Outcome::kTaken: break;
    }
  }
}

// ReadLine has already ended the typed line, so the first line end leaves a blank row, or closes
// the row holding "Overflow".
void Program::RedoFromStart() {
  PrintText("", Ending::kLine);
  PrintText("Redo from start", Ending::kLine);
}

std::string Program::InputText(std::string_view prompt) {
  for (;;) {
    if (auto answer = ParseTextAnswer(ReadLine(prompt))) return *answer;
    RedoFromStart();
  }
}

float Program::InputNumber(std::string_view prompt) {
  for (;;) {
    const NumberAnswer answer = ParseNumberAnswer(ReadLine(prompt));
    if (answer.status == NumberAnswer::Status::kOk) return answer.value;
    // The line's own line end is already printed: "Overflow" stands on the
    // next row and the bad-entry dialogue follows.
    if (answer.status == NumberAnswer::Status::kOverflow) PrintText("Overflow", Ending::kNone);
    RedoFromStart();
  }
}

float Program::RandomFraction() {
  CheckBreak();
  return random.NextFraction();
}

void Program::SeedFromClock() {
  CheckBreak();
  seed_seconds = ToSingle(clock_.SecondsSinceMidnight());
  random.Seed(*seed_seconds);
}

void Program::Pause(int counts) {
  CheckBreak();
  // A negative count pauses for 0. With the default of 1000 microseconds a count, 500 counts last
  // half a second.
  const auto length = options_.pause_count * std::max(counts, 0);
  presenter_.Sleep(screen, std::chrono::duration_cast<std::chrono::microseconds>(length));
  // A break or quit that came during the sleep is raised here, before the caller goes on.
  CheckBreak();
}

}  // namespace qw
