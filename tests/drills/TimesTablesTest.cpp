// Problems from chosen times tables: multiplication takes its top number
// from the tables and its multiplier from 2 to 12, division its divisor from
// the tables and its quotient from 2 to 12; both still make two draws a
// problem from the program's random sequence, in the same order, so a seed
// gives a class the same problems. Addition and subtraction are unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "drills/DrillSupport.h"
#include "drills/ProblemSet.h"
#include "record/RecordSupport.h"
#include "support/Harness.h"

namespace qw {
namespace {

using test::Drawn;
using test::Json;
using test::RecordedProgram;

// The problems a seed gives from the tables: multiplication draws its top
// number from the tables first, then the multiplier; division its divisor
// from the tables, then the quotient. Addition and subtraction give the
// problems they give without tables. Each problem takes two draws, no more.
TEST(TimesTables, TheSeedGivesTheseProblems) {
  struct Case {
    std::vector<int> tables;
    int op;
    std::vector<Drawn> problems;
  };
  const Case cases[] = {
      {{7}, kMultiplication, {{7, 6, 42}, {7, 12, 84}, {7, 9, 63}, {7, 7, 49}, {7, 3, 21}, {7, 9, 63}, {7, 6, 42}}},
      {{6, 7, 8, 9},
       kMultiplication,
       {{7, 6, 42}, {7, 12, 84}, {7, 9, 63}, {9, 7, 63}, {9, 3, 27}, {7, 9, 63}, {8, 6, 48}}},
      {{2, 5, 10},
       kMultiplication,
       {{5, 6, 30}, {5, 12, 60}, {5, 9, 45}, {10, 7, 70}, {10, 3, 30}, {5, 9, 45}, {5, 6, 30}}},
      {{1, 99},
       kMultiplication,
       {{1, 6, 6}, {1, 12, 12}, {1, 9, 9}, {99, 7, 693}, {99, 3, 297}, {1, 9, 9}, {99, 6, 594}}},
      {{7}, kDivision, {{42, 7, 6}, {84, 7, 12}, {63, 7, 9}, {49, 7, 7}, {21, 7, 3}, {63, 7, 9}, {42, 7, 6}}},
      {{6, 7, 8, 9}, kDivision, {{42, 7, 6}, {84, 7, 12}, {63, 7, 9}, {63, 9, 7}, {27, 9, 3}, {63, 7, 9}, {48, 8, 6}}},
      {{2, 5, 10}, kDivision, {{30, 5, 6}, {60, 5, 12}, {45, 5, 9}, {70, 10, 7}, {30, 10, 3}, {45, 5, 9}, {30, 5, 6}}},
      {{1, 99}, kDivision, {{6, 1, 6}, {12, 1, 12}, {9, 1, 9}, {693, 99, 7}, {297, 99, 3}, {9, 1, 9}, {594, 99, 6}}},
      {{6, 7, 8, 9}, kAddition, {{41, 40, 81}, {40, 83, 123}, {40, 64, 104}, {78, 50, 128}, {73, 24, 97}}},
      {{6, 7, 8, 9}, kSubtraction, {{177, 38, 139}, {175, 91, 84}, {175, 69, 106}, {270, 50, 220}, {257, 18, 239}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("operation " + std::to_string(c.op) + ", tables from " + std::to_string(c.tables.front()));
    RecordedProgram run("", c.tables);
    run.program->random.Seed(12345.67f);
    test::ExpectProblemsDrawn(*run.program, c.op, c.problems);
  }
}

// Over many problems every table comes up, and nothing but the tables; the
// other number runs from 2 to 12, both ends reached.
TEST(TimesTables, EveryTableComesUpAndTheOtherNumberRunsFrom2To12) {
  const std::vector<std::vector<int>> lists = {{7}, {6, 7, 8, 9}, {2, 5, 10}, {1, 99}};
  for (const std::vector<int>& tables : lists) {
    for (const int op : {kMultiplication, kDivision}) {
      SCOPED_TRACE("operation " + std::to_string(op) + ", tables from " + std::to_string(tables.front()));
      RecordedProgram run("", tables);
      run.program->random.Seed(12345.67f);
      std::set<long> seen_tables;
      long lowest = 99, highest = 0;
      for (int i = 0; i < 2000; ++i) {
        const ProblemNumbers got = ChooseProblemNumbers(*run.program, op);
        const long table = static_cast<long>(op == kMultiplication ? got.a : got.b);
        const long other = static_cast<long>(op == kMultiplication ? got.b : got.expected);
        ASSERT_NE(std::find(tables.begin(), tables.end(), table), tables.end()) << table;
        seen_tables.insert(table);
        lowest = std::min(lowest, other);
        highest = std::max(highest, other);
      }
      EXPECT_EQ(seen_tables, std::set<long>(tables.begin(), tables.end()));
      EXPECT_EQ(lowest, 2);
      EXPECT_EQ(highest, 12);
    }
  }
}

// Scripted sets: the problems shown are the expected draws, a one-digit top
// number stands over the ones column, and the right answers count.
TEST(TimesTables, ScriptedSetsShowTheExpectedProblems) {
  struct Case {
    int op;
    std::vector<int> tables;
    std::vector<Drawn> problems;  // from the seed 30000
  };
  const Case cases[] = {
      {kMultiplication, {7}, {{7, 8, 56}, {7, 11, 77}, {7, 2, 14}, {7, 6, 42}, {7, 5, 35}, {7, 5, 35}}},
      {kMultiplication, {2, 5, 10}, {{2, 8, 16}, {10, 11, 110}, {5, 2, 10}, {10, 6, 60}, {2, 5, 10}, {10, 5, 50}}},
      {kDivision, {6, 7, 8, 9}, {{56, 7, 8}, {88, 8, 11}, {16, 8, 2}, {54, 9, 6}, {30, 6, 5}, {45, 9, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("operation " + std::to_string(c.op) + ", tables from " + std::to_string(c.tables.front()));
    const std::vector<Drawn>& problems = c.problems;
    std::string script = "6{Enter}";
    for (const Drawn& d : problems) script += test::RightKeys(c.op, d);
    script += "n{Enter}{Enter}";
    RecordedProgram run(script, c.tables);
    run.program->random.Seed(30000.0f);
    EXPECT_EQ(run.Run({StepId::kRunProblemSet, c.op}).status, ExitStatus::kOk);
    EXPECT_EQ(run.program->score_table.at(c.op, 1), 6.0f);

    const std::vector<Json> tries = run.LinesOf("try");
    ASSERT_EQ(tries.size(), problems.size());
    for (std::size_t i = 0; i < problems.size(); ++i) {
      EXPECT_EQ(tries[i]["a"], problems[i].a) << i;
      EXPECT_EQ(tries[i]["b"], problems[i].b) << i;
      EXPECT_EQ(tries[i]["correct"], true) << i;
    }
    if (c.op != kMultiplication) continue;
    // Each problem as it was first shown: the ones digits of both numbers
    // in column 44.
    std::size_t shown = 0;
    for (const std::string& screen : run.presenter.seen) {
      if (shown == problems.size()) break;
      if (test::RowFrom(screen, 5, 34).rfind("PROBLEM # " + std::to_string(shown + 1) + " ", 0) != 0) continue;
      const Drawn& d = problems[shown];
      const std::string top = std::to_string(d.a);
      const std::string bottom = std::to_string(d.b);
      EXPECT_EQ(test::RowFrom(screen, 10, 32).substr(0, 13), "What is" + std::string(6 - top.size(), ' ') + top)
          << screen;
      EXPECT_EQ(test::RowFrom(screen, 11, 45 - static_cast<int>(bottom.size())).substr(0, bottom.size()), bottom)
          << screen;
      ++shown;
    }
    EXPECT_EQ(shown, problems.size());
  }
}

}  // namespace
}  // namespace qw
