/*
 * Records each pause with a copy of the screen, then hands it to the headless presenter, so a test
 * can look at what was shown at that moment and not just at the end.
 */
#include "support/PauseRecorder.h"

#include "presenters/headless/Snapshot.h"

namespace qw::test {
namespace {

HeadlessPresenter::Options ScriptOnly(std::string_view script) {
  HeadlessPresenter::Options options;
  options.keys = Keys(script);
  options.sleep = false;
  return options;
}

ProgramOptions CountsOf(double count_us, const TempDir& dir) {
  ProgramOptions options;
  options.pause_count = std::chrono::duration<double, std::micro>(count_us);
  options.directory = dir.path();
  return options;
}

}  // namespace

std::string PauseRecorder::Held::text() const { return ScreenText(screen); }

PauseRecorder::PauseRecorder(std::string_view script) : keys_(ScriptOnly(script)) {}

void PauseRecorder::Sleep(Screen& screen, std::chrono::microseconds duration) {
  pauses.push_back({duration, screen});
  keys_.Sleep(screen, duration);
}

// Members are built in declaration order, so dir exists when CountsOf reads its path for program.
RecordedRun::RecordedRun(std::string_view script, double count_us)
    : presenter(script), program(presenter, clock, CountsOf(count_us, dir)) {}

}  // namespace qw::test
