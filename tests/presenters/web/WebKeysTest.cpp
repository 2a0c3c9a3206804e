// The browser's keydown events in the program's key form, and the break key.
#include "presenters/web/WebKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace qw {
namespace {

// Checks a table of browser keydown events against the key, or the break, that InterpretBrowserKey
// makes of them. The parameterised test runs once for each row of kCases and compares the break
// flag, the key and whether the event counts as taken. A key is either one character in code page
// 437 or a zero followed by a scan code.
struct KeyCase {
  const char* name;
  BrowserKeyDown event;
  Key expected;  // "" when the event gives no key
  bool is_break = false;
};

// The cast is needed because codes such as 134 don't fit a signed char, and braces refuse a
// narrowing conversion. The zero is given as a character of its own, since a string literal would
// end at it.
Key Ext(int scan) { return Key{'\0', static_cast<char>(scan)}; }

class BrowserKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BrowserKeyTest, GivesThePcKey) {
  const KeyCase& c = GetParam();
  // An absent key is compared as an empty one. The event must be taken exactly when it gives a key
  // or a break; the other events are left to the browser, as Ctrl+R is.
  const BrowserKeyMeaning meaning = InterpretBrowserKey(c.event);
  EXPECT_EQ(meaning.is_break, c.is_break);
  EXPECT_EQ(meaning.key.value_or(Key()), c.expected);
  EXPECT_EQ(meaning.taken(), c.is_break || !c.expected.empty());
}

// The flags after the two strings are, as the case names show, Shift, Ctrl, Alt and AltGr. Keypad
// cases differ by the first string: Numpad7 with "7" types a digit, Numpad8 with "ArrowUp" is the
// cursor key. AltGr wins over the Ctrl and Alt set along with it.
const KeyCase kCases[] = {
    {"Digit", {"7", "Digit7"}, "7"},
    {"KeypadDigitWithNumLock", {"7", "Numpad7"}, "7"},
    {"ShiftedLetter", {"Y", "KeyY", true}, "Y"},
    {"Blank", {" ", "Space"}, " "},
    {"Enter", {"Enter", "Enter"}, Key(1, 13)},
    {"KeypadEnter", {"Enter", "NumpadEnter"}, Key(1, 13)},
    {"Escape", {"Escape", "Escape"}, Key(1, 27)},
    {"Backspace", {"Backspace", "Backspace"}, Key(1, 8)},
    {"Tab", {"Tab", "Tab"}, "\t"},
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
    {"AccentedLetterInCodePage437", {"\xC3\xA9", "KeyE"}, Key(1, static_cast<char>(130))},
    {"AltGrCharacter", {"@", "KeyQ", false, true, true, true}, "@"},
    {"CharacterOutsideCodePage437", {"\xE2\x82\xAC", "KeyE", false, false, false, true}, ""},
    {"CtrlC", {"c", "KeyC", false, true}, "", true},
    {"CtrlShiftC", {"C", "KeyC", true, true}, "", true},
    {"CtrlCOnALayoutWithoutLatinC", {"\xD1\x81", "KeyC", false, true}, "", true},
    {"CtrlBreak", {"Cancel", "Pause", false, true}, "", true},
    {"CtrlLetterIsTheBrowsers", {"r", "KeyR", false, true}, ""},
    {"AltLetterIsTheBrowsers", {"f", "KeyF", false, false, true}, ""},
    {"PlainC", {"c", "KeyC"}, "c"},
    {"ModifierAlone", {"Shift", "ShiftLeft", true}, ""},
    {"DeadKey", {"Dead", "BracketLeft"}, ""},
    {"PauseWithoutCtrl", {"Pause", "Pause"}, ""},
    {"UnknownName", {"AudioVolumeUp", "AudioVolumeUp"}, ""},
};

// The case name becomes part of the test's name, so it has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(WebKeys, BrowserKeyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeyCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace qw
