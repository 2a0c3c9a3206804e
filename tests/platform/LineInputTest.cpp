/*
 * Checks how a typed line becomes an answer: first the two parsers alone, from tables, then the
 * whole exchange on a screen. The later tests build a Harness from a string of keys and call
 * InputText or InputNumber on its Program; the call reads those keys, echoes them and returns the
 * answer. A refused line makes the same call ask again, so each script must hold a good line after
 * its bad ones. The rows are read afterwards, once the last Enter has moved the cursor on.
 */
#include "platform/LineInput.h"

#include <gtest/gtest.h>

#include "support/Harness.h"

namespace qw {
namespace {

using test::Harness;
using test::RowText;
using test::TrimmedRow;

TEST(TextAnswer, Parsing) {
  struct Case {
    const char* line;
    bool ok;
    const char* answer;
  };
  // Blanks round a plain answer go, those inside quotes stay. A comma outside quotes refuses the
  // line, even after a closing quote; a quote left open takes the rest as the answer.
  const Case cases[] = {
      {"N", true, "N"},
      {"  n  ", true, "n"},
      {"", true, ""},
      {"   ", true, ""},
      {"yes", true, "yes"},
      {"a,b", false, ""},
      {",", false, ""},
      {"\"a,b\"", true, "a,b"},
      {"\"  y \"", true, "  y "},
      {"\"open", true, "open"},
      {"\"q\",x", false, ""},
      {"\"q\" rest", true, "q"},
      {"two words", true, "two words"},
  };
  for (const Case& c : cases) {
    const auto got = ParseTextAnswer(c.line);
    EXPECT_EQ(got.has_value(), c.ok) << '"' << c.line << '"';
    if (got) {
      EXPECT_EQ(*got, c.answer) << '"' << c.line << '"';
    }
  }
}

TEST(NumberAnswer, Parsing) {
  using S = NumberAnswer::Status;
  struct Case {
    const char* line;
    S status;
    float value;
  };
  // Blanks are dropped even between digits, so "1 2" is 12. The limit is that of a single, about
  // 3.4E38: 3E38 passes and 1E39 does not, while 1E-50 is too small to hold and reads as 0.
  const Case cases[] = {
      {" 12 ", S::kOk, 12},
      {"", S::kOk, 0},
      {"   ", S::kOk, 0},
      {"12a", S::kBad, 0},
      {"a", S::kBad, 0},
      {"1,2", S::kBad, 0},
      {"2.9", S::kOk, 2.9f},
      {"-0.5", S::kOk, -0.5f},
      {"1 2", S::kOk, 12},
      {"1E39", S::kOverflow, 0},
      {"-1E39", S::kOverflow, 0},
      {"3E38", S::kOk, 3e38f},
      {"2a", S::kBad, 0},
      {"1E-50", S::kOk, 0},
      // An exponent mark with no digit after it is something other than
      // the number.
      {"1E", S::kBad, 0},
      {"2E+", S::kBad, 0},
      {"3D-", S::kBad, 0},
      {"4e ", S::kBad, 0},
      {"5d- ", S::kBad, 0},
      {"1E2", S::kOk, 100},
      {" 2D-1 ", S::kOk, 0.2f},
      {"3e+0", S::kOk, 3},
  };
  for (const Case& c : cases) {
    const NumberAnswer a = ParseNumberAnswer(c.line);
    EXPECT_EQ(a.status, c.status) << '"' << c.line << '"';
    if (a.status == S::kOk) {
      EXPECT_EQ(a.value, c.value) << '"' << c.line << '"';
    }
  }
}

TEST(LineInput, EchoAndBackspace) {
  Harness h("abc{Backspace}{Backspace}x{Left}{F1}{Esc}{Enter}");
  Program& p = *h.program;
  p.screen.Locate(4, 10);
  EXPECT_EQ(p.InputText("NAME"), "ax");
  EXPECT_EQ(TrimmedRow(p.screen, 4), "         NAME? ax");
  EXPECT_EQ(p.screen.cursor_row(), 5);
  EXPECT_EQ(p.screen.cursor_col(), 1);
  EXPECT_FALSE(p.screen.cursor_visible());
}

TEST(LineInput, BackspaceCrossesARowEnd) {
  // The c stands at row 3, column 1. The first Backspace clears it there, the next two must step
  // back onto row 2, and z then lands in column 79.
  Harness h("abc{Backspace}{Backspace}{Backspace}z{Enter}");
  Program& p = *h.program;
  p.screen.Locate(2, 77);
  EXPECT_EQ(p.InputText(""), "z");  // "? " fills 77 and 78; a and b, then c wraps
  EXPECT_EQ(TrimmedRow(p.screen, 2), std::string(76, ' ') + "? z");
  EXPECT_EQ(TrimmedRow(p.screen, 3), "");
}

TEST(LineInput, At255CharactersMoreOnlyBeep) {
  // 255 of the 260 keys are taken and the other 5 beep; Enter still works on a full line.
  Harness h(std::string(260, '7') + "{Enter}");
  Program& p = *h.program;
  EXPECT_EQ(p.InputText(""), std::string(255, '7'));
  EXPECT_EQ(h.presenter->beeps(), 5);
}

TEST(LineInput, BadTextEntryRedoesFromStartWithoutTheQuestion) {
  Harness h("a,b{Enter}ok{Enter}");
  Program& p = *h.program;
  p.screen.Locate(12, 4);
  // Printed apart from InputText, the question is unknown to it, so the second asking shows only
  // "? ".
  p.PrintText("WOULD YOU LIKE INSTRUCTIONS [Y/N]", Ending::kNone);
  EXPECT_EQ(p.InputText(""), "ok");
  EXPECT_EQ(TrimmedRow(p.screen, 12), "   WOULD YOU LIKE INSTRUCTIONS [Y/N]? a,b");
  EXPECT_EQ(TrimmedRow(p.screen, 13), "");
  EXPECT_EQ(TrimmedRow(p.screen, 14), "Redo from start");
  EXPECT_EQ(TrimmedRow(p.screen, 15), "? ok");
  EXPECT_EQ(p.screen.cursor_row(), 16);
}

TEST(LineInput, BadNumberAndOverflow) {
  Harness h("12a{Enter}1E40{Enter} 12 {Enter}");
  Program& p = *h.program;
  p.screen.Locate(2, 1);
  EXPECT_EQ(p.InputNumber(" HOW MANY"), 12.0f);
  EXPECT_EQ(TrimmedRow(p.screen, 2), " HOW MANY? 12a");
  EXPECT_EQ(TrimmedRow(p.screen, 3), "");
  EXPECT_EQ(TrimmedRow(p.screen, 4), "Redo from start");
  EXPECT_EQ(TrimmedRow(p.screen, 5), " HOW MANY? 1E40");
  // Overflow is reported on the very next row, whereas the bad number above left row 3 empty
  // first.
  EXPECT_EQ(TrimmedRow(p.screen, 6), "Overflow");
  EXPECT_EQ(TrimmedRow(p.screen, 7), "Redo from start");
  EXPECT_EQ(TrimmedRow(p.screen, 8), " HOW MANY?  12");
}

TEST(LineInput, EchoOnTheGraphicsPage) {
  Harness h("5{Enter}");
  Program& p = *h.program;
  p.screen.SetDisplayMode(DisplayMode::kGraphics);
  p.screen.SetColor(15, 1);
  p.screen.Locate(3, 1);
  EXPECT_EQ(p.InputNumber(""), 5.0f);
  EXPECT_EQ(TrimmedRow(p.screen, 3), "? 5");
  EXPECT_TRUE(p.screen.cell(3, 3).printed);
}

}  // namespace
}  // namespace qw
