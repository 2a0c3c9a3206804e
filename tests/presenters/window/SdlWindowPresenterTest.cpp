// The window presenter on SDL's dummy video driver with the software
// renderer: frames read back from the renderer against the model's pictures,
// and key events pushed into SDL's queue against the key forms.
#include "presenters/window/SdlWindowPresenter.h"

#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "chain/Chain.h"
#include "control/Program.h"
#include "platform/BeepTone.h"
#include "platform/Clock.h"
#include "presenters/window/WindowPresenter.h"
#include "presenters/window/WindowTestSupport.h"
#include "support/Files.h"
#include "support/Harness.h"
#include "support/KeyText.h"

namespace qw::test {
namespace {

// Drives the window presenter in both directions, what it draws and what it takes in. For drawing,
// a test changes a Screen, lets Sleep present it and compares the frame read back with
// RenderPicture's result for the same Screen. For input, small helpers push raw SDL events, and
// the tests then take out the keys or the pending interrupt. The whole-run tests join the two
// through hooks that fire when a frame is shown and when the program waits for a key. The fixture
// names the video driver in the environment, so that must happen before a presenter is opened.
class WindowPresenterTest : public ::testing::Test {
 protected:
  // Turns the software renderer on whatever options the caller passes. A failed open is recorded
  // with its message but still returns null, because ASSERT macros work only in functions
  // returning void; callers must therefore assert the pointer before using it.
  std::unique_ptr<SdlWindowPresenter> Open(SdlWindowPresenter::Options options = {}) {
    options.software = true;
    std::string error;
    auto p = SdlWindowPresenter::Open(std::move(options), error);
    EXPECT_NE(p, nullptr) << error;
    return p;
  }

  // The frame as read back, expected to be the picture at scale 1 with, when
  // the cursor is on, its underline: the two bottom pixel rows of its cell in
  // the cell's colour (the foreground on the graphics page).
  static std::string FrameMismatch(SdlWindowPresenter& p, const Screen& screen) {
    std::vector<std::uint32_t> frame;
    int w = 0;
    int h = 0;
    if (!p.ReadFrame(frame, w, h)) return std::string("no frame: ") + SDL_GetError();
    // The pixel indices below hold only at scale 1, so another size is reported here and not
    // compared.
    if (w != Screen::kWidth || h != Screen::kHeight) return "frame is " + std::to_string(w) + "x" + std::to_string(h);
    Picture picture;
    RenderPicture(screen, picture);
    std::vector<std::uint32_t> want = PictureRgb(picture);
    // Whether the cursor is on comes from the presenter, so a cursor blinked off is compared as
    // the plain picture. A test that cares whether it shows has to check cursor_shown() itself.
    if (p.cursor_shown()) {
      const int row = screen.cursor_row();
      // The cursor column may lie one past the end of a full row; the clamp keeps the cell lookup
      // and the pixel indices inside the row.
      const int col = std::min(screen.cursor_col(), Screen::kCols);
      const int colour = screen.mode() == DisplayMode::kText ? screen.cell(row, col).fg : screen.foreground();
      // Rows and columns count from 1 and a cell is 8 by 14 pixels, so row 1, column 1 has its
      // underline at y 12 and 13, x 0 to 7.
      for (int y = row * 14 - 2; y < row * 14; ++y)
        for (int x = col * 8 - 8; x < col * 8; ++x) want[static_cast<std::size_t>(y * w + x)] = PaletteRgb(colour);
    }
    // An empty string means the frames are equal, which is why callers compare the result with "".
    return FirstDifference(frame, want, w);
  }

  // As a member it is constructed before the test body runs, so SDL finds the driver's name when
  // Open starts video.
  ScopedEnv driver_{"SDL_VIDEODRIVER", "dummy"};
};

// SDL carries typed text as UTF-8 in a fixed array inside the event, and SDL_strlcpy cuts what
// does not fit, so long input has to be pushed in pieces.
void PushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text, sizeof e.text.text);
  // SDL_PushEvent gives 0 for an event that was filtered out and a negative number on failure, so
  // 1 alone will do. A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// The scancode names the place on the keyboard and sym what the layout makes of it. Without a sym,
// SDL derives it from the scancode; passing one lets a case put another letter on the same key.
void PushKeyDown(SDL_Scancode code, Uint16 mod = KMOD_NONE, SDL_Keycode sym = SDLK_UNKNOWN) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = code;
  e.key.keysym.sym = sym != SDLK_UNKNOWN ? sym : SDL_GetKeyFromScancode(code);
  e.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// SDL window events name their window by ID, so the window must still exist when this is called.
void PushWindowClose(SDL_Window* window) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(window);
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Stops at the first empty answer, so keys held back behind a pending break are not in the result.
std::vector<Key> TakeAll(SdlWindowPresenter& p, Screen& screen) {
  std::vector<Key> keys;
  while (auto key = p.TakeKey(screen)) keys.push_back(*key);
  return keys;
}

// A run of the chain whose keys are typed each time the window waits for one:
// every frame it shows is the model's picture, and the frames seen while it
// waits are the headless pictures before the same keys.
TEST_F(WindowPresenterTest, ScriptedRunShowsTheHeadlessPictures) {
  // EGA/VGA, no instructions, End Program at the menu, Enter at the results.
  const std::vector<Picture> headless = HeadlessPicturesBeforeKeys("3n{Enter}5{Enter}");
  // Five keys mean five waits: 3, n, Enter, 5, Enter. The typing list below must keep the same
  // order, as index i in both stands for the same wait.
  ASSERT_EQ(headless.size(), 5u);
  // Characters go in as text events and Enter as a keydown, since a letter's keydown alone gives
  // no key.
  const std::vector<void (*)()> typing = {[] { PushText("3"); }, [] { PushText("n"); },
                                          [] { PushKeyDown(SDL_SCANCODE_RETURN); }, [] { PushText("5"); },
                                          [] { PushKeyDown(SDL_SCANCODE_RETURN); }};

  TempDir dir;
  FixedClock clock(0);
  ProgramOptions program_options;
  program_options.directory = dir.path();
  program_options.pause_count = std::chrono::duration<double, std::micro>(0);
  // The hooks need the program and the window, but the options holding the hooks must exist before
  // either. They capture these pointers by reference, so both must be set before a hook first
  // runs.
  Program* program = nullptr;
  SdlWindowPresenter* window = nullptr;
  // Mismatches are gathered here and judged after the run, so one bad frame does not hide the
  // later ones.
  std::vector<std::string> mismatches;
  std::vector<std::vector<std::uint32_t>> waiting_frames;
  int frames = 0;

  SdlWindowPresenter::Options options;
  options.on_present = [&] {
    ++frames;
    const std::string m = FrameMismatch(*window, program->screen);
    if (!m.empty()) mismatches.push_back("frame " + std::to_string(frames) + ": " + m);
  };
  options.on_wait = [&] {
    std::vector<std::uint32_t> frame;
    int w = 0;
    int h = 0;
    ASSERT_TRUE(window->ReadFrame(frame, w, h));
    // The headless pictures have no cursor: the one taken here shows none
    // when the cursor is off, or its cell is left out.
    if (window->cursor_shown()) {
      // Only the cursor's two pixel rows are replaced by the model's; the rest of the frame stays
      // as read, so the comparison with the headless picture still tests the window.
      Picture picture;
      RenderPicture(program->screen, picture);
      const std::vector<std::uint32_t> rgb = PictureRgb(picture);
      const int row = program->screen.cursor_row();
      const int col = std::min(program->screen.cursor_col(), Screen::kCols);
      for (int y = row * 14 - 2; y < row * 14; ++y)
        for (int x = col * 8 - 8; x < col * 8; ++x)
          frame[static_cast<std::size_t>(y * w + x)] = rgb[static_cast<std::size_t>(y * w + x)];
    }
    waiting_frames.push_back(frame);
    // The frame was just added, so the size is this wait's number: the first wait types entry 0,
    // the fifth entry 4. A sixth would find nothing left to type, close the window and fail the
    // size check after the run.
    if (waiting_frames.size() <= typing.size())
      typing[waiting_frames.size() - 1]();
    else
      PushWindowClose(window->window());  // a test gone wrong still ends
  };
  auto presenter = Open(std::move(options));
  ASSERT_NE(presenter, nullptr);
  window = presenter.get();
  program = new Program(*presenter, clock, program_options);
  // Declared after the presenter, so the program is destroyed first, while the presenter it was
  // given still exists.
  std::unique_ptr<Program> owner(program);

  const RunResult result = RunProgram(*program);
  EXPECT_EQ(result.status, ExitStatus::kOk);
  // Guards the next check, which would also pass if no frame had been shown.
  EXPECT_GT(frames, 2);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(mismatches.empty()) << mismatches.front();
  ASSERT_EQ(waiting_frames.size(), headless.size());
  for (std::size_t i = 0; i < headless.size(); ++i)
    EXPECT_EQ(FirstDifference(waiting_frames[i], PictureRgb(headless[i]), Screen::kWidth), "") << "wait " << i;
  // The presenter object is still alive here, so it is the run that has to close the window and
  // shut video down.
  EXPECT_FALSE(presenter->is_open());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "Finish leaves SDL running";
}

// The graphics page, then small changes (only their cells are uploaded), then
// scrolls of text over lines and fills.
TEST_F(WindowPresenterTest, GraphicsPageChangesAndScrollsMatchThePicture) {
  auto p = Open();
  ASSERT_NE(p, nullptr);
  Screen screen;
  screen.SetDisplayMode(DisplayMode::kGraphics);
  screen.SetColor(15, 1);
  screen.DrawLine(10.0, 10.0, 629.0, 339.0, LineKind::kBox);
  screen.DrawLine(0.0, 0.0, 639.0, 349.0, LineKind::kLine);
  screen.PaintRegion(20, 300, 4, 15);
  screen.Locate(3, 5);
  screen.PrintText("GRAPHICS \xC9\xCD\xBB", Ending::kLine);
  // A pause of no length serves as "present now": the tests use it to bring the frame up to date
  // with the screen.
  p->Sleep(screen, {});
  EXPECT_EQ(FrameMismatch(*p, screen), "");

  const std::uint64_t before = p->pixels_uploaded();
  screen.Locate(12, 40);
  screen.PrintText("xy", Ending::kNone);
  p->Sleep(screen, {});
  EXPECT_EQ(FrameMismatch(*p, screen), "");
  // Two characters changed, so two cells of 8 by 14 pixels, 224 in all, may be uploaded. A full
  // redraw would pass the picture check as well; this count is what shows that the small update
  // was used.
  EXPECT_EQ(p->pixels_uploaded() - before, 2u * Screen::kCellWidth * Screen::kCellHeight);

  screen.Locate(24, 1);
  // The line ends run past the bottom of the page, so several scrolls pile up before the next
  // present and must be carried over together.
  for (int i = 0; i < 5; ++i) screen.PrintText("scrolled line " + std::to_string(i), Ending::kLine);
  screen.Locate(25, 70);
  screen.PrintText("row 25", Ending::kNone);
  p->Sleep(screen, {});
  EXPECT_EQ(FrameMismatch(*p, screen), "");

  // More scrolls than rows, and a colour change of the background.
  for (int i = 0; i < 30; ++i) screen.PrintText("again " + std::to_string(i), Ending::kLine);
  // Nothing is drawn after this call, so its effect on the picture must reach the frame without
  // any cell being written.
  screen.SetColor(14, 2);
  p->Sleep(screen, {});
  EXPECT_EQ(FrameMismatch(*p, screen), "");
}

TEST_F(WindowPresenterTest, TextModeWithColoursAndModeChangesMatchThePicture) {
  auto p = Open();
  ASSERT_NE(p, nullptr);
  Screen screen;
  for (int fg = 0; fg < 16; ++fg) {
    // Keeps foreground and background different so that the text is visible in each line: 0 gets
    // 7, 3 gets 4, 9 gets 6 and 15 gets 0.
    screen.SetColor(fg, fg % 8 == 7 ? 0 : 7 - fg % 8);
    screen.Locate(fg + 1, 1 + fg);
    screen.PrintText("colour \x03\xB0\xB1\xB2\xDB", Ending::kNone);
  }
  p->Sleep(screen, {});
  EXPECT_EQ(FrameMismatch(*p, screen), "");
  // Nothing is printed between the mode change and the present, so what was shown in text mode
  // must give way through the change alone.
  screen.SetDisplayMode(DisplayMode::kGraphics);
  p->Sleep(screen, {});
  EXPECT_EQ(FrameMismatch(*p, screen), "");
  screen.SetDisplayMode(DisplayMode::kText);
  screen.PrintText("back in text", Ending::kLine);
  p->Sleep(screen, {});
  EXPECT_EQ(FrameMismatch(*p, screen), "");
}

TEST_F(WindowPresenterTest, CursorShowsInTheCellColourAndBlinks) {
  auto p = Open();
  ASSERT_NE(p, nullptr);
  Screen screen;
  screen.SetColor(14, 1);
  screen.ClearScreen();  // the cells take the colours, as the PC's cursor does
  screen.Locate(5, 10);
  // Two characters from column 10 leave the cursor in column 12.
  screen.PrintText("? ", Ending::kNone);
  screen.SetCursorVisible(true);
  p->Sleep(screen, {});
  // Needed because the picture comparison would also pass with no cursor drawn at all.
  ASSERT_TRUE(p->cursor_shown());

  std::vector<std::uint32_t> frame;
  int w = 0;
  int h = 0;
  ASSERT_TRUE(p->ReadFrame(frame, w, h));
  Picture picture;
  RenderPicture(screen, picture);
  // The expected cursor is built from fixed numbers here, not through FrameMismatch, which reads
  // the position from the screen. The loops cover y 68 and 69, x 88 to 95.
  std::vector<std::uint32_t> want = PictureRgb(picture);
  // The cursor cell is (5,12): its two bottom pixel rows in colour 14.
  for (int y = 4 * 14 + 12; y < 5 * 14; ++y)
    for (int x = 11 * 8; x < 12 * 8; ++x) want[static_cast<std::size_t>(y * w + x)] = PaletteRgb(14);
  EXPECT_EQ(FirstDifference(frame, want, w), "");

  // Half a blink period later, and a little more, it is off.
  const std::uint64_t frames = p->frames_presented();
  // The extra 100 ms carries the pause past the moment of switching off. It must stay shorter than
  // half a period, or the cursor would be on again.
  p->Sleep(screen, SdlWindowPresenter::kBlinkHalfPeriod + std::chrono::milliseconds(100));
  EXPECT_FALSE(p->cursor_shown());
  // The screen has not changed, so a higher count means that Sleep presented a frame for the blink
  // itself.
  EXPECT_GT(p->frames_presented(), frames);
  EXPECT_EQ(FrameMismatch(*p, screen), "");

  // Hidden: the picture alone, and no blinking.
  screen.SetCursorVisible(false);
  p->Sleep(screen, {});
  EXPECT_EQ(FrameMismatch(*p, screen), "");
}

// On the graphics page line input shows the same cursor as in text mode, in
// the foreground colour text is printed in there.
TEST_F(WindowPresenterTest, CursorShowsOnTheGraphicsPage) {
  auto p = Open();
  ASSERT_NE(p, nullptr);
  Screen screen;
  screen.SetDisplayMode(DisplayMode::kGraphics);
  screen.SetColor(14, 1);
  screen.DrawLine(0.0, 0.0, 639.0, 349.0, LineKind::kBox);
  screen.Locate(11, 1);
  // The text has 20 characters, so from column 1 it leaves the cursor in column 21.
  screen.PrintText("HOW MANY PROBLEMS? 7", Ending::kNone);
  screen.SetCursorVisible(true);
  p->Sleep(screen, {});
  ASSERT_TRUE(p->cursor_shown());
  std::vector<std::uint32_t> frame;
  int w = 0;
  int h = 0;
  ASSERT_TRUE(p->ReadFrame(frame, w, h));
  Picture picture;
  RenderPicture(screen, picture);
  // The loops cover y 152 and 153, x 160 to 167.
  std::vector<std::uint32_t> want = PictureRgb(picture);
  // The cursor cell is (11,21): its two bottom pixel rows in colour 14.
  for (int y = 10 * 14 + 12; y < 11 * 14; ++y)
    for (int x = 20 * 8; x < 21 * 8; ++x) want[static_cast<std::size_t>(y * w + x)] = PaletteRgb(14);
  EXPECT_EQ(FirstDifference(frame, want, w), "");
}

TEST_F(WindowPresenterTest, PictureScalesByWholeNumbersWhenTheWindowGrows) {
  auto p = Open();
  ASSERT_NE(p, nullptr);
  Screen screen;
  screen.PrintText("scaled", Ending::kLine);
  screen.SetColor(0, 7);
  screen.PrintText("inverse", Ending::kLine);
  // The 640 by 350 picture fits twice, as 1280 by 700. The 20 pixels left over each way are split
  // into borders of 10, which gives the rectangle expected below.
  SDL_SetWindowSize(p->window(), 1300, 720);
  p->Sleep(screen, {});
  std::vector<std::uint32_t> frame;
  int w = 0;
  int h = 0;
  ASSERT_TRUE(p->ReadFrame(frame, w, h));
  ASSERT_EQ(w, 1300);
  ASSERT_EQ(h, 720);
  const SDL_Rect r = p->picture_rect();
  EXPECT_EQ(r.w, 1280);
  EXPECT_EQ(r.h, 700);
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 10);
  Picture picture;
  RenderPicture(screen, picture);
  const std::vector<std::uint32_t> want = PictureRgb(picture);
  // Wrong pixels are counted and checked once, as a check for each of the 936,000 pixels could
  // flood the output.
  int wrong = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
      // Halving the offset from the picture's corner finds the source pixel: frame x 12 and 13
      // both come from picture x 1. Outside the rectangle the frame must be black.
      const std::uint32_t expected =
          inside ? want[static_cast<std::size_t>((y - r.y) / 2 * Screen::kWidth + (x - r.x) / 2)] : 0u;
      if (frame[static_cast<std::size_t>(y * w + x)] != expected) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(WindowPresenterTest, FourThreeAspectShowsEveryRowInOrder) {
  SdlWindowPresenter::Options options;
  options.settings.aspect = Aspect::kFourThree;
  auto p = Open(std::move(options));
  ASSERT_NE(p, nullptr);
  Screen screen;
  screen.SetDisplayMode(DisplayMode::kGraphics);
  // A different colour on every pixel row, so each frame row names its source.
  for (int y = 0; y < Screen::kHeight; ++y) {
    // Colours run from 1 to 15 and start again, so neighbouring rows differ and no row has colour
    // 0: row 14 gets 15, row 15 gets 1.
    screen.SetColor(1 + y % 15);
    screen.DrawLine(0.0, y, 639.0, y, LineKind::kLine);
  }
  p->Sleep(screen, {});
  std::vector<std::uint32_t> frame;
  int w = 0;
  int h = 0;
  ASSERT_TRUE(p->ReadFrame(frame, w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  Picture picture;
  RenderPicture(screen, picture);
  const std::vector<std::uint32_t> want = PictureRgb(picture);
  // Walking down the frame, each row is the picture row it is at or the next.
  int source = 0;
  for (int y = 0; y < h; ++y) {
    // Compares a whole frame row with picture row r. The bound comes first, so asking for the row
    // after the last one answers false and does not read past the picture.
    auto row_is = [&](int r) {
      return r < Screen::kHeight &&
             std::equal(frame.begin() + y * w, frame.begin() + (y + 1) * w, want.begin() + r * Screen::kWidth);
    };
    // A repeat of the current row is tried before a step to the next. The 480 frame rows come from
    // 350 picture rows, so 130 of them have to be repeats.
    if (row_is(source)) continue;
    // A row that is blended, or skips its neighbour, matches neither candidate and stops the walk
    // here.
    ASSERT_TRUE(row_is(source + 1)) << "frame row " << y;
    ++source;
  }
  // Ending on the last picture row shows that the bottom was not cut off; the walk alone would
  // accept that.
  EXPECT_EQ(source, Screen::kHeight - 1);
}

// The push member is a plain function pointer, so the lambdas in the table cannot capture
// anything. The keys must come out in the listed order with nothing left over; an empty list means
// the events give no key.
struct KeyCase {
  const char* name;
  void (*push)();
  std::vector<Key> keys;
};

// Adds the parameter through WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in a second Test base.
class WindowKeysTest : public WindowPresenterTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(WindowKeysTest, EventsGiveTheKeyForms) {
  auto p = Open();
  ASSERT_NE(p, nullptr);
  Screen screen;
  // The events are pushed after Open, as SDL must be running to queue them.
  GetParam().push();
  EXPECT_EQ(TakeAll(*p, screen), GetParam().keys);
  // None of the events in the table may count as a break or a quit.
  EXPECT_EQ(p->PendingInterrupt().kind, Interrupt::Kind::kNone);
}

// An overload for named scan codes. The using line after it brings in the one for plain numbers,
// so a row can write Ext(Scan::kUp) or Ext(84).
Key Ext(Scan s) { return ExtendedKey(s); }
using qw::test::Ext;

INSTANTIATE_TEST_SUITE_P(
    Keys, WindowKeysTest,
    ::testing::Values(KeyCase{"Digits",
                              [] {
                                PushText("7");
                                PushText("0");
                              },
                              CharKeys("70")},
                      KeyCase{"TextOfSeveralCharacters", [] { PushText("aB?"); }, CharKeys("aB?")},
                      KeyCase{"AccentedLetterInCodePage437", [] { PushText("\xC3\xA9"); }, CharKeys("\x82")},
                      KeyCase{"CharacterWithoutCodePage437Dropped",
                              [] {
                                // The literal is split because a hex escape takes in all the hex
                                // digits that follow; joined, the 1 would become part of the last
                                // escape.
                                PushText(
                                    "\xE2\x82\xAC"
                                    "1");
                              },
                              CharKeys("1")},
                      KeyCase{"LetterKeyDownAloneGivesNothing", [] { PushKeyDown(SDL_SCANCODE_A); }, {}},
                      KeyCase{"Enter",
                              [] {
                                PushKeyDown(SDL_SCANCODE_RETURN);
                                // The keypad's Enter must give the same carriage return as the
                                // main one, hence two of them in the expected keys.
                                PushKeyDown(SDL_SCANCODE_KP_ENTER);
                              },
                              CharKeys("\r\r")},
                      KeyCase{"EscapeBackspaceTab",
                              [] {
                                PushKeyDown(SDL_SCANCODE_ESCAPE);
                                PushKeyDown(SDL_SCANCODE_BACKSPACE);
                                PushKeyDown(SDL_SCANCODE_TAB);
                              },
                              CharKeys("\x1B\b\t")},
                      KeyCase{"Arrows",
                              [] {
                                PushKeyDown(SDL_SCANCODE_UP);
                                PushKeyDown(SDL_SCANCODE_DOWN);
                                PushKeyDown(SDL_SCANCODE_LEFT);
                                PushKeyDown(SDL_SCANCODE_RIGHT);
                              },
                              {Ext(Scan::kUp), Ext(Scan::kDown), Ext(Scan::kLeft), Ext(Scan::kRight)}},
                      KeyCase{"FunctionKeys",
                              [] {
                                PushKeyDown(SDL_SCANCODE_F1);
                                PushKeyDown(SDL_SCANCODE_F10);
                                PushKeyDown(SDL_SCANCODE_F11);
                                PushKeyDown(SDL_SCANCODE_F12);
                              },
                              {Ext(Scan::kF1), Ext(Scan::kF10), Ext(Scan::kF11), Ext(Scan::kF12)}},
                      KeyCase{"EditingBlock",
                              [] {
                                PushKeyDown(SDL_SCANCODE_HOME);
                                PushKeyDown(SDL_SCANCODE_END);
                                PushKeyDown(SDL_SCANCODE_PAGEUP);
                                PushKeyDown(SDL_SCANCODE_PAGEDOWN);
                                PushKeyDown(SDL_SCANCODE_INSERT);
                                PushKeyDown(SDL_SCANCODE_DELETE);
                              },
                              {Ext(Scan::kHome), Ext(Scan::kEnd), Ext(Scan::kPgUp), Ext(Scan::kPgDn), Ext(Scan::kIns),
                               Ext(Scan::kDel)}},
                      KeyCase{"KeypadWithoutNumLockIsTheCursorBlock",
                              [] {
                                PushKeyDown(SDL_SCANCODE_KP_8);
                                PushKeyDown(SDL_SCANCODE_KP_5);
                                PushKeyDown(SDL_SCANCODE_KP_1);
                                PushKeyDown(SDL_SCANCODE_KP_0);
                                PushKeyDown(SDL_SCANCODE_KP_PERIOD);
                              },
                              {Ext(Scan::kUp), Ext(Scan::kCenter), Ext(Scan::kEnd), Ext(Scan::kIns), Ext(Scan::kDel)}},
                      // The same keys as the terminal gives with Shift, Ctrl and Alt held.
                      KeyCase{"ModifiersAsInTheTerminal",
                              [] {
                                // The expected numbers follow the order of the pushes: Shift+F1
                                // gives 84, Ctrl+F5 98, Alt+F12 140. Shift+Up comes last and gives
                                // plain Up, so Shift changes the function key but not the arrow.
                                // Both left and right modifiers occur.
                                PushKeyDown(SDL_SCANCODE_F1, KMOD_LSHIFT);
                                PushKeyDown(SDL_SCANCODE_F5, KMOD_LCTRL);
                                PushKeyDown(SDL_SCANCODE_F12, KMOD_RALT);
                                PushKeyDown(SDL_SCANCODE_LEFT, KMOD_LCTRL);
                                PushKeyDown(SDL_SCANCODE_RIGHT, KMOD_LCTRL);
                                PushKeyDown(SDL_SCANCODE_HOME, KMOD_LALT);
                                PushKeyDown(SDL_SCANCODE_UP, KMOD_LSHIFT);
                              },
                              {Ext(84), Ext(98), Ext(140), Ext(115), Ext(116), Ext(151), Ext(Scan::kUp)}},
                      KeyCase{"KeypadWithNumLockTypesDigits",
                              [] {
                                // With Num Lock on, one press is played as a keydown and a text
                                // event. The keydown must give nothing, or the digit would arrive
                                // twice.
                                PushKeyDown(SDL_SCANCODE_KP_8, KMOD_NUM);
                                PushText("8");
                                PushKeyDown(SDL_SCANCODE_KP_PERIOD, KMOD_NUM);
                                PushText(".");
                              },
                              CharKeys("8.")}),
    [](const ::testing::TestParamInfo<KeyCase>& case_info) { return std::string(case_info.param.name); });

// Each push must amount to one break; the test types digits before and after it to see which
// survive.
struct BreakCase {
  const char* name;
  void (*push)();
};

class WindowBreakTest : public WindowPresenterTest, public ::testing::WithParamInterface<BreakCase> {};

// The break key forgets the keys typed before it; those typed after it wait
// until it has been acted on.
TEST_P(WindowBreakTest, BreakKeyIsPendingUntilCleared) {
  auto p = Open();
  ASSERT_NE(p, nullptr);
  Screen screen;
  PushText("1");
  PushText("2");
  GetParam().push();
  // Pushed before the presenter is asked anything, so the break has to divide the keys by their
  // order in SDL's queue, not by when they are read.
  PushText("3");
  EXPECT_EQ(p->PendingInterrupt().kind, Interrupt::Kind::kBreak);
  EXPECT_EQ(p->TakeKey(screen), std::nullopt);
  p->WaitForKey(screen);  // returns at once: the break is pending
  p->ClearBreak();
  EXPECT_EQ(p->PendingInterrupt().kind, Interrupt::Kind::kNone);
  // Clearing the break releases the 3 and must not bring back the 1 and the 2.
  EXPECT_EQ(TakeAll(*p, screen), CharKeys("3"));
}

// The second row gives the C key a different sym, so the break has to be found from the scancode.
INSTANTIATE_TEST_SUITE_P(
    Keys, WindowBreakTest,
    ::testing::Values(BreakCase{"CtrlC", [] { PushKeyDown(SDL_SCANCODE_C, KMOD_LCTRL); }},
                      BreakCase{"CtrlCOnAnotherLayout", [] { PushKeyDown(SDL_SCANCODE_C, KMOD_RCTRL, 0x441); }},
                      BreakCase{"CtrlBreak", [] { PushKeyDown(SDL_SCANCODE_PAUSE, KMOD_LCTRL); }}),
    [](const ::testing::TestParamInfo<BreakCase>& case_info) { return std::string(case_info.param.name); });

// Closing the window while the menu waits ends the run in order, status 0.
TEST_F(WindowPresenterTest, ClosingTheWindowEndsTheRunInOrder) {
  TempDir dir;
  FixedClock clock(0);
  ProgramOptions program_options;
  program_options.directory = dir.path();
  program_options.pause_count = std::chrono::duration<double, std::micro>(0);
  SdlWindowPresenter* window = nullptr;
  int waits = 0;
  SdlWindowPresenter::Options options;
  options.on_wait = [&] {
    ++waits;
    // Closing from the hook makes the event arrive when the program has already started to wait,
    // not before.
    PushWindowClose(window->window());
  };
  auto presenter = Open(std::move(options));
  ASSERT_NE(presenter, nullptr);
  window = presenter.get();
  Program program(*presenter, clock, program_options);
  const RunResult result = RunProgram(program);
  EXPECT_EQ(result.status, ExitStatus::kOk);
  EXPECT_EQ(result.message, "");
  // Each wait pushes a close, so a second one would mean that the run went on after the first.
  EXPECT_EQ(waits, 1);
  EXPECT_FALSE(presenter->is_open());
}

TEST_F(WindowPresenterTest, PauseEndsEarlyWhenTheWindowIsClosed) {
  auto p = Open();
  ASSERT_NE(p, nullptr);
  Screen screen;
  // The close is queued before the pause begins, so Sleep must look at the events and not simply
  // wait out its time.
  PushWindowClose(p->window());
  const auto start = std::chrono::steady_clock::now();
  p->Sleep(screen, std::chrono::seconds(30));
  // Ten seconds leaves room for a slow machine and is still well short of the full pause of 30.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  const Interrupt i = p->PendingInterrupt();
  EXPECT_EQ(i.kind, Interrupt::Kind::kQuit);
  EXPECT_EQ(i.status, ExitStatus::kOk);
}

// Signals end a pause and the run as in the terminal: SIGTERM and SIGHUP with
// 128 + their number, SIGINT as the break key.
TEST_F(WindowPresenterTest, SignalsEndOrBreakTheRun) {
  struct Case {
    int signo;
    Interrupt::Kind kind;
    int status;
  };
  // SIGTERM is 15 and SIGHUP is 1, hence 143 and 129. A break does not end the program by itself,
  // so its status stays 0.
  const Case cases[] = {{SIGTERM, Interrupt::Kind::kQuit, 143},
                        {SIGHUP, Interrupt::Kind::kQuit, 129},
                        {SIGINT, Interrupt::Kind::kBreak, 0}};
  for (const Case& c : cases) {
    // A new presenter for each signal, destroyed at the end of the turn, keeps one case's
    // interrupt out of the next.
    auto p = Open();
    ASSERT_NE(p, nullptr);
    Screen screen;
    // Raised only after Open, since the default action of each of these signals would end the test
    // process.
    std::raise(c.signo);
    const auto start = std::chrono::steady_clock::now();
    p->Sleep(screen, std::chrono::milliseconds(300));
    const Interrupt i = p->PendingInterrupt();
    EXPECT_EQ(i.kind, c.kind) << c.signo;
    EXPECT_EQ(StatusNumber(i.status), c.status) << c.signo;
    if (c.kind == Interrupt::Kind::kQuit) {
      // An early return is required only for the signals that quit; for SIGINT the length of the
      // pause is not checked.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300)) << c.signo;
    }
  }
}

TEST_F(WindowPresenterTest, KeysTypedDuringAPauseStayQueuedInOrder) {
  auto p = Open();
  ASSERT_NE(p, nullptr);
  Screen screen;
  PushText("4");
  PushKeyDown(SDL_SCANCODE_RETURN);
  // The pause lets the presenter meet the events before any key is asked for, so they must be
  // stored and not thrown away.
  p->Sleep(screen, std::chrono::milliseconds(20));
  EXPECT_EQ(TakeAll(*p, screen), CharKeys("4\r"));
}

// A paste far beyond what anyone types ahead: the first keys are kept, in
// order, and the rest dropped, so memory stays bounded.
TEST_F(WindowPresenterTest, KeysTypedAheadAreBounded) {
  auto p = Open();
  ASSERT_NE(p, nullptr);
  Screen screen;
  constexpr std::size_t kTyped = KeyQueue::kMaxWaitingKeys + 1000;
  std::vector<Key> typed;
  // Four characters go into each text event. The total must stay a multiple of four, or the last
  // event would type more than kTyped.
  for (std::size_t i = 0; i < kTyped; i += 4) {
    std::string text;
    for (std::size_t k = i; k < i + 4; ++k) {
      // The digits run 0 to 9 over and over, so a key lost or swapped in the middle breaks the
      // match with the typed list.
      text += static_cast<char>('0' + k % 10);
      typed.push_back(CharKey(text.back()));
    }
    PushText(text.c_str());
  }
  p->Sleep(screen, std::chrono::milliseconds(1));
  const std::vector<Key> taken = TakeAll(*p, screen);
  ASSERT_EQ(taken.size(), KeyQueue::kMaxWaitingKeys);
  // Compares as many keys as were taken, so the longer typed list is checked only at its start.
  EXPECT_TRUE(std::equal(taken.begin(), taken.end(), typed.begin()));
  // Room again once they are taken.
  PushText("5");
  EXPECT_EQ(TakeAll(*p, screen), CharKeys("5"));
}

// The beep on SDL's disk audio driver: SDL's audio untouched until the first
// beep, then one tone of the beep's pitch and length, and the device closed
// once the tone has played, while the program pauses.
TEST_F(WindowPresenterTest, TheBeepSoundsOneToneAndLeavesTheSoundCardFree) {
  TempDir dir;
  const std::filesystem::path file = dir.path() / "audio.raw";
  // Both variables must be set before the first beep, when SDL's audio is started.
  ScopedEnv audio("SDL_AUDIODRIVER", "disk");
  ScopedEnv out("SDL_DISKAUDIOFILE", file.string());
  auto p = Open();
  ASSERT_NE(p, nullptr);
  Screen screen;
  p->Sleep(screen, std::chrono::milliseconds(1));
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  EXPECT_FALSE(std::filesystem::exists(file));

  p->Beep();
  // The tone is still sounding when Beep has returned, so the call does not wait for it to end.
  EXPECT_TRUE(p->beep_sounding());
  // The pause has to outlast the tone, and it is during this pause that the device must be closed.
  p->Sleep(screen, std::chrono::milliseconds(400));
  EXPECT_FALSE(p->beep_sounding()) << "the device is still open after the tone";
  const HeardTones heard = ListenToDiskAudio(ReadWholeFile(file));
  EXPECT_EQ(heard.tones, 1);
  EXPECT_NEAR(heard.first_ms, static_cast<double>(kBeepDuration.count()), 3);
  EXPECT_NEAR(heard.first_hz, kBeepFrequencyHz, 10);
  // The peak is measured on the 16-bit scale, where 32767 is full volume: a volume of 0.25 would
  // be expected as about 8192.
  EXPECT_NEAR(heard.first_peak, kBeepVolume * 32767, 2);
}

// Without sound, a beep is silent: no error, and the run goes on.
TEST_F(WindowPresenterTest, WithoutSoundTheBeepIsSilent) {
  ScopedEnv audio("SDL_AUDIODRIVER", "no-such-driver");
  auto p = Open();
  ASSERT_NE(p, nullptr);
  Screen screen;
  // Repeated so that a beep following a failed one is tried too.
  for (int i = 0; i < 3; ++i) p->Beep();
  EXPECT_FALSE(p->beep_sounding());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  // Typed before the wait, so WaitForKey has something to return for.
  PushText("5");
  p->WaitForKey(screen);
  EXPECT_EQ(TakeAll(*p, screen), CharKeys("5"));
}

TEST_F(WindowPresenterTest, FinishClosesTheWindowOnce) {
  auto p = Open();
  ASSERT_NE(p, nullptr);
  Screen screen;
  p->Finish(screen);
  EXPECT_FALSE(p->is_open());
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  // Video is already shut down, so a second Finish, and a request for a key after it, must do no
  // harm.
  p->Finish(screen);
  EXPECT_EQ(p->TakeKey(screen), std::nullopt);
}

// In the two optional fields nullopt stands for a variable the case wants absent.
struct NoWindowCase {
  const char* name;
  std::optional<std::string> driver;
  std::optional<std::string> display;
};

// Does not build on WindowPresenterTest, whose dummy driver would let a window open.
class NoWindowTest : public ::testing::TestWithParam<NoWindowCase> {};

TEST_P(NoWindowTest, GivesNoPresenterAndAReason) {
  ScopedEnv driver("SDL_VIDEODRIVER", GetParam().driver);
  ScopedEnv display("DISPLAY", GetParam().display);
  // Cleared in all the cases, or SDL could reach a Wayland desktop and open a window after all.
  ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
  std::string error;
  EXPECT_EQ(MakeWindowPresenter({}, error), nullptr);
  EXPECT_NE(error.find("cannot open a window"), std::string::npos) << error;
  // The reason must fit on a single line.
  EXPECT_EQ(error.find('\n'), std::string::npos);
  // A failed open must also undo whatever part of SDL's video it had started.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Window, NoWindowTest,
    ::testing::Values(NoWindowCase{"NoDisplayAtAll", std::nullopt, std::nullopt},
                      NoWindowCase{"DriverThatFails", std::string("no-such-driver"), std::nullopt},
                      NoWindowCase{"DisplayThatCannotBeOpened", std::nullopt, std::string(":9876")}),
    [](const ::testing::TestParamInfo<NoWindowCase>& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace qw::test
