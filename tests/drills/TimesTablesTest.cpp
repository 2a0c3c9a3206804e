// Problems from chosen times tables: multiplication takes its top number
// from the tables and its multiplier from 2 to 12, division its divisor from
// the tables and its quotient from 2 to 12; both still make two draws a
// problem from the program's random sequence, in the same order, so a seed
// gives a class the same problems. Addition and subtraction are unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "drills/DrillSupport.h"
#include "drills/ProblemSet.h"
#include "record/RecordSupport.h"
#include "support/Harness.h"

namespace qw {
namespace {

using test::DrawFor;
using test::Drawn;
using test::Json;
using test::RecordedProgram;

// The draws of one problem with `tables`, worked out from the rule.
Drawn TableDraw(RandomSequence& r, int operation, const std::vector<int>& tables) {
  auto draw = [&](double range) {
    return static_cast<long>(std::floor(static_cast<double>(r.NextFraction()) * range));
  };
  Drawn d;
  if (operation == kMultiplication) {
    d.a = tables[static_cast<std::size_t>(draw(static_cast<double>(tables.size())))];
    d.b = draw(11) + 2;
    d.expected = d.a * d.b;
  } else if (operation == kDivision) {
    d.b = tables[static_cast<std::size_t>(draw(static_cast<double>(tables.size())))];
    const long q = draw(11) + 2;
    d.a = d.b * q;
    d.expected = q;
  } else {
    d = DrawFor(r, operation);
  }
  return d;
}

TEST(TimesTables, DrawFromTheTablesAndFrom2To12InTheUsualOrder) {
  const std::vector<std::vector<int>> lists = {{7}, {6, 7, 8, 9}, {2, 5, 10}, {1, 99}};
  for (const std::vector<int>& tables : lists) {
    for (int op = 1; op <= 4; ++op) {
      SCOPED_TRACE("operation " + std::to_string(op) + ", tables from " + std::to_string(tables.front()));
      RecordedProgram run("", tables);
      run.program->random.Seed(12345.67f);
      RandomSequence r = run.program->random;
      std::vector<long> seen_tables;
      for (int i = 0; i < 2000; ++i) {
        const Drawn want = TableDraw(r, op, tables);
        const ProblemNumbers got = ChooseProblemNumbers(*run.program, op);
        ASSERT_EQ(got.a, static_cast<float>(want.a)) << i;
        ASSERT_EQ(got.b, static_cast<float>(want.b)) << i;
        ASSERT_EQ(got.expected, static_cast<float>(want.expected)) << i;
        if (op == kMultiplication || op == kDivision) {
          const long table = op == kMultiplication ? want.a : want.b;
          const long other = op == kMultiplication ? want.b : want.expected;
          ASSERT_NE(std::find(tables.begin(), tables.end(), table), tables.end());
          ASSERT_GE(other, 2);
          ASSERT_LE(other, 12);
          seen_tables.push_back(table);
        }
      }
      // Two draws a problem, no more; every table comes up.
      EXPECT_EQ(run.program->random.state(), r.state());
      if (op == kMultiplication || op == kDivision) {
        for (const int t : tables) {
          EXPECT_NE(std::find(seen_tables.begin(), seen_tables.end(), t), seen_tables.end()) << t;
        }
      }
    }
  }
}

// Scripted sets: the problems shown are the expected draws, a one-digit top
// number stands over the ones column, and the right answers count.
TEST(TimesTables, ScriptedSetsShowTheExpectedProblems) {
  struct Case {
    int op;
    std::vector<int> tables;
  };
  const Case cases[] = {{kMultiplication, {7}}, {kMultiplication, {2, 5, 10}}, {kDivision, {6, 7, 8, 9}}};
  for (const Case& c : cases) {
    SCOPED_TRACE("operation " + std::to_string(c.op) + ", tables from " + std::to_string(c.tables.front()));
    RandomSequence r;
    r.Seed(30000.0f);
    RandomSequence draws = r;
    std::vector<Drawn> problems;
    std::string script = "6{Enter}";
    for (int i = 0; i < 6; ++i) {
      problems.push_back(TableDraw(draws, c.op, c.tables));
      script += test::RightKeys(c.op, problems.back());
    }
    script += "n{Enter}{Enter}";
    RecordedProgram run(script, c.tables);
    run.program->random = r;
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
