// The configuration file's contents and the hand-overs they give, from
// start-up to the display set-up: the prompt or not, the set-up or not, and
// the file's bytes while the prompt waits and afterwards.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/ConfigRun.h"

namespace qw::test {
namespace {

struct ContentCase {
  const char* label;
  std::optional<std::string> content;  // none: no file at all
  const char* keys;                    // keys for the prompt
  bool prompt;
  std::string file_at_prompt;  // the bytes while the prompt waits
  float adapter;               // AdapterCode after the configuration steps
  bool set_up;                 // whether the display set-up ran
  std::string file_after;
  std::string name_after = "QWIZARD.CFG";
};

void PrintTo(const ContentCase& c, std::ostream* os) { *os << c.label; }

class ConfigurationContents : public ::testing::TestWithParam<ContentCase> {};

TEST_P(ConfigurationContents, GiveTheirAdapterAndHandOver) {
  const ContentCase& c = GetParam();
  ConfigRun run(c.keys);
  if (c.content) WriteFile(run.dir.path(), "QWIZARD.CFG", *c.content);
  run.program->score_table.at(2, 3) = 5;  // stays 5 unless the set-up zeroes it
  run.Run();

  const int prompt = run.FirstPrompt();
  ASSERT_EQ(prompt >= 0, c.prompt);
  if (c.prompt) {
    const std::string created_or_kept = c.content ? "QWIZARD.CFG" : "qwizard.cfg";
    EXPECT_EQ(run.files[static_cast<std::size_t>(prompt)], (DirectoryState{{created_or_kept, c.file_at_prompt}}));
  }
  EXPECT_EQ(run.program->adapter_code, c.adapter);
  EXPECT_EQ(run.program->save_config_pending, c.prompt ? 1 : 0);
  EXPECT_EQ(run.program->score_table.at(2, 3), c.set_up ? 0 : 5);
  EXPECT_EQ(ReadDirectory(run.dir.path()), (DirectoryState{{c.name_after, c.file_after}}));
  // Every key given was taken by the prompt, and no other.
  EXPECT_EQ(run.presenter->keys_left(), 0u);
}

const std::string k26(1, '\x1a');
const std::string kZeros(5000, '0');
const std::string kBlanks(2 << 20, ' ');

INSTANTIATE_TEST_SUITE_P(
    Files, ConfigurationContents,
    ::testing::Values(ContentCase{"FractionIsFloored", "2.7\r\n", "", false, "", 2, true, "2.7\r\n"},
                      ContentCase{"Negative", " -1 \r\n", "1", true, " -1 \r\n", 1, true, " 1 \r\n"},
                      ContentCase{"Zero", " 0 \r\n", "3", true, " 0 \r\n", 3, true, " 3 \r\n"},
                      ContentCase{"Four", " 4 \r\n", "2", true, " 4 \r\n", 2, true, " 2 \r\n"},
                      ContentCase{"NotANumber", "abc\r\n", "1", true, "abc\r\n", 1, true, " 1 \r\n"},
                      ContentCase{"EmptyFirstLine", "\r\n 3 \r\n", "2", true, "\r\n 3 \r\n", 2, true, " 2 \r\n"},
                      ContentCase{"ThreeBlanks", "   ", "2", true, "    0 \r\n", 2, true, " 2 \r\n"},
                      ContentCase{"BlanksThenEndMark", "  " + k26 + "3 \r\n", "1", true, "  " + k26 + "3 \r\n 0 \r\n",
                                  1, true, " 1 \r\n"},
                      ContentCase{"CommaEndsTheItem", "3,more", "", false, "", 3, true, "3,more"},
                      ContentCase{"BlankEndsTheItem", " 3 more", "", false, "", 3, true, " 3 more"},
                      ContentCase{"EndMarkEndsTheItem", "2" + k26 + "9", "", false, "", 2, true, "2" + k26 + "9"},
                      ContentCase{"StartsWithEndMark", k26 + " 2 \r\n", "", false, "", 0, false, k26 + " 2 \r\n"},
                      ContentCase{"Empty", "", "", false, "", 0, false, ""},
                      ContentCase{"Binary", std::string("\0\xff\x01\r\n", 5), "3", true,
                                  std::string("\0\xff\x01\r\n", 5), 3, true, " 3 \r\n"},
                      ContentCase{"LongItem", std::string(100000, '9'), "1", true, std::string(100000, '9'), 1, true,
                                  " 1 \r\n"},
                      // Items and blanks of any length are read as a whole.
                      ContentCase{"ManyZerosThenThree", kZeros + "3\r\n", "", false, "", 3, true, kZeros + "3\r\n"},
                      ContentCase{"ManyZerosAfterThePoint", "0." + kZeros + "2E5001", "", false, "", 2, true,
                                  "0." + kZeros + "2E5001"},
                      ContentCase{"ManyBlanksThenTwo", kBlanks + "2", "", false, "", 2, true, kBlanks + "2"},
                      ContentCase{"ManyBlanksOnly", kBlanks, "3", true, kBlanks + " 0 \r\n", 3, true, " 3 \r\n"},
                      // An exponent mark with no digit ends the number before it.
                      ContentCase{"ExponentWithoutDigits", "2E\r\n", "", false, "", 2, true, "2E\r\n"},
                      ContentCase{"ExponentSignWithoutDigits", "3D-", "", false, "", 3, true, "3D-"},
                      ContentCase{"Missing", std::nullopt, "2", true, " 0 \r\n", 2, true, " 2 \r\n", "qwizard.cfg"}),
    [](const ::testing::TestParamInfo<ContentCase>& param_info) { return std::string(param_info.param.label); });

}  // namespace
}  // namespace qw::test
