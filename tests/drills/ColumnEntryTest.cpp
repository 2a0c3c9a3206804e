#include "drills/ColumnEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "control/Errors.h"
#include "support/Harness.h"

namespace qw {
namespace {

using test::Harness;

// A text expected at (row, col).
struct Mark {
  int row;
  int col;
  std::string text;
};

// Every cell of the screen holds a blank except the marks, which hold their
// texts: nothing else was printed.
void ExpectOnlyMarks(const Screen& screen, const std::vector<Mark>& marks) {
  std::vector<std::string> want(Screen::kRows, std::string(Screen::kCols, ' '));
  for (const Mark& m : marks) want[m.row - 1].replace(static_cast<std::size_t>(m.col - 1), m.text.size(), m.text);
  for (int row = 1; row <= Screen::kRows; ++row) {
    std::string got;
    for (int col = 1; col <= Screen::kCols; ++col) got += static_cast<char>(screen.cell(row, col).ch);
    EXPECT_EQ(got, want[row - 1]) << "row " << row;
  }
}

struct RowCase {
  const char* name;
  const char* keys;
  float answer;
  std::vector<Mark> marks;
  bool cursor_moved;  // a digit was printed: the cursor stands at (14,1)
};

TEST(EnterColumnAnswer, DigitsGoLeftwardsFromTheOnesColumn) {
  const RowCase cases[] = {
      {"4 7 Enter", "47{Enter}", 74, {{13, 43, "74"}}, true},
      {"8 7 1 fills the row", "871", 178, {{13, 42, "178"}}, true},
      {"0 5 Enter", "05{Enter}", 50, {{13, 43, "50"}}, true},
      {"5 0 Enter", "50{Enter}", 5, {{13, 43, "05"}}, true},
      {"0 Enter", "0{Enter}", 0, {{13, 44, "0"}}, true},
      {"Enter first", "{Enter}", 0, {}, false},
      {"other keys leave no trace",
       "a Z.-+/{Backspace}{Esc}{Tab}{Up}{Left}{Home}{Del}{F1}{F12}\xc3\xa9"
       "3{Enter}",
       3,
       {{13, 44, "3"}},
       true},
      {"other keys between digits", "1{Esc}x2{Right}3", 321, {{13, 42, "321"}}, true},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(c.keys);
    h.program->Locate(7, 9);  // where the caller left the cursor
    EXPECT_EQ(EnterColumnAnswer(*h.program), c.answer);
    ExpectOnlyMarks(h.program->screen, c.marks);
    EXPECT_EQ(h.program->screen.cursor_row(), c.cursor_moved ? 14 : 7);
    EXPECT_EQ(h.program->screen.cursor_col(), c.cursor_moved ? 1 : 9);
    EXPECT_EQ(h.presenter->keys_left(), 0u);
  }
}

TEST(EnterColumnAnswer, AFullRowEndsWithoutWaitingAndLeavesTheNextKeys) {
  Harness h("8719{Enter}");
  EXPECT_EQ(EnterColumnAnswer(*h.program), 178);
  EXPECT_EQ(h.presenter->keys_left(), 2u);
  // Keys typed ahead are kept in order for the next entry.
  EXPECT_EQ(EnterColumnAnswer(*h.program), 9);
}

// An Enter typed out of habit after a row that ended by itself is dropped;
// it does not answer the next row. Every other key keeps its place.
TEST(EnterColumnAnswer, AnEnterRightAfterAFullRowIsDropped) {
  struct Case {
    const char* keys;
    float first;
    float second;
  };
  const Case cases[] = {
      {"721{Enter}5{Enter}", 127, 5},
      {"721{Enter}{Enter}", 127, 0},  // only the first Enter is dropped
      {"7215{Enter}", 127, 5},        // typed ahead: the digit is the next answer's
      {"721x{Enter}", 127, 0},        // not directly after the row: an answer
      {"721{Esc}{Enter}", 127, 0},    //   (an ignored key comes in between)
      {"72{Enter}{Enter}", 27, 0},    // a row ended by Enter drops nothing
      {"721{Enter}{Enter}{Enter}", 127, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Harness h(c.keys);
    EXPECT_EQ(EnterColumnAnswer(*h.program), c.first);
    EXPECT_EQ(EnterColumnAnswer(*h.program), c.second);
  }
}

struct SheetCase {
  const char* name;
  float a;
  float b;
  const char* keys;
  float answer;
  std::vector<Mark> marks;
};

const std::vector<Mark> kSheetFrame = {{14, 37, "?"}, {14, 39, "+"}, {15, 39, "------"}, {16, 37, "?"}};

std::vector<Mark> Sheet(std::vector<Mark> typed) {
  std::vector<Mark> all = kSheetFrame;
  all.insert(all.end(), typed.begin(), typed.end());
  return all;
}

TEST(EnterMultiplicationWorksheet, TwoDigitMultipliers) {
  const SheetCase cases[] = {
      {"34 x 26, all right", 34, 26,
       "402"
       "86{Enter}"
       "488{Enter}",
       884, Sheet({{13, 42, "204"}, {14, 42, "68"}, {16, 42, "884"}})},
      {"79 x 71, the total fills its row", 79, 71,
       "97{Enter}"
       "355"
       "9065",
       5609, Sheet({{13, 43, "79"}, {14, 41, "553"}, {16, 41, "5609"}})},
      {"multiplier ending in 0: Enter alone is the right first row", 25, 20,
       "{Enter}"
       "05{Enter}"
       "005{Enter}",
       500, Sheet({{14, 42, "50"}, {16, 42, "500"}})},
      {"right total, wrong second partial product", 34, 26,
       "402"
       "87{Enter}"
       "488{Enter}",
       884, Sheet({{13, 42, "204"}, {14, 42, "78"}, {14, 46, "WRONG"}, {16, 42, "884"}})},
      {"wrong first partial product only", 34, 26,
       "302"
       "86{Enter}"
       "488{Enter}",
       884, Sheet({{13, 42, "203"}, {13, 46, "WRONG"}, {14, 42, "68"}, {16, 42, "884"}})},
      {"both partial products wrong, wrong total", 34, 26, "1{Enter}1{Enter}1{Enter}", 1,
       Sheet({{13, 44, "1"}, {13, 46, "WRONG"}, {14, 43, "1"}, {14, 46, "WRONG"}, {16, 44, "1"}})},
      {"right partial products, wrong total", 34, 26,
       "402"
       "86{Enter}"
       "588{Enter}",
       885, Sheet({{13, 42, "204"}, {14, 42, "68"}, {16, 42, "885"}})},
      {"other keys are ignored in every row", 34, 26,
       "{F2}4x02"
       "{Esc}86 {Enter}"
       "4{Down}88{Enter}",
       884, Sheet({{13, 42, "204"}, {14, 42, "68"}, {16, 42, "884"}})},
  };
  for (const SheetCase& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(c.keys);
    h.program->Locate(14, 1);
    EXPECT_EQ(EnterMultiplicationWorksheet(*h.program, c.a, c.b), c.answer);
    ExpectOnlyMarks(h.program->screen, c.marks);
    EXPECT_EQ(h.program->screen.cursor_row(), 20);
    EXPECT_EQ(h.program->screen.cursor_col(), 20);
    EXPECT_EQ(h.presenter->keys_left(), 0u);
  }
}

// The worksheet's rows and total: an Enter after each row, as a learner
// types everywhere else, changes nothing when the row filled by itself.
TEST(EnterMultiplicationWorksheet, AnEnterAfterAFullRowIsNotTheNextRow) {
  struct Case {
    const char* name;
    float a;
    float b;
    const char* keys;
    float answer;
    std::vector<Mark> marks;
  };
  const Case cases[] = {
      {"the first row fills", 34, 26, "402{Enter}86{Enter}488{Enter}", 884,
       Sheet({{13, 42, "204"}, {14, 42, "68"}, {16, 42, "884"}})},
      {"the second row fills", 79, 71, "97{Enter}355{Enter}9065", 5609,
       Sheet({{13, 43, "79"}, {14, 41, "553"}, {16, 41, "5609"}})},
      {"every row fills", 79, 65, "593{Enter}474{Enter}5315{Enter}", 5135,
       Sheet({{13, 42, "395"}, {14, 41, "474"}, {16, 41, "5135"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(std::string(c.keys) + "3{Enter}");
    h.program->Locate(14, 1);
    EXPECT_EQ(EnterMultiplicationWorksheet(*h.program, c.a, c.b), c.answer);
    ExpectOnlyMarks(h.program->screen, c.marks);
    // An Enter after the total is dropped too: the next entry takes the 3.
    h.program->ClearScreen();
    EXPECT_EQ(EnterColumnAnswer(*h.program), 3);
    EXPECT_EQ(h.presenter->keys_left(), 0u);
  }
}

TEST(EnterMultiplicationWorksheet, OneDigitMultiplierIsTheAnswerRowAlone) {
  struct Case {
    float b;
    const char* keys;
    float answer;
    std::vector<Mark> marks;
  };
  const Case cases[] = {
      {7, "832", 238, {{13, 42, "238"}}},
      {9, "1{Enter}", 1, {{13, 44, "1"}}},  // wrong, but no mark is drawn
      {2, "86{Enter}", 68, {{13, 43, "68"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    Harness h(c.keys);
    h.program->Locate(14, 1);
    EXPECT_EQ(EnterMultiplicationWorksheet(*h.program, 34, c.b), c.answer);
    ExpectOnlyMarks(h.program->screen, c.marks);
    EXPECT_EQ(h.program->screen.cursor_row(), 14);
    EXPECT_EQ(h.program->screen.cursor_col(), 1);
  }
}

TEST(EnterMultiplicationWorksheet, EachCallStartsFromZero) {
  Harness h(
      "402"
      "86{Enter}"
      "488{Enter}"
      "{Enter}"
      "{Enter}"
      "{Enter}");
  EXPECT_EQ(EnterMultiplicationWorksheet(*h.program, 34, 26), 884);
  h.program->ClearScreen();
  EXPECT_EQ(EnterMultiplicationWorksheet(*h.program, 34, 26), 0);
  ExpectOnlyMarks(h.program->screen, Sheet({{13, 46, "WRONG"}, {14, 46, "WRONG"}}));
}

// Passes everything to a headless presenter and notes each ColumnEntry, with
// how many of the script's keys had been taken by then.
class ColumnRowRecorder final : public Presenter {
 public:
  explicit ColumnRowRecorder(std::string_view script) : keys_(ScriptOf(script)), script_size_(keys_.keys_left()) {}

  std::optional<Key> TakeKey(Screen& screen) override { return keys_.TakeKey(screen); }
  void WaitForKey(Screen& screen) override { keys_.WaitForKey(screen); }
  void Sleep(Screen& screen, std::chrono::microseconds duration) override { keys_.Sleep(screen, duration); }
  Interrupt PendingInterrupt() override { return keys_.PendingInterrupt(); }
  void ClearBreak() override { keys_.ClearBreak(); }
  void Beep() override {}
  void Finish(Screen& screen) override { keys_.Finish(screen); }
  void ColumnEntry(ColumnRow row) override { rows.emplace_back(row, script_size_ - keys_.keys_left()); }

  std::vector<std::pair<ColumnRow, std::size_t>> rows;

 private:
  static HeadlessPresenter::Options ScriptOf(std::string_view script) {
    HeadlessPresenter::Options options;
    options.keys = test::Keys(script);
    options.sleep = false;
    return options;
  }
  HeadlessPresenter keys_;
  std::size_t script_size_;
};

// The presenter hears of each row before its first key is read, and that
// the answer is in once the entry is over, also when the break key cuts it
// short.
TEST(ColumnEntry, ThePresenterHearsOfEachRowAndOfTheEnd) {
  using Rows = std::vector<std::pair<ColumnRow, std::size_t>>;
  struct Case {
    const char* name;
    float b;  // 0: the answer row of addition and subtraction
    const char* keys;
    Rows rows;
    bool broken;
  };
  const Case cases[] = {
      {"the answer row", 0, "47{Enter}", {{ColumnRow::kAnswer, 0}, {ColumnRow::kNone, 3}}, false},
      {"a one-digit multiplier", 7, "832", {{ColumnRow::kAnswer, 0}, {ColumnRow::kNone, 3}}, false},
      {"the worksheet",
       26,
       "40286{Enter}488{Enter}",
       {{ColumnRow::kOnesProduct, 0}, {ColumnRow::kTensProduct, 3}, {ColumnRow::kTotal, 6}, {ColumnRow::kNone, 10}},
       false},
      {"the break key in the tens row",
       26,
       "4028{Break}",
       {{ColumnRow::kOnesProduct, 0}, {ColumnRow::kTensProduct, 3}, {ColumnRow::kNone, 4}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    FixedClock clock(0);
    ColumnRowRecorder presenter(c.keys);
    ProgramOptions options;
    options.directory = dir.path();
    Program program(presenter, clock, options);
    const auto enter = [&] {
      return c.b == 0 ? EnterColumnAnswer(program) : EnterMultiplicationWorksheet(program, 34, c.b);
    };
    if (c.broken)
      EXPECT_THROW(enter(), BreakSignal);
    else
      enter();
    EXPECT_EQ(presenter.rows, c.rows);
  }
}

}  // namespace
}  // namespace qw
