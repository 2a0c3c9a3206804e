#include "presenters/window/SdlWindowPresenter.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "presenters/window/WindowKeys.h"

namespace qw {
namespace {

constexpr int kFourThreeHeight = 480;  // 640x350 shown on a 4:3 display
// PendingInterrupt runs before every screen service; looking at the event
// queue that often would cost more than the drawing itself.
constexpr auto kInterruptPumpInterval = std::chrono::milliseconds(10);

// Why neither variable names a display: each is unset or empty.
std::string NoDisplayReason(const char* x_display, const char* wayland) {
  if (x_display == nullptr && wayland == nullptr) return "DISPLAY and WAYLAND_DISPLAY are not set";
  if (x_display != nullptr && wayland != nullptr) return "DISPLAY and WAYLAND_DISPLAY are empty";
  return x_display != nullptr ? "DISPLAY is empty" : "WAYLAND_DISPLAY is empty";
}

int ShownHeight(Aspect aspect) { return aspect == Aspect::kFourThree ? kFourThreeHeight : Screen::kHeight; }

std::uint32_t Argb(std::uint8_t colour) { return 0xFF000000u | PaletteRgb(colour); }

// The signals that end or break a run: SIGTERM and SIGHUP end it in order
// with 128 + the signal's number, as in the terminal; SIGINT from outside is
// the break key. The handler only records the signal, wakes the wait
// through a pipe (the signal may be taken on any of the renderer's threads)
// and passes it on to SDL's own handler, whose SDL_QUIT ends SDL's wait.
volatile std::sig_atomic_t g_signal = 0;
struct sigaction g_sdl_handler;  // SDL's SIGTERM handler (it has none for SIGHUP)
struct sigaction g_before[3];
struct sigaction g_before_pipe;
constexpr int kSignals[3] = {SIGTERM, SIGHUP, SIGINT};
int g_wake_pipe[2] = {-1, -1};

void Wake() {
  if (g_wake_pipe[1] < 0) return;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_wake_pipe[1], &byte, 1);
}

void OnSignal(int signo) {
  const int saved_errno = errno;
  g_signal = signo;
  if (g_sdl_handler.sa_handler != SIG_DFL && g_sdl_handler.sa_handler != SIG_IGN && g_sdl_handler.sa_handler != nullptr)
    g_sdl_handler.sa_handler(SIGTERM);
  // After SDL's SDL_QUIT is queued, so that the wait finds it when it wakes.
  Wake();
  errno = saved_errno;
}

void CatchSignals() {
  g_signal = 0;
  if (g_wake_pipe[0] < 0 && ::pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_wake_pipe[0] = g_wake_pipe[1] = -1;
  sigaction(SIGTERM, nullptr, &g_sdl_handler);
  struct sigaction ours {};
  ours.sa_handler = OnSignal;
  sigemptyset(&ours.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &ours, &g_before[i]);
  // A write to an X server that has gone fails instead of ending the
  // process: the loss is then seen as an I/O error below.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &g_before_pipe);
}

void ReleaseSignals() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &g_before[i], nullptr);
  sigaction(SIGPIPE, &g_before_pipe, nullptr);
  for (int& fd : g_wake_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void DrainWakePipe() {
  char bytes[64];
  while (g_wake_pipe[0] >= 0 && ::read(g_wake_pipe[0], bytes, sizeof bytes) > 0) {}
}

// The X display under the window. Xlib's own handlers end the process with
// status 1 when the connection breaks (the server ended, or killed this
// client) or a request names a window that is gone; ours only record it,
// and the presenter ends the run in order, as a terminal's hang-up does.
// Xlib calls them inside the calls that found the fault, on this thread.
std::atomic<bool> g_display_lost{false};
std::atomic<bool> g_window_lost{false};
std::atomic<unsigned long> g_x_window{0};  // the window's X id
XIOErrorHandler g_before_io = nullptr;
bool g_watching = false;

// Returning instead of exiting leaves Xlib's calls on that display failing.
void OnXIOErrorExit(Display*, void*) { g_display_lost = true; }

int OnXIOError(Display*) {
  g_display_lost = true;
  return 0;
}

int OnXError(Display*, XErrorEvent* error) {
  // Others (a request that lost a race with the window manager) change
  // nothing the learner sees; they are not worth ending the run for.
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) && error->resourceid == g_x_window)
    g_window_lost = true;
  return 0;
}

// Watches the window's X display, when it has one; gives that display.
Display* WatchX(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
  g_display_lost = false;
  g_window_lost = false;
  g_x_window = info.info.x11.window;
  XSetIOErrorExitHandler(info.info.x11.display, OnXIOErrorExit, nullptr);
  g_before_io = XSetIOErrorHandler(OnXIOError);
  XSetErrorHandler(OnXError);
  // The window destroyed from outside comes only as an X event.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  g_watching = true;
  return info.info.x11.display;
}

// After SDL has closed the display (and put back the error handler it found).
void UnwatchX() {
  if (!g_watching) return;
  XSetIOErrorHandler(g_before_io);
  g_x_window = 0;
  g_watching = false;
}

}  // namespace

SdlWindowPresenter::SdlWindowPresenter(Options options) : options_(std::move(options)) {}

std::unique_ptr<SdlWindowPresenter> SdlWindowPresenter::Open(Options options, std::string& error) {
  std::unique_ptr<SdlWindowPresenter> p(new SdlWindowPresenter(std::move(options)));
  if (!p->Create(error)) return nullptr;
  return p;
}

SdlWindowPresenter::~SdlWindowPresenter() { Close(); }

bool SdlWindowPresenter::Create(std::string& error) {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  const bool driver_chosen = chosen != nullptr && *chosen != '\0';
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const auto named = [](const char* value) { return value != nullptr && *value != '\0'; };
  if (!driver_chosen && !named(x_display) && !named(wayland)) {
    error = "cannot open a window: no graphical display (" + NoDisplayReason(x_display, wayland) + ")";
    return false;
  }
  // With X alone, SDL need not try Wayland (whose library complains on
  // stderr when it finds no compositor).
  const bool x_only = !driver_chosen && !named(wayland);
  if (x_only) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  if (x_only) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (started != 0) {
    error = x_only ? std::string("cannot open a window on the X display ") + x_display
                   : std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  sdl_started_ = true;
  CatchSignals();
  // SDL falls back on drivers that show nothing; only a test asks for them.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!driver_chosen && (driver == "offscreen" || driver == "dummy")) {
    error = "cannot open a window: no graphical display could be opened";
    Close();
    return false;
  }

  const int shown_height = ShownHeight(options_.settings.aspect);
  int scale = 1;
  SDL_Rect bounds;
  if (SDL_GetDisplayUsableBounds(0, &bounds) == 0) {
    // Room for the window's frame; never below one.
    scale = std::max(1, std::min(bounds.w * 9 / 10 / Screen::kWidth, bounds.h * 9 / 10 / shown_height));
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options_.settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("qwizard", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Screen::kWidth * scale,
                             shown_height * scale, flags);
  if (window_ != nullptr) {
    SDL_SetWindowMinimumSize(window_, Screen::kWidth, shown_height);
    if (!options_.software) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, Screen::kWidth,
                                 Screen::kHeight);
  }
  if (texture_ == nullptr) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    Close();
    return false;
  }
  // Only now: making a renderer may make the window anew, under a new X id.
  x_display_ = WatchX(window_);
  // Whole pixels: the scaled picture keeps every pixel sharp.
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  SDL_StartTextInput();
  picture_.assign(static_cast<std::size_t>(Screen::kWidth * Screen::kHeight), 0);
  Layout();
  return true;
}

void SdlWindowPresenter::Close() {
  if (Lost()) {
    // Nothing of SDL's can be taken down over a connection that is gone (its
    // renderer may call into the server), nor a window that is gone (the
    // errors would come after SDL has put Xlib's handler back, which ends
    // the process); the process ends soon after.
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    x_display_ = nullptr;
    beep_.Close();
    if (sdl_started_) ReleaseSignals();
    sdl_started_ = false;
    return;
  }
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) {
    SDL_StopTextInput();
    SDL_DestroyWindow(window_);
  }
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  x_display_ = nullptr;
  beep_.Close();
  if (sdl_started_) {
    ReleaseSignals();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    UnwatchX();
    sdl_started_ = false;
  }
}

void SdlWindowPresenter::Layout() {
  int out_w = 0;
  int out_h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0) return;
  const int shown_height = ShownHeight(options_.settings.aspect);
  int w = Screen::kWidth;
  int h = shown_height;
  const int scale = std::min(out_w / Screen::kWidth, out_h / shown_height);
  if (scale >= 1) {
    w *= scale;
    h *= scale;
  } else {
    // Smaller than the picture (a small full screen): fit, keeping the aspect.
    if (out_w * shown_height < out_h * Screen::kWidth) {
      w = out_w;
      h = out_w * shown_height / Screen::kWidth;
    } else {
      h = out_h;
      w = out_h * Screen::kWidth / shown_height;
    }
  }
  dest_ = {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

void SdlWindowPresenter::Upload(int x, int y, int w, int h) {
  upload_buffer_.resize(static_cast<std::size_t>(w * h));
  for (int row = 0; row < h; ++row) {
    const std::uint8_t* from = &picture_[static_cast<std::size_t>((y + row) * Screen::kWidth + x)];
    std::uint32_t* to = &upload_buffer_[static_cast<std::size_t>(row * w)];
    for (int col = 0; col < w; ++col) to[col] = Argb(from[col]);
  }
  const SDL_Rect rect{x, y, w, h};
  SDL_UpdateTexture(texture_, &rect, upload_buffer_.data(), w * static_cast<int>(sizeof(std::uint32_t)));
  pixels_uploaded_ += static_cast<std::uint64_t>(w * h);
}

void SdlWindowPresenter::Draw(Screen& screen) {
  if (window_ == nullptr || Lost()) return;
  const ScreenChanges changes = screen.TakeChanges();
  constexpr int kRowPixels = Screen::kCellHeight * Screen::kWidth;
  if (!have_picture_ || changes.full || changes.scrolls >= Screen::kScrollRows) {
    RenderPicture(screen, picture_);
    Upload(0, 0, Screen::kWidth, Screen::kHeight);
    have_picture_ = true;
    needs_present_ = true;
  } else {
    if (changes.scrolls > 0) {
      // The rows that stayed move up with the model's; the rest is marked.
      const auto shift = static_cast<std::ptrdiff_t>(changes.scrolls * kRowPixels);
      std::copy(picture_.begin() + shift, picture_.begin() + Screen::kScrollRows * kRowPixels, picture_.begin());
    }
    // Per text row, the span of changed cells; a scroll uploads rows 1 to 24.
    for (int row = 1; row <= Screen::kRows; ++row) {
      int first = 0;
      int last = 0;
      for (int col = 1; col <= Screen::kCols; ++col) {
        if (!changes.cells[static_cast<std::size_t>((row - 1) * Screen::kCols + (col - 1))]) continue;
        RenderCell(screen, row, col, picture_);
        if (first == 0) first = col;
        last = col;
      }
      if (changes.scrolls > 0 && row <= Screen::kScrollRows) continue;
      if (first != 0) {
        Upload((first - 1) * Screen::kCellWidth, (row - 1) * Screen::kCellHeight,
               (last - first + 1) * Screen::kCellWidth, Screen::kCellHeight);
        needs_present_ = true;
      }
    }
    if (changes.scrolls > 0) {
      Upload(0, 0, Screen::kWidth, Screen::kScrollRows * Screen::kCellHeight);
      needs_present_ = true;
    }
  }

  const int row = std::clamp(screen.cursor_row(), 1, Screen::kRows);
  const int col = std::clamp(screen.cursor_col(), 1, Screen::kCols);
  const std::uint8_t colour =
      static_cast<std::uint8_t>(screen.mode() == DisplayMode::kText ? screen.cell(row, col).fg : screen.foreground());
  if (screen.cursor_visible() != cursor_visible_ || row != cursor_row_ || col != cursor_col_ ||
      colour != cursor_color_ || changes.any()) {
    // A cursor that moves or reappears shows at once: the echo is seen with it.
    cursor_visible_ = screen.cursor_visible();
    cursor_row_ = row;
    cursor_col_ = col;
    cursor_color_ = colour;
    const bool was_on = cursor_on_;
    cursor_on_ = cursor_visible_;
    next_blink_ = SteadyClock::now() + kBlinkHalfPeriod;
    if (was_on != cursor_on_ || cursor_on_) needs_present_ = true;
  }
  if (needs_present_) Present();
}

void SdlWindowPresenter::Present() {
  needs_present_ = false;
  if (Lost()) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &dest_);
  if (cursor_visible_ && cursor_on_) {
    // The PC's underline cursor: the two bottom pixel rows of the cell.
    const int x0 = (cursor_col_ - 1) * Screen::kCellWidth;
    const int y0 = (cursor_row_ - 1) * Screen::kCellHeight + Screen::kCellHeight - 2;
    auto map_x = [&](int x) { return dest_.x + x * dest_.w / Screen::kWidth; };
    auto map_y = [&](int y) { return dest_.y + y * dest_.h / Screen::kHeight; };
    const SDL_Rect bar{map_x(x0), map_y(y0), map_x(x0 + Screen::kCellWidth) - map_x(x0), map_y(y0 + 2) - map_y(y0)};
    const std::uint32_t rgb = PaletteRgb(cursor_color_);
    SDL_SetRenderDrawColor(renderer_, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                           static_cast<Uint8>(rgb), 255);
    SDL_RenderFillRect(renderer_, &bar);
  }
  SDL_RenderPresent(renderer_);
  ++frames_;
  if (options_.on_present) options_.on_present();
}

bool SdlWindowPresenter::ReadFrame(std::vector<std::uint32_t>& rgb, int& width, int& height) {
  if (renderer_ == nullptr || SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
  rgb.resize(static_cast<std::size_t>(width * height));
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, rgb.data(),
                           width * static_cast<int>(sizeof(std::uint32_t))) != 0)
    return false;
  for (auto& p : rgb) p &= 0xFFFFFFu;
  return true;
}

std::string SdlWindowPresenter::renderer_name() const {
  SDL_RendererInfo info;
  if (renderer_ == nullptr || SDL_GetRendererInfo(renderer_, &info) != 0 || info.name == nullptr) return "";
  return info.name;
}

void SdlWindowPresenter::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: {
      // The window was closed, or a signal came: end in order (or break).
      const int signo = g_signal;
      g_signal = 0;
      if (signo == SIGINT) {
        keys_.Break();
      } else if (quit_.kind == Interrupt::Kind::kNone) {
        quit_ = {Interrupt::Kind::kQuit, signo == 0 ? ExitStatus::kOk : SignalStatus(signo), {}};
      }
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          if (quit_.kind == Interrupt::Kind::kNone) quit_ = {Interrupt::Kind::kQuit, ExitStatus::kOk, {}};
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          Layout();
          needs_present_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED: needs_present_ = true; break;
        default: break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The texture's contents are gone: upload the whole picture again.
      if (have_picture_) Upload(0, 0, Screen::kWidth, Screen::kHeight);
      needs_present_ = true;
      break;
    case SDL_KEYDOWN: {
      const KeyDownMeaning meaning = InterpretKeyDown(event.key.keysym);
      if (meaning.is_break) {
        keys_.Break();
      } else if (meaning.key) {
        Queue(*meaning.key);
      }
      break;
    }
    case SDL_TEXTINPUT:
      for (const Key key : InterpretTextInput(event.text.text)) Queue(key);
      break;
    case SDL_SYSWMEVENT:
      if (event.syswm.msg != nullptr && event.syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = event.syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == g_x_window) g_window_lost = true;
      }
      break;
    default: break;
  }
}

void SdlWindowPresenter::Queue(Key key) {
  if (keys_.Push(key, SteadyClock::now()) == KeyQueue::Queued::kDroppedWithBeep) Beep();
}

bool SdlWindowPresenter::Lost() const { return g_display_lost || g_window_lost; }

void SdlWindowPresenter::NoticeLoss() {
  if (!Lost() || quit_.kind != Interrupt::Kind::kNone) return;
  quit_ = {Interrupt::Kind::kQuit, SignalStatus(SIGHUP),
           g_display_lost ? "qwizard: the connection to the window's X display was lost"
                          : "qwizard: the window was destroyed from outside"};
}

void SdlWindowPresenter::PumpEvents() {
  if (window_ == nullptr || Lost()) {
    NoticeLoss();
    return;
  }
  last_pump_ = SteadyClock::now();
  beep_.CloseIfDone(last_pump_);
  SDL_Event event;
  while (!Lost() && SDL_PollEvent(&event) == 1) HandleEvent(event);
  NoticeLoss();
}

std::optional<SdlWindowPresenter::SteadyClock::duration> SdlWindowPresenter::UntilBlink() const {
  if (!cursor_visible_) return std::nullopt;
  return std::max(next_blink_ - SteadyClock::now(), SteadyClock::duration::zero());
}

std::optional<SdlWindowPresenter::SteadyClock::duration> SdlWindowPresenter::UntilWake() const {
  std::optional<SteadyClock::duration> until = UntilBlink();
  if (const auto check = beep_.next_check()) {
    const auto left = std::max(*check - SteadyClock::now(), SteadyClock::duration::zero());
    until = until ? std::min(*until, left) : left;
  }
  return until;
}

void SdlWindowPresenter::BlinkIfDue() {
  if (!cursor_visible_ || SteadyClock::now() < next_blink_) return;
  cursor_on_ = !cursor_on_;
  next_blink_ = SteadyClock::now() + kBlinkHalfPeriod;
  needs_present_ = true;
}

void SdlWindowPresenter::WaitEvent(std::optional<SteadyClock::duration> limit) {
  if (Lost()) {
    NoticeLoss();
    return;
  }
  // Whole milliseconds, rounded up, so that a wait never ends just short.
  int timeout_ms = -1;
  if (limit) {
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*limit).count();
    timeout_ms = static_cast<int>(std::min<std::chrono::milliseconds::rep>(ms, 1 << 30));
  }
  if (x_display_ != nullptr) {
    // On X the wait is on the connection itself: SDL's own wait spins
    // without end once the connection has broken. Xlib may already hold
    // events it read with some other reply.
    auto* display = static_cast<Display*>(x_display_);
    if (XPending(display) == 0 && !Lost()) {
      pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {g_wake_pipe[0], POLLIN, 0}};
      ::poll(fds, g_wake_pipe[0] >= 0 ? 2 : 1, timeout_ms);
      DrainWakePipe();
    }
    PumpEvents();
  } else {
    SDL_Event event;
    const int got = timeout_ms < 0 ? SDL_WaitEvent(&event) : SDL_WaitEventTimeout(&event, timeout_ms);
    if (got == 1) HandleEvent(event);
  }
  last_pump_ = SteadyClock::now();
  NoticeLoss();
}

std::optional<Key> SdlWindowPresenter::TakeKey(Screen&) {
  PumpEvents();
  return keys_.Take();
}

void SdlWindowPresenter::WaitForKey(Screen& screen) {
  if (window_ == nullptr) return;
  PumpEvents();
  Draw(screen);
  if (!keys_.ready() && !Interrupted() && options_.on_wait) {
    options_.on_wait();
    PumpEvents();
  }
  while (!keys_.ready() && !Interrupted()) {
    WaitEvent(UntilWake());
    PumpEvents();
    BlinkIfDue();
    if (needs_present_) Present();
  }
}

void SdlWindowPresenter::Sleep(Screen& screen, std::chrono::microseconds duration) {
  if (window_ == nullptr) return;
  PumpEvents();
  Draw(screen);
  const auto deadline = SteadyClock::now() + duration;
  for (;;) {
    if (quit_.kind != Interrupt::Kind::kNone) return;
    const auto now = SteadyClock::now();
    if (now >= deadline) return;
    auto limit = deadline - now;
    if (limit < std::chrono::milliseconds(1)) {
      // Below SDL's resolution: the rest in one plain sleep.
      std::this_thread::sleep_for(limit);
      continue;
    }
    if (auto wake = UntilWake()) limit = std::min(limit, *wake);
    // SDL waits whole milliseconds: wait the whole part, sleep the rest.
    WaitEvent(std::chrono::floor<std::chrono::milliseconds>(limit));
    PumpEvents();
    BlinkIfDue();
    if (needs_present_) Present();
  }
}

Interrupt SdlWindowPresenter::PendingInterrupt() {
  if (!Interrupted() && SteadyClock::now() - last_pump_ >= kInterruptPumpInterval) PumpEvents();
  if (quit_.kind != Interrupt::Kind::kNone) return quit_;
  if (keys_.break_pending()) return {Interrupt::Kind::kBreak, ExitStatus::kOk, {}};
  return {};
}

void SdlWindowPresenter::ClearBreak() { keys_.ClearBreak(); }

void SdlWindowPresenter::Beep() {
  if (window_ != nullptr && !Lost()) beep_.Sound(SteadyClock::now());
}

void SdlWindowPresenter::WakeUp() { Wake(); }

void SdlWindowPresenter::Finish(Screen& screen) {
  if (finished_) return;
  finished_ = true;
  Draw(screen);
  Close();
}

}  // namespace qw
