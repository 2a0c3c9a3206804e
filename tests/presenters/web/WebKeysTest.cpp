// The browser's keydown events in the program's key form, and the break key.
#include "presenters/web/WebKeys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/KeyText.h"

namespace qw {
namespace {

// Runs a table of browser keydown events through InterpretBrowserKey and checks what comes out: a
// key, the break, or neither. A row gives the event's key and code strings, then up to four
// modifier flags in the order shift, ctrl, alt, alt_graph, and the expected result. One
// parameterized test body judges the rows, and a row's name becomes part of its test's name. A
// separate test checks how SetModifierBits turns the page's bit mask into those four flags.
struct KeyCase {
  const char* name;
  BrowserKeyDown event;
  std::optional<Key> expected;  // none when the event gives no key
  // Rows that leave this out expect no break; the rows that set it expect no key, as a break
  // carries none.
  bool is_break = false;
};

using test::Ext;

class BrowserKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BrowserKeyTest, GivesThePcKey) {
  const KeyCase& c = GetParam();
  const BrowserKeyMeaning meaning = InterpretBrowserKey(c.event);
  EXPECT_EQ(meaning.is_break, c.is_break);
  EXPECT_EQ(meaning.key, c.expected);
  // An event that gives neither, such as Ctrl+R, must report false here.
  EXPECT_EQ(meaning.taken(), c.is_break || c.expected.has_value());
}

// AltGr+Q arrives with ctrl and alt set as well, and must still give '@' and not count as a Ctrl
// or Alt combination. One Ctrl+C row has a key string other than c, so the code KeyC has to decide
// there.
const KeyCase kCases[] = {
    {"Digit", {"7", "Digit7"}, CharKey('7')},
    {"KeypadDigitWithNumLock", {"7", "Numpad7"}, CharKey('7')},
    {"ShiftedLetter", {"Y", "KeyY", true}, CharKey('Y')},
    {"Blank", {" ", "Space"}, CharKey(' ')},
    {"Enter", {"Enter", "Enter"}, Key::Character(13)},
    {"KeypadEnter", {"Enter", "NumpadEnter"}, Key::Character(13)},
    {"Escape", {"Escape", "Escape"}, Key::Character(27)},
    {"Backspace", {"Backspace", "Backspace"}, Key::Character(8)},
    {"Tab", {"Tab", "Tab"}, CharKey('\t')},
    {"Up", {"ArrowUp", "ArrowUp"}, Ext(72)},
    {"KeypadUpWithoutNumLock", {"ArrowUp", "Numpad8"}, Ext(72)},
    {"KeypadCentre", {"Clear", "Numpad5"}, Ext(76)},
    {"CtrlLeft", {"ArrowLeft", "ArrowLeft", false, true}, Ext(115)},
    {"ShiftHomeIsHome", {"Home", "Home", true}, Ext(71)},
    {"Delete", {"Delete", "Delete"}, Ext(83)},
    {"F1", {"F1", "F1"}, Ext(59)},
    {"ShiftF1", {"F1", "F1", true}, Ext(84)},
    {"AltF10", {"F10", "F10", false, false, true}, Ext(113)},
    {"F12", {"F12", "F12"}, Ext(134)},
    {"AccentedLetterInCodePage437", {"\xC3\xA9", "KeyE"}, Key::Character(130)},
    {"AltGrCharacter", {"@", "KeyQ", false, true, true, true}, CharKey('@')},
    {"CharacterOutsideCodePage437", {"\xE2\x82\xAC", "KeyE", false, false, false, true}, std::nullopt},
    {"CtrlC", {"c", "KeyC", false, true}, std::nullopt, true},
    {"CtrlShiftC", {"C", "KeyC", true, true}, std::nullopt, true},
    {"CtrlCOnALayoutWithoutLatinC", {"\xD1\x81", "KeyC", false, true}, std::nullopt, true},
    {"CtrlBreak", {"Cancel", "Pause", false, true}, std::nullopt, true},
    {"CtrlLetterIsTheBrowsers", {"r", "KeyR", false, true}, std::nullopt},
    {"AltLetterIsTheBrowsers", {"f", "KeyF", false, false, true}, std::nullopt},
    {"PlainC", {"c", "KeyC"}, CharKey('c')},
    {"ModifierAlone", {"Shift", "ShiftLeft", true}, std::nullopt},
    {"DeadKey", {"Dead", "BracketLeft"}, std::nullopt},
    {"PauseWithoutCtrl", {"Pause", "Pause"}, std::nullopt},
    {"UnknownName", {"AudioVolumeUp", "AudioVolumeUp"}, std::nullopt},
};

// The bits the page sends for the modifiers held, each on its own and all
// together.
TEST(WebKeys, ModifierBitsSetTheirOwnModifier) {
  struct Case {
    int bits;
    bool shift, ctrl, alt, alt_graph;
  };
  // The last row's 15 is the four lowest bits together, so it expects the modifier bits to be
  // exactly those.
  const Case cases[] = {
      {0, false, false, false, false},
      {static_cast<int>(ModifierBit::kShift), true, false, false, false},
      {static_cast<int>(ModifierBit::kCtrl), false, true, false, false},
      {static_cast<int>(ModifierBit::kAlt), false, false, true, false},
      {static_cast<int>(ModifierBit::kAltGraph), false, false, false, true},
      {15, true, true, true, true},
  };
  for (const Case& c : cases) {
    BrowserKeyDown event;
    // With bits 0 the flags start true and must be cleared; with 15 they start false and must be
    // set.
    event.shift = event.ctrl = event.alt = event.alt_graph = !c.shift;  // stale values are overwritten
    SetModifierBits(c.bits, event);
    EXPECT_EQ(event.shift, c.shift) << c.bits;
    EXPECT_EQ(event.ctrl, c.ctrl) << c.bits;
    EXPECT_EQ(event.alt, c.alt) << c.bits;
    EXPECT_EQ(event.alt_graph, c.alt_graph) << c.bits;
  }
}

INSTANTIATE_TEST_SUITE_P(WebKeys, BrowserKeyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeyCase>& param_info) {
                           // GoogleTest needs these names to be unique and made of letters and
                           // digits, so a new row's name must keep to that.
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace qw
