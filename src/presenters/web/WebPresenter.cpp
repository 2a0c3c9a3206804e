#include "presenters/web/WebPresenter.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/BeepTone.h"
#include "platform/CodePage437.h"
#include "platform/CursorBlink.h"
#include "platform/ScreenText.h"

// The page's side of the presenter lives in page.js (Module.qwizardPage);
// these are the calls into it. (The bodies are JavaScript, which the C++
// formatter would break.)
// clang-format off
// The page's settings come from the program: one source for the numbers
// both sides use.
EM_JS(void, qw_page_start,
      (int four_three, int key_text_bytes, int shift, int ctrl, int alt, int alt_graph, int blink_half_ms,
       int beep_hz, int beep_ms, double beep_volume), {
  Module.qwizardPage.start({
    fourThree: four_three !== 0,
    keyTextBytes: key_text_bytes,
    modifierBits: {shift: shift, ctrl: ctrl, alt: alt, altGraph: alt_graph},
    cursorBlinkHalfMs: blink_half_ms,
    beep: {hz: beep_hz, ms: beep_ms, volume: beep_volume},
  });
});
EM_JS(void, qw_page_put, (const void* rgba, int x, int y, int width, int height),
      { Module.qwizardPage.put(rgba, x, y, width, height); });
EM_JS(void, qw_page_cursor, (int shown, int row, int col, int rgb),
      { Module.qwizardPage.cursor(shown !== 0, row, col, rgb); });
EM_JS(void, qw_page_announce, (const char* what, const char* text, int new_screen),
      { Module.qwizardPage.announce(UTF8ToString(what), UTF8ToString(text), new_screen !== 0); });
EM_JS(void, qw_page_column_row, (const char* row), { Module.qwizardPage.columnRow(UTF8ToString(row)); });
EM_JS(void, qw_page_beep, (), { Module.qwizardPage.beep(); });
EM_JS(void, qw_page_wake, (), { Module.qwizardPage.wake(); });
// Resolves at the next key, break or press (no timer, no polling).
EM_ASYNC_JS(void, qw_page_wait_for_key, (), { await Module.qwizardPage.nextKey(); });
// clang-format on

namespace qw {
namespace {

WebPresenter* g_presenter = nullptr;  // the one the page's keys go to

// The canvas' ImageData holds R, G, B, A bytes in memory order.
std::uint32_t Rgba(const Rgb& c) { return 0xFF000000u | (std::uint32_t{c.b} << 16) | (std::uint32_t{c.g} << 8) | c.r; }

constexpr std::uint32_t RgbNumber(const Rgb& c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

}  // namespace

WebPresenter::WebPresenter(const PresenterSettings& settings)
    : rgba_(static_cast<std::size_t>(Screen::kWidth * Screen::kHeight), Rgba(kPalette[0])) {
  g_presenter = this;
  qw_page_start(settings.aspect == Aspect::kFourThree ? 1 : 0, kKeyTextBytes, static_cast<int>(ModifierBit::kShift),
                static_cast<int>(ModifierBit::kCtrl), static_cast<int>(ModifierBit::kAlt),
                static_cast<int>(ModifierBit::kAltGraph), static_cast<int>(kCursorBlinkHalfPeriod.count()),
                kBeepFrequencyHz, static_cast<int>(kBeepDuration.count()), kBeepVolume);
}

WebPresenter::~WebPresenter() {
  if (g_presenter == this) g_presenter = nullptr;
}

void WebPresenter::Draw(Screen& screen) {
  const ScreenChanges changes = screen.TakeChanges();
  // A clear or a mode change: the page reads what follows as a new screen.
  if (changes.full || changes.cells.all()) new_screen_ = true;
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = Rgba(kPalette[i]);
  for (const PictureArea& area : UpdatePicture(screen, changes, picture_)) {
    for (int y = area.y; y < area.y + area.height; ++y) {
      const auto first = static_cast<std::size_t>(y * Screen::kWidth + area.x);
      for (std::size_t i = first; i < first + static_cast<std::size_t>(area.width); ++i)
        rgba_[i] = colours[picture_[i] & 15];
    }
    qw_page_put(rgba_.data(), area.x, area.y, area.width, area.height);
  }

  const bool shown = screen.cursor_visible() && !finished_;
  const int row = std::clamp(screen.cursor_row(), 1, Screen::kRows);
  const int col = std::clamp(screen.cursor_col(), 1, Screen::kCols);
  const int colour = screen.mode() == DisplayMode::kText ? screen.cell(row, col).fg : screen.foreground();
  const std::uint32_t rgb = RgbNumber(kPalette[static_cast<std::size_t>(colour & 15)]);
  // A cursor that moves, reappears or sees the screen change shows at once
  // (the page starts its blink again): the echo is seen with it.
  if (shown != cursor_shown_ ||
      (shown && (row != cursor_row_ || col != cursor_col_ || rgb != cursor_rgb_ || changes.any()))) {
    cursor_shown_ = shown;
    cursor_row_ = row;
    cursor_col_ = col;
    cursor_rgb_ = rgb;
    qw_page_cursor(shown ? 1 : 0, row, col, static_cast<int>(rgb));
  }
}

void WebPresenter::Announce(const char* what, const Screen& screen) {
  qw_page_announce(what, ScreenText(screen).c_str(), new_screen_ ? 1 : 0);
  new_screen_ = false;
}

std::optional<Key> WebPresenter::TakeKey(Screen&) { return keys_.Take(); }

void WebPresenter::WaitForKey(Screen& screen) {
  Draw(screen);
  if (keys_.ready() || keys_.break_pending()) return;
  Announce("wait", screen);
  while (!keys_.ready() && !keys_.break_pending()) qw_page_wait_for_key();
}

void WebPresenter::Sleep(Screen& screen, std::chrono::microseconds duration) {
  Draw(screen);
  Announce("pause", screen);
  if (duration.count() <= 0) return;
  // One timer for the whole pause; keys typed meanwhile stay queued.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
  emscripten_sleep(static_cast<unsigned>(std::min<std::chrono::milliseconds::rep>(ms, 1 << 30)));
}

Interrupt WebPresenter::PendingInterrupt() {
  if (keys_.break_pending()) return {Interrupt::Kind::kBreak, ExitStatus::kOk, {}};
  return {};
}

void WebPresenter::ClearBreak() { keys_.ClearBreak(); }

void WebPresenter::Beep() { qw_page_beep(); }

void WebPresenter::ColumnEntry(ColumnRow row) {
  const char* name = "";
  switch (row) {
    case ColumnRow::kNone: break;
    case ColumnRow::kAnswer: name = "answer"; break;
    case ColumnRow::kOnesProduct: name = "ones"; break;
    case ColumnRow::kTensProduct: name = "tens"; break;
    case ColumnRow::kTotal: name = "total"; break;
  }
  qw_page_column_row(name);
}

void WebPresenter::Finish(Screen& screen) {
  if (finished_) return;
  finished_ = true;
  Draw(screen);
  Announce("end", screen);
}

bool WebPresenter::KeyDown(const BrowserKeyDown& event) {
  if (finished_) return false;
  const BrowserKeyMeaning meaning = InterpretBrowserKey(event);
  if (meaning.is_break) {
    keys_.Break();
  } else if (meaning.key) {
    const KeyQueue::Queued queued = keys_.Push(*meaning.key, KeyQueue::Clock::now());
    if (queued == KeyQueue::Queued::kDroppedWithBeep) qw_page_beep();
    if (queued != KeyQueue::Queued::kKept) return true;
  } else {
    return false;
  }
  qw_page_wake();
  return true;
}

}  // namespace qw

// The page's keys come in here: KeyboardEvent.key and .code written into the
// two buffers, the modifiers as bits (WebKeys.h).
namespace {
char g_key_text[qw::kKeyTextBytes];
char g_code_text[qw::kKeyTextBytes];
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* qwizard_key_text() { return g_key_text; }
EMSCRIPTEN_KEEPALIVE char* qwizard_code_text() { return g_code_text; }
EMSCRIPTEN_KEEPALIVE int qwizard_key_down(int modifiers) {
  if (qw::g_presenter == nullptr) return 0;
  g_key_text[sizeof g_key_text - 1] = '\0';
  g_code_text[sizeof g_code_text - 1] = '\0';
  qw::BrowserKeyDown event;
  event.key = g_key_text;
  event.code = g_code_text;
  qw::SetModifierBits(modifiers, event);
  return qw::g_presenter->KeyDown(event) ? 1 : 0;
}

}  // extern "C"
